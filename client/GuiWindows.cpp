/*
 * Hands the 3D client's window requests to the real GUI: the conversation manager and command
 * dispatcher singletons, and the concrete dialog and tool window classes. Conversations leave as
 * ConversationView values, never as the manager's own objects. Every window is made with new and
 * handed back only if it really came up; otherwise it is deleted and null is returned, so callers
 * never get a half-made window. Tool window names this class does not know fall through to
 * StandInWindows.
 */
#include "client/GuiWindows.h"

#include "gui/AboutDialog.h"
#include "gui/BuddyListWindow.h"
#include "gui/ConfigDialog.h"
#include "gui/ConversationManager.h"
#include "gui/EmoticonPanel.h"
#include "gui/FileTransferWindow.h"
#include "gui/FirstTimeUserDialog.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/NewVersionUpdate.h"
#include "gui/StatusWindow.h"
#include "gui/TrayIcon.h"
#include "gui/resource/DialogResources.h"

#include <wx/bmpbndl.h>
#include <wx/frame.h>
#include <wx/icon.h>

namespace korvanth::client {

namespace {

// Every conversation, viewport and status call goes through this one shared instance.
gui::ConversationManager& Manager()
{
    return gui::ConversationManager::Instance();
}

// No conversation gives an empty optional, not a view with a null buddy.
std::optional<ConversationView> ViewOf(const gui::Conversation* conversation)
{
    if (conversation == nullptr)
        return std::nullopt;
    // The world conversation has no buddy of its own, so its view carries null whatever GetBuddy
    // would return.
    const int state = conversation->GetState();
    return ConversationView{state == gui::Conversation::World ? nullptr : conversation->GetBuddy(), state};
}

// A skinned tool window whose pictures are missing cannot be shown.
template <typename Window>
wxWindow* Skinned(Window* window)
{
    // When the window did not get a native window it is deleted here. The caller must use only the
    // returned pointer, which is then null.
    if (window->HasNativeWindow())
        return window;
    delete window;
    return nullptr;
}

// Nor can a resource dialog that could not be built.
template <typename Dialog>
wxWindow* Built(Dialog* dialog)
{
    // Same rule as Skinned, but the test is whether the dialog resource was built.
    if (dialog->IsBuilt())
        return dialog;
    delete dialog;
    return nullptr;
}

} // namespace

void GuiWindows::BuildMainWindow(wxFrame* frame)
{
    // A null frame builds nothing.
    if (frame != nullptr)
        Manager().BuildMainWindow(*frame);
}

void GuiWindows::RegisterDialogResources()
{
    // The base class's resources are registered first, then the GUI's own dialog resources are
    // loaded.
    StandInWindows::RegisterDialogResources();
    gui::LoadDialogResources();
}

std::optional<ConversationView> GuiWindows::GetCurrentConversation()
{
    return ViewOf(Manager().GetCurrentConversation());
}

std::optional<ConversationView> GuiWindows::FindConversation(const chat::Buddy& buddy)
{
    return ViewOf(Manager().FindConversation(&buddy));
}

void GuiWindows::SetConversationState(const chat::Buddy& buddy, int state)
{
    // A buddy with no open conversation is ignored.
    if (gui::Conversation* conversation = Manager().FindConversation(&buddy))
        conversation->SetState(state);
}

void GuiWindows::CloseConversation(chat::Buddy* buddy)
{
    Manager().CloseConversation(buddy);
}

void GuiWindows::CloseAllBuddyConversations()
{
    Manager().CloseAllBuddyConversations();
}

void GuiWindows::CloseBuddyConversationsAtLogOut()
{
    Manager().CloseBuddyConversationsAtLogOut();
}

void GuiWindows::CloseAll()
{
    Manager().CloseAll();
}

float GuiWindows::GetViewportLeft()
{
    return Manager().GetViewportLeft();
}
float GuiWindows::GetViewportRight()
{
    return Manager().GetViewportRight();
}
float GuiWindows::GetViewportTop()
{
    return Manager().GetViewportTop();
}
float GuiWindows::GetViewportBottom()
{
    return Manager().GetViewportBottom();
}
int GuiWindows::GetRenderWidth()
{
    return Manager().GetRenderWidth();
}
int GuiWindows::GetRenderHeight()
{
    return Manager().GetRenderHeight();
}

// The manager updates from its own state, so the time argument is not used.
void GuiWindows::UpdateStatusDisplay(float)
{
    Manager().UpdateStatusDisplay();
}

void GuiWindows::OnCommand(short code, const char* payload, int length)
{
    // The payload and its length go to the dispatcher as they are.
    gui::GuiCommandDispatcher::Instance().OnCommand(code, payload, length);
}

wxWindow* GuiWindows::CreateToolWindow(const std::string& name, wxWindow* parent, int x, int y)
{
    const wxPoint position(x, y);
    // Names are matched exactly and case-sensitively, one after another. The first-time-user
    // dialog takes only the parent and ignores the name and position.
    if (name == "m_config_window")
        return Skinned(new gui::ConfigDialog(parent, name, position));
    if (name == "m_about_window")
        return Skinned(new gui::AboutDialog(parent, name, position));
    if (name == "m_status_window")
        return Skinned(new gui::StatusWindow(parent, name, position));
    if (name == "m_emoticon_window")
        return Skinned(new gui::EmoticonPanel(parent, name, position));
    if (name == "m_buddy_window")
        return Skinned(new gui::BuddyListWindow(parent, name, position));
    if (name == "m_filetxr_window")
        return Skinned(new gui::FileTransferWindow(parent, name, position));
    if (name == "FirstTimeUserDialog")
        return Built(new gui::FirstTimeUserDialog(parent));
    return StandInWindows::CreateToolWindow(name, parent, x, y);
}

wxWindow* GuiWindows::CreateNewVersionDialog(wxWindow* parent, const std::string& message, const std::string& address)
{
    // Null when the dialog could not be built.
    return Built(new gui::NewVersionUpdate(parent, message, address));
}

void GuiWindows::RefreshBuddies(wxWindow* window)
{
    // Any window that is not a buddy list, including null, is ignored.
    if (auto* list = dynamic_cast<gui::BuddyListWindow*>(window))
        list->RefreshBuddies();
}

std::unique_ptr<wxTaskBarIcon> GuiWindows::CreateTrayIcon(const wxIcon& icon, const std::string& toolTip)
{
    auto tray = std::make_unique<gui::TrayIcon>();
    // The tooltip is read as UTF-8.
    tray->SetIcon(icon, wxString::FromUTF8(toolTip));
    return tray;
}

} // namespace korvanth::client
