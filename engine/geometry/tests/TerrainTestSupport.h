#pragma once
// Pages and views of them for the terrain tests: small pages from height
// tables, the active mesh as grid triangles, and the queued blocks.

#include "engine/geometry/tests/support/TerrainHost.h"

#include "engine/core/tests/support/RecordingRenderer.h"
#include "engine/geometry/TerrainPage.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <random>
#include <vector>

namespace Tnx::test {

// A page whose sample at (row, column) is height(row, column).
inline RefPointer<TerrainPage> MakePage(int size, const std::function<std::uint16_t(int, int)>& height,
                                        const Vector2& origin = Vector2(0.0f, 0.0f), float minElevation = 0.0f,
                                        float maxElevation = 65535.0f, float spacing = 1.0f)
{
    auto* heights = new std::uint16_t[static_cast<std::size_t>(size * size)];
    for (int r = 0; r < size; ++r) {
        for (int q = 0; q < size; ++q) heights[r * size + q] = height(r, q);
    }
    return RefPointer<TerrainPage>(new TerrainPage(size, heights, origin, minElevation, maxElevation, spacing));
}

inline RefPointer<TerrainPage> FlatPage(int size, std::uint16_t height = 1000)
{
    return MakePage(size, [height](int, int) { return height; });
}

// Uniformly random samples.
inline RefPointer<TerrainPage> RandomPage(int size, unsigned seed, const Vector2& origin = Vector2(0.0f, 0.0f),
                                          float maxElevation = 40.0f)
{
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> sample(0, 65535);
    return MakePage(
        size, [&](int, int) { return static_cast<std::uint16_t>(sample(rng)); }, origin, 0.0f, maxElevation);
}

// One triangle of the active mesh as grid (column, row) points, in the
// stored winding.
using GridPoint = std::array<int, 2>;
using GridTriangle = std::array<GridPoint, 3>;

// The grid point of a mesh vertex (origin and spacing exact in the tests).
inline GridPoint GridOf(const TerrainPage& page, const Vector3& position)
{
    return {static_cast<int>(std::lround((position.x - page.GetOrigin().x) / page.GetSpacing())),
            static_cast<int>(std::lround((position.y - page.GetOrigin().y) / page.GetSpacing()))};
}

// The active triangles (the first triangle-quantity ones).
inline std::vector<GridTriangle> ActiveTriangles(const TerrainPage& page, int offsetColumn = 0, int offsetRow = 0)
{
    std::vector<GridTriangle> triangles;
    const std::int32_t* connectivity = page.GetConnectivity();
    for (int t = 0; t < page.GetTriangleQuantity(); ++t) {
        GridTriangle triangle;
        for (int k = 0; k < 3; ++k) {
            const GridPoint p = GridOf(page, page.GetVertices()[connectivity[3 * t + k]]);
            triangle[static_cast<std::size_t>(k)] = {p[0] + offsetColumn, p[1] + offsetRow};
        }
        triangles.push_back(triangle);
    }
    return triangles;
}

// Twice the signed area in grid units, positive when counter-clockwise
// seen from +z.
inline long TwiceArea(const GridTriangle& t)
{
    return static_cast<long>(t[1][0] - t[0][0]) * (t[2][1] - t[0][1]) -
           static_cast<long>(t[1][1] - t[0][1]) * (t[2][0] - t[0][0]);
}

// The triangle rotated to start at its smallest point (winding kept), for
// comparisons as sets.
inline GridTriangle Canonical(GridTriangle t)
{
    const auto first = std::min_element(t.begin(), t.end()) - t.begin();
    std::rotate(t.begin(), t.begin() + first, t.end());
    return t;
}

inline std::vector<GridTriangle> SortedCanonical(std::vector<GridTriangle> triangles)
{
    for (GridTriangle& t : triangles) t = Canonical(t);
    std::sort(triangles.begin(), triangles.end());
    return triangles;
}

// The queued block numbers, front to rear.
inline std::vector<int> QueuedBlocks(const TerrainPage& page)
{
    std::vector<int> blocks;
    for (int k = 0; k < page.GetQueueCount(); ++k) blocks.push_back(page.PeekBlock(k));
    return blocks;
}

// The per-vertex test of the vertex pass, written out: whether an error
// delta at the grid vertex needs the vertex from the eye.
inline bool VertexNeeded(const TerrainPage& page, std::uint16_t index, float delta, const Vector3& eye,
                         const Vector3& direction, bool closeAssumption)
{
    const float tolerance = page.GetWorldTolerance();
    const Vector3 p = page.GetGridPosition(index);
    const float dx = eye.x - p.x;
    const float dy = eye.y - p.y;
    if (closeAssumption) {
        const float t = dx * direction.x + dy * direction.y;
        return delta > tolerance * (t * t);
    }
    const float dz = eye.z - p.z;
    const float r2 = dx * dx + dy * dy;
    const float d2 = r2 + dz * dz;
    return tolerance * (d2 * d2) < delta * r2;
}

// A single page under a host with the recording renderer.
struct SinglePageHost {
    explicit SinglePageHost(RefPointer<TerrainPage> page) : host(renderer, {page}, 1) { page->SetName("page"); }
    TerrainPage& Page() { return host.GetPage(0); }
    RecordingRenderer renderer;
    TerrainHost host;
};

} // namespace Tnx::test
