// The chat console: the lines it writes (a pure table) and a real console's
// transcript, colours and names.

#include "gui/ChatConsole.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include "chat/PeerText.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/GuiPorts.h"
#include "gui/TextFitting.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/PeerTextChecks.h"
#include "gui/tests/support/ScreenSupport.h"
#include "platform/paths/TextRules.h"

#include <glib.h>

namespace korvanth::gui::test {

namespace {

std::string Colour(const ConsoleLine& line)
{
    return ColourText(line.red, line.green, line.blue);
}

const std::string Blue = "0,128,255", White = "255,255,255", Red = "200,0,0";

// A buddy's text as an incoming line shows it: set apart from the words
// around it (FIRST STRONG ISOLATE ... POP DIRECTIONAL ISOLATE); a line that
// starts with one starts with a LEFT-TO-RIGHT MARK.
const std::string Ltr = "\u200E";
std::string Apart(const std::string& text)
{
    return "\u2068" + text + "\u2069";
}

// Code points of a UTF-8 text.
std::size_t CodePointCount(const std::string& text)
{
    return static_cast<std::size_t>(
        std::count_if(text.begin(), text.end(), [](char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }));
}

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
        {IncomingLine, "bob@srv/res", "hi  ", Ltr + Apart("bob") + ": " + Apart("hi") + "\n", Blue},
        {OwnLine, "bob@srv/res", "me too", "alice: me too\n", White},
        {SystemLine, "bob@srv/res", "Connected...", "Connected...\n", Red},
        {7, "bob@srv/res", "other", "other\n", White},
        {-1, "bob@srv/res", "negative", "negative\n", White},
        {IncomingLine, "bob@srv", " \t \r\n", "", White},
        {SystemLine, "", "   ", "", White},
        {OwnLine, "", "", "", White},
        {IncomingLine, "bob@srv", "  two leading", Ltr + Apart("bob") + ": " + Apart("  two leading") + "\n", Blue},
        {IncomingLine, "a@b@c/r", "x", Ltr + Apart("a@b") + ": " + Apart("x") + "\n", Blue},
        {IncomingLine, "plainname", "x", Ltr + Apart("plainname") + ": " + Apart("x") + "\n", Blue},
        {IncomingLine, "", "x", ": " + Apart("x") + "\n", Blue},
        {SystemLine, "", "ends in \xc3\x9f", "ends in \xc3\x9f\n", Red},
    };
    for (const Case& c : cases) {
        const ConsoleLine line = FormatConsoleLine(c.kind, c.jid, "alice", c.text);
        EXPECT_EQ(line.text, c.line) << c.kind << " '" << c.text << "'";
        if (!c.line.empty()) {
            EXPECT_EQ(Colour(line), c.colour) << c.kind << " '" << c.text << "'";
        }
    }
    // Bytes that start no character are shown (and copied) as U+FFFD.
    EXPECT_EQ(FormatConsoleLine(OwnLine, "", "alice", "bad \xC3 byte").text, "alice: bad \uFFFD byte\n");
}

// What a copy of a whole line holds: the line as written, with its prefix,
// without the marks the console put in for the layout; marks the sender
// wrote are copied.
TEST(ChatConsoleLines, ACopyHoldsTheLineAsItWasWritten)
{
    std::string link = "https://example.org/a/b?c=d&e=f-g.h/";
    while (link.size() < 300)
        link += "part-" + std::to_string(link.size()) + ".x?y=z&w/";
    link.resize(300);
    std::string run;
    for (std::size_t i = 0; i < 300; ++i)
        run += "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];
    const std::string longRunWithMarks = std::string(200, 'x') + "\u200B\u2068\u2069\u200E" + std::string(200, 'y');
    const struct {
        const char* what;
        std::string text;
        bool marksPut; // places to break put in
    } texts[] = {
        {"a link of 300 characters", link, true},
        {"a run of 300 letters and digits", run, true},
        {"Thai words apart by zero-width spaces", "\u0E2A\u0E27\u0E31\u0E2A\u0E14\u0E35\u200B\u0E04\u0E23\u0E31\u0E1A",
         false},
        {"a long run with the sender's own marks in it", longRunWithMarks, true},
        {"a right-to-left text", "\u05E9\u05DC\u05D5\u05DD world", false},
        {"isolates the sender left open", "\u2068open \u2067and open", false},
    };
    for (const auto& t : texts) {
        SCOPED_TRACE(t.what);
        // The text as each kind of line gets it from its writer, and as a
        // copy holds it. A system line gets a text from outside isolated
        // by its writer, its own isolates balanced (an isolate left open is
        // closed where the text ends).
        const std::string balanced = chat::BalancedIsolates(t.text);
        const struct {
            const char* what;
            int kind;
            std::string written;
            std::string copied;
        } kinds[] = {
            {"incoming", IncomingLine, t.text, "bob: " + t.text},
            {"own", OwnLine, t.text, "alice: " + t.text},
            {"system", SystemLine,
             "Error [" + chat::IsolatedPeerName("bob@srv/res") + "] " + chat::IsolatedPeerText(t.text),
             "Error [bob@srv/res] " + balanced},
            {"world line of a message", SystemLine,
             chat::IsolatedPeerName("Bob") + ": " + chat::IsolatedPeerText(t.text), "Bob: " + balanced},
        };
        for (const auto& k : kinds) {
            const ConsoleLine line = FormatConsoleLine(k.kind, "bob@srv/res", "alice", k.written);
            EXPECT_EQ(CopiedLine(line), k.copied + "\n") << k.what;
            EXPECT_EQ(line.text.find("\u200B") != std::string::npos,
                      t.marksPut || t.text.find("\u200B") != std::string::npos)
                << k.what;
        }
    }
}

