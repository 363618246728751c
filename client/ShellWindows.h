#pragma once
// What the 3D client asks of the windows: the main window's chrome and its
// conversations, the view's size, the status display, GUI commands, the
// tool windows and the tray icon. The program installs GuiWindows (over
// the real window classes, row by row as they exist) and tests a recording
// fake; StandInWindows stands in for every row not written yet.

#include <memory>
#include <optional>
#include <string>

class wxFrame;
class wxIcon;
class wxTaskBarIcon;
class wxWindow;

namespace korvanth::chat {
class Buddy;
}

namespace korvanth::client {

// A conversation as the 3D client sees it.
struct ConversationView {
    // The roster buddy; null for the world conversation.
    chat::Buddy* buddy = nullptr;
    // 1 same scene, 2 other scene, 3 no 3D presence, 4 the world conversation.
    int state = 4;
};

class ShellWindows {
public:
    virtual ~ShellWindows() = default;

    // The main window's chrome on the host frame and the world conversation,
    // which becomes current.
    virtual void BuildMainWindow(wxFrame* frame) = 0;
    // The dialog resource texts, before the first dialog is built.
    virtual void RegisterDialogResources() = 0;

    // The current conversation; none before the main window is built and
    // after CloseAll.
    virtual std::optional<ConversationView> GetCurrentConversation() = 0;
    // The conversation of a buddy (by its JID), or none.
    virtual std::optional<ConversationView> FindConversation(const chat::Buddy& buddy) = 0;
    virtual void SetConversationState(const chat::Buddy& buddy, int state) = 0;
    virtual void CloseConversation(chat::Buddy* buddy) = 0;
    virtual void CloseAllBuddyConversations() = 0;
    // At a log-out that keeps the roster: the buddy conversations that hold
    // lines of the buddy or the user stay, saying that the user is offline;
    // the others close.
    virtual void CloseBuddyConversationsAtLogOut() = 0;
    virtual void CloseAll() = 0;

    // The viewport as fractions of the render panel, and the view's size.
    virtual float GetViewportLeft() = 0;
    virtual float GetViewportRight() = 0;
    virtual float GetViewportTop() = 0;
    virtual float GetViewportBottom() = 0;
    virtual int GetRenderWidth() = 0;
    virtual int GetRenderHeight() = 0;
    // The user's presence picture and text; every frame.
    virtual void UpdateStatusDisplay(float time) = 0;

    // One GUI command, performed before the call returns.
    virtual void OnCommand(short code, const char* payload, int length) = 0;

    // A tool window by window name ("m_config_window", "m_about_window",
    // "m_emoticon_window", "m_buddy_window", "m_status_window",
    // "m_filetxr_window", "FirstTimeUserDialog"), built on `parent` at (x, y)
    // and shown; null when it cannot be built.
    virtual wxWindow* CreateToolWindow(const std::string& name, wxWindow* parent, int x, int y) = 0;
    virtual wxWindow* CreateNewVersionDialog(wxWindow* parent, const std::string& message,
                                             const std::string& address) = 0;
    // Rebuilds the rows of an open buddy list window.
    virtual void RefreshBuddies(wxWindow* window) = 0;
    // The tray icon, held by the client for its lifetime; null for none.
    virtual std::unique_ptr<wxTaskBarIcon> CreateTrayIcon(const wxIcon& icon, const std::string& toolTip) = 0;
};

} // namespace korvanth::client
