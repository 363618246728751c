// The GUI command dispatcher over the real windows: the conversation manager
// on the stand-in host frame, the real roster, a real connection over the
// chat tests' fake socket layer (its exact bytes checked), the scene hooks
// and the client shell recorded, the web opener recording.

#include "gui/GuiCommandDispatcher.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "chat/BuddyList.h"
#include "chat/tests/support/StanzaFakes.h"
#include "client/base/Settings.h"
#include "gui/ConversationPortAdapters.h"
#include "gui/GuiPorts.h"
#include "gui/platform/UrlOpener.h"
#include "gui/platform/WindowMove.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/PeerTextChecks.h"

namespace korvanth::gui::test {

namespace {

// Expected roster text right after Baseline, in the format RosterText builds:
// "jid/nickname/status" entries joined by commas, in the order the buddies were added; a row that
// leaves the roster alone expects exactly this.
const char* const Roster = "bob@localhost/Bob/1,carol@localhost/Carol/3,dave@localhost/Dave/1";

// Web pages recorded instead of opened.
class DispatcherCase : public DispatchingWindowCase {
protected:
    // The base set-up runs first; if it skipped or failed fatally, no opener is installed, and
    // TearDown still puts back whatever m_previousOpener holds.
    void SetUp() override
    {
        DispatchingWindowCase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // The previous opener is kept so TearDown can restore it; the lambda captures this, so
        // every URL lands in this fixture's opened list and none is handed to a real browser.
        m_previousOpener = SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
    }
    // Undoes SetUp in reverse order: opener first, then the two chat settings that rows may write,
    // then the base tear-down, so later tests see the default help page and site name.
    void TearDown() override
    {
        SetUrlOpener(m_previousOpener);
        client::Settings::Instance().DeleteKey(client::SETTINGS_CHAT, "help_url");
        client::Settings::Instance().DeleteKey(client::SETTINGS_CHAT, "site_name");
        DispatchingWindowCase::TearDown();
    }

    // A negative length means "use strlen", and a null payload then gives 0; an explicit length is
    // passed on unchanged even when it differs from the text, as in the 508 row that sends "smile"
    // with 50.
    static void Dispatch(short code, const char* payload, int length = -1)
    {
        if (length < 0)
            length = payload != nullptr ? static_cast<int>(std::strlen(payload)) : 0;
        GuiCommandDispatcher::Instance().OnCommand(code, payload, length);
    }

    // bob and dave online, carol offline; only the world conversation.
    void Baseline()
    {
        // Buddy conversations are closed before the roster is rebuilt so each case starts with the
        // world conversation alone; the fixed add order is what the Roster constant and RosterText
        // expect.
        Manager().CloseAllBuddyConversations();
        chat::BuddyList::Instance().RemoveAll();
        AddBuddy("bob@localhost", "Bob", 1);
        AddBuddy("carol@localhost", "Carol", 3);
        AddBuddy("dave@localhost", "Dave", 1);
    }

    // Clears every recorder after a case's setup, so expectations see only what the dispatch
    // itself did and not the switches, bytes or lines the setup produced.
    void Forget()
    {
        window->shell.calls.clear();
        window->shell.switches.clear();
        scene.calls.clear();
        sockets->peer.clear();
        opened.clear();
        debug.clear();
    }

    // Opens a conversation for the roster buddy `jid`.
    void Open(const char* jid)
    {
        // An ASSERT inside a helper only returns from the helper: the caller's test keeps running
        // after a failed open.
        ASSERT_NE(Manager().OpenConversation(chat::BuddyList::Instance().Find(jid)), nullptr);
    }

