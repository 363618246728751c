// Terrain pages: the block tree and the vertex links a page builds, errors
// and boxes, the triangulation of the active blocks, heights, the pixel
// tolerance, stitching and the blocks' frustum test with a real camera.

#include "TerrainTestSupport.h"

#include "engine/geometry/Frustum.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <map>
#include <set>

using namespace Tnx;
using namespace Tnx::test;

namespace {

using Cell = std::pair<int, int>; // (row, column)

// The grid cell a record belongs to, or (-1, -1) for null.
Cell CellOf(const TerrainPage& page, const TerrainVertex* record)
{
    if (!record) return {-1, -1};
    const auto index = static_cast<int>(record - page.GetVertexRecords());
    return {index / page.GetSize(), index % page.GetSize()};
}

std::set<Cell> EnabledCells(const TerrainPage& page)
{
    std::set<Cell> cells;
    for (int i = 0; i < page.GetSize() * page.GetSize(); ++i) {
        if (page.GetVertexRecords()[i].GetEnabled()) cells.insert({i / page.GetSize(), i % page.GetSize()});
    }
    return cells;
}

void DisableAll(TerrainPage& page)
{
    for (int r = 0; r < page.GetSize(); ++r) {
        for (int q = 0; q < page.GetSize(); ++q) page.GetVertexRecord(r, q).Disable();
    }
}

// The recursive subtree maximum of the errors, and the union of the leaf
// boxes' z ranges.
float SubtreeDeltaMax(const TerrainPage& page, int index)
{
    const TerrainBlock& block = page.GetBlocks()[index];
    float largest = 0.0f;
    for (int k = 0; k < 5; ++k) largest = std::max(largest, block.GetDelta(k));
    if (block.GetStride() > 1) {
        for (int k = 1; k <= 4; ++k) largest = std::max(largest, SubtreeDeltaMax(page, 4 * index + k));
    }
    return largest;
}

} // namespace

TEST(TerrainStructure, BlockCountsQueueCapacityAndRootStride)
{
    const struct {
        int size, blocks, capacity, rootStride;
    } cases[] = {{3, 1, 1, 1}, {5, 5, 4, 2}, {9, 21, 16, 4}, {17, 85, 64, 8}, {129, 5461, 4096, 64}};
    for (const auto& c : cases) {
        RefPointer<TerrainPage> page = FlatPage(c.size);
        EXPECT_EQ(page->GetBlockQuantity(), c.blocks) << c.size;
        EXPECT_EQ(page->GetQueueCapacity(), c.capacity) << c.size;
        const TerrainBlock& root = page->GetBlocks()[0];
        EXPECT_EQ(root.GetStride(), c.rootStride) << c.size;
        EXPECT_EQ(root.GetX(), 0);
        EXPECT_EQ(root.GetY(), 0);
        EXPECT_EQ(root.GetFlags(), TerrainBlock::EVEN);
        // The built state: the root queued alone, nothing enabled.
        EXPECT_EQ(QueuedBlocks(*page), std::vector<int>{0});
        EXPECT_EQ(page->GetQueueRear(), 1 % c.capacity);
        EXPECT_TRUE(EnabledCells(*page).empty());
        EXPECT_EQ(page->GetWorldTolerance(), -1.0f);
        EXPECT_EQ(page->GetPixelTolerance(), 1.0f);
        EXPECT_TRUE(page->GetNeedsTriangulation());
        // Every leaf has stride 1 and the leaves tile the page.
        int leaves = 0;
        for (int i = 0; i < page->GetBlockQuantity(); ++i) leaves += page->GetBlocks()[i].GetStride() == 1;
        EXPECT_EQ(leaves, c.capacity);
    }
}

