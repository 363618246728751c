/*
 * Walks folders with a stack of entries, each listing its folder on its first visit and
 * remembering its position, so Next resumes where the previous call stopped. A sub-folder found is
 * pushed on the back and finished before the rest of its parent, and an entry is popped when its
 * listing runs out.
 */
#include "client/services/DirectoryScanner.h"

#include "platform/paths/TextRules.h"

namespace korvanth::client {

DirectoryScanner::DirectoryScanner(const std::string& folder, const std::string& pattern, int flags)
    : m_flags(flags), m_matchAll(pattern == "*.*")
{
    if (!m_matchAll) {
        m_suffix = platform::paths::ToUpperCase(pattern);
        // "*.tnx" becomes the suffix ".TNX".
        if (!m_suffix.empty() && m_suffix.front() == '*')
            m_suffix.erase(0, 1);
    }
    FindEntry entry;
    entry.folder = folder.empty() ? "./" : folder;
    // Every folder text ends in '\', so names can be appended directly.
    if (entry.folder.back() != '\\')
        entry.folder += '\\';
    m_entries.push_back(std::move(entry));
}

const char* DirectoryScanner::Next(bool* isFolder)
{
    while (!m_entries.empty()) {
        FindEntry& entry = m_entries.back();
        if (!entry.listed) {
            entry.found = platform::paths::ListDirectory(entry.folder);
            entry.listed = true;
        }
        if (entry.next >= entry.found.size()) {
            m_entries.pop_back();
            continue;
        }
        const platform::paths::DirEntry& item = entry.found[entry.next++];
        // ".", ".." and hidden names. Only the names found are tested, so a
        // program installed below a folder whose name starts with a dot
        // still finds its content.
        if (item.name.empty() || item.name.front() == '.')
            continue;
        // The returned path keeps the folder text as given and upper-cases only the name.
        const std::string path = entry.folder + platform::paths::ToUpperCase(item.name);

        if (item.isDirectory) {
            if (isFolder)
                *isFolder = true;
            if (m_flags & SCAN_RECURSIVE) {
                FindEntry sub;
                sub.folder = path + '\\';
                // Pushed before the folder itself is returned; its listing starts on a later call.
                m_entries.push_back(std::move(sub));  // searched next: depth first
            }
            if (!(m_flags & SCAN_FILES_ONLY)) {
                m_current = path;
                return m_current.c_str();
            }
            continue;
        }

        if (isFolder)
            *isFolder = false;
        if (m_matchAll ||
            (m_suffix.size() < path.size() && path.compare(path.size() - m_suffix.size(), m_suffix.size(), m_suffix) == 0)) {
            m_current = path;
            return m_current.c_str();
        }
    }
    return nullptr;
}

} // namespace korvanth::client
