// The device on a real window: a wxGLCanvas of the render panel's size under
// the X server, read back from the screen after Present.

#include "platform/d3d8/tests/support/DeviceTestSupport.h"
#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/user32/tests/support/Toolkit.h"

#include <wx/wx.h>
#include <wx/glcanvas.h>

using namespace d3d8::test;
using namespace platform::user32::test;
using platform::paths::test::WaitUntil;

TEST(Window, PresentShowsTheBackBufferInAGlCanvasCreatedBeforeTheWindowIsShown)
{
    if (!wxGetenv("DISPLAY"))
        GTEST_SKIP() << "no X display (the test command runs under a virtual X server)";
    Toolkit toolkit;
    ASSERT_TRUE(toolkit.Ok());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvanth", wxPoint(100, 100), wxSize(437, 494));
    auto* panel = new wxPanel(frame);
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    auto* canvas = new wxGLCanvas(panel, attributes, wxID_ANY, wxPoint(20, 30), wxSize(396, 297));

    {
        // The device and a first frame come before the window is on screen:
        // nothing can be drawn yet, and nothing fails.
        TestDevice dev(d3d8::Backend::Gl, 396, 297, canvas);
        ASSERT_TRUE(dev.device);
        PlainStates(dev.get());
        EXPECT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0), S_OK);
        EXPECT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

        frame->Show();
        ASSERT_TRUE(WaitUntil(
            [&] {
                Pump(1);
                return canvas->IsShownOnScreen();
            },
            "the canvas is on screen"));
        Pump(5);

        // A red background with a green quad over the right half.
        ASSERT_EQ(dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFFFF0000, 1.0f, 0), S_OK);
        DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFF00FF00, 1, 1, 0, -1, 1, 1));
        d3d8::Picture back;
        ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), back));
        EXPECT_TRUE(ColorNear(back.Pixel(50, 150), 0xFFFF0000));
        ASSERT_EQ(dev->Present(nullptr, nullptr, nullptr, nullptr), S_OK);

        // The screen may show the window's first pixels of the frame before
        // the rest: the wait is for the whole frame.
        wxImage shown;
        EXPECT_TRUE(WaitUntil(
            [&] {
                Pump(1);
                shown = Screen(canvas);
                return shown.IsOk() && ColorNear(Rgb(shown, 50, 150), 0xFFFF0000) &&
                       ColorNear(Rgb(shown, 346, 150), 0xFF00FF00) && ColorNear(Rgb(shown, 346, 5), 0xFF00FF00) &&
                       ColorNear(Rgb(shown, 5, 290), 0xFFFF0000);
            },
            "the presented frame shows on screen"));
        ASSERT_TRUE(shown.IsOk());
        EXPECT_EQ(shown.GetWidth(), 396);
        EXPECT_EQ(shown.GetHeight(), 297);
        EXPECT_TRUE(ColorNear(Rgb(shown, 50, 150), 0xFFFF0000));
        EXPECT_TRUE(ColorNear(Rgb(shown, 346, 150), 0xFF00FF00));
        EXPECT_TRUE(ColorNear(Rgb(shown, 346, 5), 0xFF00FF00));
        EXPECT_TRUE(ColorNear(Rgb(shown, 5, 290), 0xFFFF0000));
    }
    frame->Destroy();
    Pump(3);
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST(Window, AWindowThatIsNoGlCanvasIsRefused)
{
    if (!wxGetenv("DISPLAY"))
        GTEST_SKIP() << "no X display";
    Toolkit toolkit;
    ASSERT_TRUE(toolkit.Ok());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvanth");
    Ref<IDirect3D8> d3d(d3d8::CreateDirect3D(d3d8::Backend::Gl));
    D3DPRESENT_PARAMETERS pp = PresentParameters(396, 297, frame);
    IDirect3DDevice8* device = nullptr;
    EXPECT_EQ(d3d->CreateDevice(0, D3DDEVTYPE_HAL, frame, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
              D3DERR_INVALIDCALL);
    EXPECT_EQ(device, nullptr);
    frame->Destroy();
}
