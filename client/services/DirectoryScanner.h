#pragma once
// The file search every content lookup of the client uses: walks a folder
// (and, when asked, its sub-folders, depth first and each sub-folder before
// the rest of its parent) for names ending in a pattern's extension. Names
// are upper-cased before they are compared and returned, so "*.tnx" finds
// "City.TNX" as ...\CITY.TNX; the path module opens such upper-cased paths
// whatever the case on disk. Names beginning with a dot are skipped and
// links to folders are never followed.

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "platform/paths/Paths.h"

namespace korvanth::client {

enum DirectoryScanFlags {
    SCAN_RECURSIVE = 1,   // descend into sub-folders
    SCAN_FILES_ONLY = 2,  // do not return folders
};

class DirectoryScanner {
public:
    // `pattern` "*.*" matches every file; any other pattern is upper-cased
    // and, without its leading '*', the suffix names must end in. An empty
    // folder text searches "./". Nothing is read until the first Next.
    DirectoryScanner(const std::string& folder, const std::string& pattern, int flags);

    // The next match as the folder text given, '\' and the upper-cased name
    // (scanning "P\scenes" yields "P\scenes\CITY.TNX"), or null at the end.
    // `isFolder`, when given, tells whether the match is a folder. The text
    // stays valid until the next call.
    const char* Next(bool* isFolder = nullptr);

private:
    struct FindEntry {
        std::string folder;  // ends in '\'
        std::vector<platform::paths::DirEntry> found;
        bool listed = false;
        std::size_t next = 0;
    };

    int m_flags;
    bool m_matchAll;
    std::string m_suffix;
    std::deque<FindEntry> m_entries;
    std::string m_current;
};

} // namespace korvanth::client
