#include "gui/ChatEntryBox.h"

#include "chat/JabberConnection.h"
#include "gui/ConversationManager.h"
#include "gui/GuiPorts.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

wxBEGIN_EVENT_TABLE(ChatEntryBox, wxTextCtrl)
    EVT_TEXT_ENTER(ChatEntryBox::EntryId, ChatEntryBox::OnTextEnter)
wxEND_EVENT_TABLE()

ChatEntryBox::ChatEntryBox(wxWindow* parent)
    // Without wxTE_PROCESS_ENTER the toolkit sends no text-enter event.
    : wxTextCtrl(parent, EntryId, wxEmptyString, wxPoint(20, 403), wxSize(357, 17),
                 wxBORDER_NONE | wxTE_RICH | wxTE_PROCESS_ENTER, wxDefaultValidator, "m_chat_entry_box")
{
    SetForegroundColour(*wxWHITE);
    SetBackgroundColour(*wxBLACK);
}

ChatEntryBox::~ChatEntryBox() = default;

void ChatEntryBox::SendLine()
{
    const Conversation* conversation = ConversationManager::Instance().GetCurrentConversation();
    if (conversation != nullptr && conversation->GetState() != Conversation::World) {
        const std::string text = platform::paths::TrimmedEnd(GetValue().utf8_string());
        ChatConsole* console = conversation->GetConsole();
        if (!text.empty() && console != nullptr) {
            GuiPorts::Connection().SendChatMessage(console->buddyJid.c_str(), text);
            console->AddText(OwnLine, text);
        }
    }
    Clear();
}

void ChatEntryBox::OnTextEnter(wxCommandEvent&)
{
    SendLine();
}

} // namespace korvanth::gui