    // Walks the roster by index and writes each buddy as jid/nickname/status with a comma before
    // every entry but the first, matching the Roster constant's format.
    static std::string RosterText()
    {
        std::string text;
        const chat::BuddyList& roster = chat::BuddyList::Instance();
        for (unsigned i = 0; i < roster.GetCount(); ++i) {
            const chat::Buddy* buddy = roster.GetBuddy(i);
            text += (i > 0 ? "," : "") + buddy->GetJid() + "/" + buddy->GetNickname() + "/" +
                    std::to_string(buddy->GetStatus());
        }
        return text;
    }

    // Tests take this before and after a dispatch and compare only the appended tail.
    std::string WorldText() { return Manager().GetWorldConsole()->GetTextControl()->GetValue().utf8_string(); }

    // URLs handed to the opener, in call order; cleared by Forget.
    std::vector<std::string> opened;

private:
    UrlOpenerFunction m_previousOpener;
};

// The accept dialog of file offers, recorded: each offer as
// "file|message|sender", answered at once by `answer` (a local path:
// accepted).
struct RecordingFileOffer : FileOfferPort {
    // One "file|message|sender" entry per dialog shown, in the order the dialogs were opened.
    std::vector<std::string> offers;
    // When empty or returning nullopt the offer counts as declined and the accepted callback is
    // never called.
    std::function<std::optional<std::string>(const std::string& file)> answer;
    // The offer is recorded before answer runs, so a nested offer raised inside answer is recorded
    // after its outer one.
    void ShowFileOffer(const std::string& file, const std::string& message, const std::string& sender,
                       Accepted accepted) override
    {
        offers.push_back(file + "|" + message + "|" + sender);
        // Acceptance happens synchronously inside ShowFileOffer, so any download request is made
        // before the dispatch returns.
        if (const std::optional<std::string> localPath = answer ? answer(file) : std::nullopt)
            accepted(*localPath);
    }
};

} // namespace

// Each row is one dispatch from the same baseline; its defaults describe "nothing changed": no
// socket bytes, only the world conversation (the asterisk follows the conversation the rows expect
// to be current), the roster unchanged, no shell, scene or opener calls, no world lines and the
// same presence.
TEST_F(DispatcherCase, EveryCodeOfTheTableActs)
{
    // The world line expected for 102 while no site name is set; the next row shows the name slot
    // taking the setting's value.
    const std::string refused = "Login Refused: Check correct username and password and verify you are NOT logged "
                                "into the Korvanth Existing User section\n";
    // Bytes expected on the socket when an emoticon is chosen while the buddy conversation is
    // current.
    const std::string bobEmoticon = "<message from='alice@localhost' to='bob@localhost'><x xmlns='korvanth'>"
                                    "<emoticon state='smile'></emoticon></x></message>\n";
    // Expected outcome of one dispatch; each field is compared after the call, except debug, which
    // is compared only when set.
    struct Row {
        const char* what;
        std::function<void()> setup;
        short code;
        const char* payload;
        // Passed to Dispatch: -1 measures the payload with strlen.
        int length = -1;
        // Exact bytes written to the fake socket; empty means nothing was sent.
        std::string peer = "";
        std::string conversations = "world*";
        std::string roster = Roster;
        std::vector<std::string> shell = {};
        // Number of conversation switches the shell recorded.
        std::size_t switches = 0;
        std::vector<std::string> scene = {};
        // Text appended to the world console by the dispatch, compared after stripping what was
        // there before.
        std::string worldLines = "";
        std::optional<int> presence = {}; // unchanged when absent
        std::vector<std::string> opened = {};
        std::optional<std::string> debug = {};
    };
    // Setup for rows that dispatch straight from the baseline.
    auto none = [] {};
    // clang-format off
    const Row rows[] = {
        {.what = "101 log-in accepted", .setup = none, .code = 101, .payload = nullptr, .presence = 1},
        {.what = "102 log-in refused", .setup = none, .code = 102, .payload = nullptr, .worldLines = refused,
         .presence = 3},
        {.what = "102 with the site's name set",
         .setup = [] { client::Settings::Instance().WriteString(client::SETTINGS_CHAT, "site_name", "example.org"); },
         .code = 102, .payload = nullptr,
         .worldLines = "Login Refused: Check correct username and password and verify you are NOT logged into the "
                       "example.org Existing User section\n",
         .presence = 3},
        {.what = "103 AIM gateway", .setup = none, .code = 103, .payload = nullptr,
         .worldLines = "Login Refused on AIM Gateway: Please check correct username and password and re-register "
                       "your gateway if needed\n"},
        {.what = "104 ICQ gateway", .setup = none, .code = 104, .payload = nullptr,
         .worldLines = "Login Refused on ICQ Gateway: Please check correct username and password and re-register "
                       "your gateway if needed\n"},
        {.what = "500 sends the entry's line",
         .setup =
             [&] {
                 // Code 500 sends the entry's text to the current conversation's buddy: the
                 // expected bytes carry the user's JID as sender and "hi" as body, and the buddy
                 // stays current.
                 Open("bob@localhost");
                 Manager().SelectConversation("bob@localhost");
                 Manager().GetChatEntry()->SetValue("hi");
             },
         .code = 500, .payload = nullptr,
         .peer = "<message from='alice@localhost' to='bob@localhost'><body>hi</body></message>\n",
         .conversations = "world,bob@localhost*"},
        {.what = "501", .setup = none, .code = 501, .payload = nullptr, .shell = {"toggle config"}},
        {.what = "555", .setup = none, .code = 555, .payload = nullptr, .shell = {"toggle first time"}},
        {.what = "556", .setup = none, .code = 556, .payload = nullptr, .shell = {"toggle about"}},
        {.what = "557", .setup = none, .code = 557, .payload = nullptr, .shell = {"toggle emoticons"}},
        {.what = "558", .setup = none, .code = 558, .payload = nullptr, .shell = {"toggle buddies"}},
        {.what = "565", .setup = none, .code = 565, .payload = nullptr, .shell = {"toggle status"}},
        {.what = "567", .setup = none, .code = 567, .payload = nullptr, .shell = {"toggle file transfer"}},
        {.what = "502 offline buddy with a conversation", .setup = [&] { Open("carol@localhost"); }, .code = 502,
         .payload = "carol@localhost", .conversations = "world*,carol@localhost"},
        {.what = "502 online buddy without one", .setup = none, .code = 502, .payload = "bob@localhost",
         .conversations = "world,bob@localhost*", .switches = 1},
        {.what = "502 again only selects",
         .setup =
             [&] {
                 // Opening does not select (the world stays current, as the 503 rows show), so 502
                 // on an already open conversation selects that tab with one switch and adds none.
                 Open("bob@localhost");
                 Open("dave@localhost");
             },
         .code = 502, .payload = "bob@localhost", .conversations = "world,bob@localhost*,dave@localhost",
         .switches = 1},
        {.what = "502 with a resource", .setup = none, .code = 502, .payload = "bob@localhost/k",
         .conversations = "world,bob@localhost*", .switches = 1},
        {.what = "502 unknown JID", .setup = none, .code = 502, .payload = "zed@localhost"},
        {.what = "502 look-alike JID", .setup = none, .code = 502, .payload = "bob@localhost.evil"},
        {.what = "502 without payload", .setup = none, .code = 502, .payload = nullptr},
        {.what = "503 none while the world is current", .setup = [&] { Open("bob@localhost"); }, .code = 503,
         .payload = nullptr, .conversations = "world*,bob@localhost"},
        {.what = "503 JID without a conversation", .setup = [&] { Open("bob@localhost"); }, .code = 503,
         .payload = "dave@localhost", .conversations = "world*,bob@localhost"},
        {.what = "503 a conversation that is not current",
         .setup =
             [&] {
                 // 503 with a JID that has a resource suffix closes that buddy's conversation even
                 // though another one is current; the current one stays and no switch is recorded.
                 Open("bob@localhost");
                 Open("dave@localhost");
                 Manager().SelectConversation("dave@localhost");
             },
         .code = 503, .payload = "bob@localhost/korvanth", .conversations = "world,dave@localhost*"},
        {.what = "503 none with bob current",
         .setup =
             [&] {
                 // An empty payload acts like none: the current buddy conversation is closed and
                 // the world becomes current with one switch.
                 Open("bob@localhost");
                 Manager().SelectConversation("bob@localhost");
             },
         .code = 503, .payload = "", .conversations = "world*", .switches = 1},
        {.what = "504 a tab's JID",
         .setup =
             [&] {
                 // 504 selects a tab by its JID, here the last one, while the world was current.
                 Open("bob@localhost");
                 Open("dave@localhost");
             },
         .code = 504, .payload = "dave@localhost", .conversations = "world,bob@localhost,dave@localhost*",
         .switches = 1},
        {.what = "504 the world under Buddies",
         .setup =
             [&] {
                 // 504 with "Buddies" names the world conversation and selects it away from the
                 // buddy tab.
                 Open("bob@localhost");
                 Manager().SelectConversation("bob@localhost");
             },
         .code = 504, .payload = "Buddies", .conversations = "world*,bob@localhost", .switches = 1},
        {.what = "505 from the world",
         .setup =
             [&] {
                 // 505 steps forward from the world to the first buddy conversation.
                 Open("bob@localhost");
                 Open("dave@localhost");
             },
         .code = 505, .payload = nullptr, .conversations = "world,bob@localhost*,dave@localhost", .switches = 1},
        {.what = "505 from the last wraps to the world",
         .setup =
             [&] {
                 // Stepping forward past the last tab wraps round to the world.
                 Open("bob@localhost");
                 Open("dave@localhost");
                 Manager().SelectConversation("dave@localhost");
             },
         .code = 505, .payload = nullptr, .conversations = "world*,bob@localhost,dave@localhost", .switches = 1},
        {.what = "506 from the world wraps to the last",
         .setup =
             [&] {
                 // 506 steps backward, so from the world it wraps to the last tab.
                 Open("bob@localhost");
                 Open("dave@localhost");
             },
         .code = 506, .payload = nullptr, .conversations = "world,bob@localhost,dave@localhost*", .switches = 1},
        {.what = "508 in the world", .setup = none, .code = 508, .payload = "smile", .shell = {"emotion smile"}},
        {.what = "508 with bob current and the panel's length",
         .setup =
             [&] {
                 // With a buddy conversation current, 508 both tells the shell and sends the
                 // emoticon message; with the world current only the shell call is made. The
                 // length of 50 exceeds the five characters of "smile", yet "smile" is what
                 // arrives.
                 Open("bob@localhost");
                 Manager().SelectConversation("bob@localhost");
             },
         .code = 508, .payload = "smile", .length = 50, .peer = bobEmoticon, .conversations = "world,bob@localhost*",
         .shell = {"emotion smile"}},
        {.what = "508 without payload", .setup = none, .code = 508, .payload = nullptr},
        {.what = "554 quits with Escape", .setup = none, .code = 554, .payload = nullptr, .shell = {"key 27"}},
        {.what = "569 minimises with F4", .setup = none, .code = 569, .payload = nullptr,
         .shell = {"special key 345"}},
        {.what = "559 one field", .setup = none, .code = 559, .payload = "New version"},
        {.what = "559 message and address", .setup = none, .code = 559,
         .payload = "New version,https://example.org/get",
         .shell = {"toggle new version New version|https://example.org/get"}},
        {.what = "559 commas in the message", .setup = none, .code = 559, .payload = "a,b,https://x",
         .shell = {"toggle new version a,b|https://x"}},
        {.what = "560 a new buddy", .setup = none, .code = 560, .payload = "erin@localhost,Erin",
         .roster = std::string(Roster) + ",erin@localhost/Erin/3", .scene = {"refresh"}},
        {.what = "560 a name with a comma", .setup = none, .code = 560, .payload = "frank@localhost, Smith, John ",
         .roster = std::string(Roster) + ",frank@localhost/Smith, John/3", .scene = {"refresh"}},
        {.what = "560 a known JID", .setup = none, .code = 560, .payload = "bob@localhost,Robert",
         .scene = {"refresh"}},
        {.what = "560 one field", .setup = none, .code = 560, .payload = "gina@localhost"},
        {.what = "560 an empty name", .setup = none, .code = 560, .payload = "gina@localhost, "},
        {.what = "562 bob current",
         .setup =
             [&] {
                 // 562 on the current buddy sends a roster removal (with no trailing newline,
                 // unlike messages), closes the conversation with one switch to the world, drops
                 // the buddy from the roster and gives the scene a status call then a refresh.
                 Open("bob@localhost");
                 Manager().SelectConversation("bob@localhost");
             },
         .code = 562, .payload = "bob@localhost",
         .peer = "<iq type='set' id='roster_1'><query xmlns='jabber:iq:roster'><item jid='bob@localhost' "
                 "subscription='remove'/></query></iq>",
         .conversations = "world*", .roster = "carol@localhost/Carol/3,dave@localhost/Dave/1", .switches = 1,
         .scene = {"status bob@localhost", "refresh"}},
        {.what = "562 unknown JID", .setup = none, .code = 562, .payload = "zed@localhost"},
        {.what = "568 the default help page", .setup = none, .code = 568, .payload = nullptr,
         .opened = {"http://localhost/help/"}},
        {.what = "568 the help page set",
         .setup =
             [] {
                 // A help_url setting replaces the default help page; the loop deletes it again
                 // after the row.
                 client::Settings::Instance().WriteString(client::SETTINGS_CHAT, "help_url",
                                                          "https://help.example.org/chat");
             },
         .code = 568, .payload = nullptr, .opened = {"https://help.example.org/chat"}},
        {.what = "999 unknown", .setup = none, .code = 999, .payload = "what is this", .length = 12,
         .debug = "Unknown message received\n Data 12 bytes"},
    }; // clang-format on

    // Each row runs Baseline, its setup and Forget in that order, so every row starts from the
    // same roster and the same single world conversation, with empty recorders.
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Baseline();
        row.setup();
        Forget();
        // Presence is snapshotted so a row with no presence expects it unchanged, while 101
        // expects 1 and 102 expects 3.
        const int presence = connection->presenceState;
        const std::string worldBefore = WorldText();

        Dispatch(row.code, row.payload, row.length);

        EXPECT_EQ(sockets->peer, row.peer);
        EXPECT_EQ(ConversationsText(), row.conversations);
        EXPECT_EQ(RosterText(), row.roster);
        EXPECT_EQ(window->shell.calls, row.shell);
        EXPECT_EQ(window->shell.switches.size(), row.switches);
        EXPECT_EQ(scene.calls, row.scene);
        const std::string worldAfter = WorldText();
        // A prefix check: rfind from 0 returns 0 only when the earlier text starts the current
        // one. ASSERT ends the whole test here, as the substr below would otherwise compare
        // meaningless text.
        ASSERT_EQ(worldAfter.rfind(worldBefore, 0), 0u);
        EXPECT_EQ(worldAfter.substr(worldBefore.size()), row.worldLines);
        // value_or picks the row's presence when set and the snapshot otherwise.
        EXPECT_EQ(connection->presenceState, row.presence.value_or(presence));
        EXPECT_EQ(opened, row.opened);
        // Rows without debug set leave the debug text unchecked.
        if (row.debug) {
            EXPECT_EQ(debug, *row.debug);
        }
        // Rows that write these settings must not leak them into the next row.
        client::Settings::Instance().DeleteKey(client::SETTINGS_CHAT, "help_url");
        client::Settings::Instance().DeleteKey(client::SETTINGS_CHAT, "site_name");
    }
}

