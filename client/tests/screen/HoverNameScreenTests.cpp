// The name of the buddy under the resting pointer as the X server shows it:
// the 3D view on the OpenGL device in a window of its own, on an X server of
// its own.

#include "DxRenderer/DxRenderer.h"
#include "chat/BuddyList.h"
#include "client/TnxWxAppFrame.h"
#include "client/tests/support/ClientTestSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "platform/d3d8/DeviceLayer.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

#include <wx/weakref.h>

namespace korvanth::client::test {
namespace {

using gui::test::WaitUntil;
using gui::test::WithEvents;

// A channel apart by more than this: a pixel of the name.
constexpr int Threshold = 40;

// The box around the pixels where two pictures of one size differ by more
// than `threshold` in a channel; nothing when they are the same.
std::optional<wxRect> DifferingBox(const wxImage& a, const wxImage& b, int threshold)
{
    std::optional<wxRect> box;
    for (int y = 0; y < a.GetHeight(); ++y) {
        for (int x = 0; x < a.GetWidth(); ++x) {
            const bool differs = std::abs(a.GetRed(x, y) - b.GetRed(x, y)) > threshold ||
                                 std::abs(a.GetGreen(x, y) - b.GetGreen(x, y)) > threshold ||
                                 std::abs(a.GetBlue(x, y) - b.GetBlue(x, y)) > threshold;
            if (!differs)
                continue;
            if (box)
                box->Union(wxRect(x, y, 1, 1));
            else
                box = wxRect(x, y, 1, 1);
        }
    }
    return box;
}

// The size of `text` as the renderer's default font draws it in white on
// black, offscreen: what a whole name on the screen measures.
std::optional<wxSize> InkSize(const std::string& text)
{
    Tnx::RefPointer<Tnx::DxRenderer> renderer(new Tnx::DxRenderer(false, nullptr, 200, 60));
    renderer->SetBackgroundColor(Tnx::ColorRGB(0.0f, 0.0f, 0.0f));
    renderer->ClearAllBuffers();
    if (!renderer->BeginScene())
        return std::nullopt;
    renderer->DrawTextDefault(20, 20, Tnx::ColorRGB::WHITE, text.c_str());
    renderer->EndScene();
    d3d8::Picture drawn;
    if (!d3d8::ReadBackBuffer(renderer->GetDevice(), drawn))
        return std::nullopt;
    wxImage picture(drawn.width, drawn.height);
    for (int y = 0; y < drawn.height; ++y) {
        for (int x = 0; x < drawn.width; ++x) {
            const std::uint32_t pixel = drawn.Pixel(x, y);
            picture.SetRGB(x, y, (pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
        }
    }
    wxImage black(drawn.width, drawn.height); // all black
    const std::optional<wxRect> ink = DifferingBox(picture, black, Threshold);
    return ink ? std::optional<wxSize>(ink->GetSize()) : std::nullopt;
}

class HoverNameScreen : public ClientFixture {
protected:
    // Waits until the frame loop has presented `count` more frames.
    ::testing::AssertionResult Frames(int count)
    {
        const int until = client->GetFramesRun() + count;
        return WaitUntil(WithEvents([&] { return client->GetFramesRun() >= until; }), "frames");
    }
};

TEST_F(HoverNameScreen, TheNameUnderTheRestingPointerIsWholeInsideTheView)
{
    gui::test::SetScreenshotFolder(std::filesystem::path(KORVANTH_BINARY_DIR) / "screenshots" / "client");
    // A name with letters above and below the line.
    const std::string name = "Bobby";
    const std::optional<wxSize> whole = InkSize(name);
    ASSERT_TRUE(whole) << "the name drawn offscreen";

    chat::Buddy* bob = AddBuddy("bob@localhost", name, 1);
    MakeClient();
    ViewFactory realViews; // the OpenGL device in the frame's view
    HostSeams::Install(&realViews);
    client->CreateFrame(client.get(), Chat3DClient::ViewWidth, Chat3DClient::ViewHeight, nullptr);
    TnxWxAppFrame* frame = client->GetFrame();
    ASSERT_NE(frame, nullptr);
    frame->SetTitle("Korvanth hover name");
    ASSERT_TRUE(gui::test::WaitUntilMapped("Korvanth hover name"));
    client->NotifyBuddyStatusChanged(bob);
    ASSERT_TRUE(Frames(2));
    const auto [x, y] = figures.lastMeshes->PixelOf("bob@localhost", Application3D::GetCamera());
    ASSERT_GE(x, 0) << "bob's figure is not in the view";

    // The pointer rests on bob's figure: after half a second his name shows.
    client->OnPassiveMotion(x, y);
    clock.now += 0.6;
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return client->GetHoverName() == name; }), "bob's name under the pointer"));
    ASSERT_TRUE(Frames(3));
    const wxRect view(frame->GetView()->GetScreenPosition(), wxSize(Chat3DClient::ViewWidth, Chat3DClient::ViewHeight));
    const wxImage named = gui::test::GrabScreen(view);
    // The pointer moves on: the same view without the name.
    client->OnPassiveMotion(x + 1, y);
    ASSERT_TRUE(Frames(3));
    const wxImage unnamed = gui::test::GrabScreen(view);
    gui::test::SavePng(named, "hover-name");

    const std::optional<wxRect> shown = DifferingBox(named, unnamed, Threshold);
    ASSERT_TRUE(shown) << "no name on the screen";
    const std::string where = "the name shows at " + std::to_string(shown->x) + ", " + std::to_string(shown->y) + ", " +
                              std::to_string(shown->width) + " x " + std::to_string(shown->height);
    EXPECT_EQ(shown->width, whole->x) << where;
    EXPECT_EQ(shown->height, whole->y) << where;
    EXPECT_LT(shown->GetBottom(), view.height - 1) << "the name reaches the view's bottom edge";
    EXPECT_LT(shown->x, 5) << "the name stands at the view's left edge";

    wxWeakRef<wxWindow> alive(frame);
    client->CloseFrame();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the frame to go"));
}

} // namespace
} // namespace korvanth::client::test
