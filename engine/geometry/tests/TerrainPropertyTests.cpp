// Properties of the per-frame simplification over scripted eye paths (a
// fly-over, a walk at ground level, jumps), pixel tolerances and both error
// measures, on single pages and on a stitched 2 x 2 grid. After every frame:
//   - the drawn mesh has no crack: no drawn vertex lies inside an edge of a
//     drawn triangle, across stitched borders too;
//   - every triangle winds counter-clockwise seen from +z;
//   - a page with visible blocks is drawn (not culled by the scene);
//   - the queued blocks cover every grid cell once, and the drawn triangles
//     cover exactly the visible queued blocks;
//   - every visible queued block's interval holds for the current eye: an
//     error below it fails the vertex test, one above it passes;
//   - every vertex of a visible block that the vertex test alone would
//     enable is enabled.

#include "TerrainTestSupport.h"

#include <gtest/gtest.h>

#include <numeric>
#include <sstream>

using namespace Tnx;
using namespace Tnx::test;

namespace {

enum class Path { FLY_OVER, GROUND, JUMPS };

struct Layout {
    int size;
    int columns; // pages per row and column
};

// Builds layout.columns squared pages in row-major order, each origin shifted by (size - 1) per
// column and row, so neighbours share their border grid points; for size 17 and two columns the
// origins are (0, 0), (16, 0), (0, 16) and (16, 16), and relief is 0.3 * 32 = 9.6. Odd seeds give
// random heights and even seeds fractal ones, each page with its own seed, so the two seeds of
// RunProperties cover both reliefs.
std::vector<RefPointer<TerrainPage>> MakePages(const Layout& layout, unsigned seed)
{
    std::vector<RefPointer<TerrainPage>> pages;
    const int cells = layout.size - 1;
    const float relief = 0.3f * static_cast<float>(cells * layout.columns);
    for (int row = 0; row < layout.columns; ++row) {
        for (int column = 0; column < layout.columns; ++column) {
            const Vector2 origin(static_cast<float>(column * cells), static_cast<float>(row * cells));
            if (seed % 2) {
                pages.push_back(
                    RandomPage(layout.size, seed + 17u * static_cast<unsigned>(pages.size()), origin, relief));
            } else {
                // Smooth relief, so that whole subtrees merge and split.
                auto* heights = FractalHeights(layout.size, static_cast<int>(seed) + static_cast<int>(pages.size()));
                // The elevations run from 0 to relief with spacing 1, so grid coordinates equal
                // model coordinates, which Check relies on when it turns origins into integer grid
                // offsets.
                pages.emplace_back(new TerrainPage(layout.size, heights, origin, 0.0f, relief, 1.0f));
            }
        }
    }
    // Stitched borders must share their samples to be seamless; the test
    // only needs matching grid points, so heights may differ.
    return pages;
}

// One host over a fresh set of pages, driven frame by frame. m_renderer is declared before m_host
// because the host is constructed with a reference to it.
class PropertyRun {
public:
    // m_width is the whole grid's width in cells, e.g. 32 for {17, 2}.
    PropertyRun(const Layout& layout, unsigned seed)
        : m_layout(layout), m_width(static_cast<float>((layout.size - 1) * layout.columns)),
          m_host(m_renderer, MakePages(layout, seed), layout.columns)
    {
        for (int i = 0; i < m_host.GetPageQuantity(); ++i) m_host.GetPage(i).SetName("page");
    }

    TerrainHost& Host() { return m_host; }

    // Height of the surface under (x, y), or 0 off the pages.
    float Ground(float x, float y)
    {
        // GetHeight answers FLT_MAX off a page and on its far edges, so a point on a shared border
        // is answered by the page that has it on its near edge.
        for (int i = 0; i < m_host.GetPageQuantity(); ++i) {
            const float h = m_host.GetPage(i).GetHeight(x, y);
            if (h != FLT_MAX) return h;
        }
        return 0.0f;
    }

