// The chat entry on the main window: what a line sends through the real
// connection (read back from the fake server) and echoes in the console.

#include "gui/ChatEntryBox.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <optional>

#include "chat/BuddyList.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/ConversationManager.h"
#include "gui/GuiPorts.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/ScreenSupport.h"

namespace korvanth::gui::test {

namespace {

// Drives the chat entry box on a main window whose connection talks to a fake server, with one
// buddy added and his conversation opened in SetUp. Send selects either the world conversation or
// the buddy's, clears what the fake socket has received, types a line with ChangeValue and runs a
// send action. It then returns an Outcome of the bytes sent, the text each console gained and what
// the box holds afterwards. Tests compare whole Outcomes, so a send through SendLine and one
// through a synthesized Enter event can be checked for the same effects.
class EntryCase : public MainWindowCase {
protected:
    void SetUp() override
    {
        MainWindowCase::SetUp();
        // Stops here when the base fixture made no window, leaving bob, conversation and entry
        // null.
        if (!window)
            return;
        bob = AddBuddy("bob@localhost", "Bob");
        conversation = Manager().OpenConversation(bob);
        entry = Manager().GetChatEntry();
        ASSERT_NE(entry, nullptr);
    }

    // The whole console text as UTF-8; tests take the part past an earlier length to see only what
    // one send appended.
    std::string Transcript(const Conversation* c)
    {
        return c->GetConsole()->GetTextControl()->GetValue().utf8_string();
    }

    // What one way of sending does, from a clean record.
    struct Outcome {
        std::string sent;
        std::string bobLines;
        std::string worldLines;
        std::string box;
        // The defaulted equality compares all four strings, so one expected row checks everything
        // a send did at once.
        bool operator==(const Outcome&) const = default;
    };
    Outcome Send(const std::string& typed, bool world, const std::function<void()>& send)
    {
        Manager().SelectConversation(world ? "Buddies" : "bob@localhost");
        // Both transcripts are taken before the send so the Outcome can hold only what this send
        // added, as the substr past each earlier size.
        const std::string bobBefore = Transcript(conversation);
        // Index 0 is the world conversation, the one selected by the name "Buddies" when world is
        // true.
        const std::string worldBefore = Transcript(Manager().GetConversation(0));
        sockets->peer.clear();
        // ChangeValue puts the text in the box without raising a text-changed event; the box is
        // read again after the send, so an empty box in the Outcome means the send cleared it.
        entry->ChangeValue(wxString::FromUTF8(typed));
        send();
        return {sockets->peer, Transcript(conversation).substr(bobBefore.size()),
                Transcript(Manager().GetConversation(0)).substr(worldBefore.size()), entry->GetValue().utf8_string()};
    }

