/*
 * Converts internal paths, whose '\' and '/' both separate names, to native '/' paths where the
 * operating system is called, and wraps the POSIX calls that touch files and folders. ToNative
 * splits a path with SplitComponents and walks it one component at a time: it checks each with
 * lstat and, when the exact name is missing, takes the first case-insensitive match among the
 * parent's names sorted by ListingOrder. Each call here that hands a path to the system converts
 * it with ToNative first. ListDirectory sorts by the same ListingOrder, so listings and case
 * resolution see names in one order. OpenRegularFileForReading checks what a path names both
 * before and after opening it.
 */
#include "platform/paths/Paths.h"

#include "platform/paths/TextRules.h"

#include <algorithm>
#include <cerrno>
#include <optional>
#include <utility>

#include <dirent.h>
#include <fcntl.h>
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
    // Example: "b" and "A" compare as "B" and "A", so "A" sorts first; "abc" and "ABC" fold equal,
    // and the byte order then puts "ABC" first.
    if (ua != ub)
        return ua < ub;
    return a < b;
}

bool Exists(const std::string& nativePath)
{
    struct stat st;
    // lstat does not follow links, so a link counts as found even when its target is missing, and
    // resolution keeps its exact name.
    return ::lstat(nativePath.c_str(), &st) == 0;
}

// Raw names of a native folder, "." and ".." included, in listing order.
std::vector<std::string> SortedNames(const std::string& nativeFolder)
{
    std::vector<std::string> names;
    // An empty folder is the working folder, which a relative path starts from.
    DIR* dir = ::opendir(nativeFolder.empty() ? "." : nativeFolder.c_str());
    // An unreadable or missing folder gives no names, so ToNative finds no match there.
    if (!dir)
        return names;
    while (const dirent* entry = ::readdir(dir))
        names.emplace_back(entry->d_name);
    ::closedir(dir);
    // Sorting makes the first case-insensitive match the same whatever order readdir returns.
    std::sort(names.begin(), names.end(), ListingOrder);
    return names;
}

// An empty prefix keeps a relative path relative, and a prefix of "/" gives "/a" rather than
// "//a".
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
    // Any backslash marks the text as already internal, so the whole text, forward slashes too, is
    // returned as given.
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
    // A run of separators of either kind becomes one '\': "/a//b" gives "\a\b", and a leading
    // separator survives as one '\'.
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
    // Leading, trailing and repeated separators add no empty component, so "" and "\" both give
    // none.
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
    // The check on components keeps "\" from becoming "//": it has no components, so the result is
    // just "/".
    const bool trailingSeparator = IsSeparator(internalPath.back()) && !components.empty();

    std::string result = absolute ? "/" : "";
    // Once a component is not found, the later ones are appended as given, since a missing folder
    // has no names to search.
    bool resolving = true; // stops at the first component that cannot be found
    for (const std::string& component : components) {
        std::string candidate = JoinNative(result, component);
        // "." and ".." are appended without lookup. Example: for "\opt\Scenes", with only
        // /opt/scenes on disk, "Scenes" fails lstat, the names of "/opt" are searched, "scenes"
        // matches and the result is "/opt/scenes".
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
    // A trailing separator gives "": "a\b\" yields an empty file name.
    const std::size_t pos = path.find_last_of("\\/");
    return pos == std::string::npos ? path : path.substr(pos + 1);
}

std::string GetFolderPart(const std::string& path)
{
    const std::size_t pos = path.find_last_of("\\/");
    // A separator at position 0 gives "": "\a" has the folder part "".
    return pos == std::string::npos ? std::string() : path.substr(0, pos);
}

std::string GetWorkingFolder()
{
    // getcwd fails with ERANGE when the buffer is too small, so the buffer doubles (4096, 8192,
    // ...) until it fits. Any other error gives "".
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
    // An empty path is refused here rather than passed to chdir.
    if (path.empty())
        return false;
    return ::chdir(ToNative(path).c_str()) == 0;
}

