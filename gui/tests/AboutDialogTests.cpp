// The About window: where the version text goes on the About picture, the
// text drawn on a generated picture, and the window without its picture.

#include "gui/AboutDialog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <wx/dcmemory.h>
#include <wx/weakref.h>

#include "client/base/AppVersion.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

// Checks the About window built over a generated picture. The fixture writes the tool window
// skins, keeps a copy of the global AppVersion to put back, and deletes the picture afterwards, so
// the shared version and work folder end as they began. One case saves a uniform light grey bitmap
// at the picture's path, sets the version, opens the dialog and scans the shown picture for pixels
// darker than 100 in every channel to locate the drawn text. Another removes the picture and
// expects only the close button. AboutTextX is checked alone as a centring formula.
bool IsDark(const wxImage& image, int x, int y)
{
    return image.GetRed(x, y) < 100 && image.GetGreen(x, y) < 100 && image.GetBlue(x, y) < 100;
}

class AboutCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        WriteToolWindowSkins();
        // The cases change the singleton through Parse, so this copy is assigned back in TearDown.
        m_version = client::AppVersion::Instance();
        host.emplace(wxPoint(0, 0), wxSize(200, 100));
    }
    void TearDown() override
    {
        // A wxWeakRef turns null when its window is destroyed, so DestroyAndWait runs only on a
        // dialog still alive.
        if (dialog)
            DestroyAndWait(dialog.get());
        // The dialog goes before its host frame is reset.
        host.reset();
        client::AppVersion::Instance() = m_version;
        std::filesystem::remove(PicturePath());
    }

    // Written in lower case: the program's name for it resolves to it.
    static std::filesystem::path PicturePath() { return WorkFolder() / "textures" / "gui" / "bg_about.bmp"; }

    std::optional<TestFrame> host;
    wxWeakRef<AboutDialog> dialog;

private:
    client::AppVersion m_version;
};

} // namespace

// The cases fit (width - text) / 2 - 5: for 300 and 64 that is 118 - 5 = 113, for 65 it is 117 - 5
// = 112, and for 10 and 15 it is -5 / 2 = -2, minus 5, so -7.
TEST(AboutText, CentredFiveToTheLeft)
{
    EXPECT_EQ(AboutTextX(300, 64), 113);
    EXPECT_EQ(AboutTextX(300, 65), 112);
    EXPECT_EQ(AboutTextX(300, 300), -5);
    EXPECT_EQ(AboutTextX(10, 15), -7) << "the division truncates toward zero";
}

TEST_F(AboutCase, TheVersionIsPrintedOnThePicture)
{
    wxImage grey(300, 80);
    grey.SetRGB(wxRect(0, 0, 300, 80), 210, 210, 210);
    std::filesystem::create_directories(PicturePath().parent_path());
    // The saved bitmap is 300 by 80, the size the picture control is then expected to have.
    ASSERT_TRUE(grey.SaveFile(PicturePath().string(), wxBITMAP_TYPE_BMP));
    client::AppVersion::Instance().Parse("2", "1", "17");
    EXPECT_EQ(AboutVersionText(), "Version 2.1.17");

    dialog = new AboutDialog(host->get(), "m_about_window", wxPoint(50, 50));
    ASSERT_TRUE(dialog->HasNativeWindow());
    EXPECT_EQ(dialog->GetBackgroundColour(), wxColour(64, 64, 64));
    SkinPicture* picture = dialog->GetPicture();
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->GetName(), "m_cfg_bkg_bottom");
    EXPECT_EQ(picture->GetPosition(), wxPoint(17, 29));
    EXPECT_EQ(picture->GetSize(), wxSize(300, 80));
    EXPECT_EQ(FindLiveWindowByName("m_cfg_bkg_bottom", dialog.get()), picture);

    // The text's width in its font, measured on its own.
    wxBitmap probe(300, 80);
    wxMemoryDC dc(probe);
    // The probe measures with the font the case expects the dialog to draw with; a different font
    // would move the expected start.
    dc.SetFont(wxFont(wxFontInfo(7).Family(wxFONTFAMILY_MODERN).FaceName("Arial").Bold()));
    const int width = dc.GetTextExtent("Version 2.1.17").x;
    dc.SelectObject(wxNullBitmap);
    // The same centring as AboutTextX, applied to the measured width.
    const int x = (300 - width) / 2 - 5;

    const wxImage shown = picture->GetPicture().ConvertToImage();
    // firstDarkX starts at the picture's width, so it stays right of any computed x when no dark
    // pixel lies below the text's top.
    int firstDarkX = 300, darkBelow = 0, darkAbove = 0;
    for (int row = 0; row < 80; ++row)
        for (int column = 0; column < 300; ++column) {
            if (!IsDark(shown, column, row))
                continue;
            // Rows above AboutTextY must stay light; only rows from it down count as text.
            if (row < AboutTextY) {
                ++darkAbove;
            } else {
                ++darkBelow;
                firstDarkX = std::min(firstDarkX, column);
            }
        }
    EXPECT_EQ(darkAbove, 0) << "nothing above the text's top";
    EXPECT_GT(darkBelow, 30) << "the text is drawn";
    EXPECT_GE(firstDarkX, x);
    // The first inked column may sit up to three pixels right of the pen position, since a glyph
    // can begin inside its cell.
    EXPECT_LE(firstDarkX, x + 3) << "the text starts at the computed x";
    // The corner keeps the saved grey, so the picture shows the file's pixels and not the dialog's
    // background.
    EXPECT_EQ(ColourText(shown.GetRed(5, 5), shown.GetGreen(5, 5), shown.GetBlue(5, 5)), "210,210,210");

    wxWindow* close = FindLiveWindowByName("BTN_ABT_Close", dialog.get());
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetPosition(), wxPoint(241, 5));
}

TEST_F(AboutCase, WithoutItsPictureTheWindowHasItsCloseButtonOnly)
{
    // Without the file, the dialog has no picture control, yet its close button still shows.
    std::filesystem::remove(PicturePath());
    dialog = new AboutDialog(host->get(), "m_about_window", wxPoint(50, 50));
    ASSERT_TRUE(dialog->HasNativeWindow());
    EXPECT_EQ(dialog->GetPicture(), nullptr);
    EXPECT_EQ(FindLiveWindowByName("m_cfg_bkg_bottom", dialog.get()), nullptr);
    wxWindow* close = FindLiveWindowByName("BTN_ABT_Close", dialog.get());
    ASSERT_NE(close, nullptr);
    EXPECT_TRUE(close->IsShown());
}

} // namespace korvanth::gui::test
