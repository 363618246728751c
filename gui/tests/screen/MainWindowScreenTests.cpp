// The main window on the stand-in host frame as the X server shows it, and
// the chat entry with real input; then what a hostile buddy can send through
// the real stream parser and windows (endless lines, endless names, file
// offers while the user types). Each case on an X server of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/clipbrd.h>
#include <wx/dataobj.h>
#include <wx/modalhook.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "chat/BuddyList.h"
#include "chat/CommandHandler.h"
#include "chat/PeerText.h"
#include "chat/StanzaPorts.h"
#include "chat/XMLCommandParser.h"
#include "chat/XmlText.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/AcceptFileDialog.h"
#include "gui/BuddyConfigDialog.h"
#include "gui/Choosers.h"
#include "gui/ConversationManager.h"
#include "gui/ConversationPortAdapters.h"
#include "gui/GuiCommandDispatcher.h"
#include "gui/TextFitting.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/ConsoleRows.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/PeerTextChecks.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

const wxColour BackdropGreen(20, 160, 60);
const std::string FrameColour = "40,50,90"; // the generated borders' fill

class MainWindowScreen : public MainWindowCase {
protected:
    MainWindowScreen() { buildAtSetUp = false; }

    // Builds the main window at `at` and waits until the X server shows it.
    ::testing::AssertionResult Show(const wxPoint& at)
    {
        Rebuild(at);
        if (!window || !window->Built())
            return ::testing::AssertionFailure() << "BuildMainWindow failed";
        window->Frame()->Show();
        auto mapped = WaitUntilMapped("Korvanth");
        if (!mapped)
            return mapped;
        return WaitUntil(WithEvents([&] { return ScreenPixel(at + wxPoint(10, 10)) == FrameColour; }),
                         "the chrome to be drawn");
    }
};

} // namespace

TEST_F(MainWindowScreen, TheMainWindowIsCutToItsRoundedShape)
{
    Backdrop backdrop(BackdropGreen);
    const wxPoint at(100, 80);
    ASSERT_TRUE(Show(at));
    ASSERT_EQ(ServerWindowPosition("Korvanth"), at);
    connection->presenceState = 1;
    window->Manager().UpdateStatusDisplay();
    // The world console with its banner and rule.
    ChatConsole* world = window->Manager().GetWorldConsole();
    ASSERT_NE(world, nullptr);
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(at + wxPoint(300, 450)) == "40,200,60"; }),
                          "the presence picture"));
    for (int round = 0; round < 10; ++round)
        Pump();

    const wxImage grab = GrabScreen(wxRect(at - wxPoint(20, 20), wxSize(437 + 40, 494 + 40)));
    EXPECT_NE(SavePng(grab, "main-window"), "");
    auto pixel = [&](int x, int y) { return PixelText(grab, 20 + x, 20 + y); };
    EXPECT_EQ(pixel(0, 0), backdrop.Colour()) << "top-left corner";
    EXPECT_EQ(pixel(436, 493), backdrop.Colour()) << "bottom-right corner";
    EXPECT_EQ(pixel(436, 0), backdrop.Colour()) << "top-right corner";
    EXPECT_EQ(pixel(0, 493), backdrop.Colour()) << "bottom-left corner";
    EXPECT_EQ(pixel(10, 10), FrameColour) << "the top border";
    EXPECT_EQ(pixel(218, 2), FrameColour) << "the top edge away from the corners";
    EXPECT_EQ(pixel(-1, 200), backdrop.Colour()) << "left of the window";
    EXPECT_EQ(pixel(390, 395), "40,140,70") << "the Send button above the entry's separator";
    EXPECT_EQ(pixel(300, 450), "40,200,60") << "the presence picture";
    // The console is black around its red banner.
    EXPECT_EQ(pixel(410, 380), "0,0,0") << "the console's right end";
}

// The user's line, then the buddy's answer, in a conversation with earlier
// lines or none, the answer taking one row or wrapping to a second; written
// from the test, or in idle time as the program writes what it reads from
// the network (the console's own idle handling then comes before the text
// view's layout of the new lines).
struct ConsoleCase {
    const char* name;
    int earlierLines;
    const char* answer;
    bool inIdleTime = false;
};

void PrintTo(const ConsoleCase& c, std::ostream* out)
{
    *out << c.name;
}

class ConsoleRows : public MainWindowScreen, public ::testing::WithParamInterface<ConsoleCase> {};