TEST(TerrainStructure, ChildrenOfAFiveByFivePage)
{
    // The quadrants' even flags do not follow the parent's: lower left and
    // upper right are even whatever the parent is.
    RefPointer<TerrainPage> page = FlatPage(5);
    const struct {
        int x, y;
        bool even;
    } children[] = {{0, 0, true}, {2, 0, false}, {0, 2, false}, {2, 2, true}};
    for (int k = 0; k < 4; ++k) {
        const TerrainBlock& child = page->GetBlocks()[1 + k];
        EXPECT_EQ(child.GetX(), children[k].x) << k;
        EXPECT_EQ(child.GetY(), children[k].y) << k;
        EXPECT_EQ(child.GetEven(), children[k].even) << k;
        EXPECT_EQ(child.GetStride(), 1) << k;
    }
    RefPointer<TerrainPage> nine = FlatPage(9);
    for (int parent = 1; parent <= 4; ++parent) {
        for (int k = 1; k <= 4; ++k) {
            EXPECT_EQ(nine->GetBlocks()[4 * parent + k].GetEven(), k == 1 || k == 4) << parent << "/" << k;
        }
    }
}

TEST(TerrainStructure, DependencyLinksOfAFiveByFivePage)
{
    // (row, column): first dependent, second dependent; (-1, -1) for none.
    const std::map<Cell, std::pair<Cell, Cell>> links = {
        {{0, 0}, {{-1, -1}, {-1, -1}}}, {{0, 1}, {{1, 1}, {-1, -1}}},   {{0, 2}, {{2, 2}, {-1, -1}}},
        {{0, 3}, {{1, 3}, {-1, -1}}},   {{0, 4}, {{-1, -1}, {-1, -1}}}, {{1, 0}, {{-1, -1}, {1, 1}}},
        {{1, 1}, {{2, 0}, {0, 2}}},     {{1, 2}, {{1, 1}, {1, 3}}},     {{1, 3}, {{0, 2}, {2, 4}}},
        {{1, 4}, {{1, 3}, {-1, -1}}},   {{2, 0}, {{-1, -1}, {2, 2}}},   {{2, 1}, {{3, 1}, {1, 1}}},
        {{2, 2}, {{4, 0}, {0, 4}}},     {{2, 3}, {{3, 3}, {1, 3}}},     {{2, 4}, {{2, 2}, {-1, -1}}},
        {{3, 0}, {{-1, -1}, {3, 1}}},   {{3, 1}, {{2, 0}, {4, 2}}},     {{3, 2}, {{3, 1}, {3, 3}}},
        {{3, 3}, {{4, 2}, {2, 4}}},     {{3, 4}, {{3, 3}, {-1, -1}}},   {{4, 0}, {{-1, -1}, {-1, -1}}},
        {{4, 1}, {{-1, -1}, {3, 1}}},   {{4, 2}, {{-1, -1}, {2, 2}}},   {{4, 3}, {{-1, -1}, {3, 3}}},
        {{4, 4}, {{-1, -1}, {-1, -1}}},
    };
    RefPointer<TerrainPage> page = FlatPage(5);
    for (const auto& [cell, dependents] : links) {
        const TerrainVertex& record = page->GetVertexRecord(cell.first, cell.second);
        EXPECT_EQ(CellOf(*page, record.GetDependent(0)), dependents.first) << cell.first << "," << cell.second;
        EXPECT_EQ(CellOf(*page, record.GetDependent(1)), dependents.second) << cell.first << "," << cell.second;
    }

    // An edge midpoint brings both blocks' centres and their diagonal ends,
    // and through them the root's centre and diagonal.
    page->GetVertexRecord(1, 2).Enable();
    EXPECT_EQ(EnabledCells(*page),
              (std::set<Cell>{{1, 2}, {1, 1}, {1, 3}, {2, 0}, {0, 2}, {2, 4}, {2, 2}, {4, 0}, {0, 4}}));
    // Disabling it takes the same set away again.
    page->GetVertexRecord(1, 2).Disable();
    EXPECT_TRUE(EnabledCells(*page).empty());
}