namespace {

// `text` with each run of more than three 'z' written as its length, to be
// read in a failure's message.
std::string Shortened(const std::string& text)
{
    std::string shortened;
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find_first_not_of('z', at), text.size());
        if (end - at > 3) {
            shortened += "<" + std::to_string(end - at) + " z>";
            at = end;
        } else {
            shortened += text[at++];
        }
    }
    return shortened;
}

} // namespace

// What the console leaves out of a line is not copied either; its note of
// that is. What the text opened before the cut (an isolate, an embedding,
// an override) is closed before the note in a copy as on the screen, so
// that the note reads as written wherever the copy goes; the same text not
// cut is copied as written.
TEST(ChatConsoleLines, ACopyOfALineCutByTheBoundClosesWhatTheTextOpened)
{
    const std::string rlo = "\u202E", rle = "\u202B", pdf = "\u202C", rli = "\u2067", pdi = "\u2069";
    const std::string hebrew = "\u05E9\u05DC\u05D5\u05DD ";
    const struct {
        const char* what;
        int kind;
        std::string start; // followed by enough letters to be cut
        std::string closers; // in the copy, before the note
    } cases[] = {
        {"nothing opened", IncomingLine, "", ""},
        {"an override", IncomingLine, "ab" + rlo + "cd ", pdf},
        {"an isolate", IncomingLine, "ab" + rli + hebrew, pdi},
        {"an isolate inside an override", IncomingLine, rlo + "a" + rli + hebrew, pdi + pdf},
        {"an override inside an isolate, an embedding after it closed", IncomingLine,
         rli + hebrew + rlo + "b" + rle + "c" + pdf, pdf + pdi},
        {"an isolate in a paragraph before an override", IncomingLine, rli + hebrew + "\n" + rlo + "cd ", pdf},
        {"an override in the world line of a message", SystemLine, rlo + "cd ", pdf},
        {"an isolate in the world line of a message", SystemLine, "ab" + rli + hebrew, pdi},
        {"an override of the user's own", OwnLine, rlo + "cd ", pdf},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The line as its writer writes it: the world line sets the text
        // apart, after the name; the bound counts those characters too.
        const auto line = [&c](const std::string& text) {
            return c.kind == SystemLine ? chat::IsolatedPeerName("Bob") + ": " + chat::IsolatedPeerText(text) : text;
        };
        const std::size_t before = c.kind == SystemLine ? CodePointCount(chat::IsolatedPeerName("Bob") + ": ") + 1 : 0;
        const std::string copiedFirst = c.kind == SystemLine ? "Bob: " : c.kind == OwnLine ? "alice: " : "bob: ";

        const std::string written = line(c.start + std::string(ConsoleTextLimit + 5, 'z'));
        const ConsoleLine cut = FormatConsoleLine(c.kind, "bob@srv", "alice", written);
        const std::size_t shownLetters = ConsoleTextLimit - before - CodePointCount(c.start);
        EXPECT_EQ(Shortened(CopiedLine(cut)),
                  Shortened(copiedFirst + c.start + std::string(shownLetters, 'z') + c.closers +
                            LeftOutNote(CodePointCount(written) - ConsoleTextLimit) + "\n"));
        // The note reads in order after the text, on the screen and where
        // the copy is pasted.
        for (const auto& [how, row] : {std::pair{"shown", cut.text}, std::pair{"copied", CopiedLine(cut)}}) {
            const std::string last = row.substr(0, row.size() - 1);
            EXPECT_TRUE(ReadsInOrder(last.substr(last.rfind('\n') + 1), " more characters not shown]", "z")) << how;
        }

        // Not cut, the text is copied as written.
        const std::string whole = c.start + "end";
        EXPECT_EQ(CopiedLine(FormatConsoleLine(c.kind, "bob@srv", "alice", line(whole))),
                  copiedFirst + (c.kind == SystemLine ? chat::BalancedIsolates(whole) : whole) + "\n");
    }
}