TEST_P(ConsoleRows, TheOwnLineAndTheAnswerAfterItAreWholeOnTheScreen)
{
    const ConsoleCase& c = GetParam();
    const wxPoint at(100, 80);
    ASSERT_TRUE(Show(at));
    ConversationManager& manager = window->Manager();
    manager.OpenConversation(AddBuddy("bob@localhost", "Bob"));
    manager.SelectConversation("bob@localhost");
    ChatConsole* console = manager.GetCurrentConsole();
    ASSERT_NE(console, nullptr);
    for (int i = 0; i < c.earlierLines; ++i)
        console->AddText(SystemLine, "Earlier notice " + std::to_string(i + 1));
    ChatEntryBox* entry = manager.GetChatEntry();
    auto write = [&] {
        entry->SetValue("hello, anyone here?");
        entry->SendLine();
        console->AddText(IncomingLine, c.answer);
    };
    if (c.inIdleTime) {
        // Once the console has settled, in the main window's next idle time.
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return !console->ScrollPending(); }), "the console to settle"));
        bool written = false;
        auto once = [&](wxIdleEvent& event) {
            event.Skip();
            if (!written) {
                written = true;
                write();
            }
        };
        window->Frame()->Bind(wxEVT_IDLE, once);
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return written; }), "the lines written in idle time"));
        window->Frame()->Unbind(wxEVT_IDLE, once);
    } else {
        write();
    }

    // Both whole, and no other line cut by the console's edges, also after
    // the toolkit has run on.
    TextRows own, answer, any;
    wxImage grab;
    auto whole = [&] {
        grab = GrabScreen(wxRect(at + wxPoint(20, 337), wxSize(396, 52)));
        own = RowsOf(grab, Ink::White);
        answer = RowsOf(grab, Ink::Blue);
        any = RowsOf(grab, Ink::Any);
        return own.WholeIn(grab) && answer.WholeIn(grab) && own.last < answer.first && any.WholeIn(grab);
    };
    auto rows = [&] {
        return "own line " + RowsText(own) + ", answer " + RowsText(answer) + ", all text " + RowsText(any) + " of " +
               std::to_string(grab.GetHeight()) + " rows";
    };
    const bool shown = WaitUntil(WithEvents(whole), "the own line and the answer whole in the console");
    SavePng(grab, std::string("console-") + c.name);
    ASSERT_TRUE(shown) << rows();
    for (int round = 0; round < 20; ++round)
        Pump();
    EXPECT_TRUE(whole()) << "later: " << rows();
}

const char* const WrappingAnswer =
    "[local demo] you wrote: are you there? I am standing by the fountain in the middle of the square";

INSTANTIATE_TEST_SUITE_P(Lines, ConsoleRows,
                         ::testing::Values(ConsoleCase{"OneRowAnswerAfterEarlierLines", 3, "yes"},
                                           ConsoleCase{"WrappedAnswerAfterEarlierLines", 3, WrappingAnswer},
                                           ConsoleCase{"WrappedAnswerFirst", 0, WrappingAnswer},
                                           ConsoleCase{"WrappedAnswerFirstInIdleTime", 0, WrappingAnswer, true},
                                           ConsoleCase{"WrappedAnswerAfterEarlierLinesInIdleTime", 3, WrappingAnswer,
                                                       true}),
                         [](const ::testing::TestParamInfo<ConsoleCase>& info) { return info.param.name; });

TEST_F(MainWindowScreen, TheUserNamesDescendersStayWholeAboveThePresenceText)
{
    // The two status texts' lines overlap by a few pixels: the rows the
    // presence text's box shares with the user name's box show the name's
    // descenders, so they differ between a name with descenders and one
    // without.
    const wxPoint at(100, 80);
    ASSERT_TRUE(Show(at));
    connection->presenceState = 1;
    wxStaticText* user = window->Manager().GetUserNameText();
    wxStaticText* status = window->Manager().GetStatusText();
    ASSERT_NE(user, nullptr);
    ASSERT_NE(status, nullptr);
    const wxRect display(318, 455, 96, 24);
    auto samePixels = [](const wxImage& a, const wxImage& b) {
        return a.IsOk() && b.IsOk() && a.GetSize() == b.GetSize() &&
               std::equal(a.GetData(), a.GetData() + a.GetWidth() * a.GetHeight() * 3, b.GetData());
    };
    auto grab = [&] { return GrabScreen(wxRect(at + display.GetPosition(), display.GetSize())); };
    // The texts as built (the connection's user name), drawn.
    wxImage last;
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              last = grab();
                              const unsigned char* data = last.GetData();
                              return std::any_of(data, data + last.GetWidth() * last.GetHeight() * 3,
                                                 [](unsigned char c) { return c > 200; });
                          }),
                          "the status texts drawn"));
    wxRect shared(display.GetSize()); // the rows and columns both boxes share, in the display
    auto show = [&](const char* name) {
        connection->SetCredentials(name, "pw");
        window->Manager().UpdateStatusDisplay();
        wxRect both = user->GetRect().Intersect(status->GetRect());
        both.Offset(-display.GetPosition());
        shared.Intersect(both);
        wxImage now;
        EXPECT_TRUE(WaitUntil(WithEvents([&] {
                                  now = grab();
                                  return !samePixels(now, last);
                              }),
                              std::string("the name ") + name + " on the screen"));
        last = now;
        return now;
    };
    const wxImage plain = show("demo1");
    const wxImage descending = show("jpqyg");
    EXPECT_NE(SavePng(descending.Scale(display.width * 4, display.height * 4), "status-display"), "");
    ASSERT_FALSE(shared.IsEmpty());
    EXPECT_FALSE(samePixels(plain.GetSubImage(shared), descending.GetSubImage(shared)))
        << "the descenders are hidden under the presence text";
}

