#pragma once
// Stand-ins for the window classes the 3D client and the chat module talk
// to while those classes are not part of the program: a list of
// conversations (the world conversation first, buddy conversations found by
// JidMatches), console lines written to the debug log, the GUI commands
// that drive conversations, presence, the roster and the window toggles,
// plain frames for the tool windows, no tray icon. GuiWindows replaces
// these rows one by one with the real windows; tests use them as fakes.

#include "chat/Buddy.h"
#include "chat/ChatPorts.h"
#include "chat/StanzaPorts.h"
#include "client/ShellWindows.h"

#include <functional>
#include <string>
#include <vector>

namespace korvanth::client {

class StandInWindows : public ShellWindows, public chat::ConversationPort, public chat::ChatConsolePort {
public:
    // Called before a conversation becomes current: its buddy (null for the
    // world conversation) and its state.
    using SwitchHandler = std::function<void(chat::Buddy* buddy, int state)>;

    StandInWindows();
    ~StandInWindows() override;

    void SetSwitchHandler(SwitchHandler handler) { m_onSwitch = std::move(handler); }

    // ShellWindows.
    void BuildMainWindow(wxFrame* frame) override;
    void RegisterDialogResources() override;
    std::optional<ConversationView> GetCurrentConversation() override;
    std::optional<ConversationView> FindConversation(const chat::Buddy& buddy) override;
    void SetConversationState(const chat::Buddy& buddy, int state) override;
    void CloseConversation(chat::Buddy* buddy) override;
    void CloseAllBuddyConversations() override;
    void CloseBuddyConversationsAtLogOut() override;
    void CloseAll() override;
    float GetViewportLeft() override { return 0.0f; }
    float GetViewportRight() override { return 1.0f; }
    float GetViewportTop() override { return 0.0f; }
    float GetViewportBottom() override { return 1.0f; }
    int GetRenderWidth() override { return 396; }
    int GetRenderHeight() override { return 297; }
    void UpdateStatusDisplay(float time) override;
    void OnCommand(short code, const char* payload, int length) override;
    wxWindow* CreateToolWindow(const std::string& name, wxWindow* parent, int x, int y) override;
    wxWindow* CreateNewVersionDialog(wxWindow* parent, const std::string& message, const std::string& address) override;
    void RefreshBuddies(wxWindow* window) override;
    std::unique_ptr<wxTaskBarIcon> CreateTrayIcon(const wxIcon& icon, const std::string& toolTip) override;

    // chat::ConversationPort.
    bool HasConsole(const std::string& jid) override;
    void AddIncomingLine(const std::string& jid, const std::string& text) override;
    void FlashConversationTab(const std::string& buddyJid) override;
    std::string GetCurrentBuddyJid() override;
    bool IsCurrentConsole(const std::string& jid) override;

    // chat::ChatConsolePort.
    void AddWorldLine(const std::string& text) override;
    void AddCurrentLine(const std::string& text) override;
    std::vector<std::string> GetBuddyConversationJids() override;

    // What happened, for tests.
    int GetStatusDisplayCount() const { return m_statusDisplays; }
    int GetDialogResourceRegistrations() const { return m_resourceRegistrations; }
    // Whether a host frame ("frame") existed at the first registration.
    bool WasFrameBuiltAtRegistration() const { return m_frameAtRegistration; }
    int GetBuddyRefreshCount() const { return m_buddyRefreshes; }
    std::size_t GetConversationCount() const { return m_conversations.size(); }

    // Opens a buddy conversation (not made current); its state follows the
    // buddy's network and scene.
    void OpenConversation(chat::Buddy& buddy);
    // Makes conversation `index` current, telling the switch handler first.
    void SwitchTo(int index);

protected:
    struct Conversation {
        chat::Buddy* buddy;
        int state;
    };

    // The first buddy conversation matching the JID text, or -1.
    int FindIndex(const std::string& jid) const;
    static void LogLine(const std::string& text);

    std::vector<Conversation> m_conversations; // [0] the world conversation
    int m_current = -1;
    chat::Buddy m_worldBuddy;

private:
    SwitchHandler m_onSwitch;
    int m_statusDisplays = 0;
    int m_resourceRegistrations = 0;
    bool m_frameAtRegistration = false;
    int m_buddyRefreshes = 0;
};

} // namespace korvanth::client
