#pragma once
// The content folders beside the program ("scenes/" and "avatars/"), the
// default and per-buddy content files, the avatar catalogue, the desktop's
// properties and the window title.

#include <map>
#include <optional>
#include <string>

namespace korvanth::client {

// An avatar's description -> the path of its main scene file.
using AvatarCatalogue = std::map<std::string, std::string>;

class ResourcePaths {
public:
    // The service of the running program, whose folder is that of the
    // toolkit application's first argument (the working folder when there is
    // no application or the argument names no folder).
    static ResourcePaths& Instance();

    // A service for the program file `programPath` (in native or internal
    // form; a relative path is taken from the working folder). Seeds the
    // random generator with the time and scans for the first avatar and the
    // default scene.
    explicit ResourcePaths(const std::string& programPath);

    // The program's folder without a trailing separator, in internal form.
    const std::string& GetProgramFolder() const { return m_programFolder; }
    // The program folder + "\scenes" and + "\avatars" (no separator at the
    // end; content paths below them are "<folder>\NAME\NAME.TNX").
    const std::string& GetScenesFolder() const { return m_scenesFolder; }
    const std::string& GetAvatarsFolder() const { return m_avatarsFolder; }
    // The first scene file under the scenes folder; "" when there is none.
    const std::string& GetDefaultScene() const { return m_defaultScene; }

    // [Chat] "scene" ("nothing" when missing), never null, in a buffer of
    // the service that the next call overwrites. Content paths read from the
    // settings are in StoredContentPath form.
    const char* GetSceneSetting();
    // [Chat] "avatar" ("nothing" when missing).
    std::string GetAvatarSetting() const;

    // The avatar file stored for `jid` in [BuddyAvatarFiles]; without one,
    // the next avatar whose path contains "01_", in turn across calls, which
    // is then stored under the JID. A JID the settings file cannot hold as a
    // key still gets its avatar, which is just not stored.
    std::string GetBuddyAvatarFile(const std::string& jid);

    // Colour depth of the desktop; -1 without a display.
    int GetDesktopBitsPerPixel() const;
    // False when an output is missing or there is no display.
    bool GetDesktopSize(int* width, int* height) const;

private:
    std::string m_programFolder;
    std::string m_scenesFolder;
    std::string m_avatarsFolder;
    std::string m_defaultScene;
    std::string m_avatarChoice;
    int m_rotation = 0;
    std::string m_sceneSetting;
};

// A content path as read from the settings, with one separator style ('\'):
// files written by earlier versions hold "<program>\scenes/\CITY\CITY.TNX".
std::string StoredContentPath(const std::string& stored);

// The text after the last separator ('\' or '/'); the whole text without one.
std::string GetFileNamePart(const std::string& path);
// The text before the last separator; "" without one.
std::string GetFolderPart(const std::string& path);
// Makes the folder of the file `path` the working folder. False for an empty
// path or a folder that does not exist; a path without a folder part keeps
// the working folder.
bool SetWorkingFolderFor(const std::string& path);

// The [Chat] setting `key` naming a file; when missing, the first file under
// `folder` matching `pattern` is stored and returned. Without one the log
// gets "Error! Cant find <pattern> file(s)!" and the result is "nothing".
std::string FindFileSetting(const std::string& folder, const char* key, const char* pattern);

// "Korvanth - " + the program's version text.
std::string GetWindowTitle();

// The description of a content file: the first line (at most 259
// characters, without its line end) of the "desc.txt" in the file's folder
// (the path up to its last '\' followed by "\desc.txt"); nothing when that
// file cannot be opened.
std::optional<std::string> ReadContentDescription(const std::string& contentPath);

// Every "*.tnx" below the avatars folder whose path contains "01_", by the
// first line of the "desc.txt" beside it (at most 259 characters), or by
// "-?<n>?-" (n counting such avatars from 0) when that file cannot be read.
// A later avatar with the same description replaces the earlier one.
AvatarCatalogue BuildAvatarCatalogue();
AvatarCatalogue BuildAvatarCatalogue(const std::string& avatarsFolder);

} // namespace korvanth::client