TEST_F(MainWindowScreen, EnterInTheEntrySendsOneMessage)
{
    wxUIActionSimulator simulator;
    ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
    const wxPoint at(120, 60);
    ASSERT_TRUE(Show(at));
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob");
    ConversationManager& manager = window->Manager();
    manager.OpenConversation(bob);
    manager.SelectConversation("bob@localhost");
    InstalledCommands commands;

    // A chrome button first: its press posts its command and takes no focus.
    ASSERT_TRUE(MovePointer(simulator, at + wxPoint(206 + 17, 443 + 20)));
    simulator.MouseClick();
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return commands.port.commands.size() == 1; }), "the About button's command"));
    EXPECT_EQ(commands.port.commands.front(), "556");

    ChatEntryBox* entry = manager.GetChatEntry();
    ASSERT_TRUE(MovePointer(simulator, at + wxPoint(20 + 100, 403 + 8)));
    simulator.MouseClick();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == entry; }), "a click to focus the entry"));
    // The empty part of the tab strip leaves the focus where it is.
    int stripPresses = 0;
    wxPanel* page = manager.GetListBar()->GetPage(0);
    page->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        ++stripPresses;
        event.Skip();
    });
    ASSERT_TRUE(MovePointer(simulator, at + wxPoint(19 + 300, 429 + 7)));
    simulator.MouseClick();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return stripPresses == 1; }), "the click on the tab strip"));
    EXPECT_EQ(wxWindow::FindFocus(), entry) << "the tab strip took the focus";

    sockets->peer.clear();
    simulator.Text("hi");
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return entry->GetValue() == "hi"; }), "the typed text"));
    simulator.Char(WXK_RETURN);
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return entry->GetValue().empty(); }), "Enter to send and clear the entry"));
    for (int round = 0; round < 10; ++round)
        Pump();
    EXPECT_EQ(sockets->peer, "<message from='alice@localhost' to='bob@localhost'><body>hi</body></message>\n");
    EXPECT_EQ(manager.GetCurrentConsole()->GetTextControl()->GetValue(), "alice: hi\n");
    SavePng(GrabScreen(wxRect(at, wxSize(437, 494))), "main-window-entry");
}

// ---- A hostile buddy ------------------------------------------------------------------

namespace {

// The main window with the chat module wired to it as the program wires it:
// the real dispatcher, the conversation adapters, the accept dialogs of file
// offers, and a stream parser over the logged-in connection. bob is online
// and his conversation is current, with the entry ready for typing.
class HostileBuddy : public MainWindowScreen {
protected:
    void SetUp() override
    {
        MainWindowScreen::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        EnsureDialogResources();
        chat::ChatPorts::Install(&GuiCommandDispatcher::Instance());
        chat::ChatPorts::Install(&consoles);
        chat::StanzaPorts::Install(&conversations);
        GuiPorts::Install(&offers);
        parser = std::make_unique<chat::XMLCommandParser>(std::make_unique<chat::CommandHandler>(connection.get()));
        ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
        ASSERT_TRUE(Show(at));
        AddBuddy("bob@localhost", "Bob");
        Feed("<presence from='bob@localhost/home'/>");
        window->Manager().SelectConversation(
            window->Manager().OpenConversation(chat::BuddyList::Instance().Find("bob@localhost")));
    }
    void TearDown() override
    {
        parser.reset();
        GuiPorts::Install(static_cast<FileOfferPort*>(nullptr));
        chat::StanzaPorts::ResetAll();
        MainWindowScreen::TearDown();
    }

    // Received text, in the pieces a socket hands over.
    void Feed(const std::string& text)
    {
        for (std::size_t at = 0; at < text.size(); at += 4096)
            parser->Feed(text.substr(at, 4096).c_str());
    }

    // Puts the keyboard into the chat entry with a click, as the user would.
    ::testing::AssertionResult FocusEntry()
    {
        ChatEntryBox* entry = window->Manager().GetChatEntry();
        ::testing::AssertionResult moved = MovePointer(simulator, at + wxPoint(20 + 100, 403 + 8));
        if (!moved)
            return moved;
        simulator.MouseClick();
        return WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == entry; }), "a click to focus the entry");
    }

    // Types `line` into the entry and sends it with Return; success once the
    // server has it.
    ::testing::AssertionResult TypeAndSend(const std::string& line)
    {
        simulator.Text(line.c_str());
        ChatEntryBox* entry = window->Manager().GetChatEntry();
        ::testing::AssertionResult typed =
            WaitUntil(WithEvents([&] { return entry->GetValue().utf8_string() == line; }), "the typed text");
        if (!typed)
            return typed;
        simulator.Char(WXK_RETURN);
        return SentToBob(line);
    }

    ::testing::AssertionResult SentToBob(const std::string& line)
    {
        const std::string sent = "<message from='alice@localhost' to='bob@localhost'><body>" + line + "</body>";
        return WaitUntil(WithEvents([&] { return sockets->peer.find(sent) != std::string::npos; }),
                         "the line to reach bob");
    }

    std::string BobsTranscript()
    {
        return window->Manager().FindConsole("bob@localhost")->GetTextControl()->GetValue().utf8_string();
    }

    const wxPoint at{120, 60};
    wxUIActionSimulator simulator;
    ChatConsolePortAdapter consoles;
    ConversationPortAdapter conversations;
    AcceptFileOffer offers;
    std::unique_ptr<chat::XMLCommandParser> parser;
};

std::string MessageFromBob(const std::string& body)
{
    return "<message from='bob@localhost/home' to='alice@localhost' type='chat'><body>" + body + "</body></message>";
}

} // namespace

