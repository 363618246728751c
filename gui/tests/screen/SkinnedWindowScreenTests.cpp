// Skinned windows as the X server shows them, with simulated input; each
// case on an X server of its own.

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>

#include "gui/ButtonFlashTimer.h"
#include "gui/CommandButton.h"
#include "gui/SkinnedFrame.h"
#include "gui/SkinnedImage.h"
#include "gui/platform/WindowMove.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/SkinFixtures.h"

namespace korvanth::gui::test {

namespace {

// The border and button pictures are fully opaque (alpha 255), so only the notch's alpha-0 fill
// below makes the window's shape differ from its rectangle.
constexpr Rgba BorderRed{200, 30, 30, 255}, ButtonGreen{30, 200, 30, 255}, HighlightYellow{230, 210, 20, 255};
const wxColour BackdropBlue(20, 40, 220);
// The same colours as the r,g,b text that ScreenPixel and PixelText return, for direct comparison.
const std::string Red = "200,30,30", Green = "30,200,30", Yellow = "230,210,20";

// A frame of 80 x 60: left and right 8 x 40, top 80 x 12 with a transparent
// 8 x 6 notch at x = 36 on its top edge, bottom 80 x 8.
void WriteNotchedBorders(const std::string& prefix)
{
    // The frame is 80 wide and 12 + 40 + 8 = 60 high. The notch covers columns 36 to 43 and rows 0
    // to 5 of the top piece, and it is the only transparent fill.
    WriteBorderSet(prefix,
                   {TestPicture(8, 40, BorderRed), TestPicture(80, 12, BorderRed).Fill(36, 0, 8, 6, Rgba{0, 255, 0, 0}),
                    TestPicture(8, 40, BorderRed), TestPicture(80, 8, BorderRed)});
}

} // namespace

TEST(SkinnedWindowScreen, AToolWindowIsCutToItsOpaquePixels)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    WriteNotchedBorders("BDR_SHP_");
    // The saved 300,200 differs from the 50,50 the frame is created at, so finding it at 300,200
    // shows that the saved position was used.
    SaveFramePosition("m_shape_window", "300,200");
    Backdrop backdrop(BackdropBlue);

    auto* frame = new SkinnedFrame(nullptr, "m_shape_window", wxPoint(50, 50), "textures/gui/BDR_SHP_");
    ASSERT_TRUE(frame->HasNativeWindow());
    frame->Show();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ServerWindowPosition("m_shape_window") == wxPoint(300, 200); }),
                          "the frame to be placed at 300,200"));
    const wxPoint at(300, 200);
    // Red at 10,2 on the top piece shows the border is painted, not only placed, before the grab.
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return ScreenPixel(at + wxPoint(10, 2)) == Red; }), "the top piece to be drawn"));

    // The grab starts 20 pixels above and left of the frame, so probes at -1 and 80 fall inside
    // it; every probe adds 20 to its frame point.
    const wxImage grab = GrabScreen(wxRect(at - wxPoint(20, 20), wxSize(120, 100)));
    EXPECT_NE(SavePng(grab, "skinned-frame-shape"), "");
    struct Probe {
        wxPoint point; // in the frame
        std::string colour;
        const char* what;
    } probes[] = {
        {{40, 2}, backdrop.Colour(), "inside the notch the backdrop shows"},
        {{36, 0}, backdrop.Colour(), "the notch's first pixel"},
        {{43, 5}, backdrop.Colour(), "the notch's last pixel"},
        {{35, 2}, Red, "beside the notch"},
        {{44, 2}, Red, "beside the notch, right"},
        {{40, 6}, Red, "below the notch"},
        {{2, 30}, Red, "the left piece"},
        {{76, 30}, Red, "the right piece"},
        {{40, 56}, Red, "the bottom piece"},
        {{-1, 30}, backdrop.Colour(), "left of the frame"},
        {{80, 30}, backdrop.Colour(), "right of the frame"},
    };
    for (const Probe& p : probes)
        EXPECT_EQ(PixelText(grab, 20 + p.point.x, 20 + p.point.y), p.colour) << p.what;
    // The point 40,30 lies between the side pieces and between the top and bottom pieces. Anything
    // but the backdrop there shows the shape keeps the interior, not only the border pieces.
    EXPECT_NE(PixelText(grab, 20 + 40, 20 + 30), backdrop.Colour()) << "the interior is part of the window";
    DestroyAndWait(frame);
}

