// The chat stack driving the real windows: a recorded server stream fed
// through the real stream parser and stanza handling over the logged-in
// test connection, the real dispatcher as the chat module's GUI port, the
// conversation adapters over the real manager on the stand-in frame.

#include <gtest/gtest.h>

#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "chat/BuddyList.h"
#include "chat/CommandHandler.h"
#include "chat/StanzaPorts.h"
#include "chat/XMLCommandParser.h"
#include "chat/tests/support/StanzaFakes.h"
#include "gui/ConversationPortAdapters.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/GuiPorts.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/PeerTextChecks.h"
#include "platform/paths/tests/support/FileBytes.h"

namespace korvanth::gui::test {

namespace {

// Runs a live chat stack into real windows: an XMLCommandParser fed raw server XML hands stanzas
// to a CommandHandler over the base fixture's logged-in connection, and the results reach the
// conversation manager through the console and conversation port adapters, a sound recorder and a
// file-offer port that accepts at once. Each test feeds stanzas, some mixed with user commands
// sent through GuiCommandDispatcher, then reads the roster, the list of conversations, console
// text, played sounds and the shell's recorded calls. The ports are installed in SetUp before the
// parser is built and reset only after the parser is gone. AcceptingFileOffer records each offer
// as file, message and sender joined by bars.
struct AcceptingFileOffer : FileOfferPort {
    std::vector<std::string> offers; // "file|message|sender"
    void ShowFileOffer(const std::string& file, const std::string& message, const std::string& sender,
                       Accepted accepted) override
    {
        offers.push_back(file + "|" + message + "|" + sender);
        // Accepting inside the call lets the test see the download request that follows; the path
        // joins a folder and the file name with a backslash, as the expected requests show.
        accepted("/home/alice\\" + file);
    }
};

class ChatToWindows : public DispatchingWindowCase {
protected:
    void SetUp() override
    {
        DispatchingWindowCase::SetUp();
        // Stops when the base fixture skipped or already failed, leaving the ports uninstalled and
        // parser null.
        if (IsSkipped() || HasFatalFailure())
            return;
        // ChatPorts has separate Install overloads, one taking the console adapter and one the
        // sound recorder.
        chat::ChatPorts::Install(&consoles);
        chat::StanzaPorts::Install(&conversations);
        chat::ChatPorts::Install(&sound);
        GuiPorts::Install(&fileOffer);
        // The parser owns its handler, and the handler acts on the base fixture's connection.
        parser = std::make_unique<chat::XMLCommandParser>(std::make_unique<chat::CommandHandler>(connection.get()));
    }
    void TearDown() override
    {
        // The parser, and with it the handler that uses the connection, goes first: it must not
        // outlive the ports reset next or whatever the base teardown releases.
        parser.reset();
        chat::StanzaPorts::ResetAll();
        DispatchingWindowCase::TearDown();
    }

    std::string ConsoleText(const char* jid)
    {
        ChatConsole* console = Manager().FindConsole(jid);
        // The placeholder stands for a buddy with no console, and the table rows compare against
        // it directly.
        return console != nullptr ? console->GetTextControl()->GetValue().utf8_string() : "(no console)";
    }

    std::string WorldText() { return Manager().GetWorldConsole()->GetTextControl()->GetValue().utf8_string(); }

    ChatConsolePortAdapter consoles;
    ConversationPortAdapter conversations;
    chat::test::RecordingSound sound;
    AcceptingFileOffer fileOffer;
    std::unique_ptr<chat::XMLCommandParser> parser;
};

} // namespace

TEST_F(ChatToWindows, AServerStreamOpensAndShowsABuddysConversationUntilTheUserClosesIt)
{
    // The recorded stream is split into lines, each given back its newline, and fed one line at a
    // time so each step's effects can be checked on their own.
    std::vector<std::string> lines;
    {
        std::istringstream stream(
            platform::paths::test::ReadAll(KORVANTH_SOURCE_DIR "/chat/tests/data/prosody-stream.xml"));
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line + "\n");
    }
    // The steps below index these twelve lines; at() throws on any index past them.
    ASSERT_EQ(lines.size(), 12u);
    auto feed = [&](std::size_t line) { parser->Feed(lines.at(line).c_str()); };
    chat::BuddyList& roster = chat::BuddyList::Instance();

