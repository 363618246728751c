// The renderer in a real window under the X server: a wxGLCanvas of the
// client's view size, as the client creates it.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/user32/User32.h"
#include "platform/user32/tests/support/Toolkit.h"

#include <wx/glcanvas.h>
#include <wx/wx.h>

using namespace Tnx;
using namespace Tnx::test;
using namespace platform::user32::test;
using platform::paths::test::WaitUntil;

namespace {

std::uint32_t ShownPixel(wxWindow* window, int x, int y)
{
    return Rgb(Screen(window), x, y);
}

} // namespace

TEST(Window, ARendererOnAGlCanvasPresentsItsClearColour)
{
    if (!wxGetenv("DISPLAY"))
        GTEST_SKIP() << "no X display (the test command runs under a virtual X server)";
    Toolkit toolkit;
    ASSERT_TRUE(toolkit.Ok());
    // Clear of the other window tests' windows: tests run side by side on one
    // X server, and what a window covers cannot be read back.
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvanth", wxPoint(600, 560), wxSize(437, 420));
    auto* panel = new wxPanel(frame);
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    auto* canvas = new wxGLCanvas(panel, attributes, wxID_ANY, wxPoint(20, 30), wxSize(396, 297));
    frame->Show();
    ASSERT_TRUE(WaitUntil(
        [&] {
            Pump(1);
            return canvas->IsShownOnScreen();
        },
        "the canvas is on screen"));
    Pump(5);
    {
        RefPointer<DxRenderer> renderer = new DxRenderer(false, canvas, 396, 297);
        RefPointer<DxCamera> camera = new DxCamera(*renderer, 396.0f, 297.0f);
        renderer->SetCamera(camera.get());
        renderer->SetBackgroundColor(ColorRGB(1.0f, 0.5f, 0.0f));
        std::uint32_t shown = 0;
        bool began = true;
        EXPECT_TRUE(WaitUntil(
            [&] {
                renderer->ClearAllBuffers();
                began = renderer->BeginScene();
                if (!began)
                    return true;
                renderer->EndScene();
                renderer->PresentBackBuffer();
                Pump(1);
                shown = ShownPixel(canvas, 200, 150);
                return static_cast<bool>(ColorNear(shown, 0xFFFF7F00u));
            },
            "the clear colour shows on screen"));
        ASSERT_TRUE(began);
        EXPECT_TRUE(ColorNear(shown, 0xFFFF7F00u));
        EXPECT_TRUE(ColorNear(ShownPixel(canvas, 2, 2), 0xFFFF7F00u));
        EXPECT_TRUE(ColorNear(ShownPixel(canvas, 393, 294), 0xFFFF7F00u));

        // The toggle reports the window's size, there and back.
        int width = 0;
        int height = 0;
        renderer->ToggleFullscreen(width, height);
        EXPECT_EQ(width, 396);
        EXPECT_EQ(height, 297);
        renderer->ToggleFullscreen(width, height);
        EXPECT_EQ(width, 396);
        EXPECT_EQ(height, 297);
        EXPECT_TRUE(renderer->IsWindowed());
        Pump(3);
        EXPECT_EQ(canvas->GetPosition(), wxPoint(20, 30));
    }
    frame->Destroy();
    Pump(3);
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}