    void PlaceCamera(Path path, int frame, int frames, std::mt19937& rng)
    {
        const float w = m_width;
        // f lies in [0, 1) because frame stays below frames.
        const float f = static_cast<float>(frame) / static_cast<float>(frames);
        const float relief = 0.3f * w;
        switch (path) {
        case Path::FLY_OVER: {
            // The eye crosses from -0.2 w to 1.2 w at 1.5 times the relief, always looking ahead
            // and down, so pages enter and leave the view.
            const Vector3 eye(-0.2f * w + 1.4f * w * f, 0.3f * w + 0.2f * w * std::sin(6.0f * f), 1.5f * relief);
            m_host.LookAt(eye, eye + Vector3(0.3f * w, 0.1f * w, -relief));
            break;
        }
        case Path::GROUND: {
            const float x = 0.05f * w + 0.9f * w * f;
            const float y = 0.5f * w + 0.3f * w * std::sin(5.0f * f);
            // Two units above the surface with a level view direction: near blocks need the finest
            // detail, and the eye may stand off the pages where Ground gives 0.
            const Vector3 eye(x, y, Ground(x, y) + 2.0f);
            const Vector3 ahead(0.9f * w, 1.5f * w * std::cos(5.0f * f), 0.0f);
            m_host.LookAt(eye, eye + ahead);
            break;
        }
        case Path::JUMPS: {
            // Eyes may land outside the pages or below ground (down to -0.2 relief); the target is
            // always over the pages. The rng is shared, so a seed replays the same jumps.
            std::uniform_real_distribution<float> across(-0.5f * w, 1.5f * w);
            std::uniform_real_distribution<float> inside(0.0f, w);
            std::uniform_real_distribution<float> up(-0.2f * relief, 2.5f * relief);
            const Vector3 eye(across(rng), across(rng), up(rng));
            m_host.LookAt(eye, Vector3(inside(rng), inside(rng), 0.5f * relief));
            break;
        }
        }
    }

    // Every check of the file's comment; returns the first problem found.
    std::string Check()
    {
        const int cells = m_layout.size - 1;
        // Samples per row of the joined grid, e.g. 33 for {17, 2}; global point (x, y) is stored
        // at y * side + x.
        const int side = cells * m_layout.columns + 1;
        std::vector<GridTriangle> all;
        for (int row = 0; row < m_layout.columns; ++row) {
            for (int column = 0; column < m_layout.columns; ++column) {
                TerrainPage& page = m_host.Page(row, column);
                std::string problem = CheckPage(page);
                if (!problem.empty()) return problem;
                // A page the scene's culling skipped keeps an older mesh.
                if (page.GetNeedsTriangulation()) continue;
                // Page origins lie on the shared grid; map to global points.
                const std::vector<GridTriangle> triangles =
                    ActiveTriangles(page, static_cast<int>(page.GetOrigin().x), static_cast<int>(page.GetOrigin().y));
                all.insert(all.end(), triangles.begin(), triangles.end());
            }
        }
        // Marks every grid point that is a corner of some drawn triangle, across all pages, so
        // cracks along stitched borders are seen too.
        std::vector<char> used(static_cast<std::size_t>(side * side), 0);
        for (const GridTriangle& t : all) {
            // Zero or negative twice-area means clockwise or degenerate seen from +z.
            if (TwiceArea(t) <= 0) return "a triangle is not counter-clockwise";
            for (const GridPoint& p : t) used[static_cast<std::size_t>(p[1] * side + p[0])] = 1;
        }
        for (const GridTriangle& t : all) {
            for (int e = 0; e < 3; ++e) {
                const GridPoint& a = t[static_cast<std::size_t>(e)];
                const GridPoint& b = t[static_cast<std::size_t>((e + 1) % 3)];
                const int dx = b[0] - a[0];
                const int dy = b[1] - a[1];
                // The gcd counts lattice steps along the edge: (0, 0)-(4, 2) has gcd 2, so k = 1
                // tests the interior point (2, 1); the division is exact since steps divides dx
                // and dy.
                const int steps = std::gcd(std::abs(dx), std::abs(dy));
                for (int k = 1; k < steps; ++k) {
                    const int x = a[0] + k * dx / steps;
                    const int y = a[1] + k * dy / steps;
                    if (used[static_cast<std::size_t>(y * side + x)]) {
                        std::ostringstream out;
                        out << "crack: vertex (" << x << ", " << y << ") inside the edge (" << a[0] << ", " << a[1]
                            << ")-(" << b[0] << ", " << b[1] << ")";
                        return out.str();
                    }
                }
            }
        }
        return "";
    }