TEST(TerrainStructure, HostFramesOnTheSmallestPage)
{
    // Size 3: one block, a queue of one entry that must wrap on every re-add.
    SinglePageHost fixture(RandomPage(3, 7));
    fixture.host.LookAt(Vector3(1.0f, -4.0f, 6.0f), Vector3(1.0f, 1.0f, 0.0f));
    for (float tolerance : {0.0f, 1.0f}) {
        fixture.host.SetPixelTolerance(tolerance);
        for (int frame = 0; frame < 4; ++frame) {
            fixture.renderer.Clear();
            fixture.host.Frame();
            EXPECT_EQ(QueuedBlocks(fixture.Page()), std::vector<int>{0});
            EXPECT_EQ(fixture.Page().GetQueueFront(), 0);
            EXPECT_EQ(fixture.Page().GetQueueRear(), 0);
            EXPECT_EQ(fixture.renderer.CallsStartingWith("draw"), std::vector<std::string>{"draw page"});
            EXPECT_GE(fixture.Page().GetTriangleQuantity(), 2);
            EXPECT_LE(fixture.Page().GetTriangleQuantity(), 8);
        }
    }
}

TEST(TerrainBlocks, ErrorsAndBoxes)
{
    // A flat page has no error anywhere.
    RefPointer<TerrainPage> flat = FlatPage(17, 30000);
    for (int i = 0; i < flat->GetBlockQuantity(); ++i) {
        const TerrainBlock& block = flat->GetBlocks()[i];
        for (int k = 0; k < 5; ++k) EXPECT_EQ(block.GetDelta(k), 0.0f);
        EXPECT_EQ(block.GetDeltaMax(), 0.0f);
        EXPECT_EQ(block.GetDeltaLow(), 0.0f);
        EXPECT_EQ(block.GetDeltaHigh(), FLT_MAX);
    }

    RefPointer<TerrainPage> page = RandomPage(17, 3, Vector2(-3.0f, 5.0f));
    const float spacing = page->GetSpacing();
    for (int i = 0; i < page->GetBlockQuantity(); ++i) {
        const TerrainBlock& block = page->GetBlocks()[i];
        const int s = block.GetStride();
        EXPECT_EQ(block.GetDeltaMax(), SubtreeDeltaMax(*page, i)) << i;
        EXPECT_EQ(block.GetBoxMin().x, block.GetX() * spacing - 3.0f);
        EXPECT_EQ(block.GetBoxMax().y, (block.GetY() + 2 * s) * spacing + 5.0f);
        if (s == 1) {
            // A leaf spans its nine heights.
            float low = FLT_MAX;
            float high = -FLT_MAX;
            for (int k = 0; k < 9; ++k) {
                const float z = page->GetGridPosition(block.GetVertexIndex(*page, k)).z;
                low = std::min(low, z);
                high = std::max(high, z);
            }
            EXPECT_EQ(block.GetBoxMin().z, low) << i;
            EXPECT_EQ(block.GetBoxMax().z, high) << i;
            // The centre's error is measured against the block's own diagonal.
            const float z0 = page->GetGridPosition(block.GetVertexIndex(*page, block.GetEven() ? 2 : 0)).z;
            const float z1 = page->GetGridPosition(block.GetVertexIndex(*page, block.GetEven() ? 6 : 8)).z;
            const float zc = page->GetGridPosition(block.GetVertexIndex(*page, 4)).z;
            EXPECT_EQ(block.GetDelta(4), (0.5f * (z0 + z1) - zc) * (0.5f * (z0 + z1) - zc)) << i;
        } else {
            // A parent spans its children.
            float low = FLT_MAX;
            float high = -FLT_MAX;
            for (int k = 1; k <= 4; ++k) {
                low = std::min(low, page->GetBlocks()[4 * i + k].GetBoxMin().z);
                high = std::max(high, page->GetBlocks()[4 * i + k].GetBoxMax().z);
            }
            EXPECT_EQ(block.GetBoxMin().z, low) << i;
            EXPECT_EQ(block.GetBoxMax().z, high) << i;
        }
    }
    // The model bound is the root box's sphere.
    const TerrainBlock& root = page->GetBlocks()[0];
    EXPECT_EQ(page->modelBound.center, (root.GetBoxMin() + root.GetBoxMax()) * 0.5f);
    EXPECT_FLOAT_EQ(page->modelBound.radius, 0.5f * (root.GetBoxMax() - root.GetBoxMin()).Length());
}

