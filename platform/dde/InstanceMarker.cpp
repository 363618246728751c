/*
 * Implements the single-instance marker with flock on a lock file in the private folder. Acquire
 * opens or creates the file and takes an exclusive, non-blocking lock, which lasts as long as the
 * returned object keeps its descriptor open. IsInstanceRunning probes the same file with a shared,
 * non-blocking lock and releases it at once.
 */
#include "platform/dde/InstanceMarker.h"

#include "platform/dde/PrivateFolder.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace platform::dde {

namespace {

std::optional<std::string> MarkerPath(const std::string& title)
{
    return GetPrivatePath(title + ".lock");
}

} // namespace

std::unique_ptr<InstanceMarker> InstanceMarker::Acquire(const std::string& title)
{
    auto path = MarkerPath(title);
    if (!path)
        return nullptr;
    // O_NOFOLLOW refuses a symbolic link placed at the marker path; mode 0600 applies only when
    // the file is created here.
    int fd = ::open(path->c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return nullptr;
    // LOCK_NB makes a marker held by another open file fail at once instead of waiting for it.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        ::close(fd);
        return nullptr;
    }
    return std::unique_ptr<InstanceMarker>(new InstanceMarker(fd));
}

InstanceMarker::~InstanceMarker()
{
    ::close(m_fd);
}

bool IsInstanceRunning(const std::string& title)
{
    auto path = MarkerPath(title);
    if (!path)
        return false;
    // Opened read-only and without O_CREAT, so a missing file means no instance is running and
    // nothing is created.
    int fd = ::open(path->c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return false;
    bool held = false;
    // Only EWOULDBLOCK counts as held; any other flock error reads as not running. A shared lock
    // that succeeds is dropped by the close below.
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0)
        held = (errno == EWOULDBLOCK);
    ::close(fd);
    return held;
}

} // namespace platform::dde
