// The renderer in a real window under the X server: a wxGLCanvas of the
// client's view size, as the client creates it.

#include "RendererTestSupport.h"

#include "platform/user32/User32.h"

#include <wx/glcanvas.h>
#include <wx/wx.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

class Toolkit {
public:
    Toolkit()
    {
        static char name[] = "korvanth_dxrenderer_tests";
        static char* argv[] = {name, nullptr};
        int argc = 1;
        wxApp::SetInstance(new wxApp);
        m_ok = wxEntryStart(argc, argv);
    }
    ~Toolkit()
    {
        if (m_ok) wxEntryCleanup();
    }
    bool Ok() const { return m_ok; }

private:
    bool m_ok = false;
};

void Pump(int rounds)
{
    for (int i = 0; i < rounds; ++i) {
        wxTheApp->ProcessPendingEvents();
        wxYield();
        wxMilliSleep(10);
    }
}

// What the X server shows of the window, as 0xFFRRGGBB.
std::uint32_t ShownPixel(wxWindow* window, int x, int y)
{
    const wxSize size = window->GetClientSize();
    wxClientDC dc(window);
    wxBitmap bitmap(size.x, size.y);
    wxMemoryDC memory(bitmap);
    memory.Blit(0, 0, size.x, size.y, &dc, 0, 0);
    memory.SelectObject(wxNullBitmap);
    const wxImage image = bitmap.ConvertToImage();
    return 0xFF000000u | std::uint32_t(image.GetRed(x, y)) << 16 | std::uint32_t(image.GetGreen(x, y)) << 8 |
           image.GetBlue(x, y);
}

} // namespace

TEST(Window, ARendererOnAGlCanvasPresentsItsClearColour)
{
    if (!wxGetenv("DISPLAY")) GTEST_SKIP() << "no X display (the test command runs under a virtual X server)";
    Toolkit toolkit;
    ASSERT_TRUE(toolkit.Ok());
    auto* frame = new wxFrame(nullptr, wxID_ANY, "Korvanth", wxPoint(100, 100), wxSize(437, 494));
    auto* panel = new wxPanel(frame);
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().EndList();
    auto* canvas = new wxGLCanvas(panel, attributes, wxID_ANY, wxPoint(20, 30), wxSize(396, 297));
    frame->Show();
    for (int i = 0; i < 500 && !canvas->IsShownOnScreen(); ++i) Pump(1);
    ASSERT_TRUE(canvas->IsShownOnScreen());
    Pump(5);
    {
        RefPointer<DxRenderer> renderer = new DxRenderer(false, canvas, 396, 297);
        RefPointer<DxCamera> camera = new DxCamera(*renderer, 396.0f, 297.0f);
        renderer->SetCamera(camera.get());
        renderer->SetBackgroundColor(ColorRGB(1.0f, 0.5f, 0.0f));
        std::uint32_t shown = 0;
        for (int i = 0; i < 300; ++i) {
            renderer->ClearAllBuffers();
            ASSERT_TRUE(renderer->BeginScene());
            renderer->EndScene();
            renderer->PresentBackBuffer();
            Pump(1);
            shown = ShownPixel(canvas, 200, 150);
            if (ColorNear(shown, 0xFFFF7F00u)) break;
        }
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
