// Real input on an X server of its own: a click on the 3D view gives it the
// keyboard, and a held arrow key walks the user's avatar until released.

#include "client/TnxWxAppFrame.h"
#include "client/tests/support/ClientTestSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"

#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace korvanth::client::test {
namespace {

using gui::test::WaitUntil;
using gui::test::WithEvents;

// The fixture is used unchanged, so ClientFixture's SetUp and TearDown run around the case.
class KeyPathTest : public ClientFixture {};

TEST_F(KeyPathTest, AClickOnTheViewThenAHeldUpArrowWalksTheAvatar)
{
    MakeClient();
    // 396 by 297 is the size MakeClient gives the camera, so the view's pixels match the camera's.
    client->CreateFrame(client.get(), 396, 297, nullptr);
    TnxWxAppFrame* frame = client->GetFrame();
    ASSERT_NE(frame, nullptr);
    frame->SetTitle("Korvanth key path");
    ASSERT_TRUE(gui::test::WaitUntilMapped("Korvanth key path"));
    // lastLocal is set only when FakeFigures::MakeAvatar makes a local avatar; every wait below
    // reads it.
    ASSERT_NE(figures.lastLocal, nullptr);

    wxUIActionSimulator simulator;
    ASSERT_TRUE(gui::test::ProveSimulatedClicksArrive(simulator));
    wxWindow* view = frame->GetView();
    // 198, 148 is the middle of the 396 x 297 view (396 / 2, and 297 / 2 rounded down), so the
    // click lands inside it.
    ASSERT_TRUE(gui::test::MovePointer(simulator, view->GetScreenPosition() + wxPoint(198, 148)));
    simulator.MouseClick();
    // Key presses go to the focused window, so the arrow below would miss the view if the click
    // had not given it the keyboard.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return wxWindow::FindFocus() == view; }), "the view to take the keyboard"));

    // FakeAvatar::Update lowers the local avatar's y by the walk step while it walks forward, so a
    // y below this start shows that it moved.
    const float start = figures.lastLocal->GetNode().localTranslate.y;
    simulator.KeyDown(WXK_UP);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return figures.lastLocal->IsWalking(AvatarFigure::Walk::Forward); }),
                          "the up arrow to reach the avatar"));
    // Without time passing between frames there would be no elapsed time to turn into a walk step.
    clock.now += 0.5; // frames with time passing
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return figures.lastLocal->GetNode().localTranslate.y < start; }),
                          "the avatar to walk"));
    simulator.KeyUp(WXK_UP);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !figures.lastLocal->IsWalking(AvatarFigure::Walk::Forward); }),
                          "the released arrow to stop the avatar"));

    // The weak reference becomes null when the frame is destroyed, so the wait below ends only
    // once the frame is gone, before TearDown runs.
    wxWeakRef<wxWindow> alive(frame);
    client->CloseFrame();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the frame to go"));
}

} // namespace
} // namespace korvanth::client::test