    // Log-in accepted, the roster, the own presence and a version notice.
    feed(0);
    EXPECT_EQ(connection->presenceState, 1);
    ASSERT_EQ(roster.GetCount(), 3u);
    ASSERT_NE(roster.Find("bob@localhost"), nullptr);
    EXPECT_EQ(roster.Find("bob@localhost")->GetNickname(), "Bob");
    EXPECT_FALSE(roster.Find("bob@localhost")->IsOnline());
    EXPECT_EQ(window->shell.calls,
              (std::vector<std::string>{"toggle new version Version 1.0.9 is out|https://example.org/get"}));
    // The starred name in ConversationsText is the shown conversation, as the switch checks below
    // bear out.
    EXPECT_EQ(ConversationsText(), "world*");

    // bob comes online.
    feed(1);
    // Statuses here follow the steps' comments: 1 online, 2 away, 3 offline.
    EXPECT_EQ(roster.Find("bob@localhost")->GetStatus(), 1);
    // Coming online opens no conversation and switches to none.
    EXPECT_TRUE(window->shell.switches.empty());

    // His first message opens his conversation and shows it.
    feed(2);
    EXPECT_EQ(ConversationsText(), "world,bob@localhost*");
    // The first message both opens the conversation and makes the shell switch to it, exactly
    // once.
    ASSERT_EQ(window->shell.switches.size(), 1u);
    EXPECT_EQ(window->shell.switches[0].to, Manager().FindConversation("bob@localhost"));
    // The console holds the text unescaped; the stream must carry the ampersand and the less-than
    // sign as XML entities.
    EXPECT_EQ(ConsoleText("bob@localhost"), IncomingLineText("bob", "Tom & Jerry <3 'hi' caf\xC3\xA9"));

    // Files asked, his avatar, his position: nothing the windows show.
    feed(3);
    feed(4);
    feed(5);
    EXPECT_EQ(ConversationsText(), "world,bob@localhost*");

    // His file offer reaches the accept dialog with his stored JID, and the
    // accepted file is downloaded; a message's commas arrive as ";".
    feed(6);
    // A second offer fed directly, its msg attribute holding commas; the expected offer shows them
    // as semicolons, while the download request itself uses commas between its fields.
    parser->Feed("<message from='bob@localhost/korvanth' to='alice@localhost'><x xmlns='korvanth'>"
                 "<file_avail file='notes.txt' msg='sun, sea, sand'/></x></message>\n");
    EXPECT_EQ(fileOffer.offers, (std::vector<std::string>{"holiday.jpg|From \"Tom & Jerry\" <3|bob@localhost",
                                                          "notes.txt|sun; sea; sand|bob@localhost"}));
    EXPECT_EQ(companion.requests, (std::vector<std::string>{"DL,holiday.jpg,/home/alice\\holiday.jpg",
                                                            "DL,notes.txt,/home/alice\\notes.txt"}));
    // Starting the download writes a notice into the buddy's console.
    EXPECT_NE(ConsoleText("bob@localhost").find("Background download started . . .\n"), std::string::npos);

    // Away, an ad, another message: the conversation stays.
    feed(7);
    feed(8);
    feed(9);
    EXPECT_EQ(roster.Find("bob@localhost")->GetStatus(), 2);
    EXPECT_EQ(ConversationsText(), "world,bob@localhost*");
    // find rather than equality, since the console holds the earlier lines as well.
    EXPECT_NE(ConsoleText("bob@localhost")
                  .find(IncomingLineText("bob", "\xC3\x9Cn\xC3\xAF"
                                                "c\xC3\xB6"
                                                "d\xC3\xA9 \xE2\x9C\x93 "
                                                "\xF0\x9D\x84\x9E done")),
              std::string::npos)
        << ConsoleText("bob@localhost");

    // He goes offline: his conversation stays with what he wrote, and says
    // that he is offline, until the user closes it.
    feed(10);
    EXPECT_EQ(roster.Find("bob@localhost")->GetStatus(), 3);
    EXPECT_EQ(ConversationsText(), "world,bob@localhost*");
    const std::string kept = ConsoleText("bob@localhost");
    // The first message still starts the console at offset 0, and the offline notice ends it.
    EXPECT_EQ(kept.find(IncomingLineText("bob", "Tom & Jerry <3 'hi' caf\xC3\xA9")), 0u) << kept;
    EXPECT_TRUE(kept.ends_with("\nUser \u2068Bob\u2069 now offline\n")) << kept;
    // Command 503 closes the current conversation; the manager then switches back to the world
    // conversation, index 0.
    GuiCommandDispatcher::Instance().OnCommand(503, nullptr, 0);
    EXPECT_EQ(ConversationsText(), "world*");
    ASSERT_EQ(window->shell.switches.size(), 2u);
    EXPECT_EQ(window->shell.switches[1].to, Manager().GetConversation(0));
}