// Each case saves a position, creates the frame at 50,50 with or without a parent frame, and
// expects the X server to show it at the saved point.
TEST(SkinnedWindowScreen, AFrameReopensWhereItWasLeft)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    WriteNotchedBorders("BDR_RPN_");
    auto* parent = new wxFrame(nullptr, wxID_ANY, "reopen parent", wxPoint(500, 400), wxSize(300, 300));
    parent->Show();
    ASSERT_TRUE(WaitUntilMapped("reopen parent"));

    struct Case {
        const char* name;
        wxWindow* parent;
        const char* saved;
        wxPoint expected;
    } cases[] = {
        {"m_reopen_window", nullptr, "120,45", wxPoint(120, 45)},
        {"m_reopen_child", parent, "300,200", wxPoint(300, 200)},
        // Saved where the toggle opens it: the toolkit skips the move to the
        // point it was created at and places the window itself at the map.
        {"m_reopen_same", nullptr, "50,50", wxPoint(50, 50)},
        {"m_reopen_same_child", parent, "50,50", wxPoint(50, 50)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveFramePosition(c.name, c.saved);
        auto* frame = new SkinnedFrame(c.parent, c.name, wxPoint(50, 50), "textures/gui/BDR_RPN_");
        ASSERT_TRUE(frame->HasNativeWindow());
        frame->Show();
        // On failure the message shows where the server has the window, or -1,-1 if it finds none.
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return ServerWindowPosition(c.name) == c.expected; }),
                              "the frame at its saved position on the X server"))
            << "the server has it at " << ServerWindowPosition(c.name).value_or(wxPoint(-1, -1)).x << ","
            << ServerWindowPosition(c.name).value_or(wxPoint(-1, -1)).y;
        DestroyAndWait(frame);
    }
    DestroyAndWait(parent);
}

TEST(SkinnedWindowScreen, ABorderPieceDragsTheFrame)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    wxUIActionSimulator simulator;
    // The test stops here unless this check on simulated clicks passes, since the drag below
    // depends on them.
    ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));

    WriteNotchedBorders("BDR_DRG_");
    SaveFramePosition("m_drag_window", "200,150");
    auto* frame = new SkinnedFrame(nullptr, "m_drag_window", wxPoint(50, 50), "textures/gui/BDR_DRG_");
    ASSERT_TRUE(frame->HasNativeWindow());
    frame->Show();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ServerWindowPosition("m_drag_window") == wxPoint(200, 150); }),
                          "the frame at its starting place"));

    // The bottom piece covers frame rows 52 to 59, so 40,56 is on it; on the screen the grip is at
    // 240,206.
    const wxPoint grip = wxPoint(200, 150) + wxPoint(40, 56); // on the bottom piece
    ASSERT_TRUE(MovePointer(simulator, grip));
    simulator.MouseDown();
    ASSERT_TRUE(WaitUntil(WithEvents([] { return IsWindowMoveActive(); }), "the press to start a move"));
    // Five steps of 8,5 add up to 40,25, so the frame should end at 200 + 40, 150 + 25 = 240,175.
    for (int step = 1; step <= 5; ++step)
        ASSERT_TRUE(MovePointer(simulator, grip + wxPoint(8 * step, 5 * step)));
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return ServerWindowPosition("m_drag_window") == wxPoint(240, 175); }),
                          "the frame to follow the pointer"));
    simulator.MouseUp();
    EXPECT_TRUE(WaitUntil(WithEvents([] { return !IsWindowMoveActive(); }), "the release to end the move"));

    // Moving on after the release leaves the frame where it is.
    ASSERT_TRUE(MovePointer(simulator, grip + wxPoint(100, 100)));
    // Ten rounds of events give any late move the chance to happen before the position is checked
    // against both the server and the toolkit.
    for (int round = 0; round < 10; ++round)
        Pump();
    EXPECT_EQ(ServerWindowPosition("m_drag_window"), wxPoint(240, 175));
    EXPECT_EQ(frame->GetPosition(), wxPoint(240, 175));
    DestroyAndWait(frame);
}