TEST(TerrainTriangulation, FirstDrawDrawsNothing)
{
    // No block is visible yet (the stream tests cover a loaded page).
    SinglePageHost fixture(RandomPage(9, 1));
    fixture.host.Draw();
    EXPECT_TRUE(fixture.renderer.CallsStartingWith("draw").empty());
    EXPECT_EQ(fixture.Page().GetVertexQuantity(), 0);
    EXPECT_EQ(fixture.Page().GetTriangleQuantity(), 0);
    EXPECT_FALSE(fixture.Page().GetNeedsTriangulation());
    // The arrays keep their full length.
    EXPECT_EQ(fixture.Page().GetVertexCapacity(), 81);
}

TEST(TerrainTriangulation, RootAloneAndEveryVertex)
{
    for (int size : {3, 5, 17}) {
        SCOPED_TRACE(size);
        // Nothing enabled: the root's two triangles, stored as (A, B, D)
        // and (F, D, B).
        RefPointer<TerrainPage> page = RandomPage(size, 2);
        page->GetBlock(0).SetFlags(TerrainBlock::VISIBLE);
        RecordingRenderer renderer;
        page->Draw(renderer);
        ASSERT_EQ(page->GetTriangleQuantity(), 2);
        ASSERT_EQ(page->GetVertexQuantity(), 4);
        const int n = size - 1;
        const std::vector<GridTriangle> expected = {{{{0, 0}, {n, 0}, {0, n}}}, {{{n, n}, {0, n}, {n, 0}}}};
        EXPECT_EQ(ActiveTriangles(*page), expected);
        EXPECT_EQ(std::vector<std::int32_t>(page->GetConnectivity(), page->GetConnectivity() + 6),
                  (std::vector<std::int32_t>{0, 1, 2, 3, 2, 1}));
        EXPECT_EQ(renderer.CallsStartingWith("draw").size(), 1u);

        // Everything enabled: the full grid, the same triangles as the
        // constructor's arrays, each vertex once.
        RefPointer<TerrainPage> full = RandomPage(size, 2);
        const std::vector<GridTriangle> grid = SortedCanonical(ActiveTriangles(*full));
        ASSERT_EQ(static_cast<int>(grid.size()), 2 * n * n);
        for (int r = 0; r < size; ++r) {
            for (int q = 0; q < size; ++q) full->GetVertexRecord(r, q).Enable();
        }
        full->GetBlock(0).SetFlags(TerrainBlock::VISIBLE);
        full->Draw(renderer);
        EXPECT_EQ(full->GetTriangleQuantity(), 2 * n * n);
        EXPECT_EQ(full->GetVertexQuantity(), size * size);
        const std::vector<GridTriangle> active = ActiveTriangles(*full);
        EXPECT_EQ(SortedCanonical(active), grid);
        for (const GridTriangle& t : active) EXPECT_GT(TwiceArea(t), 0);
        std::set<GridPoint> used;
        for (int v = 0; v < full->GetVertexQuantity(); ++v) used.insert(GridOf(*full, full->GetVertices()[v]));
        EXPECT_EQ(static_cast<int>(used.size()), size * size);
        // Positions and texture coordinates of the active vertices.
        for (int v = 0; v < full->GetVertexQuantity(); ++v) {
            const GridPoint p = GridOf(*full, full->GetVertices()[v]);
            const auto index = static_cast<std::uint16_t>(p[1] * size + p[0]);
            EXPECT_EQ(full->GetVertices()[v], full->GetGridPosition(index));
            EXPECT_EQ(full->GetTextures(0)[v], Vector2(p[0] / static_cast<float>(n), p[1] / static_cast<float>(n)));
        }
    }
}