TEST_F(ChatToWindows, ABuddysNameAndTextCannotTurnTheWordsOfTheWorldConsoleAround)
{
    // A roster name and a message that each hold a right-to-left override.
    parser->Feed("<iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
                 "<item jid='mallory@localhost' name='mal&#x202E;lory' subscription='both'/></query></iq>");
    // The roster push added the buddy whose name holds the override character.
    ASSERT_NE(chat::BuddyList::Instance().Find("mallory@localhost"), nullptr);
    // Returns the world console's last line: pop_back drops its newline so rfind finds the end of
    // the line before it; with a single line rfind gives npos, and npos + 1 wraps to 0, the whole
    // text.
    const auto lastWorldLine = [&] {
        std::string text = Manager().GetWorldConsole()->GetTextControl()->GetValue().utf8_string();
        text.pop_back(); // the last line's end
        return text.substr(text.rfind('\n') + 1);
    };
    const struct {
        const char* stanza;
        const char* inOrder;
        const char* after;
    } cases[] = {
        {"<presence from='mallory@localhost/x'/>", " now online", "User"},
        {"<presence from='mallory@localhost/x' type='unavailable'/>", " going away or offline", "User"},
        {"<message from='mallory@localhost/x'><body>kept while you were away</body></message>", ": ", "mal"},
    };
    for (const auto& c : cases) {
        parser->Feed(c.stanza);
        // Every stanza here, the message included, writes a line into the world console;
        // ReadsInOrder judges that line against the case's two fixed pieces, which are printed
        // with the stanza on failure.
        EXPECT_TRUE(ReadsInOrder(lastWorldLine(), c.inOrder, c.after)) << c.stanza << "\n" << lastWorldLine();
    }
}