TEST_F(HostileBuddy, EndlessLinesArriveAndTheUserStillChats)
{
    ASSERT_TRUE(FocusEntry());
    std::string marks; // a letter, a zero-width space and 30 combining marks, again and again
    while (marks.size() < 4 * ConsoleTextLimit)
        marks += "x\u200B" + std::string(30, ' ');
    for (std::size_t space = 0; (space = marks.find(' ', space)) != std::string::npos;)
        marks.replace(space, 1, "\u0301");
    const struct {
        const char* what;
        std::string body;
    } cases[] = {
        {"300 KB without a space", std::string(300 * 1024, 'x')},
        {"as long as a line may be, without a space", std::string(ConsoleTextLimit, 'y')},
        {"marks without end", marks},
    };
    int sent = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Feed(MessageFromBob(c.body));
        ASSERT_TRUE(TypeAndSend("still here " + std::to_string(++sent)));
    }
    const std::string transcript = BobsTranscript();
    EXPECT_NE(transcript.find("[... " + std::to_string(300 * 1024 - ConsoleTextLimit) + " more characters not shown]"),
              std::string::npos);
    EXPECT_NE(transcript.find("alice: still here 3"), std::string::npos);
    SavePng(GrabScreen(wxRect(at, wxSize(437, 494))), "main-window-endless-lines");
}

TEST_F(HostileBuddy, AConversationWithAnEndlessNameOpensWithoutAToolkitAssertion)
{
    static std::vector<std::string> asserts;
    asserts.clear();
    const wxAssertHandler_t caseHandler = wxSetAssertHandler(
        [](const wxString&, int, const wxString& function, const wxString& condition, const wxString& message) {
            asserts.push_back(function.utf8_string() + ": " + condition.utf8_string() + " " + message.utf8_string());
        });
    AddBuddy("mallory@localhost", std::string(5000, 'M') + "\u202E" + std::string(100, 'm'));
    // Her first message opens her conversation and makes it current.
    Feed("<presence from='mallory@localhost/x'/>");
    Feed("<message from='mallory@localhost/x'><body>hello</body></message>");
    Conversation* conversation = window->Manager().FindConversation("mallory@localhost");
    ConversationTab* tab = conversation != nullptr ? conversation->GetTab() : nullptr;
    const bool drawn = tab != nullptr && WaitUntil(WithEvents([&] { return tab->IsShownOnScreen(); }), "the tab");
    for (int round = 0; round < 20; ++round)
        Pump();
    SavePng(GrabScreen(wxRect(at, wxSize(437, 494))), "main-window-endless-name");
    wxSetAssertHandler(caseHandler);

    EXPECT_TRUE(asserts.empty()) << asserts.front();
    ASSERT_TRUE(drawn);
    EXPECT_LE(tab->GetSize().x, window->Manager().GetListBar()->GetPageWidth());
    EXPECT_EQ(window->Manager().GetCurrentConversation(), conversation);
}

TEST_F(HostileBuddy, AFileOfferWhileTheUserTypesLeavesTheKeysInTheEntry)
{
    ScriptedChoosers choosers;
    choosers.folders = {std::nullopt};
    // Where the offer still came up modally, the user's Return goes to it.
    struct ModalOffers : wxModalDialogHook {
        explicit ModalOffers(wxUIActionSimulator& keys) : simulator(keys) { Register(); }
        ~ModalOffers() override { Unregister(); }
        int Enter(wxDialog* dialog) override
        {
            if (dialog->GetName() == "AcceptFileDialog" && ++shown == 1)
                dialog->CallAfter([this] { simulator.Char(WXK_RETURN); });
            return wxID_NONE;
        }
        void Exit(wxDialog*) override {}
        wxUIActionSimulator& simulator;
        int shown = 0;
    } modal(simulator);

    ASSERT_TRUE(FocusEntry());
    simulator.Text("hello");
    ChatEntryBox* entry = window->Manager().GetChatEntry();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return entry->GetValue() == "hello"; }), "the typed text"));
    Feed("<message from='bob@localhost/home' to='alice@localhost'><x xmlns='korvanth'>"
         "<file_avail file='holiday.jpg' msg='for you'/></x></message>");
    AcceptFileDialog* dialog = offers.GetShownDialog();
    if (dialog != nullptr) {
        EXPECT_TRUE(WaitUntilMapped("Download File"));
        for (int round = 0; round < 10; ++round)
            Pump();
        EXPECT_EQ(wxWindow::FindFocus(), entry) << "the offer took the keyboard";
        simulator.Char(WXK_RETURN);
    }
    EXPECT_TRUE(SentToBob("hello"));
    EXPECT_EQ(modal.shown, 0) << "the offer came up modally";
    EXPECT_TRUE(choosers.folderTitles.empty()) << "Return accepted the offer";
    SavePng(GrabScreen(), "file-offer-while-typing");

    // The user turns to the offer and declines it with Escape.
    ASSERT_NE(dialog, nullptr);
    ASSERT_EQ(offers.GetShownDialog(), dialog);
    wxWeakRef<AcceptFileDialog> shown(dialog);
    dialog->Raise();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return wxGetTopLevelParent(wxWindow::FindFocus()) == dialog; }),
                          "the offer to have the keyboard"));
    simulator.Char(WXK_ESCAPE);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !shown && offers.GetShownDialog() == nullptr; }),
                          "Escape to close the offer"));
    EXPECT_TRUE(choosers.folderTitles.empty());
    EXPECT_TRUE(companion.requests.empty()) << "nothing is downloaded";
}

