#pragma once
// Every file-system touch of the system goes through here.
//
// Paths inside the system are texts in the backslash form the rest of the
// code expects ("\opt\korvanth\scenes\CITY\CITY.TNX"); both '\' and '/'
// separate components, so texts that mix them (as earlier versions stored,
// "\opt\korvanth\scenes/\CITY\CITY.TNX") name the same files. They are
// converted to native form only at the operating-system boundary, where
// each component that does not exist with its exact name resolves
// case-insensitively (the exact name first, then the first case-insensitive
// match in upper-cased sorted order). Names compare by the rules of
// TextRules.h.
//
// The saves (a file replaced whole, an update under locks) are declared in
// AtomicFile.h, which this header includes.

#include "platform/paths/AtomicFile.h"

#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

namespace platform::paths {

// Native "/a/b" -> "\a\b". Backslash-form input is returned unchanged.
std::string ToInternal(const std::string& nativePath);
// Internal form -> native path with '/' separators, repeated separators
// collapsed, and each missing component resolved case-insensitively. A
// relative path stays relative (resolved against the working folder).
std::string ToNative(const std::string& internalPath);

// The backslash form with one separator between names: every '/' becomes
// '\' and each run of separators one '\' ("\a\scenes/\B" -> "\a\scenes\B").
std::string WithOneSeparatorStyle(const std::string& path);

// The names between separators of either kind, empty ones left out
// ("\a//b\" -> "a", "b").
std::vector<std::string> SplitComponents(const std::string& path);

// Text after the last '\' or '/'; the whole text when there is none.
std::string GetFileNamePart(const std::string& path);
// Text before the last '\' or '/'; "" when there is none.
std::string GetFolderPart(const std::string& path);

// The working folder in internal form; SetWorkingFolder returns false when
// the folder does not exist.
std::string GetWorkingFolder();
bool SetWorkingFolder(const std::string& path);

struct DirEntry {
    std::string name;  // the entry's own name (no folder part)
    bool isDirectory;  // a real folder; a link to a folder reports false
};

// Entries of a folder including "." and "..", sorted by upper-cased name.
// Symbolic links to folders are listed as files, so walks never follow them.
// Empty when the folder cannot be read.
std::vector<DirEntry> ListDirectory(const std::string& folder);

bool FileExists(const std::string& path);       // a regular file (links followed)
bool DirectoryExists(const std::string& path);  // a folder (links followed)
std::optional<std::uint64_t> FileSize(const std::string& path);

// What tells a file from every other file, and from itself once it changed:
// the file (device and inode), its size and its last change.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;
    std::uint64_t size = 0;
    std::int64_t modifiedNanoseconds = 0;
    bool operator==(const FileIdentity&) const = default;
};
// Of a regular file (links followed); nothing for anything else.
std::optional<FileIdentity> GetFileIdentity(const std::string& path);

// Why a path names no file that can be read whole.
struct FileReadProblem {
    enum class Kind {
        Missing, // nothing of that name (or a folder on the way is missing)
        DanglingLink, // a link to something that is not there
        Folder,
        NamedPipe,
        Socket,
        Device, // a character or block device
        CannotOpen, // this user may not open it for reading, or the path cannot be followed
    };
    Kind kind = Kind::Missing;
    int error = 0; // the system's error number; 0 for a path of another kind
};

// Opens the regular file at `path` (links followed) for reading: its open
// descriptor (close-on-exec), which the caller closes; -1 with the reason in
// `problem` when it is no regular file this user may read. It never waits
// and never opens anything else: a named pipe without a writer or a device
// that acts on an open is told by its kind without being opened, and the
// file itself is opened without blocking (what stands there by then is
// checked again).
int OpenRegularFileForReading(const std::string& path, FileReadProblem& problem);
// Why OpenRegularFileForReading would not open `path`; nothing when it would.
std::optional<FileReadProblem> WhyNotReadableFile(const std::string& path);

// Whole-file helpers; ReadFile returns nothing when the file cannot be read.
std::optional<std::string> ReadFile(const std::string& path);
bool AppendFile(const std::string& path, const std::string& contents);
bool RemoveFile(const std::string& path);
// True when the folder was created or already exists.
bool CreateDirectory(const std::string& path);

// fopen through the path conversion (mode as for std::fopen).
std::FILE* OpenFile(const std::string& path, const char* mode);

} // namespace platform::paths
