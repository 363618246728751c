// The chat console: the lines it writes (a pure table) and a real console's
// transcript, colours and names.

#include "gui/ChatConsole.h"

#include <gtest/gtest.h>

#include <optional>

#include "chat/tests/support/ChatFakes.h"
#include "gui/GuiPorts.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/ScreenSupport.h"

namespace korvanth::gui::test {

namespace {

std::string Colour(const ConsoleLine& line)
{
    return ColourText(line.red, line.green, line.blue);
}

const std::string Blue = "0,128,255", White = "255,255,255", Red = "200,0,0";

} // namespace

TEST(ChatConsoleLines, EachKindHasItsPrefixAndColour)
{
    struct Case {
        int kind;
        const char* jid;
        const char* text;
        std::string line; // "" = nothing written
        std::string colour;
    } cases[] = {
        {IncomingLine, "bob@srv/res", "hi  ", "bob: hi\n", Blue},
        {OwnLine, "bob@srv/res", "me too", "alice: me too\n", White},
        {SystemLine, "bob@srv/res", "Connected...", "Connected...\n", Red},
        {7, "bob@srv/res", "other", "other\n", White},
        {-1, "bob@srv/res", "negative", "negative\n", White},
        {IncomingLine, "bob@srv", " \t \r\n", "", White},
        {SystemLine, "", "   ", "", White},
        {OwnLine, "", "", "", White},
        {IncomingLine, "bob@srv", "  two leading", "bob:   two leading\n", Blue},
        {IncomingLine, "a@b@c/r", "x", "a@b: x\n", Blue},
        {IncomingLine, "plainname", "x", "plainname: x\n", Blue},
        {IncomingLine, "", "x", ": x\n", Blue},
        {SystemLine, "", "ends in \xc3\x9f", "ends in \xc3\x9f\n", Red},
    };
    for (const Case& c : cases) {
        const ConsoleLine line = FormatConsoleLine(c.kind, c.jid, "alice", c.text);
        EXPECT_EQ(line.text, c.line) << c.kind << " '" << c.text << "'";
        if (!c.line.empty()) {
            EXPECT_EQ(Colour(line), c.colour) << c.kind << " '" << c.text << "'";
        }
    }
}

class ChatConsoleCase : public chat::test::ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        KORVANTH_GUI_REQUIRE_DISPLAY();
        connection = MakeConnection(false); // user name "alice"
        GuiPorts::Install(connection.get());
        host.emplace();
    }
    void TearDown() override
    {
        host.reset();
        GuiPorts::ResetAll();
        connection.reset();
        ChatFixture::TearDown();
    }

    ChatConsole* MakeConsole(const std::string& name = "default_console")
    {
        return new ChatConsole(host->get(), name, wxPoint(20, 337), wxSize(396, 52));
    }

    // The colour of the character at `position` of the console's text.
    static std::string ColourAt(ChatConsole* console, long position)
    {
        wxTextAttr style;
        if (!console->GetTextControl()->GetStyle(position, style) || !style.HasTextColour())
            return "no colour";
        const wxColour c = style.GetTextColour();
        return ColourText(c.Red(), c.Green(), c.Blue());
    }

    std::unique_ptr<chat::JabberConnection> connection;
    std::optional<StandInHostFrame> host;
};

TEST_F(ChatConsoleCase, EveryLineKeepsItsOwnColour)
{
    ChatConsole* console = MakeConsole("buddy_bob@srv");
    console->buddyJid = "bob@srv/res";
    console->AddText(SystemLine, "Connected...");
    console->AddText(IncomingLine, "hi  ");
    console->AddText(OwnLine, "hello");
    console->AddText(IncomingLine, "   "); // nothing
    wxTextCtrl* text = console->GetTextControl();
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetValue().utf8_string(), "Connected...\nbob: hi\nalice: hello\n");
    const std::string expected[] = {Red, Blue, White};
    for (int line = 0; line < 3; ++line) {
        EXPECT_EQ(ColourAt(console, text->XYToPosition(0, line)), expected[line]) << "line " << line;
        EXPECT_EQ(ColourAt(console, text->XYToPosition(3, line)), expected[line]) << "line " << line;
    }
}

TEST_F(ChatConsoleCase, TextFromTheNetworkStaysUtf8)
{
    ChatConsole* console = MakeConsole();
    console->buddyJid = "j\xc3\xb6rg@srv";
    // clang-format off
    console->AddText(IncomingLine, "gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93");
    EXPECT_EQ(console->GetTextControl()->GetValue().utf8_string(),
              "j\xc3\xb6rg: gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93\n");
    // clang-format on
}

TEST_F(ChatConsoleCase, TheTextControlCoversTheConsoleUnderItsName)
{
    ChatConsole* console = MakeConsole();
    ASSERT_TRUE(console->HasNativeWindow());
    EXPECT_EQ(console->GetName(), "default_console");
    EXPECT_EQ(console->GetPosition(), wxPoint(20, 337));
    EXPECT_EQ(console->GetSize(), wxSize(396, 52));
    ASSERT_EQ(console->GetChildren().size(), 1u);
    wxTextCtrl* text = console->GetTextControl();
    EXPECT_EQ(console->GetChildren().front(), text);
    EXPECT_EQ(text->GetName(), "default_consolem_console_text");
    EXPECT_EQ(text->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(text->GetSize(), wxSize(396, 52));
    EXPECT_TRUE(text->IsMultiLine());
    EXPECT_FALSE(text->IsEditable());
    EXPECT_EQ(text->GetBackgroundColour(), *wxBLACK);
}

TEST_F(ChatConsoleCase, TheViewFollowsTheNewestLineUnlessTheUserScrolledBack)
{
    ChatConsole* console = MakeConsole();
    (*host)->Show();
    wxTextCtrl* text = console->GetTextControl();
    for (int i = 0; i < 10; ++i)
        console->AddText(SystemLine, "line " + std::to_string(i));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return text->GetScrollPos(wxVERTICAL) > 0 && console->NewestLineInView(); }),
                          "the view to follow the newest line"));

    // Scrolled back to the start by the user, the view stays there.
    text->SetScrollPos(wxVERTICAL, 0);
    ASSERT_FALSE(console->NewestLineInView());
    const int range = text->GetScrollRange(wxVERTICAL);
    console->AddText(SystemLine, "line 10");
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return text->GetScrollRange(wxVERTICAL) > range; }), "the new line laid out"));
    for (int round = 0; round < 5; ++round)
        Pump();
    EXPECT_EQ(text->GetScrollPos(wxVERTICAL), 0);
    EXPECT_FALSE(console->NewestLineInView());
}

TEST_F(ChatConsoleCase, AConsoleWithoutAWindowWritesNothing)
{
    std::unique_ptr<ChatConsole> console(new ChatConsole(host->get(), "buddy_x", wxPoint(0, 0), wxSize(0, 0)));
    EXPECT_FALSE(console->HasNativeWindow());
    EXPECT_EQ(console->GetTextControl(), nullptr);
    console->AddText(SystemLine, "nowhere"); // no crash, no assert
}

} // namespace korvanth::gui::test
