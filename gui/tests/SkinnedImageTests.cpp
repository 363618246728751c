// Skin pictures and picture controls on real toolkit windows.

#include "gui/SkinnedImage.h"

#include <gtest/gtest.h>

#include <memory>

#include <wx/dcmemory.h>
#include <wx/frame.h>
#include <wx/tooltip.h>

#include "client/services/ResourcePaths.h"
#include "client/services/tests/support/ServicesTestSupport.h"
#include "gui/CommandButton.h"
#include "gui/SkinnedButton.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/SkinFixtures.h"
#include "platform/paths/Paths.h"

namespace korvanth::gui::test {

namespace {

// Red and Green fill the written skin pictures; the checks read them back as comma-separated RGB
// text.
constexpr Rgba Red{200, 30, 30, 255}, Green{30, 200, 30, 255};

} // namespace

TEST(SkinPictures, LiveBelowTheProgramFolderAndLoadIgnoringCase)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    // The runner started the toolkit with a program file in the work folder.
    EXPECT_EQ(client::ResourcePaths::Instance().GetProgramFolder(), platform::paths::ToInternal(WorkFolder().string()));
    // SkinTexturePath joins the program folder and "textures/gui/" with a backslash, leaving the
    // caller's part as given.
    EXPECT_EQ(SkinTexturePath("avatars/avatar_01.tga"),
              platform::paths::ToInternal(WorkFolder().string()) + "\\textures/gui/avatars/avatar_01.tga");

    // A 3x2 red picture with pixel (1,0) transparent, written under a mixed-case name.
    WriteSkin("avatars/Avatar_01.tga", TestPicture(3, 2, Red).Set(1, 0, Clear));
    wxImage image;
    ASSERT_TRUE(LoadSkinPicture(SkinTexturePath("AVATARS/avatar_01.TGA"), image)) << "names resolve ignoring case";
    EXPECT_EQ(image.GetSize(), wxSize(3, 2));
    ASSERT_TRUE(image.HasMask()) << "our reader, not the toolkit's, read the 32-bit picture";
    EXPECT_TRUE(image.IsTransparent(1, 0));

    // The opacity grid follows the mask: the transparent pixel is not opaque and the other corners
    // are.
    const OpacityGrid grid = OpacityOf(image);
    EXPECT_TRUE(grid.HasMask());
    EXPECT_FALSE(grid.IsOpaque(1, 0));
    EXPECT_TRUE(grid.IsOpaque(0, 0));
    EXPECT_TRUE(grid.IsOpaque(2, 1));
    EXPECT_FALSE(OpacityOf(wxImage(4, 4)).HasMask()) << "a picture without a mask is opaque as a whole";

    // Failed loads must stay silent in both our log and the toolkit's.
    client::test::CapturedLog debug;
    CapturedToolkitLog toolkit;
    wxImage missing;
    EXPECT_FALSE(LoadSkinPicture(SkinTexturePath("BTN_Nowhere.tga"), missing));
    WriteSkin("Broken.tga", TestPicture(2, 2, Red));
    // Cut to 10 bytes, shorter than the 18-byte TGA header.
    std::filesystem::resize_file(WorkFolder() / "textures" / "gui" / "Broken.tga", 10);
    EXPECT_FALSE(LoadSkinPicture(SkinTexturePath("Broken.tga"), missing));
    EXPECT_FALSE(LoadSkinPicture(SkinTexturePath("avatars"), missing)) << "a folder is no picture";
    EXPECT_EQ(debug.Text(), "");
    // googletest evaluates the streamed message only when the check fails, so front() is reached
    // only on a non-empty list.
    EXPECT_TRUE(toolkit.Lines().empty()) << toolkit.Lines().front();
}

TEST(SkinPictures, APictureControlIsThePictureSizedWindowHoldingChildren)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    TestFrame host;
    WriteSkin("IMG_Plate.tga", TestPicture(40, 20, Green));
    // The control takes the picture's 40x20 size at the requested (7,9).
    auto* image = new SkinnedImage(host.get(), "m_plate", wxPoint(7, 9), "IMG_Plate.tga");
    ASSERT_TRUE(image->HasNativeWindow());
    EXPECT_EQ(image->GetName(), "m_plate");
    EXPECT_EQ(image->GetRect(), wxRect(7, 9, 40, 20));
    EXPECT_EQ(image->GetBestSize(), wxSize(40, 20));
    EXPECT_TRUE(image->HasFlag(wxCLIP_CHILDREN));
    EXPECT_TRUE(image->HasFlag(wxBORDER_NONE));
    EXPECT_FALSE(image->CanAcceptFocus()) << "a click on a picture must leave the focus where it is";
    EXPECT_EQ(image->GetParent(), host.get());

    // Compound controls put their parts on the picture.
    auto* child = new wxWindow(image, wxID_ANY, wxPoint(2, 2), wxSize(10, 10));
    EXPECT_EQ(child->GetParent(), image);

    // The picture is drawn unmasked: a transparent pixel shows its colour,
    // not what lies underneath.
    SkinPicture own;
    wxImage masked(2, 1);
    masked.SetRGB(0, 0, 1, 2, 3);
    masked.SetRGB(1, 0, 9, 9, 9);
    // Pixel (1,0) is the mask colour, so the image is masked at that point.
    masked.SetMaskColour(9, 9, 9);
    ASSERT_TRUE(CreatePictureControl(&own, host.get(), "own", wxPoint(0, 0), masked, 42));
    EXPECT_EQ(own.GetId(), 42);
    wxBitmap target(2, 1);
    {
        wxMemoryDC dc(target);
        // With a white background, a mask honoured while drawing would leave pixel (1,0) reading
        // "255,255,255".
        dc.SetBackground(*wxWHITE_BRUSH);
        dc.Clear();
        own.PaintPicture(dc);
    }
    EXPECT_EQ(PixelText(target.ConvertToImage(), 1, 0), "9,9,9");

    SkinPicture never;
    // An empty image makes creation fail and leaves the control without a native window.
    EXPECT_FALSE(CreatePictureControl(&never, host.get(), "never", wxPoint(0, 0), wxImage()));
    EXPECT_FALSE(never.HasNativeWindow());
}

