// From the chat module into the windows: stanzas fed to the real stream
// parser and stanza handling reach the conversations through the two
// adapters of the chat ports.

#include "gui/ConversationPortAdapters.h"

#include <gtest/gtest.h>

#include <optional>

#include "chat/BuddyList.h"
#include "chat/PeerText.h"
#include "chat/tests/support/StanzaFakes.h"
#include "gui/ButtonFlashTimer.h"
#include "gui/ConversationManager.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/PeerTextChecks.h"
#include "gui/tests/support/ScreenSupport.h"

namespace korvanth::gui::test {

namespace {

class AdapterCase : public chat::test::StanzaFixture {
protected:
    void SetUp() override
    {
        // The base fixture's setup runs first because the window is built on its connection, and a
        // missing display skips the case before anything is shown.
        StanzaFixture::SetUp();
        KORVANTH_GUI_REQUIRE_DISPLAY();
        window.emplace(*connection);
        ASSERT_TRUE(window->Built());
        // The ports are installed only once the window is built, so every stanza fed afterwards
        // ends up in this window's conversations.
        chat::StanzaPorts::Install(&conversationAdapter);
        chat::ChatPorts::Install(&consoleAdapter);
    }
    void TearDown() override
    {
        // The window was built on the fixture's connection, so it is destroyed before the base
        // teardown ends that connection.
        window.reset();
        StanzaFixture::TearDown();
    }

    ConversationManager& Manager() { return window->Manager(); }
    // Gives the console's whole text as UTF-8, with each line ended by "\n".
    static std::string Transcript(const ChatConsole* console)
    {
        return console->GetTextControl()->GetValue().utf8_string();
    }
    static std::string ColourOfLastLine(const ChatConsole* console)
    {
        wxTextCtrl* text = console->GetTextControl();
        const int line = text->GetNumberOfLines() - 2; // the last line is the empty one after "\n"
        wxTextAttr style;
        // A missing style yields a readable text, so a failing comparison shows why it failed.
        if (!text->GetStyle(text->XYToPosition(0, line), style))
            return "no style";
        const wxColour c = style.GetTextColour();
        // Formatted as "r,g,b" in decimal, matching the expected strings such as "0,128,255".
        return ColourText(c.Red(), c.Green(), c.Blue());
    }