TEST(TerrainTriangulation, ArraysKeepTheirFullLength)
{
    // Normals made while a coarse mesh is active cover every vertex a later,
    // finer mesh uses (ASan reads past them otherwise).
    SinglePageHost fixture(RandomPage(17, 4));
    fixture.host.LookAt(Vector3(8.0f, -200.0f, 300.0f), Vector3(8.0f, 8.0f, 0.0f));
    fixture.host.SetPixelTolerance(16.0f);
    fixture.host.Frame();
    const int coarse = fixture.Page().GetVertexQuantity();
    fixture.Page().ComputeModelNormals();
    fixture.host.SetPixelTolerance(0.0f);
    fixture.host.Frame();
    EXPECT_GT(fixture.Page().GetVertexQuantity(), coarse);
    fixture.Page().ComputeModelNormals();
    EXPECT_EQ(fixture.Page().GetVertexCapacity(), 17 * 17);
    fixture.host.Frame();
}

TEST(TerrainHeight, GridVerticesInteriorPointsAndOutside)
{
    // Heights 0 and 65535 at two corners of a random page.
    std::mt19937 rng(11);
    std::uniform_int_distribution<int> sample(0, 65535);
    const Vector2 origin(10.0f, -4.0f);
    RefPointer<TerrainPage> page = MakePage(
        9,
        [&](int r, int q) {
            if (r == 0 && q == 0) return std::uint16_t{0};
            if (r == 7 && q == 7) return std::uint16_t{65535};
            return static_cast<std::uint16_t>(sample(rng));
        },
        origin, -5.0f, 20.0f, 2.0f);
    const float spacing = 2.0f;
    EXPECT_EQ(page->GetHeight(origin.x, origin.y), -5.0f);
    EXPECT_NEAR(page->GetHeight(origin.x + 7 * spacing, origin.y + 7 * spacing), 20.0f, 1e-5f * 20.0f);

    // Grid vertices (but the far edges) give their elevation exactly.
    for (int r = 0; r < 8; ++r) {
        for (int q = 0; q < 8; ++q) {
            const auto index = static_cast<std::uint16_t>(r * 9 + q);
            EXPECT_EQ(page->GetHeight(origin.x + q * spacing, origin.y + r * spacing), page->GetGridPosition(index).z)
                << r << "," << q;
        }
    }

    // Interior points of cells of both parities lie on the constructor's
    // full-resolution triangles.
    std::uniform_real_distribution<float> inside(0.0f, 8.0f * spacing);
    for (int i = 0; i < 400; ++i) {
        const float x = origin.x + inside(rng);
        const float y = origin.y + inside(rng);
        bool found = false;
        for (int t = 0; t < page->GetTriangleQuantity() && !found; ++t) {
            Vector3 p[3];
            page->GetTriangleVertices(t, p[0], p[1], p[2]);
            const float area = (p[1].x - p[0].x) * (p[2].y - p[0].y) - (p[1].y - p[0].y) * (p[2].x - p[0].x);
            const float w1 = ((x - p[0].x) * (p[2].y - p[0].y) - (y - p[0].y) * (p[2].x - p[0].x)) / area;
            const float w2 = ((p[1].x - p[0].x) * (y - p[0].y) - (p[1].y - p[0].y) * (x - p[0].x)) / area;
            if (w1 < -1e-6f || w2 < -1e-6f || w1 + w2 > 1.0f + 1e-6f) continue;
            found = true;
            const float expected = p[0].z * (1.0f - w1 - w2) + p[1].z * w1 + p[2].z * w2;
            EXPECT_NEAR(page->GetHeight(x, y), expected, 1e-4f) << x << "," << y;
        }
        EXPECT_TRUE(found);
    }

    const float far = origin.x + 8 * spacing;
    const float nan = std::nanf("");
    const float inf = std::numeric_limits<float>::infinity();
    // clang-format off
    const std::pair<float, float> outside[] = {
        {far, origin.y + 1.0f}, {origin.x + 1.0f, origin.y + 8 * spacing}, {far, origin.y + 8 * spacing},
        {origin.x - 0.01f, origin.y}, {origin.x, origin.y - 0.01f}, {far + 5.0f, origin.y},
        {nan, origin.y}, {origin.x, nan}, {inf, origin.y}, {-inf, origin.y}, {origin.x, inf}, {origin.x, -inf},
    };
    // clang-format on
    for (const auto& [x, y] : outside) EXPECT_EQ(page->GetHeight(x, y), 3.4028235e38f) << x << "," << y;

    // An empty page has no height anywhere.
    RefPointer<TerrainPage> empty(new TerrainPage(6, new std::uint16_t[36](), origin, 0.0f, 1.0f, 1.0f));
    EXPECT_EQ(empty->GetHeight(origin.x, origin.y), FLT_MAX);
}