    // Checks one page in its own grid coordinates: queued blocks tile the cells once, each visible
    // block's error interval agrees with the vertex test, needed vertices are enabled, and the
    // drawn area equals the visible area.
    std::string CheckPage(TerrainPage& page)
    {
        const int size = page.GetSize();
        const int cells = size - 1;
        std::vector<int> cover(static_cast<std::size_t>(cells * cells), 0);
        long visibleArea = 0;
        Vector3 eye;
        Vector3 direction;
        // The eye and view direction in the page's model space, where the block errors and boxes
        // live.
        m_host.ModelEye(page, eye, direction);
        for (int index : QueuedBlocks(page)) {
            const TerrainBlock& block = page.GetBlocks()[index];
            // A block of stride s spans 2s cells from its (X, Y) corner.
            const int width = 2 * block.GetStride();
            for (int r = block.GetY(); r < block.GetY() + width; ++r) {
                for (int q = block.GetX(); q < block.GetX() + width; ++q)
                    ++cover[static_cast<std::size_t>(r * cells + q)];
            }
            if (!block.GetVisible()) continue;
            // Twice the block's area, in the same units as TwiceArea, so the two sums compare
            // exactly.
            visibleArea += 2L * width * width;
            for (int k = 0; k < 5; ++k) {
                // The five error slots map through DELTA_VERTICES to positions in the block's
                // vertex layout, then to page vertex indices.
                const std::uint16_t vertex = block.GetVertexIndex(page, TerrainBlock::DELTA_VERTICES[k]);
                const float delta = block.GetDelta(k);
                const bool needed = VertexNeeded(page, vertex, delta, eye, direction, closeAssumption);
                std::ostringstream where;
                where << " (block " << index << ", vertex " << TerrainBlock::DELTA_VERTICES[k] << ", delta " << delta
                      << " in [" << block.GetDeltaLow() << ", " << block.GetDeltaHigh() << "])";
                // Below the low bound the vertex must not be needed, above the high bound it must
                // be; between them either answer is allowed.
                if (delta < block.GetDeltaLow() && needed) return "an error below the interval is needed" + where.str();
                if (delta > block.GetDeltaHigh() && !needed)
                    return "an error above the interval is not needed" + where.str();
                if (needed && !page.GetVertexRecords()[vertex].GetEnabled())
                    return "a needed vertex is not enabled" + where.str();
            }
        }
        for (int count : cover) {
            if (count != 1) return "the queued blocks do not cover every cell once";
        }
        // A page left untriangulated this frame was skipped by the scene, which is only right when
        // none of its queued blocks is visible.
        if (page.GetNeedsTriangulation()) {
            return visibleArea == 0 ? "" : "a page with visible blocks was culled from the scene";
        }
        long drawnArea = 0;
        for (const GridTriangle& t : ActiveTriangles(page)) drawnArea += TwiceArea(t);
        if (drawnArea != visibleArea) return "the drawn triangles do not cover the visible blocks";
        return "";
    }

    // Must match the host's setting; RunProperties sets both, or the checks would apply a
    // different vertex test than the frames.
    bool closeAssumption = false;

private:
    Layout m_layout;
    float m_width;
    RecordingRenderer m_renderer;
    TerrainHost m_host;
};

// Runs 2 seeds, 2 error measures and 4 tolerances, 16 runs in all, each on new pages through all
// three paths. It stops at the first problem and reports it once with its frame, path and
// settings, so one fault gives one failure.
void RunProperties(const Layout& layout, int framesPerPath)
{
    for (unsigned seed : {1u, 2u}) {
        for (bool close : {false, true}) {
            for (float tolerance : {0.0f, 0.5f, 2.0f, 8.0f}) {
                PropertyRun run(layout, seed);
                run.closeAssumption = close;
                run.Host().closeAssumption = close;
                run.Host().SetPixelTolerance(tolerance);
                // Only the JUMPS path draws from rng; seeding it per run makes every run
                // repeatable.
                std::mt19937 rng(seed);
                for (Path path : {Path::FLY_OVER, Path::GROUND, Path::JUMPS}) {
                    for (int frame = 0; frame < framesPerPath; ++frame) {
                        run.PlaceCamera(path, frame, framesPerPath, rng);
                        run.Host().Frame();
                        const std::string problem = run.Check();
                        if (!problem.empty()) {
                            ADD_FAILURE()
                                << problem << " after frame " << frame << " of path " << static_cast<int>(path)
                                << " (seed " << seed << ", close " << close << ", tolerance " << tolerance << ")";
                            return;
                        }
                    }
                }
            }
        }
    }
}

} // namespace

