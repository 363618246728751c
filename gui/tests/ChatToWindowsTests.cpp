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

struct AcceptingFileOffer : FileOfferPort {
    std::vector<std::string> offers; // "file|message|sender"
    void ShowFileOffer(const std::string& file, const std::string& message, const std::string& sender,
                       Accepted accepted) override
    {
        offers.push_back(file + "|" + message + "|" + sender);
        accepted("/home/alice\\" + file);
    }
};

class ChatToWindows : public DispatchingWindowCase {
protected:
    void SetUp() override
    {
        DispatchingWindowCase::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        chat::ChatPorts::Install(&consoles);
        chat::StanzaPorts::Install(&conversations);
        GuiPorts::Install(&fileOffer);
        parser = std::make_unique<chat::XMLCommandParser>(std::make_unique<chat::CommandHandler>(connection.get()));
    }
    void TearDown() override
    {
        parser.reset();
        chat::StanzaPorts::ResetAll();
        DispatchingWindowCase::TearDown();
    }

    std::string ConsoleText(const char* jid)
    {
        ChatConsole* console = Manager().FindConsole(jid);
        return console != nullptr ? console->GetTextControl()->GetValue().utf8_string() : "(no console)";
    }

    ChatConsolePortAdapter consoles;
    ConversationPortAdapter conversations;
    AcceptingFileOffer fileOffer;
    std::unique_ptr<chat::XMLCommandParser> parser;
};

} // namespace

TEST_F(ChatToWindows, AServerStreamOpensShowsAndClosesABuddysConversation)
{
    std::vector<std::string> lines;
    {
        std::istringstream stream(
            platform::paths::test::ReadAll(KORVANTH_SOURCE_DIR "/chat/tests/data/prosody-stream.xml"));
        for (std::string line; std::getline(stream, line);)
            lines.push_back(line + "\n");
    }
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
    EXPECT_EQ(ConversationsText(), "world*");

    // bob comes online.
    feed(1);
    EXPECT_EQ(roster.Find("bob@localhost")->GetStatus(), 1);
    EXPECT_TRUE(window->shell.switches.empty());

    // His first message opens his conversation and shows it.
    feed(2);
    EXPECT_EQ(ConversationsText(), "world,bob@localhost*");
    ASSERT_EQ(window->shell.switches.size(), 1u);
    EXPECT_EQ(window->shell.switches[0].to, Manager().FindConversation("bob@localhost"));
    EXPECT_EQ(ConsoleText("bob@localhost"), IncomingLineText("bob", "Tom & Jerry <3 'hi' caf\xC3\xA9"));

    // Files asked, his avatar, his position: nothing the windows show.
    feed(3);
    feed(4);
    feed(5);
    EXPECT_EQ(ConversationsText(), "world,bob@localhost*");

    // His file offer reaches the accept dialog with his stored JID, and the
    // accepted file is downloaded; a message's commas arrive as ";".
    feed(6);
    parser->Feed("<message from='bob@localhost/korvanth' to='alice@localhost'><x xmlns='korvanth'>"
                 "<file_avail file='notes.txt' msg='sun, sea, sand'/></x></message>\n");
    EXPECT_EQ(fileOffer.offers, (std::vector<std::string>{"holiday.jpg|From \"Tom & Jerry\" <3|bob@localhost",
                                                          "notes.txt|sun; sea; sand|bob@localhost"}));
    EXPECT_EQ(companion.requests, (std::vector<std::string>{"DL,holiday.jpg,/home/alice\\holiday.jpg",
                                                            "DL,notes.txt,/home/alice\\notes.txt"}));
    EXPECT_NE(ConsoleText("bob@localhost").find("Background download started . . .\n"), std::string::npos);

    // Away, an ad, another message: the conversation stays.
    feed(7);
    feed(8);
    feed(9);
    EXPECT_EQ(roster.Find("bob@localhost")->GetStatus(), 2);
    EXPECT_EQ(ConversationsText(), "world,bob@localhost*");
    EXPECT_NE(ConsoleText("bob@localhost")
                  .find(IncomingLineText("bob", "\xC3\x9Cn\xC3\xAF"
                                                "c\xC3\xB6"
                                                "d\xC3\xA9 \xE2\x9C\x93 "
                                                "\xF0\x9D\x84\x9E done")),
              std::string::npos)
        << ConsoleText("bob@localhost");

    // He goes offline: his conversation closes.
    feed(10);
    EXPECT_EQ(roster.Find("bob@localhost")->GetStatus(), 3);
    EXPECT_EQ(ConversationsText(), "world*");
    EXPECT_EQ(window->shell.switches.size(), 2u);
    EXPECT_EQ(window->shell.switches[1].to, Manager().GetConversation(0));
}

TEST_F(ChatToWindows, ABuddysNameAndTextCannotTurnTheWordsOfTheWorldConsoleAround)
{
    // A roster name and a message that each hold a right-to-left override.
    parser->Feed("<iq type='set' id='push1'><query xmlns='jabber:iq:roster'>"
                 "<item jid='mallory@localhost' name='mal&#x202E;lory' subscription='both'/></query></iq>");
    ASSERT_NE(chat::BuddyList::Instance().Find("mallory@localhost"), nullptr);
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
        EXPECT_TRUE(ReadsInOrder(lastWorldLine(), c.inOrder, c.after)) << c.stanza << "\n" << lastWorldLine();
    }
}

} // namespace korvanth::gui::test
