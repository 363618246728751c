// The main window on the stand-in host frame as the X server shows it, and
// the chat entry with real input; each case on an X server of its own.

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

#include <wx/stattext.h>
#include <wx/uiaction.h>

#include "chat/BuddyList.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/ConversationManager.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/ScreenSupport.h"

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

} // namespace korvanth::gui::test
