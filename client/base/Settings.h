#pragma once
// The user's persistent choices in "korvanth.ini", by section index and key,
// and the one per-user secret (the chat password). Every operation goes
// straight to the file; nothing is cached.

#include <functional>
#include <string>

namespace korvanth::client {

enum SettingsSection {
    SETTINGS_CHAT = 0,               // "Chat"
    SETTINGS_SOUND = 1,              // "Sound"
    SETTINGS_DIALOGS = 2,            // "Dialogs"
    SETTINGS_BUDDY_AVATAR_FILES = 3  // "BuddyAvatarFiles"
};

class Settings {
public:
    // The process-wide service; its file path is fixed on the first call as
    // the working folder of that moment followed by "\korvanth.ini".
    static Settings& Instance();

    const std::string& GetPath() const { return m_path; }

    void WriteInt(int section, const char* key, int value);
    int ReadInt(int section, const char* key, int defaultValue);
    void WriteBool(int section, const char* key, bool value);
    bool ReadBool(int section, const char* key, bool defaultValue);
    void WriteFloat(int section, const char* key, float value);
    float ReadFloat(int section, const char* key, float defaultValue);
    // A null text removes the key, as the profile call does.
    void WriteString(int section, const char* key, const char* text);
    // "nothing" when the key is missing.
    std::string ReadString(int section, const char* key);
    // As ReadString into a caller's buffer of `size` characters (at least
    // 128); the value is cut to size - 1 characters so the buffer never
    // overflows.
    void ReadStringBuffer(int section, const char* key, char* buffer, int size);
    void DeleteKey(int section, const char* key);

    // The password goes to the desktop's secret store (platform::win32::
    // GetCredentialStore), or stays in memory for the session when there is
    // none; never to the settings file or the debug log. True when the value
    // is kept beyond this run (the store's verdict); false when it lasts only
    // until the program ends, or for a null name or text (nothing stored).
    bool WriteRegistryString(const char* name, const char* text);
    // "nothing" when no value is stored.
    std::string ReadRegistryString(const char* name);

    // Told of every write that did not reach the file, with a line for the
    // user ("Settings not saved: ...") that says why, naming the file, that
    // the change lasts only until the program ends, and what to do; never a
    // key or a value, as keys may come from the network. The program sets it
    // at start-up; nothing is told while none is set.
    using NotSavedNotice = std::function<void(const std::string& line)>;
    static void SetNotSavedNotice(NotSavedNotice notice);

    // Section name of an index ("Chat", "Sound", "Dialogs", "BuddyAvatarFiles").
    static const char* SectionName(int section);

    // Built-in default hosts for the chat and the web/file server.
    static const char* DefaultJabberServer();
    static const char* DefaultDavServer();

private:
    Settings();
    std::string m_path;
};

} // namespace korvanth::client