TEST_F(DispatcherCase, ABuddyGoingOfflineClosesOnlyAConversationWithoutLinesOfTheBuddyOrTheUser)
{
    // The expected notice wraps the name in Unicode first-strong-isolate and
    // pop-directional-isolate marks.
    const std::string offlineLine = "User \u2068Bob\u2069 now offline\n";
    // Looked up on every call because the dispatch may have closed the conversation, in which case
    // it returns null.
    const auto bob = [this] { return Manager().FindConversation("bob@localhost"); };
    const auto select = [this] { Manager().SelectConversation("bob@localhost"); };
    const struct {
        const char* what;
        std::function<void()> lines; // written with bob's conversation open
        std::string conversations;
        // Text expected in the buddy's console when the conversation is kept; unused when it is
        // closed.
        std::string bobConsole = "";
    } cases[] = {
        {"no line", [] {}, "world*,dave@localhost"},
        {"a system line only",
         [&] {
             // Selecting first makes AddCurrentLine write into the buddy's console; a system line
             // alone does not keep the conversation, and the expected list shows the other buddy's
             // tab becoming current rather than the world.
             select();
             chat::ChatPorts::Console().AddCurrentLine("Background download started . . . ");
         },
         "world,dave@localhost*"},
        {"a line of white space", [&] { bob()->AddLine(IncomingLine, " \t "); }, "world*,dave@localhost"},
        {"a line of the buddy's", [&] { bob()->AddLine(IncomingLine, "call me"); },
         "world*,bob@localhost,dave@localhost", IncomingLineText("bob", "call me") + offlineLine},
        {"a line of the user's, current",
         [&] {
             // The user's line goes out through code 500 before Forget, so the socket check after
             // the offline dispatch covers only that dispatch.
             select();
             Manager().GetChatEntry()->SetValue("are you there?");
             Dispatch(500, nullptr);
         },
         "world,bob@localhost*,dave@localhost", "alice: are you there?\n" + offlineLine},
    };
    // Installed once before the loop so AddCurrentLine in the cases reaches the GUI consoles.
    ChatConsolePortAdapter consoles;
    chat::ChatPorts::Install(&consoles);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Baseline();
        Open("bob@localhost");
        Open("dave@localhost");
        c.lines();
        Forget();
        const std::string worldBefore = WorldText();
        // The buddy goes offline (status 3) before the close request arrives with a resource
        // suffix on the JID.
        chat::BuddyList::Instance().Find("bob@localhost")->SetStatus(3);

        Dispatch(503, "bob@localhost/phone");

        EXPECT_EQ(ConversationsText(), c.conversations);
        // The console is checked only for the cases that expect the conversation to stay open.
        if (bob() != nullptr) {
            EXPECT_EQ(bob()->GetConsole()->GetTextControl()->GetValue().utf8_string(), c.bobConsole);
        }
        // The offline notice goes to the buddy's console only; the world text must stay exactly as
        // it was, and no bytes may be sent.
        EXPECT_EQ(WorldText(), worldBefore);
        EXPECT_EQ(sockets->peer, "");
    }

    // Then only the user closes it, with Close Current Chat.
    select();
    // The last case left the conversation open and current with the user's line; 503 without a
    // payload closes it anyway.
    Dispatch(503, nullptr);
    EXPECT_EQ(ConversationsText(), "world,dave@localhost*");

    // A name too long for a line is cut there, the words around it whole.
    std::string name;
    // 2500 repetitions of the eight-character "Erin Ann" make a 20,000-character name.
    for (int i = 0; i < 2500; ++i)
        name += "Erin Ann";
    // Added online with an incoming line so the 503 keeps the conversation and writes the offline
    // notice into its console.
    chat::Buddy* erin = AddBuddy("erin@localhost", name, 1);
    ASSERT_NE(Manager().OpenConversation(erin), nullptr);
    Manager().FindConversation("erin@localhost")->AddLine(IncomingLine, "bye");
    Dispatch(503, "erin@localhost");
    std::string line = Manager().FindConsole("erin@localhost")->GetTextControl()->GetValue().utf8_string();
    // Drops everything up to the newline before the notice; if "\nUser " were missing, npos + 1
    // wraps to 0 and nothing is erased, so the checks below see the whole text.
    line.erase(0, line.find("\nUser ") + 1);
    EXPECT_TRUE(line.starts_with("User \u2068Erin Ann")) << line;
    // The cut is marked by "..." inside the isolate marks, and the whole notice stays under 1000
    // bytes.
    EXPECT_TRUE(line.ends_with("...\u2069 now offline\n")) << line;
    EXPECT_LT(line.size(), 1000u) << line;
}