std::vector<DirEntry> ListDirectory(const std::string& folder)
{
    std::vector<DirEntry> entries;
    const std::string native = ToNative(folder);
    // An empty folder lists the working folder.
    const std::string nativeFolder = native.empty() ? "." : native;
    DIR* dir = ::opendir(nativeFolder.c_str());
    if (!dir)
        return entries;
    // fstatat looks entries up relative to this open folder, so the folder path is not resolved
    // again for each entry.
    const int dirFd = ::dirfd(dir);
    while (const dirent* entry = ::readdir(dir)) {
        DirEntry item{entry->d_name, false};
        // Only DT_DIR counts as a folder. DT_UNKNOWN falls back to fstatat with
        // AT_SYMLINK_NOFOLLOW, so a link is not followed, and a failed fstatat leaves the entry a
        // file.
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
    // stat follows links, and S_ISREG rejects folders, pipes, sockets and devices.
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
    // Seconds and nanoseconds are combined into one count: 2 s and 500 ns give 2000000500.
    identity.modifiedNanoseconds =
        static_cast<std::int64_t>(st.st_mtim.tv_sec) * 1000000000 + static_cast<std::int64_t>(st.st_mtim.tv_nsec);
    return identity;
}

namespace {

FileReadProblem::Kind KindOfOther(mode_t mode)
{
    if (S_ISDIR(mode))
        return FileReadProblem::Kind::Folder;
    if (S_ISFIFO(mode))
        return FileReadProblem::Kind::NamedPipe;
    if (S_ISSOCK(mode))
        return FileReadProblem::Kind::Socket;
    // Character devices, block devices and any other mode not tested above all report Device.
    return FileReadProblem::Kind::Device;
}

bool IsMissingError(int error)
{
    // ENOTDIR means that a component on the way names something that is not a folder.
    return error == ENOENT || error == ENOTDIR;
}

} // namespace

int OpenRegularFileForReading(const std::string& path, FileReadProblem& problem)
{
    // refuse records the reason and yields -1, so each failure path is one return.
    const auto refuse = [&problem](FileReadProblem::Kind kind, int error) {
        problem = {kind, error};
        return -1;
    };
    // An empty path is reported as Missing with ENOENT, without a system call.
    if (path.empty())
        return refuse(FileReadProblem::Kind::Missing, ENOENT);
    const std::string native = ToNative(path);
    struct stat st;
    if (::stat(native.c_str(), &st) != 0) {
        // errno is saved because the lstat below may overwrite it.
        const int error = errno;
        if (!IsMissingError(error))
            return refuse(FileReadProblem::Kind::CannotOpen, error);
        struct stat link;
        // stat found nothing but lstat finds a link, so the link itself exists and only its target
        // is missing.
        const bool dangling = ::lstat(native.c_str(), &link) == 0 && S_ISLNK(link.st_mode);
        return refuse(dangling ? FileReadProblem::Kind::DanglingLink : FileReadProblem::Kind::Missing, error);
    }
    // The kind is checked before open, so a pipe or a device is reported without ever being
    // opened.
    if (!S_ISREG(st.st_mode))
        return refuse(KindOfOther(st.st_mode), 0);
    // Something else may stand there by now: opened without waiting, and
    // looked at again.
    const int fd = ::open(native.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    // The path can vanish or change between the stat and the open, so missing is told apart again
    // here.
    if (fd < 0) {
        const int error = errno;
        return refuse(IsMissingError(error) ? FileReadProblem::Kind::Missing : FileReadProblem::Kind::CannotOpen,
                      error);
    }
    // fstat checks the object actually opened, not whatever the path names now.
    if (::fstat(fd, &st) != 0) {
        const int error = errno;
        ::close(fd);
        return refuse(FileReadProblem::Kind::CannotOpen, error);
    }
    if (!S_ISREG(st.st_mode)) {
        ::close(fd);
        return refuse(KindOfOther(st.st_mode), 0);
    }
    // Reads of a regular file never wait anyway; the descriptor reads as
    // any other.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    // The caller owns the descriptor and must close it.
    return fd;
}

std::optional<FileReadProblem> WhyNotReadableFile(const std::string& path)
{
    FileReadProblem problem;
    // The file is really opened and then closed, so the answer matches what an open would do at
    // this moment.
    const int fd = OpenRegularFileForReading(path, problem);
    if (fd < 0)
        return problem;
    ::close(fd);
    return std::nullopt;
}

namespace detail {

// The rest of an open file, or nothing when it cannot be read (the saves
// read with it too).
std::optional<std::string> ReadOpenFile(int fd)
{
    struct stat st;
    // Reading starts at the descriptor's current offset. A folder is refused before any read.
    if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode))
        return std::nullopt;
    std::string contents;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n == 0)
            break;
        if (n < 0) {
            // A read interrupted by a signal is retried. Any other read error discards what was
            // read so far.
            if (errno == EINTR)
                continue;
            return std::nullopt;
        }
        contents.append(buffer, static_cast<std::size_t>(n));
    }
    return contents;
}

} // namespace detail

std::optional<std::string> ReadFile(const std::string& path)
{
    if (path.empty())
        return std::nullopt;
    const int fd = ::open(ToNative(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::string> contents = detail::ReadOpenFile(fd);
    // errno is saved across close, so the caller sees the error from the read rather than one from
    // close.
    const int error = errno;
    ::close(fd);
    errno = error;
    return contents;
}

bool AppendFile(const std::string& path, const std::string& contents)
{
    // Mode "ab" creates the file when it is missing and writes at its end.
    std::FILE* file = OpenFile(path, "ab");
    if (!file)
        return false;
    const bool ok = std::fwrite(contents.data(), 1, contents.size(), file) == contents.size();
    // fclose runs even when fwrite fell short. It flushes buffered data, so true needs both the
    // write and the close to succeed.
    return (std::fclose(file) == 0) && ok;
}

bool RemoveFile(const std::string& path)
{
    // unlink removes the name itself, so for a link only the link goes, and it takes no folder.
    return !path.empty() && ::unlink(ToNative(path).c_str()) == 0;
}

bool CreateDirectory(const std::string& path)
{
    if (path.empty())
        return false;
    const std::string native = ToNative(path);
    // The mode 0777 is reduced by the process umask.
    if (::mkdir(native.c_str(), 0777) == 0)
        return true;
    // EEXIST counts as success only when what already stands there is a folder, links followed.
    return errno == EEXIST && DirectoryExists(path);
}

std::FILE* OpenFile(const std::string& path, const char* mode)
{
    // A null mode is refused rather than passed to fopen.
    if (path.empty() || !mode)
        return nullptr;
    return std::fopen(ToNative(path).c_str(), mode);
}

} // namespace platform::paths