    ConversationPortAdapter conversationAdapter;
    ChatConsolePortAdapter consoleAdapter;
    // Kept in an optional so it is built only after the display check and destroyed at a chosen
    // point in TearDown.
    std::optional<MainWindow> window;
};

} // namespace

TEST_F(AdapterCase, AMessageLandsInItsConsoleAndFlashesItsTabUnlessCurrent)
{
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob", 1);
    Conversation* conversation = Manager().OpenConversation(bob);
    ChatConsole* world = Manager().GetWorldConsole();
    const std::string worldBefore = Transcript(world);

    // The body ends in two spaces, but the expected line is "hello there", so incoming text is
    // trimmed before it is shown.
    Feed("<message from='bob@localhost/home' type='chat'><body>hello there  </body></message>");
    EXPECT_EQ(Transcript(conversation->GetConsole()), IncomingLineText("bob", "hello there"));
    // Buddy lines are drawn in 0,128,255, while the world console's notice below is in 200,0,0.
    EXPECT_EQ(ColourOfLastLine(conversation->GetConsole()), "0,128,255");
    EXPECT_TRUE(ButtonFlashTimer::Instance().Contains(conversation->GetTab()));
    EXPECT_EQ(Transcript(world), worldBefore + "Incoming message from " + chat::IsolatedPeerText("Bob") + "\n");
    EXPECT_EQ(ColourOfLastLine(world), "200,0,0");
    EXPECT_TRUE(gui.commands.empty()) << "the conversation was open: no 502";

    // The same message while the conversation is current.
    conversation->GetTab()->StopFlash();
    // Selecting the conversation makes it current; the sender below differs in case and resource
    // but must still match bob.
    Manager().SelectConversation(conversation);
    Feed("<message from='BOB@localhost/work' type='chat'><body>again</body></message>");
    EXPECT_EQ(Transcript(conversation->GetConsole()),
              IncomingLineText("bob", "hello there") + IncomingLineText("bob", "again"));
    // A message to the current conversation neither flashes its tab nor adds a notice to the world
    // console.
    EXPECT_FALSE(ButtonFlashTimer::Instance().Contains(conversation->GetTab()));
    EXPECT_EQ(Transcript(world), worldBefore + "Incoming message from " + chat::IsolatedPeerText("Bob") + "\n");

    // A look-alike sender reaches no console.
    Feed("<message from='bob@localhost2/x' type='chat'><body>spoof</body></message>");
    EXPECT_EQ(Transcript(conversation->GetConsole()),
              IncomingLineText("bob", "hello there") + IncomingLineText("bob", "again"));
}

TEST_F(AdapterCase, TheStanzaHandlingAsksTheConversationsByTheSameRule)
{
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob", 1);
    chat::Buddy* carol = AddBuddy("carol@localhost", "Carol", 1);
    // Everything below goes through the port's interface, the way the stanza handling calls it.
    chat::ConversationPort& port = conversationAdapter;
    EXPECT_FALSE(port.HasConsole("bob@localhost"));
    // With no conversation open, the current buddy jid is the empty string.
    EXPECT_EQ(port.GetCurrentBuddyJid(), "");
    Manager().OpenConversation(bob);
    Manager().OpenConversation(carol);
    Manager().SelectConversation("carol@localhost");
    struct Case {
        const char* jid;
        bool has;
        bool current;
    } cases[] = {
        {"bob@localhost", true, false},     {"Bob@Localhost/r", true, false}, {"carol@localhost/x", true, true},
        {"carol@localhostx", false, false}, {"Buddies", false, false},        {"", false, false},
    };
    // Rule the cases show: the bare jid compared without regard to case and with the resource
    // dropped; a longer domain, a plain word or an empty jid never matches.
    for (const Case& c : cases) {
        EXPECT_EQ(port.HasConsole(c.jid), c.has) << c.jid;
        EXPECT_EQ(port.IsCurrentConsole(c.jid), c.current) << c.jid;
    }
    EXPECT_EQ(port.GetCurrentBuddyJid(), "carol@localhost");
    // An unknown jid has no console, so the line and the flash are dropped.
    port.AddIncomingLine("nobody@localhost", "lost"); // nothing, no crash
    port.FlashConversationTab("nobody@localhost");

    chat::ChatConsolePort& console = consoleAdapter;
    // The jids are listed in the order the conversations were opened.
    EXPECT_EQ(console.GetBuddyConversationJids(), (std::vector<std::string>{"bob@localhost", "carol@localhost"}));
    // The current console is carol's, since she was selected last; its line takes the notice
    // colour 200,0,0.
    console.AddCurrentLine("to carol");
    console.AddWorldLine("to the world");
    EXPECT_EQ(Transcript(Manager().FindConsole("carol@localhost")), "to carol\n");
    EXPECT_EQ(ColourOfLastLine(Manager().FindConsole("carol@localhost")), "200,0,0");
    EXPECT_NE(Transcript(Manager().GetWorldConsole()).find("to the world\n"), std::string::npos);

    // A message without recipient goes to every open buddy conversation.
    sockets->peer.clear();
    // A null recipient sends one message to each open buddy conversation, in opening order.
    connection->SendChatMessage(nullptr, "all");
    EXPECT_EQ(sockets->peer, "<message from='alice@localhost' to='bob@localhost'><body>all</body></message>\n"
                             "<message from='alice@localhost' to='carol@localhost'><body>all</body></message>\n");
}

} // namespace korvanth::gui::test