TEST_F(DispatcherCase, TheMoveCommandStartsAWindowMoveOfTheHostFrame)
{
    // The frame is shown and events are pumped until it is on screen before 507 is dispatched.
    Frame()->Show();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return Frame()->IsShownOnScreen(); }), "the host frame to show"));
    Dispatch(507, nullptr);
    // 507 starts a move and takes the mouse capture on the host frame.
    EXPECT_TRUE(IsWindowMoveActive());
    EXPECT_TRUE(Frame()->HasCapture());
    // The button goes up: the move ends and lets the pointer go.
    wxMouseEvent release(wxEVT_LEFT_UP);
    // The event is sent as the frame's own left-button release and handled synchronously, which
    // must end the move and release the capture.
    release.SetEventObject(Frame());
    Frame()->GetEventHandler()->ProcessEvent(release);
    EXPECT_FALSE(IsWindowMoveActive());
    EXPECT_FALSE(Frame()->HasCapture());

    // Before start-up there is no host frame: nothing moves.
    window->shell.hostFrame = nullptr;
    Dispatch(507, nullptr);
    EXPECT_FALSE(IsWindowMoveActive());
}

TEST_F(DispatcherCase, CommandsBeforeTheMainWindowIsBuiltDoNothing)
{
    // Dropping the window leaves a conversation manager that holds no conversation at all, not
    // even the world.
    window.reset(); // a fresh conversation manager, nothing built
    // The connection port is installed again for the commands below.
    GuiPorts::Install(connection.get());
    Baseline();
    Forget();
    // Every code that touches conversations or the log-in lines is sent with the same JID payload;
    // none may build a conversation.
    for (short code : {102, 103, 104, 500, 502, 503, 504, 505, 506, 508, 562})
        Dispatch(code, "bob@localhost");
    EXPECT_EQ(connection->presenceState, 3);
    EXPECT_EQ(ConversationManager::Instance().GetConversationCount(), 0);
    // 562 still removes the buddy: it has no conversation to close.
    EXPECT_EQ(RosterText(), "carol@localhost/Carol/3,dave@localhost/Dave/1");
    EXPECT_EQ(scene.calls, (std::vector<std::string>{"status bob@localhost", "refresh"}));
    // Clears the ports installed by this test.
    GuiPorts::ResetAll();
}

