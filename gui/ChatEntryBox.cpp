#include "gui/ChatEntryBox.h"

#include "chat/JabberConnection.h"
#include "gui/ConversationManager.h"
#include "gui/GuiPorts.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

// Said in the world console when a line is entered there: Buddy World shows
// every buddy but is no conversation, so nothing typed there is sent.
constexpr const char* WorldLineNote =
    "Not sent: lines in Buddy World go to no one. To talk to a buddy, click the buddy in the 3D view or in Contacts.";

// Said in a buddy's conversation when a line is entered while there is no
// connection: the line would go nowhere, so it stays in the box to be sent
// later. This one is for the user who is offline: logged off by choice, or
// logged in elsewhere.
constexpr const char* OfflineLineNote = "Not sent: you are offline. Choose Online in Status, then send the line again.";
// Otherwise the connection is tried again on its own (it failed, was lost,
// or was never made yet): the user has not gone offline, and there is
// nothing to choose, only to wait.
constexpr const char* ReconnectingLineNote =
    "Not sent: the connection is down and is being tried again. Send the line again once you are back online.";

} // namespace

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
    Conversation* conversation = ConversationManager::Instance().GetCurrentConversation();
    const std::string text =
        conversation != nullptr ? platform::paths::TrimmedEnd(GetValue().utf8_string()) : std::string();
    ChatConsole* console = conversation != nullptr ? conversation->GetConsole() : nullptr;
    if (!text.empty() && console != nullptr) {
        const chat::JabberConnection& connection = GuiPorts::Connection();
        if (conversation->GetState() != Conversation::World && !connection.IsConnected()) {
            const bool loggedOff = connection.GetState() == chat::JabberConnection::State::LoggedOff;
            console->AddText(SystemLine, loggedOff ? OfflineLineNote : ReconnectingLineNote);
            return;
        }
        if (conversation->GetState() != Conversation::World) {
            GuiPorts::Connection().SendChatMessage(console->buddyJid.c_str(), text);
            conversation->AddLine(OwnLine, text);
        } else {
            console->AddText(SystemLine, WorldLineNote);
        }
    }
    Clear();
}

void ChatEntryBox::OnTextEnter(wxCommandEvent&)
{
    SendLine();
}

} // namespace korvanth::gui