// Skinned controls whose picture is missing: no window, nothing logged,
// every operation harmless (a toolkit assert fails the case), nothing leaked.
TEST(SkinPictures, ControlsWithoutAPictureIgnoreEveryOperation)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    TestFrame host;
    client::test::CapturedLog debug;
    CapturedToolkitLog toolkit;

    // Owned by the test through the base type, because failed controls are never handed to the
    // parent.
    std::vector<std::unique_ptr<SkinPicture>> controls;
    // Five failures: an empty name, a missing image file, missing button pictures, a button from
    // an empty image, and a command button with a payload and a label.
    controls.push_back(std::make_unique<SkinnedImage>(host.get(), "m_empty", wxPoint(3, 4), ""));
    controls.push_back(std::make_unique<SkinnedImage>(host.get(), "m_missing", wxPoint(3, 4), "IMG_Missing.tga"));
    controls.push_back(std::make_unique<SkinnedButton>(host.get(), "m_button", wxPoint(3, 4), "BTN_Missing.tga",
                                                       "BTN_Missing_HL.tga"));
    controls.push_back(std::make_unique<SkinnedButton>(host.get(), "m_from_image", wxPoint(3, 4), wxImage()));
    controls.push_back(std::make_unique<CommandButton>(host.get(), "m_command", "BTN_Missing.tga", "", 3, 4, 500,
                                                       "payload", 8, "Label", 100));

    for (const auto& control : controls) {
        SCOPED_TRACE(control->GetName().utf8_string());
        EXPECT_FALSE(control->HasNativeWindow());
        // The size stays zero while the requested position is still reported.
        EXPECT_EQ(control->GetSize(), wxSize(0, 0));
        EXPECT_EQ(control->GetClientSize(), wxSize(0, 0));
        EXPECT_EQ(control->GetPosition(), wxPoint(3, 4));
        control->Move(20, 30);
        control->SetSize(50, 50);
        control->SetClientSize(5, 5);
        // Show reports false, as there is nothing to show.
        EXPECT_FALSE(control->Show());
        control->Hide();
        EXPECT_FALSE(control->IsShown());
        control->Refresh();
        control->Update();
        control->Raise();
        control->Lower();
        control->SetToolTip("tip");
        control->SetCursor(wxCursor(wxCURSOR_HAND));
        control->Enable(false);
        control->SetBackgroundColour(*wxBLACK);
        control->SetFont(*wxNORMAL_FONT);
        control->SetFocus();
        // With no window, the point comes back unchanged.
        EXPECT_EQ(control->ClientToScreen(wxPoint(1, 1)), wxPoint(1, 1));
        FillWithOutline(control.get(), *wxRED);
        wxBitmap target(4, 4);
        {
            wxMemoryDC dc(target);
            control->PaintPicture(dc);
        }
        // Button work must also do nothing: the count stays 0, so no timer subscription is made.
        if (auto* button = dynamic_cast<SkinnedButton*>(control.get())) {
            button->StartFlash();
            button->FlashStep();
            EXPECT_EQ(button->GetFlashCount(), 0);
            button->StopFlash();
            button->ResizePictures(30, 30);
        }
        if (auto* command = dynamic_cast<CommandButton*>(control.get()))
            command->SetLabel("Again", 50);
        EXPECT_EQ(host.get()->GetChildren().IndexOf(control.get()), wxNOT_FOUND) << "never handed to the parent";
    }
    EXPECT_EQ(debug.Text(), "");
    EXPECT_TRUE(toolkit.Lines().empty()) << toolkit.Lines().front();
}

// FillWithOutline draws a one-pixel outline in the given colour around a white interior.
TEST(SkinPictures, FillWithOutlineDrawsIntoTheControlsOwnPicture)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    TestFrame host;
    // Written as 100x20 so the probes can reach the far corners at x 99 and y 19.
    WriteSkin("IMG_Box.tga", TestPicture(100, 20, Green));
    auto* box = new SkinnedImage(host.get(), "m_box", wxPoint(0, 0), "IMG_Box.tga");
    ASSERT_TRUE(box->HasNativeWindow());
    const wxBitmap before = box->GetPicture(); // shares the pixels until drawn into

    // The picture is drawn into in place; the copy taken above keeps the old green pixels.
    FillWithOutline(box, wxColour(118, 118, 118));

    const wxImage shown = box->GetPicture().ConvertToImage();
    struct Probe {
        int x, y;
        const char* colour;
    } probes[] = {{0, 0, "118,118,118"},   {99, 0, "118,118,118"},  {0, 19, "118,118,118"},
                  {99, 19, "118,118,118"}, {50, 0, "118,118,118"},  {0, 10, "118,118,118"},
                  {1, 1, "255,255,255"},   {98, 18, "255,255,255"}, {50, 10, "255,255,255"}};
    for (const Probe& p : probes)
        EXPECT_EQ(PixelText(shown, p.x, p.y), p.colour) << p.x << "," << p.y;
    EXPECT_EQ(PixelText(before.ConvertToImage(), 50, 10), "30,200,30") << "a copy taken before is not drawn into";
}

} // namespace korvanth::gui::test