TEST(TerrainTolerance, PixelToWorldAndWithoutACamera)
{
    RefPointer<TerrainPage> page = RandomPage(5, 1);
    RecordingRenderer renderer(640, 480);
    // No camera: only the pixel tolerance is kept; Simplify does nothing.
    page->SetPixelTolerance(renderer, 2.0f);
    EXPECT_EQ(page->GetPixelTolerance(), 2.0f);
    EXPECT_EQ(page->GetWorldTolerance(), -1.0f);
    page->ResetBlocks();
    page->Simplify(renderer, Vector3(2, 2, 10), Vector3(0, 0, -1), false);
    EXPECT_EQ(page->GetWorldTolerance(), -1.0f);
    EXPECT_EQ(QueuedBlocks(*page), std::vector<int>{0});
    EXPECT_EQ(page->GetBlocks()[0].GetFlags(), TerrainBlock::EVEN);

    // Camera right 0.5 and near 1 at width 640: one pixel is 1/640 at
    // distance 1.
    renderer.SetCamera(new Camera);
    page->SetPixelTolerance(renderer, 1.0f);
    EXPECT_EQ(page->GetWorldTolerance(), (1.0f / 640.0f) * (1.0f / 640.0f));
    // A result that is not finite leaves it.
    renderer.GetCamera()->SetFrustumNear(0.0f);
    page->SetPixelTolerance(renderer, 3.0f);
    EXPECT_EQ(page->GetPixelTolerance(), 3.0f);
    EXPECT_EQ(page->GetWorldTolerance(), (1.0f / 640.0f) * (1.0f / 640.0f));

    // A renderer of width 0 gives nothing to derive from either.
    RefPointer<TerrainPage> narrow = RandomPage(5, 1);
    RecordingRenderer empty(0, 0);
    empty.SetCamera(new Camera);
    narrow->SetPixelTolerance(empty, 1.0f);
    EXPECT_EQ(narrow->GetWorldTolerance(), -1.0f);

    // Simplify derives it once there is a camera, from the pixel tolerance.
    RefPointer<TerrainPage> late = RandomPage(5, 1);
    late->SetPixelTolerance(renderer, 4.0f);
    renderer.GetCamera()->SetFrustumNear(2.0f);
    late->ResetBlocks();
    late->Simplify(renderer, Vector3(2, 2, 10), Vector3(0, 0, -1), false);
    EXPECT_EQ(late->GetWorldTolerance(), (4.0f / 1280.0f) * (4.0f / 1280.0f));
}

