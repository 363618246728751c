#include "platform/paths/Paths.h"

#include "platform/paths/TextRules.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>
#include <optional>
#include <set>
#include <string_view>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::paths {
namespace {

bool IsSeparator(char c)
{
    return c == '\\' || c == '/';
}

// Order of a Windows directory listing: by upper-cased name; names equal
// apart from case keep a fixed order by their exact bytes.
bool ListingOrder(const std::string& a, const std::string& b)
{
    const std::string ua = ToUpperCase(a);
    const std::string ub = ToUpperCase(b);
    if (ua != ub)
        return ua < ub;
    return a < b;
}

bool Exists(const std::string& nativePath)
{
    struct stat st;
    return ::lstat(nativePath.c_str(), &st) == 0;
}

// Raw names of a native folder, "." and ".." included, in listing order.
std::vector<std::string> SortedNames(const std::string& nativeFolder)
{
    std::vector<std::string> names;
    DIR* dir = ::opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    std::sort(names.begin(), names.end(), ListingOrder);
    return names;
}

std::string JoinNative(const std::string& prefix, const std::string& component)
{
    if (prefix.empty())
        return component;
    if (prefix.back() == '/')
        return prefix + component;
    return prefix + "/" + component;
}

} // namespace

std::string ToInternal(const std::string& nativePath)
{
    if (nativePath.find('\\') != std::string::npos)
        return nativePath;
    std::string result(nativePath);
    std::replace(result.begin(), result.end(), '/', '\\');
    return result;
}

std::string WithOneSeparatorStyle(const std::string& path)
{
    std::string result;
    result.reserve(path.size());
    for (char c : path) {
        if (!IsSeparator(c))
            result += c;
        else if (result.empty() || result.back() != '\\')
            result += '\\';
    }
    return result;
}