    chat::Buddy* bob = nullptr;
    Conversation* conversation = nullptr;
    ChatEntryBox* entry = nullptr;
};

// The single line the world console gains when a non-blank line is sent while the world
// conversation is current; nothing reaches the server then.
const std::string WorldNote =
    "Not sent: lines in Buddy World go to no one. To talk to a buddy, click the buddy in the 3D "
    "view or in Contacts.\n";

// The exact bytes the fake server receives for a line to the buddy; body must already be
// XML-escaped, as in the escaping case.
std::string Stanza(const std::string& body)
{
    return "<message from='alice@localhost' to='bob@localhost'><body>" + body + "</body></message>\n";
}

} // namespace

TEST_F(EntryCase, ALineGoesToTheCurrentBuddyAndIsEchoed)
{
    // Identity and look of the box: a single-line control that reports Enter as an event, white
    // text on black.
    EXPECT_EQ(entry->GetId(), ChatEntryBox::EntryId);
    EXPECT_EQ(entry->GetName(), "m_chat_entry_box");
    EXPECT_TRUE(entry->HasFlag(wxTE_PROCESS_ENTER));
    EXPECT_FALSE(entry->IsMultiLine());
    EXPECT_EQ(entry->GetForegroundColour(), *wxWHITE);
    EXPECT_EQ(entry->GetBackgroundColour(), *wxBLACK);

    // clang-format off
    struct Case {
        const char* what;
        bool world;
        std::string typed;
        Outcome expected;
    } cases[] = {
        {"world current", true, "hi", {"", "", WorldNote, ""}},
        {"world current, blanks only", true, "  ", {"", "", "", ""}},
        {"blanks only", false, "   ", {"", "", "", ""}},
        {"empty", false, "", {"", "", "", ""}},
        {"trailing blanks go, leading stay", false, "  hi  ", {Stanza("  hi"), "alice:   hi\n", "", ""}},
        {"UTF-8", false, "gr\xc3\xbc\xc3\x9f" "e", {Stanza("gr\xc3\xbc\xc3\x9f" "e"), "alice: gr\xc3\xbc\xc3\x9f" "e\n", "", ""}},
        {"escaped for XML", false, "a<b & 'c'", {Stanza("a&lt;b &amp; &apos;c&apos;"), "alice: a<b & 'c'\n", "", ""}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case runs twice from the same starting point, once through SendLine and once
        // through a wxEVT_TEXT_ENTER event carrying the box's text; the second outcome must equal
        // the first.
        const Outcome bySendLine = Send(c.typed, c.world, [&] { entry->SendLine(); });
        EXPECT_EQ(bySendLine, c.expected) << "sent " << bySendLine.sent << " echoed " << bySendLine.bobLines;
        const Outcome byEnter = Send(c.typed, c.world, [&] {
            wxCommandEvent enter(wxEVT_TEXT_ENTER, ChatEntryBox::EntryId);
            enter.SetEventObject(entry);
            enter.SetString(entry->GetValue());
            // ProcessEvent hands the event straight to the box's handler, as the toolkit would on
            // Enter.
            entry->GetEventHandler()->ProcessEvent(enter);
        });
        EXPECT_EQ(byEnter, bySendLine) << "Enter and SendLine differ";
    }
    // The own line is white.
    wxTextAttr style;
    wxTextCtrl* text = conversation->GetConsole()->GetTextControl();
    // GetLastPosition() - 2 is the last visible character of the final echo, just before its
    // newline, so the colour read is that of the user's own text.
    ASSERT_TRUE(text->GetStyle(text->GetLastPosition() - 2, style));
    EXPECT_EQ(style.GetTextColour(), *wxWHITE);
}

TEST_F(EntryCase, TheLineGoesWhereTheConversationIsWhenItIsSent)
{
    Manager().SelectConversation("Buddies");
    sockets->peer.clear();
    // Typed while the world conversation is current but sent only after the buddy's is selected:
    // the target is whichever conversation is current at send time, so no world note appears.
    entry->ChangeValue("typed in the world");
    Manager().SelectConversation("bob@localhost");
    entry->SendLine();
    EXPECT_EQ(sockets->peer, Stanza("typed in the world"));
    // An exact match shows the buddy's console held nothing before this echo.
    EXPECT_EQ(Transcript(conversation), "alice: typed in the world\n");
}

// Without a connection a line would go nowhere: it is neither sent nor shown
// as the user's, the console says why, and the line waits in the box; once
// online again it goes as typed. The user who logged off is told to choose
// Online; while the connection is tried on its own (lost, or not made yet)
// the user never left Online, and is told to wait for it.
TEST_F(EntryCase, OfflineTheLineIsNotSentNorShownAsSentAndStaysInTheBox)
{
    using State = chat::JabberConnection::State;
    const std::string offlineNote = "Not sent: you are offline. Choose Online in Status, then send the line again.\n";
    const std::string reconnectingNote = "Not sent: the connection is down and is being tried again. Send the line "
                                         "again once you are back online.\n";
    // Each case brings the connection into one offline state and names the note expected for it:
    // the logged-off state gets the note to choose Online, the other two the note to wait.
    const struct {
        const char* what;
        std::function<void()> goOffline;
        State state;
        const std::string& note;
    } cases[] = {
        {"never connected",
         [&] {
             std::unique_ptr<chat::JabberConnection> fresh = MakeConnection(false);
             // The fresh connection is installed as the GUI port before the old one is replaced,
             // so the port never points at a destroyed connection; the move keeps the same object
             // owned by the member.
             GuiPorts::Install(fresh.get());
             connection = std::move(fresh);
         },
         State::NeverConnected, reconnectingNote},
        {"logged off", [&] { connection->Disconnect(); }, State::LoggedOff, offlineNote},
        {"connection lost, being made again",
         [&] {
             // The fake socket's next receive reports the peer closed; after the fake clock moves
             // on by one unit, Poll reads it and the connection drops to Disconnected.
             sockets->receiveScript = {{platform::winsock::IoStatus::Closed, 0, 0}};
             clock.now += 1.0;
             connection->Poll();
         },
         State::Disconnected, reconnectingNote},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Manager().SelectConversation("bob@localhost");
        c.goOffline();
        // Asserted rather than expected: the rest of the case depends on the connection being in
        // exactly this state.
        ASSERT_EQ(connection->GetState(), c.state);
        const std::string before = Transcript(conversation);
        const Outcome offline = Send("while offline", false, [&] { entry->SendLine(); });
        // Nothing sent, the note in the buddy's console, nothing in the world's, and the line
        // still in the box.
        EXPECT_EQ(offline, (Outcome{"", c.note, "", "while offline"})) << "noted " << offline.bobLines;

        // One scripted successful connect lets Connect bring the same connection back online.
        sockets->connectScript.push_back(chat::test::Connected());
        ASSERT_TRUE(connection->Connect());
        sockets->peer.clear();
        // The retained text is sent as it was typed, with no retyping.
        entry->SendLine();
        EXPECT_EQ(sockets->peer, Stanza("while offline"));
        // The note stays in the transcript, directly above the echo of the line sent after
        // reconnecting.
        EXPECT_EQ(Transcript(conversation).substr(before.size()), c.note + "alice: while offline\n");
        EXPECT_EQ(entry->GetValue(), "");
    }
}

} // namespace korvanth::gui::test