TEST_F(DispatcherCase, AFileOfferReachesTheAcceptDialogAndAnAcceptedFileIsDownloaded)
{
    RecordingFileOffer seam;
    // Offers go to this recorder instead of a real dialog.
    GuiPorts::Install(&seam);
    const std::vector<std::string> started = {"Background download started . . . "};
    const struct {
        const char* what;
        const char* payload;
        std::optional<std::string> answer;
        // The payload splits as file, message, sender: the first and last fields are the file and
        // the sender, the fields between are joined back with commas, each trimmed, so " one, two
        // " gives "one,two".
        std::vector<std::string> offers;
        // An accepted offer yields one "DL,file,path" request to the companion and a "Background
        // download started . . . " line in both the world and the current console; a declined one
        // yields nothing.
        std::vector<std::string> downloads;
    } cases[] = {
        {"accepted",
         "report.pdf,Quarterly; numbers,bob@localhost",
         "/home/alice/Downloads\\report.pdf",
         {"report.pdf|Quarterly; numbers|bob@localhost"},
         {"DL,report.pdf,/home/alice/Downloads\\report.pdf"}},
        {"declined", "report.pdf,m,bob@localhost", std::nullopt, {"report.pdf|m|bob@localhost"}, {}},
        {"commas in the message stay in it",
         "a.zip, one, two ,bob@localhost",
         "/tmp\\a.zip",
         {"a.zip|one,two|bob@localhost"},
         {"DL,a.zip,/tmp\\a.zip"}},
        {"two fields", "report.pdf,bob@localhost", "/tmp\\report.pdf", {}, {}},
        {"no payload", nullptr, "/tmp\\x", {}, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        seam.offers.clear();
        // The recorders keep entries across calls, so each case clears them first.
        companion.requests.clear();
        console.world.clear();
        console.current.clear();
        // Captures the case by reference, which is sound because each dispatch finishes within its
        // loop pass.
        seam.answer = [&](const std::string&) { return c.answer; };
        Dispatch(700, c.payload);
        EXPECT_EQ(seam.offers, c.offers);
        EXPECT_EQ(companion.requests, c.downloads);
        EXPECT_EQ(console.world, c.downloads.empty() ? std::vector<std::string>() : started);
        EXPECT_EQ(console.current, c.downloads.empty() ? std::vector<std::string>() : started);
    }
}

TEST_F(DispatcherCase, NestedFileOffersEachDownloadTheirOwnFile)
{
    // While the first offer waits for the user, a second one arrives and is
    // answered; the first payload's text is gone by then.
    RecordingFileOffer seam;
    // The first answer overwrites its own payload before raising the second offer, so the first
    // download can name first.pdf only if the file name was taken before the dialog was shown.
    GuiPorts::Install(&seam);
    std::string firstPayload = "first.pdf,the first,bob@localhost";
    seam.answer = [&](const std::string& file) -> std::optional<std::string> {
        if (file == "first.pdf") {
            // Same length, every character 'x': the buffer stays valid but its text is gone.
            firstPayload.assign(firstPayload.size(), 'x');
            const std::string second = "second.jpg,the second,dave@localhost";
            // Sent through the chat side's GUI port while the first dialog is still open.
            chat::ChatPorts::Gui().OnCommand(700, second.c_str(), static_cast<int>(second.size()));
            return "/save/one\\first.pdf";
        }
        return "/save/two\\second.jpg";
    };
    // The expected order follows the nesting: the second offer is shown after the first, but it is
    // accepted first, so its download comes before the first one's.
    chat::ChatPorts::Gui().OnCommand(700, firstPayload.c_str(), static_cast<int>(firstPayload.size()));
    EXPECT_EQ(seam.offers,
              (std::vector<std::string>{"first.pdf|the first|bob@localhost", "second.jpg|the second|dave@localhost"}));
    EXPECT_EQ(companion.requests,
              (std::vector<std::string>{"DL,second.jpg,/save/two\\second.jpg", "DL,first.pdf,/save/one\\first.pdf"}));
}

TEST_F(DispatcherCase, WithoutAnAcceptDialogAnOfferIsDroppedWithALine)
{
    // No file-offer port is installed in this test, so the offer is dropped with a debug line
    // naming the sender and the file, and no download is requested.
    Dispatch(700, "report.pdf,see this,bob@localhost");
    EXPECT_EQ(debug, "File offer from bob@localhost dropped: report.pdf\n");
    EXPECT_TRUE(companion.requests.empty());
}

} // namespace korvanth::gui::test
