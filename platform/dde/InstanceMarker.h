#pragma once
// A per-user single-instance marker named by a title ("Quorvale" for the
// transfer assistant): a lock file of that name in the private folder. The
// running instance holds an exclusive lock on it for its whole life; others
// test whether the lock is held. A marker left behind by a crashed process
// holds no lock and so counts as absent.

#include <memory>
#include <string>

namespace platform::dde {

class InstanceMarker {
public:
    // Takes the marker; null when another process holds it or the private
    // folder is unusable.
    static std::unique_ptr<InstanceMarker> Acquire(const std::string& title);
    ~InstanceMarker();

    InstanceMarker(const InstanceMarker&) = delete;
    InstanceMarker& operator=(const InstanceMarker&) = delete;

private:
    explicit InstanceMarker(int fd) : m_fd(fd) {}
    int m_fd;
};

// True while some process holds the marker of that title.
bool IsInstanceRunning(const std::string& title);

} // namespace platform::dde