TEST_F(ChatToWindows, ABuddyGoingOfflineTakesAlongNoConversationWithLinesInIt)
{
    // Opens the stream so the stanzas fed later are parsed as its children.
    parser->Feed("<?xml version='1.0'?><stream:stream xmlns='jabber:client' from='localhost' xml:lang='en'>");
    const auto say = [](const std::string& text) {
        return "<message from='bob@localhost/phone' type='chat'><body>" + text + "</body></message>";
    };
    const std::string gone = "<presence type='unavailable' from='bob@localhost/phone'/>";
    const std::string back = "<presence from='bob@localhost/phone'/>";
    // An error message of type cancel with service-unavailable around a line the user sent; the
    // rows expect it to count like the buddy going offline.
    const auto bounce = [](const std::string& text) {
        return "<message from='bob@localhost/phone' type='error'><body>" + text +
               "</body><error type='cancel'>"
               "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>";
    };
    // What the user does between stanzas: writes a line in the current
    // conversation, clicks bob (502), presses Close Current Chat (503).
    const auto user = [](const std::string& text) { return "user " + text; };
    const std::string click = "(click)";
    const std::string close = "(close)";
    const std::string offlineLine = "User \u2068Bob\u2069 now offline\n";
    const std::string worldOffline = "User \u2068Bob\u2069 going away or offline\n";
    const std::string worldOnline = "User \u2068Bob\u2069 now online\n";
    const std::string offlineSound = "Going Away or Offline State.wav";
    const std::string firstSound = "First Incoming Message.wav";
    // The defaults describe the common row: the buddy starts online (1) and ends offline (3), has
    // no console, and neither the world console nor the sound recorder gets anything.
    struct Row {
        const char* what;
        int bobBefore = 1;
        std::vector<std::string> steps;
        int bobAfter = 3;
        std::string conversations;
        std::string bobConsole = "(no console)";
        std::string world = ""; // what the world console got
        std::vector<std::string> sounds = {};
    };
    // clang-format off
    const Row rows[] = {
        {.what = "lines, then unavailable", .steps = {say("call me at 555 0100, bye"), say("really"), gone},
         .conversations = "world,bob@localhost*",
         .bobConsole =
             IncomingLineText("bob", "call me at 555 0100, bye") + IncomingLineText("bob", "really") + offlineLine,
         .world = worldOffline, .sounds = {firstSound, offlineSound}},
        {.what = "lines, then a bounce of the user's own line",
         .steps = {say("are you there?"), user("call me"), bounce("call me")},
         .conversations = "world,bob@localhost*",
         .bobConsole = IncomingLineText("bob", "are you there?") + "alice: call me\n" + offlineLine,
         .world = worldOffline, .sounds = {firstSound, offlineSound}},
        {.what = "only the user wrote, then unavailable", .steps = {click, user("hello?"), gone},
         .conversations = "world,bob@localhost*", .bobConsole = "alice: hello?\n" + offlineLine,
         .world = worldOffline, .sounds = {offlineSound}},
        {.what = "no line yet, then unavailable", .steps = {click, gone}, .conversations = "world*",
         .world = worldOffline, .sounds = {offlineSound}},
        {.what = "offline since the log-in, told so twice", .bobBefore = 3, .steps = {gone, gone},
         .conversations = "world*"},
        {.what = "offline, then told again", .steps = {say("bye"), gone, gone, bounce("bye")},
         .conversations = "world,bob@localhost*", .bobConsole = IncomingLineText("bob", "bye") + offlineLine,
         .world = worldOffline, .sounds = {firstSound, offlineSound}},
        {.what = "back online, the same conversation goes on", .steps = {say("brb"), gone, back, say("back")},
         .bobAfter = 1, .conversations = "world,bob@localhost*",
         .bobConsole = IncomingLineText("bob", "brb") + offlineLine + IncomingLineText("bob", "back"),
         .world = worldOffline + worldOnline, .sounds = {firstSound, offlineSound, "Going Online state.wav"}},
        {.what = "closed by the user once read", .steps = {say("bye"), gone, close}, .conversations = "world*",
         .world = worldOffline, .sounds = {firstSound, offlineSound}},
    };
    // clang-format on
    for (const Row& row : rows) {
        // Each row starts with no buddy conversations and a roster holding only the buddy, at the
        // row's starting status.
        Manager().CloseAllBuddyConversations();
        chat::BuddyList::Instance().RemoveAll();
        AddBuddy("bob@localhost", "Bob", row.bobBefore);
        // World text and played sounds are taken per row, so each row is judged only by what it
        // added.
        const std::string worldBefore = WorldText();
        sound.played.clear();
        // A step is first matched against the click and close markers, then the user prefix;
        // anything else is stanza XML for the parser.
        for (const std::string& step : row.steps) {
            if (step == click) {
                GuiCommandDispatcher::Instance().OnCommand(502, "bob@localhost", 13);
            } else if (step == close) {
                GuiCommandDispatcher::Instance().OnCommand(503, nullptr, 0);
            } else if (step.starts_with("user ")) {
                // A user step puts the text in the chat entry and dispatches command 500; the rows
                // then expect it echoed as the logged-in user's line.
                Manager().GetChatEntry()->SetValue(wxString::FromUTF8(step.substr(5)));
                GuiCommandDispatcher::Instance().OnCommand(500, nullptr, 0);
            } else {
                parser->Feed(step.c_str());
            }
        }
        EXPECT_EQ(chat::BuddyList::Instance().Find("bob@localhost")->GetStatus(), row.bobAfter) << row.what;
        // Per the rows, a conversation stays only when a line was written in it by either side;
        // one opened by a click with no lines goes when the buddy goes offline, and the close
        // command removes one already read.
        EXPECT_EQ(ConversationsText(), row.conversations) << row.what;
        EXPECT_EQ(ConsoleText("bob@localhost"), row.bobConsole) << row.what;
        EXPECT_EQ(WorldText().substr(worldBefore.size()), row.world) << row.what;
        // Per the rows, only the first incoming message plays a sound; a second message, a
        // repeated offline notice and a bounce after going offline add none.
        EXPECT_EQ(sound.played, row.sounds) << row.what;
    }

    // A name of over 20,000 characters going offline: the world console's
    // line keeps its words whole around the name's first characters.
    std::string name;
    for (int i = 0; i < 2858; ++i)
        name += "\xC3\x89lodie ";
    AddBuddy("long@localhost", name, 1);
    const std::string worldBefore = WorldText();
    parser->Feed("<presence type='unavailable' from='long@localhost/x'/>");
    // Only what this presence added: the name must be cut with three dots inside its marks, the
    // fixed words kept whole, no "not shown" text in the name's place, and the line under 1000
    // bytes.
    const std::string line = WorldText().substr(worldBefore.size());
    EXPECT_TRUE(line.starts_with("User \u2068\xC3\x89lodie ")) << line;
    EXPECT_TRUE(line.ends_with("...\u2069 going away or offline\n")) << line;
    EXPECT_EQ(line.find("not shown"), std::string::npos) << line;
    EXPECT_LT(line.size(), 1000u) << line;
}

} // namespace korvanth::gui::test