namespace {

std::string Repeat(const std::string& piece, std::size_t times)
{
    std::string text;
    text.reserve(piece.size() * times);
    for (std::size_t i = 0; i < times; ++i)
        text += piece;
    return text;
}

// The number a line's note says was left out; 0 without a note.
std::size_t LeftOutIn(const std::string& line)
{
    const std::size_t at = line.find(" [... ");
    return at == std::string::npos ? 0 : std::stoul(line.substr(at + 6));
}

// The longest stretch of code points of `text` between zero-width spaces.
std::size_t LongestStretchWithoutZeroWidthSpace(const std::string& text)
{
    std::size_t longest = 0;
    std::size_t start = 0;
    for (std::size_t at = 0;; start = at + 3) {
        at = text.find("\u200B", start);
        longest = std::max(longest, CodePointCount(text.substr(start, at - start)));
        if (at == std::string::npos)
            return longest;
    }
}

} // namespace

TEST(ChatConsoleLines, ALineOfAnyLengthIsCutWithANoteAndOffersPlacesToBreak)
{
    const struct {
        const char* name;
        std::string text;
        bool breaksNeeded; // no place to break the line of its own
    } cases[] = {
        {"10 KB without spaces", std::string(10 * 1024, 'x'), true},
        {"100 KB without spaces", std::string(100 * 1024, 'x'), true},
        {"300 KB without spaces", std::string(300 * 1024, 'x'), true},
        {"300 KB of spaces before closing brackets, which allow no break", Repeat("x )", 100 * 1024), true},
        {"300 KB of combining marks on one letter", "a" + Repeat("\u0301", 150 * 1024), false},
        {"300 KB of ideographs", Repeat("\u4E00", 100 * 1024), false},
        {"300 KB of words", Repeat("word ", 60 * 1024) + "end", false},
        {"a right-to-left override, then 300 KB", "ab\u202Ecd" + std::string(300 * 1024, 'x'), true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string line = FormatConsoleLine(IncomingLine, "bob@srv", "alice", c.text).text;
        std::string shown = line.substr(0, line.find(" [... "));
        for (const char* added : {"\u200B", "\u200E", "\u2068", "\u2069", "\u202C", "bob: "}) {
            for (std::size_t at = shown.find(added); at != std::string::npos; at = shown.find(added, at))
                shown.erase(at, std::string(added).size());
        }
        EXPECT_LE(CodePointCount(shown), ConsoleTextLimit);
        EXPECT_EQ(CodePointCount(shown) + LeftOutIn(line), CodePointCount(c.text)) << "what is not shown is counted";
        EXPECT_TRUE(ReadsInOrder(line, " more characters not shown]", "bob"));
        const std::size_t bodyStart = line.find(": ") + 2;
        const std::string body = line.substr(bodyStart, line.find(" [... ") - bodyStart);
        if (c.breaksNeeded) {
            EXPECT_LE(LongestStretchWithoutZeroWidthSpace(body), UnbrokenRunLimit + 2);
        }
        const std::string marks = Repeat("\u0301", MarksPerCharacter + 1);
        EXPECT_EQ(line.find(marks), std::string::npos) << "too many marks on one character";
    }

    // A short line is left as it is.
    const std::string word(UnbrokenRunLimit, 'x');
    EXPECT_EQ(FormatConsoleLine(SystemLine, "", "", word + " " + word).text, word + " " + word + "\n");
}

// A character with what extends it (a mark, the second half of a flag, a
// joined emoji) straddling the console's bound: the line is cut before it,
// where a buddy's name would be cut (the same rule).
TEST(ChatConsoleLines, TheBoundNeverCutsACharacterFromWhatExtendsIt)
{
    const std::string before(ConsoleTextLimit - 1, 'a');
    for (const ExtendedCharacter& c : ExtendedCharacters()) {
        SCOPED_TRACE(c.what);
        const BoundedText bounded = BoundConsoleText(before + c.text + "x");
        std::string shown = bounded.text;
        for (std::size_t at; (at = shown.find("\u200B")) != std::string::npos;)
            shown.erase(at, 3);
        EXPECT_EQ(shown, before);
        EXPECT_EQ(bounded.leftOut, CodePointCount(c.text) + 1);
        // A name cut at its own limit likewise.
        const std::string name = std::string(chat::ShownNameLimit - 1, 'a') + c.text + "x";
        EXPECT_EQ(chat::ShortenedPeerName(name), std::string(chat::ShownNameLimit - 1, 'a') + "...");
    }
}

// The one rule for the end of a line (platform::paths::EndsLine) is the
// toolkit's: every character after which its line-breaking classes demand a
// new line, and no other.
TEST(ChatConsoleLines, ALineEndsWhereTheToolkitsLineBreakingRulesEndOne)
{
    std::vector<std::string> disagreements;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        if (c >= 0xD800 && c <= 0xDFFF)
            continue;
        const GUnicodeBreakType type = g_unichar_break_type(c);
        const bool toolkitEnds = type == G_UNICODE_BREAK_MANDATORY || type == G_UNICODE_BREAK_CARRIAGE_RETURN ||
                                 type == G_UNICODE_BREAK_LINE_FEED || type == G_UNICODE_BREAK_NEXT_LINE;
        if (platform::paths::EndsLine(c) != toolkitEnds)
            disagreements.push_back(std::to_string(static_cast<unsigned long>(c)));
    }
    EXPECT_EQ(disagreements, std::vector<std::string>{});
}

