// A chat console of the main window's size while lines stream in, scrolled
// with the real mouse wheel (the X server's test extension, on an X server
// of the case's own).

#include <gtest/gtest.h>

#include <string>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/timer.h>

#include "gui/ChatConsole.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/ToolkitWarnings.h"

// Last: Xlib defines short macro names (None, Status, Bool).
#include "gui/tests/screen/ServerInput.h"

namespace korvanth::gui::test {

namespace {

// The number of the line "line <n>" whose row lies at the top of the
// console's view, or -1.
int TopLine(ChatConsole* console)
{
    wxTextCtrl* text = console->GetTextControl();
    long position = 0;
    if (text->HitTest(wxPoint(4, 2), &position) == wxTE_HT_UNKNOWN)
        return -1;
    long column = 0, row = 0;
    if (!text->PositionToXY(position, &column, &row))
        return -1;
    const std::string line = text->GetLineText(row).utf8_string();
    const std::size_t at = line.rfind("line ");
    return at == std::string::npos ? -1 : std::stoi(line.substr(at + 5));
}

} // namespace

// A line every 50 ms; three wheel steps up while they come take the view
// back, and it stays there while lines go on arriving; turned down to the
// end, the view follows the newest line again.
TEST(ConsoleScreen, AUserWhoScrollsBackDuringAStreamOfLinesStaysWhereTheyScrolled)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    ToolkitWarnings warnings;
    ServerInput pointer;
    ASSERT_TRUE(pointer.Works());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "console window", wxPoint(100, 100), wxSize(436, 92), wxBORDER_NONE);
    // A frame stretches a single child over its whole area: the console
    // sits on a panel.
    auto* panel = new wxWindow(frame, wxID_ANY, wxPoint(0, 0), wxSize(436, 92));
    auto* console = new ChatConsole(panel, "buddy_bob@localhost", wxPoint(20, 20), wxSize(396, 52));
    console->buddyJid = "bob@localhost";
    ASSERT_NE(console->GetTextControl(), nullptr);
    frame->Show();
    ASSERT_TRUE(WaitUntilMapped("console window"));
    int written = 0;
    const auto write = [&] { console->AddText(IncomingLine, "line " + std::to_string(written++)); };
    for (int k = 0; k < 40; ++k)
        write();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !console->ScrollPending() && console->NewestLineInView(); }),
                          "the console to show the newest line"));

    // The pointer over the console.
    const wxPoint middle = console->GetScreenRect().GetPosition() + wxPoint(200, 26);
    pointer.MoveTo(middle).Send();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return wxGetMousePosition() == middle; }), "the pointer over the console"));

    // A line every 50 ms; a wheel step up goes with each of three of them,
    // just after it was written.
    int stepsUp = 0;
    wxTimer lines;
    lines.Bind(wxEVT_TIMER, [&](wxTimerEvent&) {
        write();
        if (stepsUp > 0) {
            pointer.WheelUp(1).Send();
            --stepsUp;
        }
    });
    lines.Start(50);
    const auto linesLater = [&](int more) {
        const int until = written + more;
        return WaitUntil(WithEvents([&] { return written >= until; }), std::to_string(more) + " more lines");
    };
    ASSERT_TRUE(linesLater(5));
    EXPECT_TRUE(console->NewestLineInView()) << "the view follows the stream";

    const int bottom = console->GetTextControl()->GetScrollPos(wxVERTICAL);
    stepsUp = 3;
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return stepsUp == 0; }), "three wheel steps"));
    ASSERT_TRUE(linesLater(10));
    const int scrolledTo = TopLine(console);
    const int position = console->GetTextControl()->GetScrollPos(wxVERTICAL);
    EXPECT_LT(position, bottom) << "the wheel moved the view up";
    EXPECT_FALSE(console->NewestLineInView());
    SavePng(GrabScreen(wxRect(100, 100, 436, 92)), "console-scrolled-back");

    // It stays there while the lines go on.
    ASSERT_TRUE(linesLater(20));
    EXPECT_FALSE(console->NewestLineInView());
    EXPECT_EQ(TopLine(console), scrolledTo);
    EXPECT_EQ(console->GetTextControl()->GetScrollPos(wxVERTICAL), position);

    // Down to the end: it follows again.
    pointer.WheelDown(40).Send();
    ASSERT_TRUE(linesLater(10));
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return console->NewestLineInView(); }), "the view at the newest line"));
    const int newest = written;
    ASSERT_TRUE(linesLater(5));
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return written > newest + 5 && console->NewestLineInView(); }),
                          "the view to follow the newest line"));
    lines.Stop();
    DestroyAndWait(frame);
    EXPECT_TRUE(warnings.NoneLogged());
}

} // namespace korvanth::gui::test