namespace {

// The text the clipboard, or the primary selection, holds; "" when none.
std::string ClipboardText(bool primary)
{
    std::string text;
    wxTheClipboard->UsePrimarySelection(primary);
    if (wxTheClipboard->Open()) {
        wxTextDataObject data;
        if (wxTheClipboard->GetData(data))
            text = data.GetText().utf8_string();
        wxTheClipboard->Close();
    }
    wxTheClipboard->UsePrimarySelection(false);
    return text;
}

} // namespace

// A long link and a long run without a place to break, from bob and typed by
// the user: the console shows them with places to break put in, and what the
// user copies (the clipboard, the primary selection, a drag into the entry)
// is what was written.
TEST_F(HostileBuddy, ALongLinkOrRunCopiesAsItWasWritten)
{
    ASSERT_TRUE(FocusEntry());
    // A link of 300 characters, its punctuation no place to break a line,
    // and a run of 300 letters and digits.
    std::string link = "https://example.org/archive/";
    for (int part = 0; link.size() < 300; ++part)
        link += "section-" + std::to_string(part) + "/page." + std::to_string(part) +
                "?view=full&item=" + std::to_string(part * 7) + "/";
    link.resize(300);
    std::string run;
    for (std::size_t i = 0; i < 300; ++i)
        run += "abcdefghijklmnopqrstuvwxyz0123456789"[i % 36];

    ChatConsole* console = window->Manager().FindConsole("bob@localhost");
    ASSERT_NE(console, nullptr);
    wxTextCtrl* text = console->GetTextControl();
    ChatEntryBox* entry = window->Manager().GetChatEntry();
    const long start = text->GetLastPosition();
    std::string written;
    for (const std::string& body : {link, run}) {
        Feed(MessageFromBob(chat::EscapeXmlText(body)));
        written += "bob: " + body + "\n";
        // In the entry as if pasted (typing 300 keys is no part of this case).
        entry->SetValue(wxString::FromUTF8(body));
        simulator.Char(WXK_RETURN);
        written += "alice: " + body + "\n";
        ASSERT_TRUE(WaitUntil(WithEvents([&] {
                                  return text->GetValue().utf8_string().find("alice: " + body.substr(0, 60)) !=
                                         std::string::npos;
                              }),
                              "the lines in the console"));
    }
    EXPECT_NE(text->GetValue().utf8_string().find("\u200B"), std::string::npos) << "no place to break was put in";

    // Every line written, selected and copied.
    text->SetSelection(start, text->GetLastPosition());
    text->Copy();
    EXPECT_EQ(ClipboardText(false), written);
    EXPECT_EQ(ClipboardText(true), written);
    // The whole transcript, selected with select-all.
    text->SelectAll();
    text->Copy();
    const std::string all = ClipboardText(false);
    EXPECT_TRUE(all.size() >= written.size() && all.compare(all.size() - written.size(), written.size(), written) == 0)
        << all;

    // Each link and run alone, selected from its first character to its
    // line's end.
    const wxString value = text->GetValue();
    long begin = start;
    long end = start;
    for (const std::string& body : {link, link, run, run}) {
        begin = static_cast<long>(value.find(wxString::FromUTF8(body.substr(0, 60)), static_cast<std::size_t>(end)));
        ASSERT_NE(begin, static_cast<long>(wxString::npos));
        end = static_cast<long>(value.find('\n', static_cast<std::size_t>(begin)));
        text->SetSelection(begin, end);
        text->Copy();
        EXPECT_EQ(ClipboardText(false), body);
        EXPECT_EQ(ClipboardText(true), body);
    }

    // The same with the keyboard's copy in the console.
    ASSERT_TRUE(wxTheClipboard->Open());
    wxTheClipboard->SetData(new wxTextDataObject("before"));
    wxTheClipboard->Close();
    text->SetFocus();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == text; }), "the console to have the keys"));
    text->SetSelection(begin, end);
    simulator.Char('c', wxMOD_CONTROL);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return ClipboardText(false) == run; }), "Ctrl+C to copy the run"))
        << ClipboardText(false);
    ASSERT_TRUE(FocusEntry());

    // The user's own run, its end selected in view, dragged into the empty
    // entry.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !console->ScrollPending() && console->NewestLineInView(); }),
                          "the console to show the newest line"));
    text->SetSelection(begin, end);
    const wxPoint inSelection = text->ClientToScreen(text->PositionToCoords(end - 2) + wxPoint(2, 6));
    const wxPoint inEntry = entry->GetScreenRect().GetLeftTop() + wxPoint(40, 8);
    ASSERT_TRUE(MovePointer(simulator, inSelection));
    simulator.MouseDown();
    for (int step = 1; step <= 10; ++step) {
        ASSERT_TRUE(MovePointer(simulator, inSelection + (inEntry - inSelection) * step / 10));
    }
    simulator.MouseUp();
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return entry->GetValue().utf8_string() == run; }), "the dragged run"))
        << entry->GetValue().utf8_string();
    SavePng(GrabScreen(wxRect(at, wxSize(437, 494))), "main-window-copies");
}

namespace {

// A file offer of `file` with the message "for you", from bob unless said.
std::string OfferStanza(const std::string& file, const std::string& from = "bob@localhost/home")
{
    return "<message from='" + from + "' to='alice@localhost'><x xmlns='korvanth'><file_avail file='" +
           chat::EscapeXmlAttribute(file) + "' msg='for you'/></x></message>";
}

std::string WithoutIsolates(std::string text)
{
    for (const char* mark : {"\xE2\x81\xA6", "\xE2\x81\xA8", "\xE2\x81\xA9"})
        for (std::size_t at; (at = text.find(mark)) != std::string::npos;)
            text.erase(at, 3);
    return text;
}

std::vector<std::string> LinesOf(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    lines.push_back(text.substr(start));
    return lines;
}

} // namespace

