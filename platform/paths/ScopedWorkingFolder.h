#pragma once
// A path that stays usable after the working folder changes, and the working
// folder set to a file's own folder for as long as the file is read or written
// (image names inside scene files are relative to their scene's folder).

#include "platform/paths/Paths.h"

#include <string>

namespace platform::paths {

// A path usable after the working folder changes.
inline std::string Absolute(const std::string& internalPath)
{
    if (!internalPath.empty() && (internalPath[0] == '\\' || internalPath[0] == '/'))
        return internalPath;
    return GetWorkingFolder() + "\\" + internalPath;
}

// The working folder is the file's folder while the object lives.
class ScopedWorkingFolder {
public:
    explicit ScopedWorkingFolder(const std::string& file) : m_previous(GetWorkingFolder())
    {
        const std::string folder = GetFolderPart(file);
        m_changed = !folder.empty() && SetWorkingFolder(folder);
    }
    ~ScopedWorkingFolder()
    {
        if (m_changed)
            SetWorkingFolder(m_previous);
    }
    ScopedWorkingFolder(const ScopedWorkingFolder&) = delete;
    ScopedWorkingFolder& operator=(const ScopedWorkingFolder&) = delete;

private:
    std::string m_previous;
    bool m_changed = false;
};

} // namespace platform::paths
