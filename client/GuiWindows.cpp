#include "client/GuiWindows.h"

#include "gui/ConfigDialog.h"
#include "gui/ConversationManager.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/resource/DialogResources.h"

#include <wx/frame.h>

namespace korvanth::client {

namespace {

gui::ConversationManager& Manager()
{
    return gui::ConversationManager::Instance();
}

std::optional<ConversationView> ViewOf(const gui::Conversation* conversation)
{
    if (conversation == nullptr)
        return std::nullopt;
    const int state = conversation->GetState();
    return ConversationView{state == gui::Conversation::World ? nullptr : conversation->GetBuddy(), state};
}

} // namespace

void GuiWindows::BuildMainWindow(wxFrame* frame)
{
    if (frame != nullptr)
        Manager().BuildMainWindow(*frame);
}

void GuiWindows::RegisterDialogResources()
{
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

void GuiWindows::CloseAll()
{
    Manager().CloseAll();
}

float GuiWindows::GetViewportLeft() { return Manager().GetViewportLeft(); }
float GuiWindows::GetViewportRight() { return Manager().GetViewportRight(); }
float GuiWindows::GetViewportTop() { return Manager().GetViewportTop(); }
float GuiWindows::GetViewportBottom() { return Manager().GetViewportBottom(); }
int GuiWindows::GetRenderWidth() { return Manager().GetRenderWidth(); }
int GuiWindows::GetRenderHeight() { return Manager().GetRenderHeight(); }

void GuiWindows::UpdateStatusDisplay(float)
{
    Manager().UpdateStatusDisplay();
}

void GuiWindows::OnCommand(short code, const char* payload, int length)
{
    gui::GuiCommandDispatcher::Instance().OnCommand(code, payload, length);
}

wxWindow* GuiWindows::CreateToolWindow(const std::string& name, wxWindow* parent, int x, int y)
{
    if (name == "m_config_window") {
        auto* dialog = new gui::ConfigDialog(parent, name, wxPoint(x, y));
        if (!dialog->HasNativeWindow()) {
            // Its pictures are missing: it cannot be shown.
            delete dialog;
            return nullptr;
        }
        return dialog;
    }
    return StandInWindows::CreateToolWindow(name, parent, x, y);
}

} // namespace korvanth::client
