#include "client/services/ResourcePaths.h"

#include <cstdio>
#include <cstring>
#include <ctime>

#include <wx/app.h>
#include <wx/display.h>

#include "client/base/AppVersion.h"
#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "client/services/DirectoryScanner.h"
#include "platform/crt/Random.h"
#include "platform/paths/Paths.h"

namespace korvanth::client {

namespace {

constexpr const char* ContentPattern = "*.tnx";
constexpr int ContentScanFlags = SCAN_RECURSIVE | SCAN_FILES_ONLY;

std::string FirstMatch(const std::string& folder, const char* pattern)
{
    DirectoryScanner scanner(folder, pattern, ContentScanFlags);
    const char* path = scanner.Next();
    return path ? path : std::string();
}

// The program folder in internal form from the program file's path.
std::string ProgramFolderOf(const std::string& programPath)
{
    std::string path = platform::paths::ToInternal(programPath);
    const std::size_t cut = path.find_last_of("\\/");
    if (cut == std::string::npos)
        return platform::paths::GetWorkingFolder();
    path.erase(cut);
    if (path.empty())
        return path; // a program in the root folder
    if (path.front() == '\\' || path.front() == '/')
        return path;
    // Relative to the working folder; a leading "./" (a program started as
    // ./Korvanth) adds nothing.
    while (path.size() >= 2 && path[0] == '.' && (path[1] == '\\' || path[1] == '/'))
        path.erase(0, 2);
    if (path == ".")
        return platform::paths::GetWorkingFolder();
    return platform::paths::GetWorkingFolder() + '\\' + path;
}

bool HaveDisplay()
{
    return wxTheApp && wxTheApp->IsGUI() && wxDisplay::GetCount() > 0;
}

} // namespace

ResourcePaths& ResourcePaths::Instance()
{
    static ResourcePaths paths(wxTheApp && wxTheApp->argc > 0 ? wxTheApp->argv[0].ToStdString() : std::string());
    return paths;
}

ResourcePaths::ResourcePaths(const std::string& programPath)
{
    platform::crt::Srand(static_cast<unsigned>(std::time(nullptr)));
    m_programFolder = ProgramFolderOf(programPath);
    // One separator style in every content path the folders give (the
    // scanner adds '\' and the names).
    m_scenesFolder = m_programFolder + "\\scenes";
    m_avatarsFolder = m_programFolder + "\\avatars";
    m_avatarChoice = FirstMatch(m_avatarsFolder, ContentPattern);
    m_defaultScene = FirstMatch(m_scenesFolder, ContentPattern);
}

const char* ResourcePaths::GetSceneSetting()
{
    // Kept whole: the setting is a full path, and a cut one would match no
    // scene or walk path.
    m_sceneSetting = StoredContentPath(Settings::Instance().ReadString(SETTINGS_CHAT, "scene"));
    return m_sceneSetting.c_str();
}

std::string ResourcePaths::GetAvatarSetting() const
{
    return StoredContentPath(Settings::Instance().ReadString(SETTINGS_CHAT, "avatar"));
}

std::string ResourcePaths::GetBuddyAvatarFile(const std::string& jid)
{
    Settings& settings = Settings::Instance();
    const std::string stored = settings.ReadString(SETTINGS_BUDDY_AVATAR_FILES, jid.c_str());
    if (stored != "nothing") {
        m_avatarChoice = StoredContentPath(stored);
        return m_avatarChoice;
    }

    ++m_rotation;
    int count = 0;
    bool found = false;
    DirectoryScanner scanner(m_avatarsFolder, ContentPattern, ContentScanFlags);
    while (const char* path = scanner.Next()) {
        if (std::strstr(path, "01_") && ++count == m_rotation) {
            m_avatarChoice = path;
            found = true;
            break;
        }
    }
    if (!found)
        m_rotation = 0; // this buddy keeps the latest choice; the next one starts over

    // The settings writer refuses JIDs that cannot be keys of the file.
    settings.WriteString(SETTINGS_BUDDY_AVATAR_FILES, jid.c_str(), m_avatarChoice.c_str());
    return m_avatarChoice;
}

int ResourcePaths::GetDesktopBitsPerPixel() const
{
    if (!HaveDisplay())
        return -1;
    return wxDisplay(0u).GetDepth();
}

bool ResourcePaths::GetDesktopSize(int* width, int* height) const
{
    if (!width || !height || !HaveDisplay())
        return false;
    const wxRect area = wxDisplay(0u).GetGeometry();
    if (area.IsEmpty())
        return true; // the outputs stay as they were
    *width = area.GetWidth();
    *height = area.GetHeight();
    return true;
}

std::string StoredContentPath(const std::string& stored)
{
    // Earlier versions stored the folder text "<program>\scenes/" joined to
    // the names with '\'.
    return platform::paths::WithOneSeparatorStyle(stored);
}

std::string GetFileNamePart(const std::string& path)
{
    return platform::paths::GetFileNamePart(path);
}

std::string GetFolderPart(const std::string& path)
{
    return platform::paths::GetFolderPart(path);
}

bool SetWorkingFolderFor(const std::string& path)
{
    if (path.empty())
        return false;
    if (path.find_last_of("\\/") == std::string::npos)
        return true; // a bare file name lies in the working folder
    const std::string folder = platform::paths::GetFolderPart(path);
    return platform::paths::SetWorkingFolder(folder.empty() ? std::string("\\") : folder);
}

std::string FindFileSetting(const std::string& folder, const char* key, const char* pattern)
{
    Settings& settings = Settings::Instance();
    std::string value = StoredContentPath(settings.ReadString(SETTINGS_CHAT, key));
    if (value == "nothing") {
        const std::string first = FirstMatch(folder, pattern);
        if (!first.empty()) {
            value = first;
            settings.WriteString(SETTINGS_CHAT, key, value.c_str());
        } else {
            DebugLog::Instance() << "Error! Cant find " << pattern << " file(s)!" << std::endl;
        }
    }
    return value;
}

std::string GetWindowTitle()
{
    return std::string("Korvanth - ") + GetVersionText();
}

AvatarCatalogue BuildAvatarCatalogue()
{
    return BuildAvatarCatalogue(ResourcePaths::Instance().GetAvatarsFolder());
}

std::optional<std::string> ReadContentDescription(const std::string& contentPath)
{
    // The scanner's folder part is the caller's text plus upper-cased names;
    // the path module opens "desc.txt" in whatever case it has.
    const std::size_t cut = contentPath.rfind('\\');
    const std::string descPath = (cut == std::string::npos ? std::string() : contentPath.substr(0, cut)) + "\\desc.txt";
    std::FILE* file = platform::paths::OpenFile(descPath, "r");
    if (file == nullptr)
        return std::nullopt;
    std::string description;
    char line[260];
    if (std::fgets(line, sizeof line, file)) {
        description = line;
        while (!description.empty() && (description.back() == '\n' || description.back() == '\r'))
            description.pop_back();
    }
    std::fclose(file);
    return description;
}

AvatarCatalogue BuildAvatarCatalogue(const std::string& avatarsFolder)
{
    AvatarCatalogue catalogue;
    int unnamed = 0;
    DirectoryScanner scanner(avatarsFolder, ContentPattern, ContentScanFlags);
    while (const char* found = scanner.Next()) {
        const std::string path = found;
        if (path.find("01_") == std::string::npos)
            continue;
        const std::optional<std::string> description = ReadContentDescription(path);
        catalogue[description ? *description : "-?" + std::to_string(unnamed++) + "?-"] = path;
    }
    return catalogue;
}

} // namespace korvanth::client
