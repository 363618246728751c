#pragma once
// What the 3D client asks of the windows, over the real window classes. A
// row whose window class is part of the program is written here over it;
// every other row keeps its stand-in (StandInWindows).
//
// Over the conversation manager: the main window and its conversations, the
// viewport and the render size, the status display. Over the command
// dispatcher: GUI commands. Over the resource dialogs: their texts. Over the
// tool windows: their toggles, the new-version dialog and the buddy list's
// refresh. Over the tray icon: the icon.

#include "client/StandInWindows.h"

namespace korvanth::client {

class GuiWindows : public StandInWindows {
public:
    void BuildMainWindow(wxFrame* frame) override;
    void RegisterDialogResources() override;
    std::optional<ConversationView> GetCurrentConversation() override;
    std::optional<ConversationView> FindConversation(const chat::Buddy& buddy) override;
    void SetConversationState(const chat::Buddy& buddy, int state) override;
    void CloseConversation(chat::Buddy* buddy) override;
    void CloseAllBuddyConversations() override;
    void CloseBuddyConversationsAtLogOut() override;
    void CloseAll() override;
    float GetViewportLeft() override;
    float GetViewportRight() override;
    float GetViewportTop() override;
    float GetViewportBottom() override;
    int GetRenderWidth() override;
    int GetRenderHeight() override;
    void UpdateStatusDisplay(float time) override;
    void OnCommand(short code, const char* payload, int length) override;
    wxWindow* CreateToolWindow(const std::string& name, wxWindow* parent, int x, int y) override;
    wxWindow* CreateNewVersionDialog(wxWindow* parent, const std::string& message, const std::string& address) override;
    void RefreshBuddies(wxWindow* window) override;
    std::unique_ptr<wxTaskBarIcon> CreateTrayIcon(const wxIcon& icon, const std::string& toolTip) override;
};

} // namespace korvanth::client
