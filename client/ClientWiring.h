#pragma once
// The program's wiring: the adapters through which the chat module, the
// windows and the companion link reach the 3D client, the windows, the
// sound manager, the program clock, the content folders and the host
// frame. Install() puts every adapter in place (before the client starts
// up); Reset() puts every port back to its default (after the client is
// gone), so that nothing destroyed at process exit calls into an adapter.

#include "chat/AdSlots.h"
#include "chat/ChatPorts.h"
#include "chat/StanzaPorts.h"
#include "client/EngineAdScene.h"
#include "client/GuiWindows.h"
#include "client/SceneFigureFactory.h"
#include "gui/AcceptFileDialog.h"
#include "gui/ConversationPortAdapters.h"
#include "gui/GuiPorts.h"

#include <memory>
#include <string>

#include <wx/event.h>

namespace korvanth::client {

class Chat3DClient;

// The chat module's calls into the running 3D client. A buddy handed in is
// looked up again in the roster by its JID and never kept past the call.
class SceneHooksAdapter : public chat::SceneHooksPort {
public:
    explicit SceneHooksAdapter(Chat3DClient& client) : m_client(client) {}
    void SetRemoteAvatarTarget(float x, float y) override;
    void PlayRemoteEmoticon(const std::string& emotion) override;
    void NotifyBuddyAvatarChanged(const chat::Buddy& buddy) override;
    void UpdateConversationType(const chat::Buddy* buddy) override;
    void NotifyBuddyStatusChanged(const chat::Buddy& buddy) override;
    void RefreshBuddyWindow() override;
    void StartCutCamera() override;
    int GetCameraCuts() override;
    void LogOut(bool keepRoster) override;

private:
    Chat3DClient& m_client;
};

// The windows' calls into the running 3D client.
class ClientShellAdapter : public gui::ClientShellPort {
public:
    explicit ClientShellAdapter(Chat3DClient& client) : m_client(client) {}
    // Hands the conversation's buddy (none for the world conversation) and
    // state to the client.
    void SwitchConversation(gui::Conversation& target) override;
    wxFrame* GetHostFrame() override;
    void RelayoutBuddyMeshes() override;
    void LogOut(bool keepRoster) override;
    bool LoadScene(const std::string& file) override;
    bool LoadAvatar(const std::string& file, bool keepPosition, bool remote) override;
    void PlayOwnEmotion(const std::string& name) override;
    void SetCameraCuts(int mode) override;
    float GetDayNightSpeed() override;
    void SetDayNightSpeed(float speed) override;
    void OnKeyDown(int key) override;
    void OnSpecialKeyDown(int key) override;
    void ToggleConfigWindow() override;
    void ToggleFirstTimeUserDialog() override;
    void ToggleAboutWindow() override;
    void ToggleEmoticonWindow() override;
    void ToggleBuddyWindow() override;
    void ToggleStatusWindow() override;
    void ToggleFileTransferWindow() override;
    void ToggleNewVersionDialog(const std::string& message, const std::string& address) override;

private:
    Chat3DClient& m_client;
};

// The host frame as the tray and the stanza handling see it.
class HostFrameAdapter : public gui::MainWindowPort, public chat::HostFramePort {
public:
    explicit HostFrameAdapter(Chat3DClient& client) : m_client(client) {}
    bool IsIconised() override;
    void Iconise(bool iconise) override;
    void Show() override;
    void Hide() override;
    void Raise() override;
    void Close() override;
    bool IsMinimised() override { return IsIconised(); }
    void Restore() override;

private:
    Chat3DClient& m_client;
};

class SoundAdapter : public chat::SoundPort {
public:
    bool PlaySoundFile(const std::string& name, bool loop) override;
};

// The one program clock, so that one clock (and one fake in tests) drives
// frames, chat and ads.
class ClockAdapter : public chat::ClockPort {
public:
    double Now() override;
};

class ContentAdapter : public chat::ContentPathsPort {
public:
    std::string GetAvatarsFolder() override;
    std::string GetScenesFolder() override;
    std::string GetAvatarSetting() override;
    std::string GetSceneSetting() override;
    std::string GetBuddyAvatarFile(const std::string& jid) override;
    std::string GetDefaultScene() override;
};

// Settings writes that did not reach the file, said in the world console
// and in the current buddy conversation's: one line for all the writes of
// one user action, with the first one's reason. An action is all that the
// program does until it is back in the toolkit's event loop, has gone idle
// and has deleted the windows the action closed (each saves its place then);
// at start-up, all before the loop first goes idle.
class SettingsNoticeAdapter {
public:
    void Tell(const std::string& line);
    // The toolkit's idle time, which ends the action once its line is out.
    void OnIdle(wxIdleEvent& event);

private:
    enum class State { Quiet, Queued, Written, Ending };
    // Kept by the queued calls too, should the wiring go first.
    std::shared_ptr<State> m_state = std::make_shared<State>(State::Quiet);
};

class ClientWiring {
public:
    ClientWiring();
    ~ClientWiring();
    ClientWiring(const ClientWiring&) = delete;
    ClientWiring& operator=(const ClientWiring&) = delete;

    // The windows the client is given.
    GuiWindows& Windows() { return m_windows; }
    // The avatars and buddy meshes.
    FigureFactory* Figures() { return &m_figures; }

    // Every adapter over `client`, which must outlive Reset().
    void Install(Chat3DClient& client);
    // Every port back to its default.
    void Reset();

private:
    GuiWindows m_windows;
    SceneFigureFactory m_figures;
    std::unique_ptr<SceneHooksAdapter> m_scene;
    std::unique_ptr<ClientShellAdapter> m_shell;
    std::unique_ptr<HostFrameAdapter> m_frame;
    std::unique_ptr<EngineAdScene> m_adScene;
    SoundAdapter m_sound;
    ClockAdapter m_clock;
    ContentAdapter m_content;
    gui::ConversationPortAdapter m_conversations;
    gui::ChatConsolePortAdapter m_consoles;
    gui::AcceptFileOffer m_fileOffers;
    SettingsNoticeAdapter m_settingsNotice;
    bool m_installed = false;
};

} // namespace korvanth::client