TEST_F(HostileBuddy, OfferedNamesThatWouldShowOtherwiseAreRefusedAndTheOthersAreShownWhole)
{
    const std::string incoming = (WorkFolder() / "incoming").string();
    std::filesystem::create_directories(incoming);
    ScriptedChoosers choosers;
    // A picture's name to the eye, a program's name to the system.
    const std::string spaced = "summer.jpg" + std::string(120, ' ') + ".exe";
    const std::string endless = std::string(200, 'w') + ".pdf.exe";
    // Thirty line separators: "holiday.jpg" where one line shows.
    std::string lineSeparators;
    for (int i = 0; i < 30; ++i)
        lineSeparators += "\xE2\x80\xA8";
    // Nothing to see: a name of 85 zero width joiners.
    std::string joiners;
    for (int i = 0; i < 85; ++i)
        joiners += "\xE2\x80\x8D";
    // clang-format off
    struct Case { const char* what; std::string name; bool received; };
    const Case cases[] = {
        {"right-to-left override", "\xE2\x80\xAEgpj.exe", false},
        {"override after a word", "holiday\xE2\x80\xAEgpj.exe", false},
        {"left-to-right embedding", "a\xE2\x80\xAAz.txt", false},
        {"right-to-left embedding", "a\xE2\x80\xABz.txt", false},
        {"pop directional formatting", "a\xE2\x80\xACz.txt", false},
        {"left-to-right override", "a\xE2\x80\xADz.txt", false},
        {"left-to-right mark", "a\xE2\x80\x8Ez.txt", false},
        {"right-to-left mark", "a\xE2\x80\x8Fz.txt", false},
        {"arabic letter mark", "a\xD8\x9Cz.txt", false},
        {"left-to-right isolate", "a\xE2\x81\xA6z.txt", false},
        {"right-to-left isolate", "a\xE2\x81\xA7z.txt", false},
        {"first strong isolate", "a\xE2\x81\xA8z.txt", false},
        {"pop directional isolate", "a\xE2\x81\xA9z.txt", false},
        {"next line (C1)", "a\xC2\x85z.txt", false},
        {"control sequence introducer (C1)", "a\xC2\x9Bz.txt", false},
        {"first C1 control", "a\xC2\x80z.txt", false},
        {"line separators", "holiday.jpg" + lineSeparators + ".exe", false},
        {"paragraph separator", "holiday.jpg\xE2\x80\xA9.exe", false},
        {"no character that shows", joiners, false},
        {"plain", "holiday.jpg", true},
        {"accented", "caf\xC3\xA9 notes.txt", true},
        {"right-to-left letters", "\xD7\xA9\xD7\x9C\xD7\x95\xD7\x9D.txt", true},
        {"joined emoji", "\xF0\x9F\x91\xA8\xE2\x80\x8D\xF0\x9F\x91\xA9\xE2\x80\x8D\xF0\x9F\x91\xA7.png", true},
        {"spaces hiding the end", spaced, true},
        {"longest word", endless, true},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        debug.clear();
        companion.requests.clear();
        Feed(OfferStanza(c.name));
        AcceptFileDialog* dialog = offers.GetShownDialog();
        if (!c.received) {
            EXPECT_EQ(dialog, nullptr);
            EXPECT_NE(debug.find("Ignoring a file offer named [" + c.name + "] from [bob@localhost/home]"),
                      std::string::npos)
                << debug;
            continue;
        }
        ASSERT_NE(dialog, nullptr);
        wxWeakRef<AcceptFileDialog> shown(dialog);
        auto* text = dynamic_cast<wxStaticText*>(FindLiveWindowByName("m_txt_message", dialog));
        ASSERT_NE(text, nullptr);
        // The name whole, in order, from "File: " to the dashes below it.
        const std::vector<std::string> lines = LinesOf(text->GetLabelText().utf8_string());
        ASSERT_GE(lines.size(), 6u);
        ASSERT_EQ(lines[2].rfind("File: ", 0), 0u) << lines[2];
        std::string name;
        std::size_t line = 2;
        for (; line < lines.size() && lines[line] != "-----------------"; ++line) {
            name += WithoutIsolates(line == 2 ? lines[line].substr(6) : lines[line]);
        }
        EXPECT_EQ(name, c.name);
        // Shown left to right: the name's end stands at the right end of its
        // last line, in order, after "File: " when that is the same line.
        const std::string ending = c.name.substr(c.name.size() - 4);
        EXPECT_TRUE(ReadsInOrder(lines[line - 1], ending, line == 3 ? "File: " : ""));
        EXPECT_EQ(lines.at(line + 2), chat::IsolatedPeerText("for you"));
        // Within the dialog, above its buttons.
        ASSERT_TRUE(WaitUntilMapped("Download File"));
        for (int round = 0; round < 5; ++round)
            Pump();
        const wxWindow* accept = FindLiveWindowByName("m_btn_accept", dialog);
        ASSERT_NE(accept, nullptr);
        // (The label's allocation may be larger than its lines.)
        const wxRect drawn(text->GetPosition(), text->GetBestSize());
        EXPECT_LT(drawn.GetBottom(), accept->GetRect().GetTop()) << "the text runs under the buttons";
        EXPECT_LT(drawn.GetRight(), dialog->GetClientSize().x) << "the text runs out of the dialog";
        EXPECT_LE(accept->GetRect().GetBottom(), dialog->GetClientSize().y);
        SavePng(GrabScreen(dialog->GetScreenRect()), std::string("file-offer-") + c.what);

        // Accepted, the file goes where the name says.
        choosers.folders = {incoming};
        ASSERT_TRUE(PressButton(dialog, "m_btn_accept"));
        EXPECT_EQ(companion.requests,
                  std::vector<std::string>{"DL," + c.name + "," + (std::filesystem::path(incoming) / c.name).string()});
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return !shown; }), "the dialog to go"));
    }
}