std::vector<std::string> SplitComponents(const std::string& path)
{
    std::vector<std::string> components;
    std::string current;
    for (char c : path) {
        if (IsSeparator(c)) {
            if (!current.empty())
                components.push_back(current);
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty())
        components.push_back(current);
    return components;
}

std::string ToNative(const std::string& internalPath)
{
    if (internalPath.empty())
        return internalPath;

    const std::vector<std::string> components = SplitComponents(internalPath);

    const bool absolute = IsSeparator(internalPath.front());
    const bool trailingSeparator = IsSeparator(internalPath.back()) && !components.empty();

    std::string result = absolute ? "/" : "";
    bool resolving = true; // stops at the first component that cannot be found
    for (const std::string& component : components) {
        std::string candidate = JoinNative(result, component);
        if (resolving && component != "." && component != ".." && !Exists(candidate)) {
            resolving = false;
            for (const std::string& name : SortedNames(result)) {
                if (SameNameIgnoringCase(name, component)) {
                    candidate = JoinNative(result, name);
                    resolving = true;
                    break;
                }
            }
        }
        result = candidate;
    }
    if (trailingSeparator)
        result += '/';
    return result;
}

std::string GetFileNamePart(const std::string& path)
{
    const std::size_t pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string GetFolderPart(const std::string& path)
{
    const std::size_t pos = path.find_last_of("\\/");
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

std::string GetWorkingFolder()
{
    std::vector<char> buffer(4096);
    for (;;) {
        if (::getcwd(buffer.data(), buffer.size()))
            return ToInternal(buffer.data());
        if (errno != ERANGE)
            return std::string();
        buffer.resize(buffer.size() * 2);
    }
}

bool SetWorkingFolder(const std::string& path)
{
    if (path.empty())
        return false;
    return ::chdir(ToNative(path).c_str()) == 0;
}

std::vector<DirEntry> ListDirectory(const std::string& folder)
{
    std::vector<DirEntry> entries;
    const std::string native = ToNative(folder);
    const std::string nativeFolder = native.empty() ? "." : native;
    DIR* dir = ::opendir(nativeFolder.c_str());
    if (!dir)
        return entries;
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        DirEntry item{entry->d_name, false};
        if (entry->d_type == DT_DIR) {
            item.isDirectory = true;
        } else if (entry->d_type == DT_UNKNOWN) {
            struct stat st;
            if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0)
                item.isDirectory = S_ISDIR(st.st_mode);
        }
        entries.push_back(std::move(item));
    }
    ::closedir(dir);
    std::sort(entries.begin(), entries.end(),
              [](const DirEntry& a, const DirEntry& b) { return ListingOrder(a.name, b.name); });
    return entries;
}

bool FileExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(ToNative(path).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool DirectoryExists(const std::string& path)
{
    struct stat st;
    return !path.empty() && ::stat(ToNative(path).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::optional<std::uint64_t> FileSize(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::stat(ToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    return static_cast<std::uint64_t>(st.st_size);
}

std::optional<FileIdentity> GetFileIdentity(const std::string& path)
{
    struct stat st;
    if (path.empty() || ::stat(ToNative(path).c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return std::nullopt;
    FileIdentity identity;
    identity.device = static_cast<std::uint64_t>(st.st_dev);
    identity.inode = static_cast<std::uint64_t>(st.st_ino);
    identity.size = static_cast<std::uint64_t>(st.st_size);
    identity.modifiedNanoseconds =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

std::optional<std::string> ReadFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    const int fd = ::open(ToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat st;
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
        ::close(fd);
        return std::nullopt;
    }
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            if (errno == EINTR)
                continue;
            ::close(fd);
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return contents;
}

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

// The temporary files this process writes right now, by device and inode
// (whatever path named them): a leftover with this process's number that is
// not among them was left by an earlier process that had the same number.
// The mutex is held while a folder is cleared and a new file made, so that
// no save removes another one's fresh file.
using FileKey = std::pair<dev_t, ino_t>;

std::mutex& TemporariesMutex()
{
    static std::mutex mutex;
    return mutex;
}

std::set<FileKey>& TemporariesInUse()
{
    static std::set<FileKey>* inUse = new std::set<FileKey>();
    return *inUse;
}

std::optional<FileKey> KeyOf(int fd)
{
    struct stat st;
    if (::fstat(fd, &st) != 0)
        return std::nullopt;
    return FileKey{st.st_dev, st.st_ino};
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

// Removes the temporary files of `target` that saves killed on the way left:
// those whose process is gone, and this process's that it no longer writes.
// Called with TemporariesMutex held; returns the paths removed.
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
        struct stat st;
        if (::fstatat(dirFd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
            TemporariesInUse().count(FileKey{st.st_dev, st.st_ino}) != 0)
            continue;
        if (::unlinkat(dirFd, entry->d_name, 0) == 0)
            removed.push_back(prefix + entry->d_name);
    }
    ::closedir(dir);
    return removed;
}

} // namespace

void SetTemporaryFileFailureForTests(int error)
{
    g_temporaryFileFailure.store(error);
}

AtomicFile::AtomicFile(const std::string& path)
{
    if (path.empty())
        return;
    m_target = ToNative(path);
    // A link to a file (a settings file kept elsewhere) stays a link: the file
    // it points to is the one replaced.
    struct stat linkStat;
    if (::lstat(m_target.c_str(), &linkStat) == 0 && S_ISLNK(linkStat.st_mode)) {
        if (char* real = ::realpath(m_target.c_str(), nullptr)) {
            m_target = real;
            std::free(real);
        }
    }

    // A file the saver may not write (one the user made read-only) stays as
    // it is, as it did when saves wrote into the file: replacing it through a
    // temporary file would undo its protection.
    if (::access(m_target.c_str(), F_OK) == 0 && ::faccessat(AT_FDCWD, m_target.c_str(), W_OK, AT_EACCESS) != 0) {
        const int refused = errno;
        win32::OutputDebugString("AtomicFile: \"" + m_target + "\" may not be written (" + std::strerror(refused) +
                                 "); not saved\n");
        return;
    }

    // A fresh name beside the target, so the rename stays on one file system.
    static std::atomic<unsigned> counter{0};
    int refusal = 0;
    std::vector<std::string> removed;
    {
        std::lock_guard<std::mutex> lock(TemporariesMutex());
        removed = RemoveLeftTemporaries(m_target);
        for (int attempt = 0; attempt < 100 && m_fd < 0 && refusal == 0; ++attempt) {
            m_temporary = m_target + ".tmp" + std::to_string(::getpid()) + "_" + std::to_string(counter++);
            if (const int failure = g_temporaryFileFailure.load()) {
                refusal = failure;
                break;
            }
            m_fd = ::open(m_temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (m_fd < 0 && errno != EEXIST)
                refusal = errno;
        }
        if (m_fd < 0 && refusal == 0)
            refusal = EEXIST; // every name tried was taken
        if (m_fd >= 0) {
            if (const std::optional<FileKey> key = KeyOf(m_fd))
                TemporariesInUse().insert(*key);
        }
    }
    for (const std::string& leftover : removed)
        win32::OutputDebugString("AtomicFile: removed \"" + leftover + "\", left by an earlier save\n");
    if (m_fd >= 0) {
        struct stat st;
        if (::stat(m_target.c_str(), &st) == 0 && S_ISREG(st.st_mode))
            ::fchmod(m_fd, st.st_mode & 07777);
        return;
    }
    m_temporary.clear();
    if (!IsRefusalOfNewFilesOnly(refusal)) {
        win32::OutputDebugString("AtomicFile: no temporary file beside \"" + m_target + "\" (" +
                                 std::strerror(refusal) + "); not saved\n");
        return;
    }

    // The folder takes no new file (no write permission on it, a name too
    // long for the suffix): the file itself may still be writable, and saves
    // into such folders worked before they went through a temporary file.
    m_fd = ::open(m_target.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (m_fd >= 0)
        win32::OutputDebugString("AtomicFile: no temporary file beside \"" + m_target + "\" (" +
                                 std::strerror(refusal) + "); writing in place\n");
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
    if (!m_truncated)
        Abandon();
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
        if (n >= 0)
            written += static_cast<std::size_t>(n);
        else if (errno != EINTR)
            Abandon();
    }
    return m_fd >= 0;
}

bool AtomicFile::Commit()
{
    if (!Truncate())
        return false;
    const std::optional<FileKey> key = KeyOf(m_fd);
    const bool flushed = ::fsync(m_fd) == 0;
    const bool closed = ::close(m_fd) == 0;
    m_fd = -1;
    if (m_temporary.empty())
        return flushed && closed;
    // Under the lock no other save takes the file for a leftover.
    std::lock_guard<std::mutex> lock(TemporariesMutex());
    if (key)
        TemporariesInUse().erase(*key);
    if (flushed && closed && ::rename(m_temporary.c_str(), m_target.c_str()) == 0)
        return true;
    ::unlink(m_temporary.c_str());
    return false;
}

void AtomicFile::Abandon()
{
    if (m_fd < 0)
        return;
    if (!m_temporary.empty()) {
        std::lock_guard<std::mutex> lock(TemporariesMutex());
        if (const std::optional<FileKey> key = KeyOf(m_fd))
            TemporariesInUse().erase(*key);
        ::unlink(m_temporary.c_str());
    }
    ::close(m_fd);
    m_fd = -1;
}

bool AppendFile(const std::string& path, const std::string& contents)
{
    std::FILE* file = OpenFile(path, "ab");
    if (!file)
        return false;
    const bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    return (std::fclose(file) == 0) && ok;
}

bool RemoveFile(const std::string& path)
{
    return !path.empty() && ::unlink(ToNative(path).c_str()) == 0;
}

bool CreateDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string native = ToNative(path);
    if (::mkdir(native.c_str(), 0777) == 0)
        return true;
    return errno == EEXIST && DirectoryExists(path);
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    if (path.empty() || !mode)
        return nullptr;
    return std::fopen(ToNative(path).c_str(), mode);
}

} // namespace platform::paths
