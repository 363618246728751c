#include "platform/paths/AtomicFile.h"

#include "platform/paths/Paths.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <thread>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::paths {

namespace detail {
// The rest of an open file, or nothing when it cannot be read (Paths.cpp).
std::optional<std::string> ReadOpenFile(int fd);
} // namespace detail

bool WriteFileAtomic(const std::string& path, const std::string& contents)
{
    AtomicFile file(path);
    return file.Write(contents.data(), contents.size()) && file.Commit();
}

namespace {

// An error making a new file beside the target after which the target itself
// may still be written: the folder refuses new files to this user, or the
// temporary name is too long. Any other error (a full file system, a folder
// that is gone, a read-only file system, no descriptors left) would meet the
// write in place as well, after the old contents were cut away.
bool IsRefusalOfNewFilesOnly(int error)
{
    return error == EACCES || error == EPERM || error == ENAMETOOLONG;
}

// Set by tests: making a temporary file fails with this error.
std::atomic<int> g_temporaryFileFailure{0};

// A lock on the whole file that belongs to the open file itself (an "open
// file description" lock), not to the process: it conflicts with every other
// opening of the file, in this process's other threads as in other processes,
// whatever pid namespace they run in, and on a shared folder whose server
// keeps locks, with other machines; it is released when the last descriptor
// of that opening is closed. (A process's own record locks would neither
// keep its threads apart nor survive the close of any other descriptor of
// the file.) Takes it without waiting.
bool LockWholeFile(int fd, short type)
{
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    for (;;) {
        if (::fcntl(fd, F_OFD_SETLK, &lock) == 0)
            return true;
        if (errno != EINTR)
            return false;
    }
}

// Another opening holds a lock that conflicts (rather than: the file system
// keeps no such locks).
bool IsHeldElsewhere(int error)
{
    return error == EAGAIN || error == EACCES;
}

// How long a save waits for the locks other openings hold.
std::atomic<std::chrono::milliseconds::rep> g_lockWait{std::chrono::milliseconds(LockWaitBound).count()};

// When the lock waits of a save end; none until the first of them.
using SaveDeadline = std::optional<std::chrono::steady_clock::time_point>;

// The files whose lock a save gave up waiting for, and when. The saves of
// one user action (every setting of a dialog, one key each) would otherwise
// each wait the whole bound on the user's thread for the same held lock.
std::mutex g_gaveUpMutex;
std::map<std::string, std::chrono::steady_clock::time_point> g_gaveUp;

// What a bounded wait for a lock came to.
struct LockWait {
    bool locked = false;
    int error = 0; // when not locked: IsHeldElsewhere, or the file system keeps no such locks
    // Not waited for: a wait for the same file gave up that long ago.
    std::optional<std::chrono::milliseconds> gaveUpAgo;
    // What was left of the save's bound when the wait began.
    std::chrono::milliseconds had{0};
};

// LockWholeFile on the file named `name`, waiting for a lock another opening
// holds at most until the save's deadline. Every lock wait of one save shares
// one bound: the first sets the deadline, the lock wait from its start, and
// each one after it has what is left. The kernel's own wait has no end (a
// lock held by a hung program or left on a network folder would hang the
// saver), so this one looks again every few milliseconds; waiters are not
// served in the order they came. Within LockWaitBound after a wait for the
// lock of the same file gave up, the lock is tried once and not waited for (a
// free lock is taken as usual).
LockWait LockWholeFileWithinBound(int fd, short type, const std::string& name, SaveDeadline& deadline)
{
    using Clock = std::chrono::steady_clock;
    LockWait result;
    const Clock::time_point start = Clock::now();
    {
        const std::lock_guard<std::mutex> guard(g_gaveUpMutex);
        const auto gaveUp = g_gaveUp.find(name);
        if (gaveUp != g_gaveUp.end() && start - gaveUp->second < LockWaitBound)
            result.gaveUpAgo = std::chrono::duration_cast<std::chrono::milliseconds>(start - gaveUp->second);
    }
    if (!deadline)
        deadline = start + std::chrono::milliseconds(g_lockWait.load());
    result.had = std::max(std::chrono::milliseconds(0),
                          std::chrono::duration_cast<std::chrono::milliseconds>(*deadline - start));
    for (;;) {
        result.locked = LockWholeFile(fd, type);
        result.error = result.locked ? 0 : errno;
        if (result.locked || !IsHeldElsewhere(result.error) || result.gaveUpAgo || Clock::now() >= *deadline)
            break;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::lock_guard<std::mutex> guard(g_gaveUpMutex);
    if (result.locked)
        g_gaveUp.erase(name);
    else if (IsHeldElsewhere(result.error) && !result.gaveUpAgo)
        g_gaveUp[name] = Clock::now();
    return result;
}

// How a lock another writer holds was waited for, for the debug output.
std::string WaitedText(const LockWait& wait)
{
    if (wait.gaveUpAgo)
        return "gave up on it " + std::to_string(wait.gaveUpAgo->count()) + " ms ago; not waited";
    return "waited " + std::to_string(wait.had.count()) + " ms";
}

// Why the calling thread's last save that failed was not saved, and whether
// other programs were in its way.
thread_local std::string t_saveFailure;
thread_local bool t_anotherProgram = false;

// Keeps the reason of a save that failed for the user.
void SetSaveFailure(std::string reason, bool anotherProgram = false)
{
    t_saveFailure = std::move(reason);
    t_anotherProgram = anotherProgram;
}

// Says on the debug output that a save failed, and keeps its reason for the
// user.
void SaveFailed(const std::string& debugLine, const std::string& reason, bool anotherProgram = false)
{
    win32::OutputDebugString(debugLine);
    SetSaveFailure(reason, anotherProgram);
}

std::string Quoted(const std::string& path)
{
    return "\"" + path + "\"";
}

// The reason of a save given up on a lock another writer holds, for the user.
// A save gives up when its lock waits, together, have come to the whole bound
// (or, just before, another save's did).
std::string HeldLockReason(const std::string& target, const LockWait& wait)
{
    const auto waited = g_lockWait.load();
    return "another program holds the lock of " + Quoted(target) + " (it kept it through a wait of " +
           (waited % 1000 == 0 ? std::to_string(waited / 1000) + " s" : std::to_string(waited) + " ms") +
           (wait.gaveUpAgo ? " just before)" : ")");
}

std::string WriteReason(const std::string& target, int error)
{
    return "could not write " + Quoted(target) + " (" + std::strerror(error) + ")";
}

std::string NoLockReason(const std::string& target, const std::string& why)
{
    return "no lock of " + Quoted(target) + " can be had to keep other programs out (" + why + ")";
}

// Says why a save went without the lock it needed, `locked` naming it ("the
// lock of \"FILE\"", "the lock file \"FILE.lock\""): another writer holds it,
// or the file system keeps no such locks.
void LockNotHad(const std::string& saver, const std::string& locked, const std::string& target, const LockWait& lock)
{
    if (IsHeldElsewhere(lock.error))
        SaveFailed(saver + ": another writer holds " + locked + " (" + WaitedText(lock) + "); not saved\n",
                   HeldLockReason(target, lock), true);
    else
        SaveFailed(saver + ": " + locked + " cannot be taken (" + std::strerror(lock.error) + "); not saved\n",
                   NoLockReason(target, std::strerror(lock.error)));
}

// The native file a save of `path` replaces: a link to a file (a settings
// file kept elsewhere) stays a link, and the file it points to is the one
// replaced.
std::string SaveTarget(const std::string& path)
{
    std::string target = ToNative(path);
    struct stat linkStat;
    if (::lstat(target.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        if (char* real = ::realpath(target.c_str(), nullptr)) {
            target = real;
            std::free(real);
        }
    }
    return target;
}

bool IsSameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Digits alone, without a leading zero (as std::to_string writes numbers).
bool IsWrittenNumber(std::string_view text)
{
    return !text.empty() && text.size() <= 19 && (text.size() == 1 || text.front() != '0') &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The process number of "NAME.tmpPID_N", or 0 when `entry` is no temporary
// file name of `name`.
pid_t TemporaryFileProcess(std::string_view entry, std::string_view name)
{
    const std::string_view marker = ".tmp";
    if (entry.size() <= name.size() + marker.size() || entry.substr(0, name.size()) != name ||
        entry.substr(name.size(), marker.size()) != marker)
        return 0;
    const std::string_view rest = entry.substr(name.size() + marker.size());
    const std::size_t underscore = rest.find('_');
    if (underscore == std::string_view::npos || !IsWrittenNumber(rest.substr(0, underscore)) ||
        !IsWrittenNumber(rest.substr(underscore + 1)))
        return 0;
    const unsigned long long pid = std::stoull(std::string(rest.substr(0, underscore)));
    if (pid == 0 || pid > static_cast<unsigned long long>(std::numeric_limits<pid_t>::max()))
        return 0;
    return static_cast<pid_t>(pid);
}

bool IsProcessRunning(pid_t pid)
{
    return ::kill(pid, 0) == 0 || errno != ESRCH;
}

// Opens the regular file `entry` of the folder and takes its lock without
// waiting: a read lock where it may be read, else a write lock. -1 when the
// file cannot be opened or a save holds its lock.
int OpenUnlockedLeftover(int dirFd, const char* entry)
{
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    short type = F_RDLCK;
    int fd = ::openat(dirFd, entry, O_RDONLY | flags);
    if (fd < 0 && errno == EACCES) {
        type = F_WRLCK;
        fd = ::openat(dirFd, entry, O_WRONLY | flags);
    }
    if (fd < 0)
        return -1;
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || !LockWholeFile(fd, type)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// Removes the temporary files of `target` that saves killed on the way left:
// regular files of exactly that name pattern whose lock no save holds (a save
// holds it from the creation of its file to its end), and whose process, where
// the number names a process here, is gone or is this one. A save from another
// pid namespace or another machine has a number that means nothing here: its
// lock keeps its file. Returns the paths removed.
std::vector<std::string> RemoveLeftTemporaries(const std::string& target)
{
    std::vector<std::string> removed;
    const std::size_t slash = target.rfind('/');
    const std::string prefix = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    const std::string name = target.substr(prefix.size());
    DIR* dir = ::opendir(prefix.empty() ? "." : prefix.c_str());
    if (!dir)
        return removed;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        const pid_t pid = TemporaryFileProcess(entry->d_name, name);
        if (pid == 0 || (pid != ::getpid() && IsProcessRunning(pid)))
            continue;
        // Nothing but regular files is opened (a device may act on an open).
        struct stat named;
        if (::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(named.st_mode))
            continue;
        const int fd = OpenUnlockedLeftover(dirFd, entry->d_name);
        if (fd < 0)
            continue;
        // Removed under its lock, and only while the name still names it.
        struct stat held;
        if (::fstat(fd, &held) == 0 && ::fstatat(dirFd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 &&
            IsSameFile(held, named) && ::unlinkat(dirFd, entry->d_name, 0) == 0)
            removed.push_back(prefix + entry->d_name);
        ::close(fd);
    }
    ::closedir(dir);
    return removed;
}

// Makes a new temporary file beside `target`, locked, and names it in
// `temporary`; -1 with the error in `error` when none can be made.
int MakeLockedTemporary(const std::string& target, std::string& temporary, int& error)
{
    static std::atomic<unsigned> counter{0};
    error = EEXIST; // every name tried was taken
    for (int attempt = 0; attempt < 100; ++attempt) {
        temporary = target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
        if (const int failure = g_temporaryFileFailure.load()) {
            error = failure;
            return -1;
        }
        const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            error = errno;
            return -1;
        }
        // The lock comes an instant after the file: a sweep of another thread
        // or process may have taken the file for a leftover in between, so it
        // still holds its own name once locked. Where the file system keeps
        // no locks the file goes unlocked (and no sweep can take its lock).
        const bool locked = LockWholeFile(fd, F_WRLCK);
        const int lockError = errno;
        struct stat held;
        struct stat named;
        if ((locked || !IsHeldElsewhere(lockError)) && ::fstat(fd, &held) == 0 &&
            ::lstat(temporary.c_str(), &named) == 0 && IsSameFile(held, named))
            return fd;
        ::close(fd);
    }
    return -1;
}

} // namespace

void SetTemporaryFileFailureForTests(int error)
{
    g_temporaryFileFailure.store(error);
}

void SetLockWaitForTests(std::chrono::milliseconds bound)
{
    g_lockWait.store(bound.count());
    const std::lock_guard<std::mutex> guard(g_gaveUpMutex);
    g_gaveUp.clear();
}

std::string LastSaveFailure()
{
    return t_saveFailure;
}

bool LastSaveFailureWasAnotherProgram()
{
    return t_anotherProgram;
}

void ClearSaveFailure()
{
    SetSaveFailure(std::string());
}

AtomicFile::AtomicFile(const std::string& path, Mode mode) : AtomicFile(path, mode, std::nullopt) {}

AtomicFile::AtomicFile(const std::string& path, Mode mode, Deadline deadline) : m_deadline(deadline)
{
    if (path.empty()) {
        SetSaveFailure("no file was named");
        return;
    }
    m_target = SaveTarget(path);

    // A file the saver may not write (one the user made read-only) stays as
    // it is, as it did when saves wrote into the file: replacing it through a
    // temporary file would undo its protection.
    if (::access(m_target.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
        const int refused = errno;
        SaveFailed("AtomicFile: \"" + m_target + "\" may not be written (" + std::strerror(refused) + "); not saved\n",
                   Quoted(m_target) + " may not be written (" + std::strerror(refused) + ")");
        return;
    }
    if (mode == Mode::InPlace) {
        OpenInPlace(std::string());
        return;
    }

    // A fresh name beside the target, so the rename stays on one file system.
    for (const std::string& leftover : RemoveLeftTemporaries(m_target))
        win32::OutputDebugString("AtomicFile: removed \"" + leftover + "\", left by an earlier save\n");
    int refusal = 0;
    m_fd = MakeLockedTemporary(m_target, m_temporary, refusal);
    if (m_fd >= 0) {
        struct stat st;
        if (::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::fchmod(m_fd, st.st_mode & 07777);
        return;
    }
    m_temporary.clear();
    const std::string why = "no temporary file beside \"" + m_target + "\" (" + std::strerror(refusal) + ")";
    if (!IsRefusalOfNewFilesOnly(refusal)) {
        SaveFailed("AtomicFile: " + why + "; not saved\n", WriteReason(m_target, refusal));
        return;
    }

    // The folder takes no new file (no write permission on it, a name too
    // long for the suffix): the file itself may still be writable, and saves
    // into such folders worked before they went through a temporary file.
    OpenInPlace(why);
}

void AtomicFile::OpenInPlace(const std::string& why)
{
    // Asked for in place, the save is made only under the file's lock.
    const bool exclusive = why.empty();
    std::optional<std::chrono::milliseconds> had; // of the bound, at the first lock wait here
    for (;;) {
        // Never through a link: the name is the file a link to a file points
        // to (SaveTarget), so it is a link here only where it leads nowhere.
        // Nothing is made where such a link points: the saves through the
        // lock file put the saved file in the link's place, and a file made
        // elsewhere would hold keys that are then lost, saved under no lock
        // that those saves heed.
        m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno == ELOOP) {
            const std::string leadsNowhere = "it is a link that leads nowhere";
            if (exclusive)
                SaveFailed("AtomicFile: no lock of \"" + m_target + "\" can be had (" + leadsNowhere + "); not saved\n",
                           NoLockReason(m_target, leadsNowhere));
            else
                SaveFailed("AtomicFile: " + why + ", and the name is a link that leads nowhere; not saved\n",
                           "could not write " + Quoted(m_target) + " (" + leadsNowhere +
                               ", in a folder that takes no new file)");
            return;
        }
        if (m_fd < 0) {
            const int error = errno;
            if (exclusive)
                SaveFailed("AtomicFile: \"" + m_target + "\" cannot be opened (" + std::strerror(error) +
                               "); not saved\n",
                           WriteReason(m_target, error));
            else
                SetSaveFailure(WriteReason(m_target, error));
            return;
        }
        // Another save writing the file in place holds its lock until it
        // ends: this one waits for it rather than mixing its bytes into the
        // other's, but not without end. Nothing is cut away before the lock
        // is held.
        const LockWait lock = LockWholeFileWithinBound(m_fd, F_WRLCK, m_target, m_deadline);
        if (!had)
            had = lock.had;
        if (!lock.locked && (IsHeldElsewhere(lock.error) || exclusive)) {
            ::close(m_fd);
            m_fd = -1;
            if (!IsHeldElsewhere(lock.error) || exclusive)
                LockNotHad("AtomicFile", "the lock of " + Quoted(m_target), m_target, lock);
            else
                SaveFailed("AtomicFile: " + why + ", and another writer holds its lock (" + WaitedText(lock) +
                               "); not saved\n",
                           HeldLockReason(m_target, lock), true);
            return;
        }
        // A save through a temporary file (of a user who may make files in
        // the folder) puts a new file in the old one's place; it holds a lock
        // on the old one until then (UpdateFileAtomic), so that once this
        // lock is held the name names the locked file, or a new one, whose
        // lock is taken in turn (for as long as a lock is waited for).
        struct stat held;
        struct stat named;
        if (!lock.locked ||
            (::fstat(m_fd, &held) == 0 && ::stat(m_target.c_str(), &named) == 0 && IsSameFile(held, named)))
            break;
        ::close(m_fd);
        m_fd = -1;
        if (std::chrono::steady_clock::now() >= *m_deadline) {
            SaveFailed("AtomicFile: \"" + m_target + "\" was replaced each time its lock was taken (" +
                           std::to_string(had->count()) + " ms); not saved\n",
                       Quoted(m_target) + " was replaced by other programs each time it was to be written", true);
            return;
        }
    }
    if (!exclusive)
        win32::OutputDebugString("AtomicFile: " + why + "; writing in place\n");
}

AtomicFile::~AtomicFile()
{
    Abandon();
}

bool AtomicFile::Truncate()
{
    if (m_fd < 0 || !m_temporary.empty() || m_truncated)
        return m_fd >= 0;
    m_truncated = ::ftruncate(m_fd, 0) == 0;
    if (!m_truncated) {
        SetSaveFailure(WriteReason(m_target, errno));
        Abandon();
    }
    return m_truncated;
}

bool AtomicFile::Write(const void* data, std::size_t size)
{
    if (!Truncate())
        return false;
    const auto* bytes = static_cast<const char*>(data);
    std::size_t written = 0;
    while (m_fd >= 0 && written < size) {
        const ssize_t n = ::write(m_fd, bytes + written, size - written);
        if (n >= 0) {
            written += static_cast<std::size_t>(n);
        } else if (errno != EINTR) {
            SetSaveFailure(WriteReason(m_target, errno));
            Abandon();
        }
    }
    return m_fd >= 0;
}

bool AtomicFile::Commit()
{
    if (!Truncate())
        return false;
    int error = ::fsync(m_fd) == 0 ? 0 : errno;
    // The temporary file is renamed while its lock is held, so that no sweep
    // takes it for a leftover between the close and the rename.
    if (!m_temporary.empty()) {
        if (error == 0 && ::rename(m_temporary.c_str(), m_target.c_str()) != 0)
            error = errno;
        if (error != 0)
            ::unlink(m_temporary.c_str());
    }
    if (::close(m_fd) != 0 && error == 0)
        error = errno;
    m_fd = -1;
    if (error != 0)
        SetSaveFailure(WriteReason(m_target, error));
    return error == 0;
}

void AtomicFile::Abandon()
{
    if (m_fd < 0)
        return;
    if (!m_temporary.empty())
        ::unlink(m_temporary.c_str());
    ::close(m_fd);
    m_fd = -1;
}

namespace {

// An error opening the lock file after which the file may still be saved in
// place under its own lock: the folder takes no new file, or the name is
// taken by something that is no lock file for this user (another account's
// file, a link, a folder, a FIFO or a socket, a program being run).
bool IsNoLockFileHere(int error)
{
    return IsRefusalOfNewFilesOnly(error) || error == ELOOP || error == EISDIR || error == ENXIO || error == ETXTBSY ||
           error == EWOULDBLOCK;
}

// Opens (and makes) the lock file as the leftover sweep opens files: never
// through a link, never waiting (for the reader of a FIFO), and only a
// regular file; nothing else of that name is opened (a device may act on an
// open). -1 when there is none, with the error in `error` (0: the name is
// no regular file).
int OpenLockFile(const std::string& lockFile, int& error)
{
    error = 0;
    struct stat st;
    if (::lstat(lockFile.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
        return -1;
    const int fd = ::open(lockFile.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
        error = errno;
        return -1;
    }
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return -1;
    }
    return fd;
}

// What an update starts from, read before it takes any lock: the file's
// contents (nothing when there is no file or it cannot be read; errno says
// why). `settled` is false while a save in place writes the file (it holds
// the file's lock), as what is read then may be cut short.
std::optional<std::string> ReadBeforeLocking(const std::string& path, bool& settled)
{
    settled = true;
    const int fd = ::open(ToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    settled = LockWholeFile(fd, F_RDLCK) || !IsHeldElsewhere(errno);
    std::optional<std::string> contents = detail::ReadOpenFile(fd);
    const int error = errno;
    ::close(fd);
    errno = error;
    return contents;
}

// Says why when the file is present but was not read (errno tells why).
bool CannotBeRead(const std::string& path, const std::optional<std::string>& contents)
{
    const int error = errno;
    if (contents || !FileExists(path))
        return false;
    const std::string target = SaveTarget(path);
    SaveFailed("UpdateFileAtomic: \"" + target + "\" cannot be read (" + std::strerror(error) + "); not saved\n",
               Quoted(target) + " cannot be read (" + std::strerror(error) + ")");
    return true;
}

// Reads the file under the locks an update holds and saves what the change
// makes of it.
bool SaveChange(AtomicFile& file, const std::string& path, const FileChange& change)
{
    if (!file.IsGood())
        return false;
    const std::optional<std::string> contents = ReadFile(path);
    if (CannotBeRead(path, contents))
        return false; // present but unreadable: never replaced blindly
    const std::optional<std::string> changed = change(contents);
    if (!changed)
        return true; // another writer left nothing to save meanwhile
    return file.Write(changed->data(), changed->size()) && file.Commit();
}

} // namespace

bool UpdateFileAtomic(const std::string& path, const FileChange& change)
{
    if (path.empty()) {
        SetSaveFailure("no file was named");
        return false;
    }
    // A change that leaves nothing to save asks nothing more of the file: no
    // lock file, no temporary file, no wait.
    bool settled = true;
    const std::optional<std::string> before = ReadBeforeLocking(path, settled);
    if (CannotBeRead(path, before))
        return false;
    if (settled && !change(before))
        return true;

    // Held (with its lock) until the change is saved; never removed, as a
    // removal would race with the next writer that opened the file already.
    const std::string target = SaveTarget(path);
    const std::string lockFile = target + ".lock";
    int error = 0;
    const int lockFd = OpenLockFile(lockFile, error);
    if (lockFd < 0) {
        const std::string why = error != 0 ? std::strerror(error) : "not a regular file";
        if (error != 0 && !IsNoLockFileHere(error)) {
            SaveFailed("UpdateFileAtomic: no lock file \"" + lockFile + "\" (" + why + "); not saved\n",
                       WriteReason(target, error));
            return false;
        }
        // No lock file can be had here (the folder takes no new file, or the
        // name is another account's file, a link, a FIFO...): the file is
        // saved in place, and its own lock, taken before it is read, keeps
        // the other writers out.
        win32::OutputDebugString("UpdateFileAtomic: no lock file \"" + lockFile + "\" (" + why +
                                 "); saving in place under the lock of \"" + target + "\"\n");
        AtomicFile file(path, AtomicFile::Mode::InPlace);
        return SaveChange(file, path, change);
    }
    // Every lock wait of the update ends by one deadline, set by this first one.
    SaveDeadline deadline;
    const LockWait lock = LockWholeFileWithinBound(lockFd, F_WRLCK, lockFile, deadline);
    if (!lock.locked) {
        ::close(lockFd);
        LockNotHad("UpdateFileAtomic", "the lock file " + Quoted(lockFile), target, lock);
        return false;
    }

    const bool updated = [&] {
        // Opened first: saved in place, the file is read under the save's lock.
        AtomicFile file(path, AtomicFile::Mode::Replace, deadline);
        if (!file.IsGood() || file.IsInPlace())
            return SaveChange(file, path, change);
        // A user who may not open the lock file saves in place under the
        // file's own lock, which a rename does not heed: this save holds a
        // read lock on the file from before it is read until it is replaced
        // (the file is made, empty, when missing, to be locked). A save in
        // place waits for it, and then finds the name naming a new file.
        const int fd =
            ::open(target.c_str(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
        // A link that leads nowhere is replaced by the saved file, as it
        // always was, under the lock file's lock alone (nothing is made
        // where it points to be locked). No save in place holds anything
        // of that name meanwhile: none opens a link.
        if (fd < 0 && errno == ELOOP)
            return SaveChange(file, path, change);
        if (fd < 0) {
            const int openError = errno;
            SaveFailed("UpdateFileAtomic: \"" + target + "\" cannot be opened (" + std::strerror(openError) +
                           "); not saved\n",
                       WriteReason(target, openError));
            return false;
        }
        const LockWait held = LockWholeFileWithinBound(fd, F_RDLCK, target, deadline);
        bool saved = false;
        if (held.locked)
            saved = SaveChange(file, path, change);
        else
            LockNotHad("UpdateFileAtomic", "the lock of " + Quoted(target), target, held);
        ::close(fd);
        return saved;
    }();
    ::close(lockFd);
    return updated;
}

} // namespace platform::paths
