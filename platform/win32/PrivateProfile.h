#pragma once
// Private-profile ("INI") files with the semantics of the desktop this client
// was first written for: case-insensitive section and key names, trimmed
// keys and values, one pair of matching quotes stripped, ';' comments, first
// matching key wins, writes replace in place and keep every other line.
//
// Paths are in the backslash form used throughout the system (see
// platform/paths/Paths.h); they are converted at the file-system boundary.

#include <optional>
#include <string>

namespace platform::win32 {

// The value of `key` in `section`, or `defaultValue` when the file, the
// section or the key is missing. A key that is present with an empty value
// reads as "".
std::string GetPrivateProfileString(const std::string& section, const std::string& key,
                                    const std::string& defaultValue, const std::string& path);

// Writes `key=value` into `section`, creating the file and the section when
// needed. A missing `value` (std::nullopt) removes the key. The file is read,
// changed and rewritten through a temporary file and a rename, all under the
// lock of "NAME.lock" beside it (paths::UpdateFileAtomic): writes of other
// processes and threads at the same time are kept, and a write that cannot
// get the lock within a few seconds fails. Readers need no lock.
// Returns false (and writes nothing) when the key is empty, contains '=',
// CR or LF, or starts with '[' or ';', when the value contains CR or LF, when
// the section name is empty or contains ']', CR or LF, when the lock stays
// held elsewhere, or when the file cannot be read or written. Lines of the
// file that are not touched keep their bytes (CRLF line ends included); new
// lines follow the file's first line end, LF in a new file.
bool WritePrivateProfileString(const std::string& section, const std::string& key,
                               const std::optional<std::string>& value, const std::string& path);

} // namespace platform::win32
