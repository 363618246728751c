// Window shapes: the rounded main-window outline, and shapes handed to real
// top-level windows.

#include "gui/WindowRegionBuilder.h"

#include <gtest/gtest.h>

#include <wx/frame.h>
#include <wx/region.h>

#include "client/services/tests/support/ServicesTestSupport.h"
#include "gui/SkinnedImage.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/SkinFixtures.h"

namespace korvanth::gui::test {

namespace {

// The exact text logged once for each shape a window refuses, including its line end. The tests
// compare the whole log against repetitions of it.
constexpr const char* Warning = "Warning: unable to create regions!\n";

} // namespace

TEST(WindowRegions, TheRoundedOutlineHasDiscsInItsCorners)
{
    // The same shape is checked both as the builder's own region and as the toolkit region made
    // from it, and every probe must agree between the two.
    const ShapeRegion shape = RoundedWindowShape(437, 494);
    const wxRegion region = shape.ToRegion();
    struct Probe {
        int x, y;
        bool inside;
        const char* why;
    } probes[] = {
        {10, 10, true, "inside the cut corner"},
        {5, 200, true, "on the left edge"},
        {2, 5, true, "only the corner disc covers it, the cut corner does not"},
        {434, 5, true, "the top-right disc"},
        {434, 488, true, "the bottom-right disc"},
        {2, 488, true, "the bottom-left disc"},
        {218, 0, true, "the top edge"},
        {0, 0, false, "the corner itself"},
        {436, 493, false, "the far corner"},
        {436, 0, false, "the top-right corner"},
        {0, 493, false, "the bottom-left corner"},
        {437, 200, false, "right of the window"},
        {200, 494, false, "below the window"},
    };
    for (const Probe& p : probes) {
        // For example, (2,5) lies in the corner cut but inside the top-left disc, so it is inside,
        // while (0,0) is outside both the cut and the disc.
        EXPECT_EQ(shape.Contains(p.x, p.y), p.inside) << p.why << " (" << p.x << "," << p.y << ")";
        // Contains returns a wxRegionContain value, and only wxInRegion counts as inside.
        EXPECT_EQ(region.Contains(p.x, p.y) == wxInRegion, p.inside) << "toolkit region: " << p.why;
    }
}

TEST(WindowRegions, PicturesAddTheirOpaqueRunsAtTheirPlace)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    // T O O T O: two runs, the second one pixel wide at the right edge.
    WriteSkin("IMG_Row.tga", TestPicture(5, 1, Rgba{1, 2, 3, 255}).Set(0, 0, Clear).Set(3, 0, Clear));
    wxImage row;
    ASSERT_TRUE(LoadSkinPicture(SkinTexturePath("IMG_Row.tga"), row));
    WindowRegionBuilder builder;
    builder.AddRect({0, 0, 2, 2});
    // The opaque runs [1,3) and [4,5) of row 0 are shifted by (10,20), giving {11,20,13,21} and
    // {14,20,15,21}. The rectangles appear to be left, top, exclusive right, exclusive bottom.
    builder.AddImage(row, wxPoint(10, 20));
    // An image without alpha adds its whole area: 3 by 2 at (1,1) becomes {1,1,4,3}.
    builder.AddImage(wxImage(3, 2), wxPoint(1, 1));
    // The rectangles come out in the order they were added.
    const std::vector<ShapeRect> expected = {{0, 0, 2, 2}, {11, 20, 13, 21}, {14, 20, 15, 21}, {1, 1, 4, 3}};
    EXPECT_EQ(builder.GetRegion().Rects(), expected);
}

TEST(WindowRegions, OnlyShapedWindowsTakeAShapeAndRefusalsAreLogged)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    client::test::CapturedLog log;
    // Only the frame created with wxFRAME_SHAPED may take a shape. The plain frame is there to be
    // refused.
    TestFrame shaped(wxPoint(0, 0), wxSize(60, 40), wxBORDER_NONE | wxFRAME_SHAPED);
    TestFrame plain(wxPoint(0, 0), wxSize(60, 40), wxBORDER_NONE);

    // The toolkit side: refusals never reach the toolkit's own checks (its
    // asserts would fail this case).
    const wxRegion some = ShapeRegion::Ellipse({0, 0, 60, 40}).ToRegion();
    // An empty region is refused even by a shaped frame.
    EXPECT_FALSE(ApplyShape(shaped.get(), wxRegion()));
    EXPECT_FALSE(ApplyShape(plain.get(), some));
    EXPECT_TRUE(ApplyShape(shaped.get(), some));
    // A frame constructed without Create has no native window and is refused too.
    wxFrame unborn;
    EXPECT_FALSE(ApplyShape(&unborn, some));

    WindowRegionBuilder empty;
    // A builder with nothing added does nothing on either frame, not even log.
    empty.Apply(shaped.get(), 60, 40);
    empty.Apply(plain.get(), 60, 40);
    EXPECT_EQ(log.Text(), "") << "nothing collected: nothing happens";

    WindowRegionBuilder builder;
    builder.AddRect({0, 0, 30, 40});
    builder.Apply(shaped.get(), 60, 40);
    EXPECT_EQ(log.Text(), "");
    // The plain frame refuses the collected shape, which logs one warning.
    builder.Apply(plain.get(), 60, 40);
    EXPECT_EQ(log.Text(), Warning);

    // The rounded outline is taken by the shaped frame without a log. The plain frame then adds a
    // second warning.
    ApplyRoundedRegion(shaped.get(), 60, 40);
    EXPECT_EQ(log.Text(), Warning);
    ApplyRoundedRegion(plain.get(), 60, 40);
    EXPECT_EQ(log.Text(), std::string(Warning) + Warning);
}

} // namespace korvanth::gui::test
