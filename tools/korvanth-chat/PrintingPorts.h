#pragma once
// Adapters that stand in for the windows and the 3D client: each call out of
// the chat module becomes one line on standard output ("kind: details").
// Received text is printed with line breaks written as "\n" and handed on to
// the module's own consumer (the stream parser once it exists).

#include "chat/ChatPorts.h"

#include <string>

namespace korvanth::chat_tool {

// Writes one line and flushes it.
void PrintLine(const std::string& kind, const std::string& text);
// Line breaks, tabs and backslashes written as escapes, so any text stays one line.
std::string OneLine(const std::string& text);

class PrintingConsole : public chat::ChatConsolePort {
public:
    void AddWorldLine(const std::string& text) override;
    void AddCurrentLine(const std::string& text) override;
    std::vector<std::string> GetBuddyConversationJids() override { return {}; }
};

// Prints each command; the login results 101 and 102 also set the presence
// (online, offline) as the GUI command dispatcher does.
class PrintingGui : public chat::GuiCommandPort {
public:
    void OnCommand(short code, const char* payload, int length) override;
};

class PrintingScene : public chat::SceneHooksPort {
public:
    void SetRemoteAvatarTarget(float x, float y) override;
    void PlayRemoteEmoticon(const std::string& emotion) override;
    void NotifyBuddyAvatarChanged(const chat::Buddy& buddy) override;
    void UpdateConversationType(const chat::Buddy* buddy) override;
    void NotifyBuddyStatusChanged(const chat::Buddy& buddy) override;
    void RefreshBuddyWindow() override;
    void StartCutCamera() override;
    int GetCameraCuts() override;
    void LogOut(bool keepRoster) override;
};

class PrintingSound : public chat::SoundPort {
public:
    bool PlaySoundFile(const std::string& name, bool loop) override;
};

class PrintingCompanion : public chat::CompanionLinkPort {
public:
    std::string RequestUpload(const std::string& localPath, const std::string& notification) override;
    bool RequestDownload(const std::string& remoteName, const std::string& localPath) override;
};

// The user's content choices as given on the command line.
class FixedContent : public chat::ContentPathsPort {
public:
    std::string avatarSetting = "nothing";
    std::string sceneSetting = "nothing";
    std::string GetAvatarsFolder() override { return ""; }
    std::string GetScenesFolder() override { return ""; }
    std::string GetAvatarSetting() override { return avatarSetting; }
    std::string GetSceneSetting() override { return sceneSetting; }
    std::string GetBuddyAvatarFile(const std::string&) override { return ""; }
    std::string GetDefaultScene() override { return ""; }
};

class PrintingReceiver : public chat::ReceivedTextSink {
public:
    void Feed(const char* text) override;
    void Reset() override;
    bool TakeStreamBroken() override;
};

} // namespace korvanth::chat_tool
