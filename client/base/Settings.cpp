#include "client/base/Settings.h"

#include "client/base/DebugLog.h"
#include "client/base/StringUtil.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"
#include "platform/win32/CredentialStore.h"
#include "platform/win32/PrivateProfile.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <utility>

namespace korvanth::client {

namespace {

const char* const NothingText = "nothing";

Settings::NotSavedNotice& NotSaved()
{
    static Settings::NotSavedNotice notice;
    return notice;
}

} // namespace

Settings::Settings()
{
    const std::string folder = platform::paths::GetWorkingFolder();
    // A working folder that cannot be named (removed under us) leaves the
    // file name alone rather than putting the file at the root.
    m_path = folder.empty() ? "korvanth.ini" : folder + "\\korvanth.ini";
}

Settings& Settings::Instance()
{
    static Settings settings;
    return settings;
}

void Settings::SetNotSavedNotice(NotSavedNotice notice)
{
    NotSaved() = std::move(notice);
}

const char* Settings::SectionName(int section)
{
    switch (section) {
    case SETTINGS_CHAT:
        return "Chat";
    case SETTINGS_SOUND:
        return "Sound";
    case SETTINGS_DIALOGS:
        return "Dialogs";
    case SETTINGS_BUDDY_AVATAR_FILES:
        return "BuddyAvatarFiles";
    default:
        return "";
    }
}

const char* Settings::DefaultJabberServer()
{
    return "localhost";
}

const char* Settings::DefaultDavServer()
{
    return "localhost";
}

namespace {

// The raw text of a key, or `defaultText` when the section index, the key,
// the file or the entry is missing.
std::string ReadText(const std::string& path, int section, const char* key, const std::string& defaultText)
{
    const char* name = Settings::SectionName(section);
    if (!*name || !key)
        return defaultText;
    return platform::win32::GetPrivateProfileString(name, key, defaultText, path);
}

// What the user is told of a write that did not reach the file at `path`:
// why (the reason names the file), that the change is not kept, and what to
// do where something can be done. `reason` is empty for a write refused
// before the file was touched; `anotherProgram` says that other programs
// stood in the save's way.
std::string NotSavedLine(std::string reason, bool anotherProgram, const std::string& path)
{
    std::string advice = " Make sure that the file can be written (its folder is there, the disk has room, the file "
                         "is not read-only), then change it again.";
    if (reason.empty()) {
        reason = "a name or value that the settings file \"" + platform::paths::ToNative(path) + "\" cannot hold";
        advice.clear(); // the same write would be refused again
    } else if (anotherProgram) {
        advice = " Close the other program that uses the file, then change it again.";
    }
    return "Settings not saved: " + reason + ". The change applies until Korvanth ends but is not kept." + advice;
}

void WriteText(const std::string& path, int section, const char* key, const std::optional<std::string>& text)
{
    const char* name = Settings::SectionName(section);
    platform::paths::ClearSaveFailure();
    if (*name && key && platform::win32::WritePrivateProfileString(name, key, text, path))
        return;
    // Keys may come from the network (buddy JIDs), so the key itself is not
    // echoed here; values never are.
    DebugLog::Instance() << "Settings: could not write a key of section " << section << " to " << path
                         << std::endl;
    if (!NotSaved())
        return;
    NotSaved()(
        NotSavedLine(platform::paths::LastSaveFailure(), platform::paths::LastSaveFailureWasAnotherProgram(), path));
}

} // namespace

void Settings::WriteInt(int section, const char* key, int value)
{
    WriteText(m_path, section, key, FormatInt(value));
}

int Settings::ReadInt(int section, const char* key, int defaultValue)
{
    return TextToInt(ReadText(m_path, section, key, FormatInt(defaultValue)));
}

void Settings::WriteBool(int section, const char* key, bool value)
{
    WriteText(m_path, section, key, std::string(value ? "true" : "false"));
}

bool Settings::ReadBool(int section, const char* key, bool defaultValue)
{
    return platform::paths::ToLowerCase(ReadText(m_path, section, key, defaultValue ? "true" : "false")) == "true";
}

void Settings::WriteFloat(int section, const char* key, float value)
{
    WriteText(m_path, section, key, FormatFixed(value));
}

float Settings::ReadFloat(int section, const char* key, float defaultValue)
{
    return static_cast<float>(TextToDouble(ReadText(m_path, section, key, FormatFixed(defaultValue))));
}

void Settings::WriteString(int section, const char* key, const char* text)
{
    // As with the profile call it stands for, no text removes the key.
    WriteText(m_path, section, key, text ? std::optional<std::string>(text) : std::nullopt);
}

std::string Settings::ReadString(int section, const char* key)
{
    return ReadText(m_path, section, key, NothingText);
}

void Settings::ReadStringBuffer(int section, const char* key, char* buffer, int size)
{
    if (!buffer || size <= 0)
        return;
    const std::string value = ReadString(section, key);
    const std::size_t length = std::min(value.size(), static_cast<std::size_t>(size) - 1);
    std::memcpy(buffer, value.data(), length);
    buffer[length] = '\0';
}

void Settings::DeleteKey(int section, const char* key)
{
    WriteText(m_path, section, key, std::nullopt);
}

bool Settings::WriteRegistryString(const char* name, const char* text)
{
    if (!name || !text)
        return false;
    // A store that can keep the value for the session only says so itself.
    return platform::win32::GetCredentialStore().Store(name, text);
}

std::string Settings::ReadRegistryString(const char* name)
{
    if (!name)
        return NothingText;
    const std::optional<std::string> value = platform::win32::GetCredentialStore().Lookup(name);
    if (!value)
        return NothingText;
    // Like a registry string: the text up to its first NUL.
    return std::string(value->c_str());
}

} // namespace korvanth::client
