/*
 * Tests how ShapeRegion turns shapes into row rectangles given as left, top, right and bottom with
 * right and bottom exclusive. Masked grids give one rectangle per opaque run in each row, ellipses
 * and convex polygons give the pixels whose centres lie inside, and Contains is checked against
 * the converted toolkit region.
 */
#include "gui/platform/ShapeRegion.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <wx/region.h>

namespace korvanth::gui::test {

namespace {

// A masked grid from rows of 'O' (opaque) and 'T' (transparent).
OpacityGrid Grid(const std::vector<std::string>& rows)
{
    // The width comes from the first row, so an empty row list gives a 0 x 0 grid and every row
    // should be as long as the first.
    OpacityGrid grid(static_cast<int>(rows.empty() ? 0 : rows[0].size()), static_cast<int>(rows.size()));
    for (std::size_t y = 0; y < rows.size(); ++y)
        for (std::size_t x = 0; x < rows[y].size(); ++x)
            grid.SetOpaque(static_cast<int>(x), static_cast<int>(y), rows[y][x] == 'O');
    return grid;
}

// Counts opaque pixels whose left neighbour is not opaque, one per run; at x = 0 that neighbour is
// (-1, y), left of the grid. An unmasked grid is one whole rectangle.
int CountRuns(const OpacityGrid& grid)
{
    if (!grid.HasMask())
        return 1;
    int runs = 0;
    for (int y = 0; y < grid.Height(); ++y)
        for (int x = 0; x < grid.Width(); ++x)
            if (grid.IsOpaque(x, y) && !grid.IsOpaque(x - 1, y))
                ++runs;
    return runs;
}

} // namespace

TEST(ShapeRegion, OpaqueRunsBecomeOneRowRectangles)
{
    // clang-format off
    struct Case {
        const char* what;
        OpacityGrid grid;
        int x, y;
        std::vector<ShapeRect> rects;
    } cases[] = {
        {"no mask: the bounds", OpacityGrid::Unmasked(7, 3), 5, 6, {{5, 6, 12, 9}}},
        {"T O O T O at (10, 20)", Grid({"TOOTO"}), 10, 20, {{11, 20, 13, 21}, {14, 20, 15, 21}}},
        {"a run touching the last column", Grid({"TTOOO"}), 0, 0, {{2, 0, 5, 1}}},
        {"a one-column run at the right edge", Grid({"OTTTO"}), 0, 0, {{0, 0, 1, 1}, {4, 0, 5, 1}}},
        {"fully transparent", Grid({"TTT", "TTT"}), 3, 3, {}},
        {"fully opaque 3 x 2", Grid({"OOO", "OOO"}), 1, 2, {{1, 2, 4, 3}, {1, 3, 4, 4}}},
        {"rows top to bottom, runs left to right", Grid({"OTOT", "TTTT", "TOOO"}), 0, 0,
         {{0, 0, 1, 1}, {2, 0, 3, 1}, {1, 2, 4, 3}}},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ShapeRegion region = ShapeRegion::OpaqueRuns(c.grid, c.x, c.y);
        EXPECT_EQ(region.Rects(), c.rects);
        // Cross-checks the expected lists: one rectangle for every run the grid holds.
        EXPECT_EQ(static_cast<int>(region.Rects().size()), c.rects.empty() ? 0 : CountRuns(c.grid));
    }
}

TEST(ShapeRegion, EllipseAndPolygonTakeThePixelsWhoseCentresLieInside)
{
    // A 20 x 20 disc: the top row holds the six pixels 7 to 12 (centres
    // within 10 of (10, 10)), the middle rows the whole width.
    const ShapeRegion disc = ShapeRegion::Ellipse({0, 0, 20, 20});
    ASSERT_EQ(disc.Rects().size(), 20u);
    EXPECT_EQ(disc.Rects().front(), (ShapeRect{7, 0, 13, 1}));
    EXPECT_EQ(disc.Rects()[9], (ShapeRect{0, 9, 20, 10}));
    EXPECT_EQ(disc.Rects().back(), (ShapeRect{7, 19, 13, 20}));
    // A zero-width box holds no pixel centre.
    EXPECT_TRUE(ShapeRegion::Ellipse({5, 5, 5, 9}).IsEmpty());

    // A diamond: the row centres cut its edges half a pixel either side of
    // the tips, and the boundary belongs to the shape.
    const ShapeRegion diamond = ShapeRegion::ConvexPolygon({{4, 0}, {8, 4}, {4, 8}, {0, 4}});
    // Row 0 has its centres at y 0.5, where the edges lie at x 3.5 and 4.5; pixels 3 and 4 have
    // their centres on those edges and count, giving 3 to 5.
    const std::vector<ShapeRect> rows = {{3, 0, 5, 1}, {2, 1, 6, 2}, {1, 2, 7, 3}, {0, 3, 8, 4},
                                         {0, 4, 8, 5}, {1, 5, 7, 6}, {2, 6, 6, 7}, {3, 7, 5, 8}};
    EXPECT_EQ(diamond.Rects(), rows);
    // Two points enclose no area.
    EXPECT_TRUE(ShapeRegion::ConvexPolygon({{0, 0}, {5, 5}}).IsEmpty());
}

TEST(ShapeRegion, ContainsAndTheToolkitRegionAgree)
{
    ShapeRegion region;
    region.AddRect({0, 0, 10, 1});
    region.AddRect({5, 5, 6, 6});
    region.Add(ShapeRegion::Ellipse({20, 20, 40, 40}));
    const wxRegion converted = region.ToRegion();
    struct Probe {
        int x, y;
        bool inside;
    } probes[] = {{0, 0, true},  {9, 0, true},   {10, 0, false},  {0, 1, false},  {5, 5, true},
                  {6, 5, false}, {30, 30, true}, {20, 20, false}, {30, 20, true}, {40, 30, false}};
    for (const Probe& p : probes) {
        EXPECT_EQ(region.Contains(p.x, p.y), p.inside) << p.x << "," << p.y;
        EXPECT_EQ(converted.Contains(p.x, p.y) == wxInRegion, p.inside) << "toolkit " << p.x << "," << p.y;
    }
    // An empty ShapeRegion converts to an empty toolkit region.
    EXPECT_TRUE(ShapeRegion().ToRegion().IsEmpty());
    // Without a window there is nothing to shape, so ApplyShape reports false.
    EXPECT_FALSE(ApplyShape(nullptr, converted));
}

} // namespace korvanth::gui::test
