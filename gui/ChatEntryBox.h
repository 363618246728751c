#pragma once
// The one-line field under the chat console where the user types. Enter (or
// the Send button, GUI command 500) sends the line to the partner of the
// current conversation and echoes it in that conversation's console. A line
// entered in Buddy World, which is no conversation, goes to no one: the world
// console says so, and how to talk to a buddy. A line entered while there is
// no connection is not sent: the conversation's console says so (that the
// user is offline, or that the connection is being tried again), and the
// line stays in the field.

#include <wx/textctrl.h>

namespace korvanth::gui {

class ChatEntryBox : public wxTextCtrl {
public:
    static constexpr int EntryId = 998;

    // The field "m_chat_entry_box" on `parent` at (20, 403), 357 x 17,
    // white on black.
    explicit ChatEntryBox(wxWindow* parent);
    ~ChatEntryBox() override;

    // With a current buddy conversation: the text without the white space at
    // its end, when not empty, goes as a chat message to the JID of that
    // conversation's console and is added there as an own line; without a
    // connection, a system line there says it was not sent and why, and the
    // field keeps it. With the world conversation current, such a text is answered
    // by a system line in the world console. The field is cleared in every
    // other case.
    void SendLine();

private:
    void OnTextEnter(wxCommandEvent& event);

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