TEST(TerrainStitching, BorderTwinsEnableEachOtherAndUnstitch)
{
    RefPointer<TerrainPage> left = FlatPage(5);
    RefPointer<TerrainPage> right = FlatPage(5);
    RefPointer<TerrainPage> above = FlatPage(5);
    ASSERT_TRUE(left->StitchNextColumn(right.get()));
    ASSERT_TRUE(left->StitchNextRow(above.get()));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(left->GetVertexRecord(k, 4).GetDependent(1), &right->GetVertexRecord(k, 0));
        EXPECT_EQ(right->GetVertexRecord(k, 0).GetDependent(0), &left->GetVertexRecord(k, 4));
        EXPECT_EQ(left->GetVertexRecord(4, k).GetDependent(0), &above->GetVertexRecord(0, k));
        EXPECT_EQ(above->GetVertexRecord(0, k).GetDependent(1), &left->GetVertexRecord(4, k));
    }
    // The corners stay unlinked.
    EXPECT_EQ(right->GetVertexRecord(0, 0).GetDependent(0), nullptr);
    EXPECT_EQ(right->GetVertexRecord(4, 0).GetDependent(0), nullptr);

    // Enabling a border vertex enables its twin, whose link points back: the
    // walk ends on the two-cycle.
    left->GetVertexRecord(2, 4).Enable();
    EXPECT_TRUE(right->GetVertexRecord(2, 0).GetEnabled());
    EXPECT_TRUE(right->GetVertexRecord(2, 2).GetEnabled()); // the twin's block centre
    EXPECT_TRUE(left->GetVertexRecord(2, 2).GetEnabled());
    right->GetVertexRecord(2, 0).Disable();
    EXPECT_FALSE(left->GetVertexRecord(2, 4).GetEnabled());
    EXPECT_TRUE(EnabledCells(*left).empty());
    EXPECT_TRUE(EnabledCells(*right).empty());
    above->GetVertexRecord(0, 1).Enable();
    EXPECT_TRUE(left->GetVertexRecord(4, 1).GetEnabled());
    DisableAll(*left);
    DisableAll(*above);

    // Unstitching clears exactly the links stitching made.
    EXPECT_FALSE(left->UnstitchNextColumn(above.get()));
    EXPECT_TRUE(left->UnstitchNextColumn(right.get()));
    EXPECT_TRUE(left->UnstitchNextRow(above.get()));
    for (int k = 1; k <= 3; ++k) {
        EXPECT_EQ(left->GetVertexRecord(k, 4).GetDependent(1), nullptr);
        EXPECT_EQ(right->GetVertexRecord(k, 0).GetDependent(0), nullptr);
        EXPECT_EQ(left->GetVertexRecord(4, k).GetDependent(0), nullptr);
        EXPECT_EQ(above->GetVertexRecord(0, k).GetDependent(1), nullptr);
    }
    // The links the block tree made stay.
    EXPECT_NE(left->GetVertexRecord(2, 4).GetDependent(0), nullptr);
    EXPECT_NE(right->GetVertexRecord(2, 0).GetDependent(1), nullptr);
    EXPECT_EQ(left->GetNextColumn(), nullptr);
    EXPECT_EQ(right->GetPreviousColumn(), nullptr);
}