TEST_F(HostileBuddy, AFloodOfOffersLeavesAFewBeforeTheUserAndOneLineSaysHowManyWentAway)
{
    const std::string endless = std::string(300, 'x') + "@localhost";
    AddBuddy(endless, "X");
    std::string flood;
    for (int i = 0; i < 200; ++i)
        flood += OfferStanza("picture" + std::to_string(i) + ".jpg");
    for (int i = 0; i < 5; ++i)
        flood += OfferStanza("x" + std::to_string(i) + ".jpg", endless + "/home");
    Feed(flood);
    ASSERT_NE(offers.GetShownDialog(), nullptr);
    EXPECT_EQ(offers.GetWaitingCount(), 5u) << "three from each, the shown one counted";

    // One line for each, the endless address cut.
    const std::string why = " dropped: no more than 3 from one buddy wait for an answer";
    const std::string bobsLine = "197 more file offers from bob@localhost were" + why;
    const std::string endlessLine = "2 more file offers from " + std::string(256, 'x') + "... were" + why;
    ChatConsole* world = window->Manager().GetWorldConsole();
    ASSERT_NE(world, nullptr);
    // As the user reads and copies it: without the marks that set the
    // address apart and break it for the layout.
    const auto worldText = [&] { return world->CopiedText(0, world->GetTextControl()->GetLastPosition()); };
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return worldText().find(endlessLine) != std::string::npos; }),
                          "the lines of the dropped offers"))
        << worldText();
    for (int round = 0; round < 10; ++round)
        Pump();
    const std::string text = worldText();
    EXPECT_LT(text.find(bobsLine), text.find(endlessLine)) << text;
    EXPECT_EQ(text.find("file offer", text.find(endlessLine) + endlessLine.size()), std::string::npos) << text;

    // An answer makes room for one more of bob's, and the next is dropped.
    ASSERT_TRUE(PressButton(offers.GetShownDialog(), "m_btn_cancel"));
    EXPECT_EQ(offers.GetWaitingCount(), 4u);
    Feed(OfferStanza("late.jpg") + OfferStanza("later.jpg"));
    EXPECT_EQ(offers.GetWaitingCount(), 5u);
    const std::string oneLine = "1 more file offer from bob@localhost was" + why;
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return worldText().find(oneLine) != std::string::npos; }),
                          "the line of the one dropped"));

    // What is left takes six answers to escape through, not two hundred.
    int answers = 0;
    while (AcceptFileDialog* shown = offers.GetShownDialog()) {
        ASSERT_LT(++answers, 10);
        ASSERT_TRUE(PressButton(shown, "m_btn_cancel"));
    }
    EXPECT_EQ(answers, 6);
    EXPECT_TRUE(companion.requests.empty());
    window->Manager().SelectConversation(ConversationManager::WorldJid);
    for (int round = 0; round < 10; ++round)
        Pump();
    SavePng(GrabScreen(wxRect(at, wxSize(437, 494))), "file-offer-flood");
}

