#pragma once
// What the scene tools share about files: a path that stays usable after the
// working folder changes, and the working folder set to a scene's own folder
// for as long as the scene is read or written (image names inside scene files
// are relative to it, as in the client).

#include "platform/paths/Paths.h"

#include <string>

namespace tools {

// A path usable after the working folder changes.
inline std::string Absolute(const std::string& internalPath)
{
    if (!internalPath.empty() && (internalPath[0] == '\\' || internalPath[0] == '/')) return internalPath;
    return platform::paths::GetWorkingFolder() + "\\" + internalPath;
}

// The working folder is the file's folder while the object lives.
class SceneFolder {
public:
    explicit SceneFolder(const std::string& file) : m_previous(platform::paths::GetWorkingFolder())
    {
        const std::string folder = platform::paths::GetFolderPart(file);
        m_changed = !folder.empty() && platform::paths::SetWorkingFolder(folder);
    }
    ~SceneFolder()
    {
        if (m_changed) platform::paths::SetWorkingFolder(m_previous);
    }
    SceneFolder(const SceneFolder&) = delete;
    SceneFolder& operator=(const SceneFolder&) = delete;

private:
    std::string m_previous;
    bool m_changed = false;
};

} // namespace tools