TEST(TerrainStitching, RefusalsRestitchingAndDestruction)
{
    RefPointer<TerrainPage> page = FlatPage(5);
    RefPointer<TerrainPage> other = FlatPage(5);
    RefPointer<TerrainPage> bigger = FlatPage(9);
    RefPointer<TerrainPage> empty(new TerrainPage(4, new std::uint16_t[16](), Vector2(0, 0), 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(page->StitchNextColumn(nullptr));
    EXPECT_FALSE(page->StitchNextColumn(page.get()));
    EXPECT_FALSE(page->StitchNextRow(bigger.get()));
    EXPECT_FALSE(bigger->StitchNextColumn(page.get()));
    EXPECT_FALSE(empty->StitchNextColumn(empty.get()));
    EXPECT_EQ(page->GetVertexRecord(2, 4).GetDependent(1), nullptr);
    EXPECT_EQ(bigger->GetVertexRecord(4, 0).GetDependent(0), nullptr);

    // Stitching a side again to another page unstitches the first.
    ASSERT_TRUE(page->StitchNextColumn(other.get()));
    RefPointer<TerrainPage> third = FlatPage(5);
    ASSERT_TRUE(third->StitchNextColumn(other.get()));
    EXPECT_EQ(page->GetNextColumn(), nullptr);
    EXPECT_EQ(page->GetVertexRecord(2, 4).GetDependent(1), nullptr);
    EXPECT_EQ(other->GetVertexRecord(2, 0).GetDependent(0), &third->GetVertexRecord(2, 4));
    EXPECT_EQ(other->GetPreviousColumn(), third.get());

    // A destroyed neighbour leaves no link behind; walking every link of
    // the survivors then stays inside live pages (ASan).
    ASSERT_TRUE(other->StitchNextRow(page.get()));
    ASSERT_TRUE(page->StitchNextColumn(third.get()));
    other = nullptr;
    for (TerrainPage* survivor : {page.get(), third.get()}) {
        const TerrainVertex* begin = survivor->GetVertexRecords();
        const TerrainVertex* end = begin + 25;
        for (int i = 0; i < 25; ++i) {
            for (int d = 0; d < 2; ++d) {
                const TerrainVertex* dependent = begin[i].GetDependent(d);
                const bool own = dependent >= begin && dependent < end;
                const bool stitched = page->GetNextColumn() == third.get() && dependent >= third->GetVertexRecords() &&
                                      dependent < third->GetVertexRecords() + 25;
                const bool stitchedBack =
                    dependent >= page->GetVertexRecords() && dependent < page->GetVertexRecords() + 25;
                EXPECT_TRUE(!dependent || own || stitched || stitchedBack);
            }
        }
        for (int r = 0; r < 5; ++r) {
            for (int q = 0; q < 5; ++q) {
                survivor->GetVertexRecord(r, q).Enable();
                survivor->GetVertexRecord(r, q).Disable();
            }
        }
    }
    EXPECT_EQ(page->GetPreviousRow(), nullptr);
    EXPECT_EQ(third->GetPreviousColumn(), page.get());
    third = nullptr;
    EXPECT_EQ(page->GetNextColumn(), nullptr);
    for (int i = 0; i < 25; ++i) {
        for (int d = 0; d < 2; ++d) {
            const TerrainVertex* dependent = page->GetVertexRecords()[i].GetDependent(d);
            EXPECT_TRUE(!dependent ||
                        (dependent >= page->GetVertexRecords() && dependent < page->GetVertexRecords() + 25));
        }
    }
}

TEST(TerrainVisibility, BlocksAgainstARealCamera)
{
    RefPointer<TerrainPage> page = RandomPage(17, 5);
    RefPointer<Camera> camera(new Camera);
    camera->SetFrustum(1.0f, 500.0f, -0.5f, 0.5f, 0.5f, -0.5f);

    // Looking down at the page from above, then away from it.
    camera->SetFrame(Vector3(8, 8, 50), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, -1));
    EXPECT_TRUE(page->IntersectsFrustum(*camera));
    EXPECT_EQ(page->GetBlocks()[0].GetFlags(), TerrainBlock::EVEN);
    camera->SetFrame(Vector3(8, 8, 50), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
    EXPECT_FALSE(page->IntersectsFrustum(*camera));
    // A block wholly behind the camera.
    TerrainBlock& leaf = page->GetBlock(page->GetBlockQuantity() - 1);
    leaf.TestIntersectFrustum(*page, *camera);
    EXPECT_TRUE(leaf.GetVisibilityTested());
    EXPECT_FALSE(leaf.GetVisible());

    // The page under a parent moved by (100, 0, 0): the camera looks at
    // where it is drawn. The same page at the identity (its local transform)
    // lies outside that view.
    RefPointer<Node> parent(new Node(1, 1));
    parent->localTranslate = Vector3(100, 0, 0);
    parent->AttachChild(page.get());
    parent->UpdateWorld(0.0f, true);
    camera->SetFrame(Vector3(108, 8, 30), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, -1));
    EXPECT_TRUE(page->IntersectsFrustum(*camera));
    RefPointer<TerrainPage> unmoved = RandomPage(17, 5);
    EXPECT_FALSE(unmoved->IntersectsFrustum(*camera));

    // Turned and scaled: a parent turned a quarter round z and scaled by 2
    // puts the page at x in [-32, 0], y in [0, 32].
    parent->localTranslate = Vector3::ZERO;
    parent->localRotate.FromAxisAngle(Vector3::UNIT_Z, 1.5707964f);
    parent->localScale = 2.0f;
    parent->UpdateWorld(0.0f, true);
    camera->SetFrame(Vector3(-16, 16, 30), Vector3(1, 0, 0), Vector3(0, -1, 0), Vector3(0, 0, -1));
    EXPECT_TRUE(page->IntersectsFrustum(*camera));
    EXPECT_FALSE(unmoved->IntersectsFrustum(*camera));
}