TEST(ChatConsoleLines, ABuddysTextCannotTurnTheWordsAroundIt)
{
    const std::string override = "\u202E";
    // Incoming lines: the buddy's name, then the buddy's text.
    const struct {
        const char* jid;
        std::string text;
        const char* inOrder;
        const char* rightOf;
    } incoming[] = {
        {"ev\u202Eil@srv", "hello world", "hello world", ":"},
        {"bob@srv", override + std::string(20000, 'x'), " more characters not shown]", "bob"},
        {"\u05E9\u05DC\u05D5\u05DD@srv", "hi there", "hi there", ":"},
    };
    for (const auto& c : incoming) {
        const std::string line = FormatConsoleLine(IncomingLine, c.jid, "alice", c.text).text;
        EXPECT_TRUE(ReadsInOrder(line.substr(0, line.size() - 1), c.inOrder, c.rightOf)) << c.jid;
    }
    // System lines the chat module builds around a buddy's name.
    const struct {
        const char* what;
        std::string name;
        const char* inOrder;
    } names[] = {
        {"an override", "mal" + override + "lory", " now online"},
        {"isolate ends that close nothing first", "\u2069\u2069" + override + "lory", " now online"},
        {"a name cut by the line's limit", "mal" + override + std::string(20000, 'x'), " more characters not shown]"},
        {"a closer amid bytes that form no character", "x\xE2\x81\xE2\x81\xA9\xA9" + override + "lory", " now online"},
    };
    for (const auto& c : names) {
        const std::string line =
            FormatConsoleLine(SystemLine, "", "", "User " + chat::IsolatedPeerText(c.name) + " now online").text;
        EXPECT_TRUE(ReadsInOrder(line.substr(0, line.size() - 1), c.inOrder, "User")) << c.what;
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
    EXPECT_EQ(text->GetValue().utf8_string(),
              "Connected...\n" + Ltr + Apart("bob") + ": " + Apart("hi") + "\nalice: hello\n");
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
              Ltr + Apart("j\xc3\xb6rg") + ": " + Apart("gr\xc3\xbc\xc3\x9f" "e \xe2\x9c\x93") + "\n");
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
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              return text->GetScrollPos(wxVERTICAL) > 0 && console->NewestLineInView() &&
                                     !console->ScrollPending();
                          }),
                          "the view to follow the newest line and settle"));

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

TEST_F(ChatConsoleCase, TextTheUserSelectedStaysWhenALineArrives)
{
    ChatConsole* console = MakeConsole();
    (*host)->Show();
    wxTextCtrl* text = console->GetTextControl();
    console->AddText(SystemLine, "first");
    console->AddText(SystemLine, "second");
    const long last = text->GetLastPosition();
    // Selected up to the end, from either side.
    for (const auto& [from, to] : {std::pair{6L, last}, std::pair{last, 6L}}) {
        text->SetSelection(from, to);
        console->AddText(SystemLine, "third");
        EXPECT_EQ(text->GetValue().utf8_string().substr(0, 20), "first\nsecond\nthird\n") << from << "-" << to;
        long selectedFrom = 0;
        long selectedTo = 0;
        text->GetSelection(&selectedFrom, &selectedTo);
        EXPECT_EQ(selectedFrom, 6);
        EXPECT_EQ(selectedTo, last) << "the selection grew over the new line";
        text->Remove(last, text->GetLastPosition());
    }
}

TEST_F(ChatConsoleCase, AConsoleWithoutAWindowWritesNothing)
{
    std::unique_ptr<ChatConsole> console(new ChatConsole(host->get(), "buddy_x", wxPoint(0, 0), wxSize(0, 0)));
    EXPECT_FALSE(console->HasNativeWindow());
    EXPECT_EQ(console->GetTextControl(), nullptr);
    console->AddText(SystemLine, "nowhere"); // no crash, no assert
}

} // namespace korvanth::gui::test