// Fewer frames per path as the pages grow, since each Check walks every triangle edge.
TEST(TerrainProperties, SinglePage17) { RunProperties({17, 1}, 10); }

TEST(TerrainProperties, SinglePage33) { RunProperties({33, 1}, 8); }

TEST(TerrainProperties, SinglePage65) { RunProperties({65, 1}, 5); }

TEST(TerrainProperties, StitchedGridOfFour17) { RunProperties({17, 2}, 8); }

// A flat page has zero error everywhere, so no vertex is ever needed, whatever the tolerance or
// eye, and only the root's two triangles are drawn.
TEST(TerrainExtremes, FlatPageKeepsTheRootAlone)
{
    SinglePageHost fixture(FlatPage(33, 3));
    for (float tolerance : {0.25f, 1.0f, 8.0f}) {
        fixture.host.SetPixelTolerance(tolerance);
        for (const Vector3& eye : {Vector3(16, 16, 5), Vector3(-40, 3, 2), Vector3(60, 70, 100)}) {
            fixture.host.LookAt(eye, Vector3(16, 16, 0));
            fixture.host.Frame();
            EXPECT_EQ(QueuedBlocks(fixture.Page()), std::vector<int>{0});
            EXPECT_EQ(fixture.Page().GetTriangleQuantity(), 2);
        }
    }
}

// With pixel tolerance 0 the world tolerance is 0 too, so every visible block with any error
// splits down to the leaves; 16 x 16 cells give 2 * 256 = 512 triangles.
TEST(TerrainExtremes, ZeroToleranceSplitsVisibleBlocksToTheLeaves)
{
    for (bool close : {false, true}) {
        SinglePageHost fixture(RandomPage(17, 9));
        fixture.host.closeAssumption = close;
        fixture.host.SetPixelTolerance(0.0f);
        // The squared world tolerance scales with the pixel tolerance, so 0 stays exactly 0.
        EXPECT_EQ(fixture.Page().GetWorldTolerance(), 0.0f);
        fixture.host.LookAt(Vector3(8.3f, 7.6f, 200), Vector3(8, 8.01f, 0));
        fixture.host.Frame();
        const std::vector<int> queued = QueuedBlocks(fixture.Page());
        EXPECT_EQ(static_cast<int>(queued.size()), fixture.Page().GetQueueCapacity());
        for (int index : queued) {
            const TerrainBlock& block = fixture.Page().GetBlocks()[index];
            EXPECT_TRUE(block.GetVisible());
            EXPECT_TRUE(block.GetStride() == 1 || block.GetDeltaMax() == 0.0f) << index;
        }
        // Random heights have an error at nearly every vertex: the full grid.
        EXPECT_EQ(fixture.Page().GetTriangleQuantity(), 2 * 16 * 16);
    }
}

TEST(TerrainExtremes, FewerTrianglesAsTheToleranceGrows)
{
    for (bool close : {false, true}) {
        // Starts far above any count so the first tolerance always passes the comparison.
        int previous = 1 << 30;
        for (float tolerance : {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f, 16.0f}) {
            // A fresh page and host for each tolerance, so no enabled vertices or queued blocks
            // carry over from the previous run.
            auto* heights = FractalHeights(65, 3);
            SinglePageHost fixture(
                RefPointer<TerrainPage>(new TerrainPage(65, heights, Vector2(0, 0), 0.0f, 20.0f, 1.0f)));
            fixture.host.closeAssumption = close;
            fixture.host.SetPixelTolerance(tolerance);
            fixture.host.LookAt(Vector3(-10, -10, 25), Vector3(32, 32, 0));
            fixture.host.Frame();
            const int triangles = fixture.Page().GetTriangleQuantity();
            EXPECT_LE(triangles, previous) << "tolerance " << tolerance << " close " << close;
            EXPECT_GT(triangles, 0);
            previous = triangles;
        }
        // At tolerance 16 the mesh must be coarser than the full 64 x 64 grid of 8192 triangles.
        EXPECT_LT(previous, 2 * 64 * 64);
    }
}