// Every kind of line, from the part of the program that writes it to the
// clipboard and the primary selection: a copy holds what was written, the
// sender's own marks with it, and none of the marks the system put around
// names and texts for the layout (a link pasted into a browser stays a link).
TEST_F(HostileBuddy, EveryKindOfLineCopiesAsItWasWritten)
{
    AddBuddy("dave@localhost", "Dave", 3); // shown offline: his messages go to the world console
    const std::string link = "https://example.org/files?id=7&name=report.pdf";
    // A link, and words of the sender's set apart by the sender.
    const std::string body = link + " \u2067\u05E9\u05DC\u05D5\u05DD\u2069 ok";
    ChatEntryBox* entry = window->Manager().GetChatEntry();
    ChatConsole* bobs = window->Manager().FindConsole("bob@localhost");
    ChatConsole* world = window->Manager().GetWorldConsole();
    ASSERT_NE(bobs, nullptr);
    ASSERT_NE(world, nullptr);
    const std::string why = " dropped: no more than 3 from one buddy wait for an answer";
    const struct {
        const char* what;
        std::function<void()> write;
        std::string inBobs; // the lines bob's conversation gets
        std::string inWorld; // the lines the world console gets
    } rows[] = {
        {"incoming", [&] { Feed(MessageFromBob(chat::EscapeXmlText(body))); }, "bob: " + body + "\n", ""},
        {"own",
         [&] {
             entry->SetValue(wxString::FromUTF8(body));
             entry->SendLine();
         },
         "alice: " + body + "\n", ""},
        {"world line of a message",
         [&] {
             Feed("<message from='dave@localhost/home' to='alice@localhost' type='chat'><body>" +
                  chat::EscapeXmlText(body) + "</body></message>");
         },
         "", "Dave: " + body + "\n"},
        {"error line",
         [&] {
             Feed("<message from='nobody@elsewhere/x' type='error'><error code='503' type='cancel'>" +
                  chat::EscapeXmlText(body) + "</error></message>");
         },
         "", "Error [nobody@elsewhere/x] " + body + "\n"},
        {"dropped-offers line",
         [&] {
             for (const char* file : {"a.jpg", "b.jpg", "c.jpg", "d.jpg"})
                 Feed(OfferStanza(file));
         },
         "", "1 more file offer from bob@localhost was" + why + "\n"},
        {"system lines of a buddy going offline",
         [&] { Feed("<presence from='bob@localhost/home' type='unavailable'/>"); }, "User Bob now offline\n",
         "User Bob going away or offline\n"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const long bobsStart = bobs->GetTextControl()->GetLastPosition();
        const long worldStart = world->GetTextControl()->GetLastPosition();
        row.write();
        const struct {
            ChatConsole* console;
            long start;
            const std::string& written;
        } consoles[] = {{bobs, bobsStart, row.inBobs}, {world, worldStart, row.inWorld}};
        for (const auto& c : consoles) {
            wxTextCtrl* text = c.console->GetTextControl();
            if (c.written.empty()) {
                EXPECT_EQ(text->GetLastPosition(), c.start) << c.console->GetName();
                continue;
            }
            ASSERT_TRUE(WaitUntil(WithEvents([&] { return text->GetLastPosition() > c.start; }), "the line"));
            text->SetSelection(c.start, text->GetLastPosition());
            text->Copy();
            EXPECT_EQ(ClipboardText(false), c.written);
            EXPECT_EQ(ClipboardText(true), c.written);
            // Shown with the system's marks, which the copy leaves out.
            EXPECT_NE(text->GetValue().utf8_string().find("\u2068"), std::string::npos);
        }
    }
    // The offers are declined.
    while (AcceptFileDialog* shown = offers.GetShownDialog())
        ASSERT_TRUE(PressButton(shown, "m_btn_cancel"));
}

TEST_F(HostileBuddy, ABlockedOrRemovedBuddysOffersGoAndNoneOfThemCanBeAccepted)
{
    AddBuddy("dave@localhost", "Dave");
    AddBuddy("erin@localhost", "Erin");
    Feed(OfferStanza("a.jpg") + OfferStanza("d.jpg", "dave@localhost/home") + OfferStanza("b.jpg") +
         OfferStanza("e.jpg", "erin@localhost/home"));
    const auto shownName = [&] {
        AcceptFileDialog* dialog = offers.GetShownDialog();
        auto* text =
            dialog != nullptr ? dynamic_cast<wxStaticText*>(FindLiveWindowByName("m_txt_message", dialog)) : nullptr;
        const std::string label = text != nullptr ? text->GetLabelText().utf8_string() : "";
        const std::size_t file = label.find("File: ");
        return file == std::string::npos ? std::string("(none)")
                                         : WithoutIsolates(label.substr(file + 6, label.find('\n', file) - file - 6));
    };
    wxWeakRef<AcceptFileDialog> shown(offers.GetShownDialog());
    ASSERT_EQ(shownName(), "a.jpg");
    EXPECT_EQ(offers.GetWaitingCount(), 3u);

    // bob blocked in his configuration dialog: his offer shown and his
    // waiting one go, and a new one is not taken.
    {
        BuddyConfigDialog config("bob@localhost", wxPoint(50, 50));
        ASSERT_TRUE(config.IsBuilt());
        ASSERT_TRUE(ClickCheckBox(&config, "m_cb_block", true));
        ASSERT_TRUE(PressButton(&config, "m_btn_accept"));
    }
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !shown; }), "bob's offer to close"));
    EXPECT_EQ(shownName(), "d.jpg");
    EXPECT_EQ(offers.GetWaitingCount(), 1u);
    Feed(OfferStanza("c.jpg"));
    EXPECT_EQ(offers.GetWaitingCount(), 1u);

    // dave removed from the roster while his offer is shown.
    shown = offers.GetShownDialog();
    GuiCommandDispatcher::Instance().OnCommand(562, "dave@localhost", 0);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !shown; }), "dave's offer to close"));
    EXPECT_EQ(shownName(), "e.jpg");
    EXPECT_EQ(offers.GetWaitingCount(), 0u);

    // erin removed while the user chooses the folder for her offer: the
    // choice ends, and nothing is downloaded.
    shown = offers.GetShownDialog();
    const std::string incoming = (WorkFolder() / "incoming").string();
    std::filesystem::create_directories(incoming);
    FolderChooserFunction previous = SetFolderChooser([&](const std::string&) -> std::optional<std::string> {
        GuiCommandDispatcher::Instance().OnCommand(562, "erin@localhost", 0);
        EXPECT_TRUE(shown) << "the dialog went while its Accept ran";
        return incoming;
    });
    ASSERT_TRUE(PressButton(shown.get(), "m_btn_accept"));
    SetFolderChooser(previous);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !shown; }), "erin's offer to close"));
    EXPECT_EQ(offers.GetShownDialog(), nullptr);
    EXPECT_TRUE(companion.requests.empty()) << companion.requests.front();
}

} // namespace korvanth::gui::test
