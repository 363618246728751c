// The window functions over real toolkit windows (under the virtual X server
// of the test command), the cursor counter and the call observer.

#include "platform/user32/User32.h"
#include "platform/user32/tests/support/Toolkit.h"

#include <gtest/gtest.h>

#include <wx/wx.h>

#include <vector>

using namespace platform::user32;
using namespace platform::user32::test;

namespace {

// Collects the observed calls for the lifetime of the object.
struct ObservedCalls {
    std::vector<std::string> calls;
    ObservedCalls()
    {
        SetCallObserver([this](const std::string& call) { calls.push_back(call); });
    }
    ~ObservedCalls() { SetCallObserver({}); }
};

} // namespace

TEST(User32, WithoutAWindowNothingHappensAndTheRectangleIsEmpty)
{
    ObservedCalls observed;
    RECT rect{1, 2, 3, 4};
    EXPECT_FALSE(GetWindowRect(nullptr, &rect));
    EXPECT_EQ(rect.left, 0);
    EXPECT_EQ(rect.top, 0);
    EXPECT_EQ(rect.right, 0);
    EXPECT_EQ(rect.bottom, 0);
    EXPECT_FALSE(
        SetWindowPos(nullptr, nullptr, 10, 20, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_FRAMECHANGED | SWP_SHOWWINDOW));
    EXPECT_FALSE(GetWindowRect(nullptr, nullptr));
    EXPECT_EQ(observed.calls,
              (std::vector<std::string>{"GetWindowRect(NULL)", "SetWindowPos(NULL, NULL, 10, 20, 0, 0, 0x65)",
                                        "GetWindowRect(NULL)"}));
}

TEST(User32, TheCursorCounterMovesByOnePerCall)
{
    // Without toolkit windows only the counter moves.
    ObservedCalls observed;
    const int start = ShowCursor(TRUE) - 1;
    EXPECT_EQ(ShowCursor(FALSE), start);
    EXPECT_EQ(ShowCursor(FALSE), start - 1);
    EXPECT_EQ(ShowCursor(TRUE), start);
    EXPECT_EQ(observed.calls, (std::vector<std::string>{"ShowCursor(TRUE)", "ShowCursor(FALSE)", "ShowCursor(FALSE)",
                                                        "ShowCursor(TRUE)"}));
    ShowCursor(FALSE);
}

TEST(User32, AWindowGoesBackToTheRectangleItReported)
{
    if (!wxGetenv("DISPLAY"))
        GTEST_SKIP() << "no X display (the test command runs under a virtual X server)";
    Toolkit toolkit;
    ASSERT_TRUE(toolkit.Ok());
    // Clear of the windows of the tests that read the screen back: tests run
    // side by side on one X server.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvanth", wxPoint(800, 40), wxSize(437, 494));
    auto* panel = new wxPanel(frame);
    auto* child = new wxWindow(panel, wxID_ANY, wxPoint(20, 30), wxSize(396, 297));
    frame->Show();
    Pump(10);

    RECT before{};
    ASSERT_TRUE(GetWindowRect(child, &before));
    EXPECT_EQ(before.right - before.left, 396);
    EXPECT_EQ(before.bottom - before.top, 297);

    // A child moves inside its parent by the screen offset asked for.
    ASSERT_TRUE(SetWindowPos(child, nullptr, before.left + 5, before.top + 7, 0, 0, SWP_NOSIZE | SWP_NOZORDER));
    Pump(3);
    RECT moved{};
    ASSERT_TRUE(GetWindowRect(child, &moved));
    EXPECT_EQ(moved.left, before.left + 5);
    EXPECT_EQ(moved.top, before.top + 7);
    EXPECT_EQ(moved.right - moved.left, 396);
    EXPECT_EQ(child->GetPosition(), wxPoint(25, 37));

    // And back, with a new size.
    ASSERT_TRUE(SetWindowPos(child, nullptr, before.left, before.top, 200, 100, SWP_NOZORDER | SWP_SHOWWINDOW));
    Pump(3);
    RECT back{};
    ASSERT_TRUE(GetWindowRect(child, &back));
    EXPECT_EQ(back.left, before.left);
    EXPECT_EQ(back.top, before.top);
    EXPECT_EQ(back.right - back.left, 200);
    EXPECT_EQ(back.bottom - back.top, 100);

    // The cursor hides over the windows and comes back.
    const int hidden = ShowCursor(FALSE);
    EXPECT_LT(hidden, 0);
    EXPECT_EQ(ShowCursor(TRUE), hidden + 1);
    frame->Destroy();
    Pump(3);
}