// A command button pressed during a lit flash phase posts once, stops flashing and leaves the
// focus in the text control. A click on a plain picture leaves the focus too, and leaving the
// button during a lit phase keeps the highlight.
TEST(SkinnedWindowScreen, APressedCommandButtonPostsOnceAndLeavesTheFocus)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    wxUIActionSimulator simulator;
    ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
    WriteSkin("BTN_Send.tga", TestPicture(30, 20, ButtonGreen));
    // The highlight's 4 x 4 top-left corner is transparent, so at 1,1 the green normal picture
    // must still show while hovering.
    WriteSkin("BTN_Send_HL.tga", TestPicture(30, 20, HighlightYellow).Fill(0, 0, 4, 4, Clear));
    // Keep the flash timer's own timer out of the way: phases are set by hand.
    ButtonFlashTimer::Instance().SetTimerHooks({[](int) {}, [] {}});
    // The commands the button posts are read back from commands.port below.
    InstalledCommands commands;

    auto* window = new wxFrame(nullptr, wxID_ANY, "press window", wxPoint(100, 100), wxSize(300, 120), wxBORDER_NONE);
    auto* text = new wxTextCtrl(window, wxID_ANY, "", wxPoint(10, 10), wxSize(150, 30));
    // The button sits at 200,60 in the window, which is 300,160 on the screen. The 500 it is given
    // comes back below as the posted command "500".
    auto* send = new CommandButton(window, "ADD_BTN_Send", "BTN_Send.tga", "BTN_Send_HL.tga", 200, 60, 500, nullptr, 0);
    // The plate shows the green picture at 120,160 on the screen, so the later click at 130,170
    // lands 10,10 inside it.
    auto* plate = new SkinnedImage(window, "m_plate", wxPoint(20, 60), "BTN_Send.tga");
    ASSERT_TRUE(plate->HasNativeWindow());
    int releases = 0, leaves = 0;
    // The counters let the waits see that the release and the leave arrived. Skip lets the
    // button's own handlers still run.
    send->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        ++releases;
        event.Skip();
    });
    send->Bind(wxEVT_LEAVE_WINDOW, [&](wxMouseEvent& event) {
        ++leaves;
        event.Skip();
    });
    window->Show();
    ASSERT_TRUE(WaitUntilMapped("press window"));

    // The focus goes where the user clicks into text.
    ASSERT_TRUE(MovePointer(simulator, wxPoint(100 + 40, 100 + 25)));
    simulator.MouseClick();
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == text; }), "a click to focus the text control"));

    // Hover: the highlight shows over the normal picture, except where it is
    // transparent.
    const wxPoint button(100 + 200, 100 + 60);
    // The normal picture must be on the screen first, so the change to yellow is seen as the
    // result of the hover.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(button + wxPoint(15, 10)) == Green; }),
                          "the button to be drawn"));
    ASSERT_TRUE(MovePointer(simulator, button + wxPoint(15, 10)));
    EXPECT_TRUE(
        WaitUntil(WithEvents([&] { return ScreenPixel(button + wxPoint(15, 10)) == Yellow; }), "the highlight"));
    EXPECT_EQ(ScreenPixel(button + wxPoint(1, 1)), Green);
    SavePng(GrabScreen(wxRect(100, 100, 300, 120)), "command-button-hover");

    // The press while a flash phase is lit.
    send->StartFlash();
    // One flash step after the start lights a phase, which the assertion confirms before the
    // click.
    send->FlashStep();
    ASSERT_TRUE(send->IsFlashLit());
    simulator.MouseClick();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return releases == 1; }), "the click to arrive"));
    // Exactly one command, "500", with length 0, shows the press posted once.
    EXPECT_EQ(commands.port.commands, std::vector<std::string>{"500"});
    EXPECT_EQ(commands.port.lengths, std::vector<int>{0});
    // The press also takes the button out of the flash timer and unlights it.
    EXPECT_FALSE(ButtonFlashTimer::Instance().Contains(send));
    EXPECT_FALSE(send->IsFlashLit());
    EXPECT_EQ(wxWindow::FindFocus(), text) << "the press left the focus in the text control";
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(button + wxPoint(15, 10)) == Green; }),
                          "the normal picture after the flash stopped"));

    // A click on a plain picture leaves the focus too, and typing still
    // reaches the text control.
    int platePresses = 0;
    plate->Bind(wxEVT_LEFT_UP, [&](wxMouseEvent& event) {
        ++platePresses;
        event.Skip();
    });
    ASSERT_TRUE(MovePointer(simulator, wxPoint(100 + 30, 100 + 70)));
    simulator.MouseClick();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return platePresses == 1; }), "the click on the picture"));
    EXPECT_EQ(wxWindow::FindFocus(), text) << "the picture took the focus";
    // The typed text arriving shows the keyboard focus really is in the text control, not only
    // reported there.
    simulator.Text("hi");
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return text->GetValue() == "hi"; }), "the typed text in the text control"));

    // Leaving while a flash phase is lit keeps the highlight.
    send->StartFlash();
    send->FlashStep();
    ASSERT_TRUE(send->IsFlashLit());
    EXPECT_TRUE(
        WaitUntil(WithEvents([&] { return ScreenPixel(button + wxPoint(15, 10)) == Yellow; }), "the lit phase"));
    // The point 200,200 on the screen is left of the button's x of 300, so the pointer leaves it.
    ASSERT_TRUE(MovePointer(simulator, wxPoint(100 + 100, 100 + 100)));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return leaves >= 1; }), "the pointer to leave the button"));
    for (int round = 0; round < 10; ++round)
        Pump();
    EXPECT_EQ(ScreenPixel(button + wxPoint(15, 10)), Yellow);
    send->StopFlash();
    EXPECT_TRUE(
        WaitUntil(WithEvents([&] { return ScreenPixel(button + wxPoint(15, 10)) == Green; }), "the normal picture"));

    DestroyAndWait(window);
    ButtonFlashTimer::Instance().SetTimerHooks({});
}

} // namespace korvanth::gui::test
