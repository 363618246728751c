/*
 * Tests the Bézier patch kinds for vertex and triangle counts, tessellation against closed-form
 * evaluation, bit-for-bit agreement with a recursive subdivision, exact planar reproduction,
 * connectivity layout, crack-free shared edges, stream round trips, rejection of malformed records
 * and print output. MakePatch builds each kind over consecutive control-point indices. A cylinder
 * with a nonzero cylinder level gets it by saving the patch, rewriting the last int of its record
 * and reloading it. Each tessellation check sizes a target from GetVerticesPerPatch and
 * GetTrianglesPerPatch and passes vertex and triangle starts that Tessellate advances, so several
 * patches can fill one target in turn. Parameters lists the (u, v) of each emitted vertex in the
 * order Tessellate writes them, which lets the tests compare every field against Exact vertex by
 * vertex.
 */
#include "RecursiveTessellation.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/geometry/tests/support/BezierOracle.h"

#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/BezierRectangle.h"
#include "engine/geometry/BezierTriangle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <set>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Order matters: KindName indexes its table by the enumerator's value, and ALL_KINDS lists the
// same six.
enum class Kind { Rect2, Rect3, Cyl2, Cyl3, Tri2, Tri3 };

const char* KindName(Kind kind)
{
    // One entry per Kind in declaration order; the table must stay in step with the enum.
    static const char* names[] = {"Rectangle2", "Rectangle3", "Cylinder2", "Cylinder3", "Triangle2", "Triangle3"};
    return names[static_cast<int>(kind)];
}

// Cubic kinds report 3 and quadratic ones 2; the counts test checks GetDegree against this.
int Degree(Kind kind) { return kind == Kind::Rect3 || kind == Kind::Cyl3 || kind == Kind::Tri3 ? 3 : 2; }

// A cylinder with cylinder level k: only files carry k > 0, so the record is
// edited (k is its last field).
RefPointer<BezierPatch> WithCylinderLevel(BezierPatch* patch, int k)
{
    // held takes the new patch; with k == 0 it is returned as built.
    RefPointer<BezierPatch> held(patch);
    if (k == 0) return held;
    // Saves the patch, overwrites the final 4 bytes of the record with k and loads the result; the
    // stream test shows that a cylinder record ends in its cylinder level.
    RefPointer<Object> loaded = Reloaded(patch, [k](std::vector<std::uint8_t>& bytes) { PutInt(bytes, bytes.size() - 4, k); });
    // A failed load yields a null pointer, which the counts test catches with ASSERT_TRUE.
    return RefPointer<BezierPatch>(loaded ? loaded->CastTo<BezierPatch>() : nullptr);
}

// A patch of the kind whose indices start at first (cylinder level k).
RefPointer<BezierPatch> MakePatch(Kind kind, int first = 0, int k = 0)
{
    // Index counts follow each net's shape: (d+1)^2 for rectangles (9, 16), two curves of d+1
    // points for cylinders (6, 8), and (d+1)(d+2)/2 for triangles (6, 10); Indices(first, n) gives
    // first, first+1, ..., as the stream test's 5 + i check relies on.
    switch (kind) {
    case Kind::Rect2: return RefPointer<BezierPatch>(new BezierRectangle2(Indices(first, 9)));
    case Kind::Rect3: return RefPointer<BezierPatch>(new BezierRectangle3(Indices(first, 16)));
    case Kind::Cyl2: return WithCylinderLevel(new BezierCylinder2(Indices(first, 6)), k);
    case Kind::Cyl3: return WithCylinderLevel(new BezierCylinder3(Indices(first, 8)), k);
    case Kind::Tri2: return RefPointer<BezierPatch>(new BezierTriangle2(Indices(first, 6)));
    case Kind::Tri3: return RefPointer<BezierPatch>(new BezierTriangle3(Indices(first, 10)));
    }
    // Reached only for a value outside Kind.
    return nullptr;
}

// Control values without structure (no plane, no symmetry).
std::vector<Vector3> Scattered(int count, float seed)
{
    // Deterministic for a given seed, so every run sees the same net; the mix of sines and cosines
    // with the i and i % 3 terms keeps the points off any common plane.
    std::vector<Vector3> points;
    for (int i = 0; i < count; ++i) {
        const float a = seed + 1.7f * static_cast<float>(i);
        points.emplace_back(4.0f * std::sin(a), 3.0f * std::cos(1.3f * a) + 0.5f * static_cast<float>(i),
                            2.0f * std::sin(0.7f * a + 1.0f) + static_cast<float>(i % 3));
    }
    return points;
}

// The patch's closed form at (u, v): what = 0 position, 1 d/du, 2 d/dv.
D3 Exact(Kind kind, const BezierPatch& patch, const std::vector<D3>& net, double u, double v, int what)
{
    // Evaluates through the patch's own index array, so a net that starts at a later control point
    // reads the matching entries of net.
    const std::int32_t* idx = patch.GetIndices();
    const int d = patch.GetDegree();
    if (kind == Kind::Tri2 || kind == Kind::Tri3) {
        // Triangle nets are stored row by row, row j holding d+1-j points, so row j starts at
        // j(d+1) - j(j-1)/2 = j(2d+3-j)/2; for d = 2 the rows start at 0, 3 and 5.
        return TriangleEval(d, [&](int i, int j) { return net[static_cast<std::size_t>(idx[j * (2 * d + 3 - j) / 2 + i])]; }, u, v, what);
    }
    // A cylinder is linear in v between its two curves, so its tensor net has only two rows (dv =
    // 1).
    const int dv = (kind == Kind::Cyl2 || kind == Kind::Cyl3) ? 1 : d;
    // Tensor nets are row-major, with d+1 points per row in u.
    return TensorEval(d, dv, [&](int i, int j) { return net[static_cast<std::size_t>(idx[j * (d + 1) + i])]; }, u, v, what);
}

// (u, v) of every local vertex of the patch at the level.
std::vector<std::array<double, 2>> Parameters(Kind kind, const BezierPatch& patch, int level)
{
    std::vector<std::array<double, 2>> uv;
    // n intervals along u at the level; level 2 gives n = 4.
    const int n = 1 << level;
    if (kind == Kind::Tri2 || kind == Kind::Tri3) {
        // Row r of the triangle grid holds n+1-r vertices, (n+1)(n+2)/2 in all; at level 1 that is
        // 3 + 2 + 1 = 6.
        for (int r = 0; r <= n; ++r) {
            for (int t = 0; t <= n - r; ++t) uv.push_back({double(t) / n, double(r) / n});
        }
        return uv;
    }
    // A cylinder's row count comes from its cylinder level, not from the tessellation level: K =
    // 1, L = 0 gives 2 intervals in v and 2 x 3 = 6 vertices, as in the counts table.
    const int rows = (kind == Kind::Cyl2 || kind == Kind::Cyl3) ? 1 << static_cast<const BezierCylinder&>(patch).GetCylinderLevel() : n;
    // Row-major in u within each v row, which is the order in which Tessellate's output is
    // compared.
    for (int j = 0; j <= rows; ++j) {
        for (int i = 0; i <= n; ++i) uv.push_back({double(i) / n, double(j) / rows});
    }
    return uv;
}

// Component by component, with what appended to any failure message.
void ExpectNear(const D3& expected, const Vector3& actual, double tolerance, const std::string& what)
{
    EXPECT_NEAR(actual.x, expected.x, tolerance) << what;
    EXPECT_NEAR(actual.y, expected.y, tolerance) << what;
    EXPECT_NEAR(actual.z, expected.z, tolerance) << what;
}

// The tests iterate this so every kind is covered, in declaration order.
const Kind ALL_KINDS[] = {Kind::Rect2, Kind::Rect3, Kind::Cyl2, Kind::Cyl3, Kind::Tri2, Kind::Tri3};

} // namespace

// Rectangles give (2^L+1)^2 vertices and 2*4^L triangles, cylinders (2^L+1)(2^K+1) and 2*2^L*2^K,
// triangles (2^L+1)(2^L+2)/2 and 4^L; each row below is one instance.
TEST(BezierPatchCounts, VerticesAndTrianglesByKindAndLevel)
{
    struct Case {
        Kind kind;
        int k;
        int level;
        int vertices;
        int triangles;
    };
    // The last row, level 12, checks that a 4097 x 4097 rectangle grid (16,785,409 vertices and
    // 33,554,432 triangles) is still counted correctly in an int.
    const Case cases[] = {
        {Kind::Tri2, 0, 0, 3, 1},      {Kind::Tri3, 0, 1, 6, 4},       {Kind::Tri2, 0, 2, 15, 16},
        {Kind::Tri3, 0, 4, 153, 256},  {Kind::Rect2, 0, 0, 4, 2},      {Kind::Rect3, 0, 1, 9, 8},
        {Kind::Rect2, 0, 2, 25, 32},   {Kind::Rect3, 0, 4, 289, 512},  {Kind::Cyl2, 0, 0, 4, 2},
        {Kind::Cyl3, 0, 1, 6, 4},      {Kind::Cyl2, 0, 4, 34, 32},     {Kind::Cyl2, 1, 0, 6, 4},
        {Kind::Cyl3, 1, 1, 9, 8},      {Kind::Cyl3, 1, 4, 51, 64},     {Kind::Cyl2, 2, 3, 45, 64},
        {Kind::Rect2, 0, 12, 4097 * 4097, 2 * (1 << 24)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << KindName(c.kind) << " K=" << c.k << " L=" << c.level);
        // K changes only cylinders; the other kinds ignore it.
        RefPointer<BezierPatch> patch = MakePatch(c.kind, 0, c.k);
        ASSERT_TRUE(patch);
        EXPECT_EQ(patch->GetVerticesPerPatch(c.level), c.vertices);
        EXPECT_EQ(patch->GetTrianglesPerPatch(c.level), c.triangles);
        EXPECT_EQ(patch->GetDegree(), Degree(c.kind));
    }
}

// Positions, colours, texture coordinates and normals against the closed
// form, for every kind at levels 0 to 5, with and without optional arrays.
TEST(BezierPatchTessellation, MatchesClosedFormAtEveryGridParameter)
{
    // Sixteen points cover the largest net, a cubic rectangle, since every kind starts at index 0.
    const std::vector<Vector3> points = Scattered(16, 0.3f);
    const std::vector<Vector3> colorSource = Scattered(16, 2.1f);
    std::vector<ColorRGB> colors;
    std::vector<Vector2> textures;
    std::vector<D3> pointNet, colorNet, textureNet;
    for (int i = 0; i < 16; ++i) {
        const Vector3& c = colorSource[static_cast<std::size_t>(i)];
        colors.emplace_back(c.x, c.y, c.z);
        // Texture coordinates reuse the colour source's z and x; textureNet mirrors them with z =
        // 0 so that Exact can evaluate them as 3-vectors.
        textures.emplace_back(c.z, c.x);
        pointNet.push_back(ToD3(points[static_cast<std::size_t>(i)]));
        colorNet.push_back(ToD3(c));
        textureNet.push_back({c.z, c.x, 0});
    }
    for (Kind kind : ALL_KINDS) {
        // Cylinders are also tried at cylinder levels 1 and 2; the other kinds run once with K =
        // 0.
        for (int k = 0; k <= ((kind == Kind::Cyl2 || kind == Kind::Cyl3) ? 2 : 0); ++k) {
            for (int level = 0; level <= 5; ++level) {
                for (bool optional : {false, true}) {
                    SCOPED_TRACE(testing::Message() << KindName(kind) << " K=" << k << " L=" << level << " optional " << optional);
                    RefPointer<BezierPatch> patch = MakePatch(kind, 0, k);
                    const int v = patch->GetVerticesPerPatch(level);
                    const int t = patch->GetTrianglesPerPatch(level);
                    // The three flags request the optional normal, colour and texture arrays
                    // together.
                    TriMesh target = MakeTarget(v, t, optional, optional, optional);
                    int vertexStart = 0;
                    int triangleStart = 0;
                    // Colour and texture sources are passed even when the target lacks those
                    // arrays; in that case only positions are checked.
                    patch->Tessellate(level, points.data(), colors.data(), textures.data(), target, vertexStart, triangleStart);
                    ASSERT_EQ(vertexStart, v);
                    ASSERT_EQ(triangleStart, t);
                    // Its order must match Tessellate's vertex order, so a layout mismatch shows
                    // up as value failures at shifted vertices.
                    const auto uv = Parameters(kind, *patch, level);
                    ASSERT_EQ(static_cast<int>(uv.size()), v);
                    for (int i = 0; i < v; ++i) {
                        const double u = uv[static_cast<std::size_t>(i)][0];
                        const double w = uv[static_cast<std::size_t>(i)][1];
                        const std::string at = "vertex " + std::to_string(i);
                        ExpectNear(Exact(kind, *patch, pointNet, u, w, 0), target.GetVertices()[i], 2e-4, at);
                        // Without the optional arrays the target has no colours, textures or
                        // normals to read.
                        if (!optional) continue;
                        const ColorRGB& c = target.GetColors()[i];
                        ExpectNear(Exact(kind, *patch, colorNet, u, w, 0), Vector3(c.r, c.g, c.b), 2e-4, at + " colour");
                        const Vector2& tc = target.GetTextures(0)[i];
                        ExpectNear(Exact(kind, *patch, textureNet, u, w, 0), Vector3(tc.x, tc.y, 0), 2e-4, at + " uv");
                        // The expected normal is the unit cross product of d/du and d/dv, checked
                        // at ten times the position tolerance.
                        const D3 normal = Exact(kind, *patch, pointNet, u, w, 1).Cross(Exact(kind, *patch, pointNet, u, w, 2)).Unit();
                        ExpectNear(normal, target.GetNormals()[i], 2e-3, at + " normal");
                    }
                }
            }
        }
    }
}

namespace {

// Every kind, level and array set, two patches into one target, against
// the recursive subdivision: equal bit for bit.
void ExpectTessellationsEqualTheRecursiveOnes(const std::vector<Vector3>& points, const std::vector<ColorRGB>& colors,
                                              const std::vector<Vector2>& textures, int maxLevel)
{
    // Two arrays match when both are absent, or when both are present with identical bytes; memcmp
    // also tells signed zeros apart and accepts identical NaNs, where == on floats would not.
    const auto same = [](const auto* a, const auto* b, int count) {
        return (a == nullptr) == (b == nullptr) &&
               (a == nullptr || std::memcmp(a, b, sizeof(*a) * static_cast<std::size_t>(count)) == 0);
    };
    for (Kind kind : ALL_KINDS) {
        const bool cylinder = kind == Kind::Cyl2 || kind == Kind::Cyl3;
        const int degree = Degree(kind);
        // Cylinders also run cylinder levels 0 to 4.
        for (int k = 0; k <= (cylinder ? 4 : 0); ++k) {
            for (int level = 0; level <= maxLevel; ++level) {
                for (bool optional : {false, true}) {
                    SCOPED_TRACE(testing::Message()
                                 << KindName(kind) << " K=" << k << " L=" << level << " optional " << optional);
                    // The second patch's net starts at control point 10.
                    const RefPointer<BezierPatch> patches[2] = {MakePatch(kind, 0, k), MakePatch(kind, 10, k)};
                    const int v = patches[0]->GetVerticesPerPatch(level);
                    const int t = patches[0]->GetTrianglesPerPatch(level);
                    // Each target holds both patches, so the second patch's vertices and triangles
                    // land after the first patch's.
                    TriMesh iterative = MakeTarget(2 * v, 2 * t, optional, optional, optional);
                    TriMesh recursive = MakeTarget(2 * v, 2 * t, optional, optional, optional);
                    // Index 0 tracks the iterative target and index 1 the recursive one.
                    int vertexStarts[2] = {0, 0};
                    int triangleStarts[2] = {0, 0};
                    for (const RefPointer<BezierPatch>& patch : patches) {
                        patch->Tessellate(level, points.data(), colors.data(), textures.data(), iterative,
                                          vertexStarts[0], triangleStarts[0]);
                        if (kind == Kind::Tri2 || kind == Kind::Tri3) {
                            // The recursive triangle routine takes the patch's index array, degree
                            // and level directly.
                            recursive::TessellateTriangle(patch->GetIndices(), degree, level, points.data(),
                                                          colors.data(), textures.data(), recursive, vertexStarts[1],
                                                          triangleStarts[1]);
                        } else {
                            // For cylinders the net has one interval in v and the v level passed
                            // below is the cylinder level K; rectangles subdivide both directions
                            // to the same level.
                            const bezier::TensorNet net{patch->GetIndices(), degree, cylinder ? 1 : degree};
                            recursive::TessellateTensor(net, level, cylinder ? k : level, points.data(), colors.data(),
                                                        textures.data(), recursive, vertexStarts[1], triangleStarts[1]);
                        }
                    }
                    // Both walks must place the same counts before their arrays are compared.
                    ASSERT_EQ(vertexStarts[0], vertexStarts[1]);
                    ASSERT_EQ(triangleStarts[0], triangleStarts[1]);
                    // Only the 2v vertices written are compared; both targets were sized for
                    // exactly that many.
                    EXPECT_TRUE(same(iterative.GetVertices(), recursive.GetVertices(), 2 * v)) << "positions";
                    EXPECT_TRUE(same(iterative.GetNormals(), recursive.GetNormals(), 2 * v)) << "normals";
                    EXPECT_TRUE(same(iterative.GetColors(), recursive.GetColors(), 2 * v)) << "colours";
                    EXPECT_TRUE(same(iterative.GetTextures(0), recursive.GetTextures(0), 2 * v))
                        << "texture coordinates";
                }
            }
        }
    }
}

} // namespace

// The tessellation walks each patch's grid once for all its fields; every
// vertex still comes from the same operations on the same operands as in
// the recursive midpoint subdivision first written, so the arrays are equal
// bit for bit: every kind, level and array set, two patches into one target.
TEST(BezierPatchTessellation, EqualsTheRecursiveSubdivisionBitForBit)
{
    for (float scale : {1.0f, 3e37f}) {
        // Near the largest floats the second derivatives overflow: no
        // shortcut may assume that halving between equal ones gives them back.
        std::vector<Vector3> points = Scattered(26, 0.9f);
        // The huge scale multiplies positions only; colours and textures stay at ordinary sizes.
        for (Vector3& p : points) p *= scale;
        // Twenty-six entries are needed because the second patch's indices run from 10 up to 25
        // for a cubic rectangle.
        const std::vector<Vector3> colorSource = Scattered(26, 5.3f);
        std::vector<ColorRGB> colors;
        std::vector<Vector2> textures;
        for (const Vector3& c : colorSource) {
            colors.emplace_back(0.1f * c.x, c.y, -c.z);
            textures.emplace_back(c.z, 0.25f * c.x);
        }
        // Eight levels at normal scale and four at the huge one.
        ExpectTessellationsEqualTheRecursiveOnes(points, colors, textures, scale == 1.0f ? 8 : 4);
    }
}

// A net that is a regular grid of a plane (dyadic numbers) gives that grid
// exactly, with one normal everywhere.
TEST(BezierPatchTessellation, PlanarNetsReproduceThePlaneExactly)
{
    // The offsets are dyadic fractions, chosen so that the expected grid points can be compared
    // with EXPECT_EQ.
    const Vector3 origin(1.0f, -2.0f, 0.5f);
    const Vector3 e1(0.5f, 0.25f, 0.0f);
    const Vector3 e2(-0.125f, 0.5f, 1.0f);
    // du = d e1 and dv = d e2 with d > 0, so the patch normal points along e1 x e2.
    const Vector3 unit = e1.UnitCross(e2);
    for (Kind kind : ALL_KINDS) {
        const int d = Degree(kind);
        const bool triangle = kind == Kind::Tri2 || kind == Kind::Tri3;
        const bool cylinder = kind == Kind::Cyl2 || kind == Kind::Cyl3;
        // Control point j (d+1) + i (triangles: row by row) at origin + i e1 + j e2 (scaled along v for cylinders).
        std::vector<Vector3> net;
        for (int j = 0; j <= (cylinder ? 1 : d); ++j) {
            for (int i = 0; i <= (triangle ? d - j : d); ++i) {
                // Evenly spaced control points reproduce the linear map, so the point at (u, v) is
                // origin + d u e1 + d v e2; a cylinder's second curve sits at d e2 so its straight
                // v direction follows the same map.
                net.push_back(origin + static_cast<float>(i) * e1 + static_cast<float>(cylinder ? d * j : j) * e2);
            }
        }
        for (int level = 0; level <= 5; ++level) {
            SCOPED_TRACE(testing::Message() << KindName(kind) << " L=" << level);
            // Cylinder level 2 gives cylinders five rows of vertices.
            RefPointer<BezierPatch> patch = MakePatch(kind, 0, cylinder ? 2 : 0);
            const int v = patch->GetVerticesPerPatch(level);
            TriMesh target = MakeTarget(v, patch->GetTrianglesPerPatch(level), true, false, false);
            int vertexStart = 0;
            int triangleStart = 0;
            // Null colour and texture sources go with a target that only asks for normals.
            patch->Tessellate(level, net.data(), nullptr, nullptr, target, vertexStart, triangleStart);
            const auto uv = Parameters(kind, *patch, level);
            for (int i = 0; i < v; ++i) {
                const auto p = uv[static_cast<std::size_t>(i)];
                // For a quadratic at level 1, the parameter (0.5, 0) gives origin + e1, which is
                // the middle control point.
                const Vector3 expected = origin + static_cast<float>(d * p[0]) * e1 + static_cast<float>(d * p[1]) * e2;
                EXPECT_EQ(target.GetVertices()[i], expected) << "vertex " << i;
                ExpectNear(ToD3(unit), target.GetNormals()[i], 1e-6, "normal " + std::to_string(i));
            }
        }
    }
}

// Checks connectivity layout: exact index lists for two small cases, then per-kind range and
// coverage checks for two patches in one target.
TEST(BezierPatchTessellation, ConnectivityOrderAndPlacementInASharedTarget)
{
    // Two quadratic rectangles at level 0, one after the other.
    {
        RefPointer<BezierPatch> first = MakePatch(Kind::Rect2);
        RefPointer<BezierPatch> second = MakePatch(Kind::Rect2);
        const std::vector<Vector3> points = Scattered(9, 0.0f);
        TriMesh target = MakeTarget(8, 4, false, false, false);
        int vertexStart = 0;
        int triangleStart = 0;
        first->Tessellate(0, points.data(), nullptr, nullptr, target, vertexStart, triangleStart);
        second->Tessellate(0, points.data(), nullptr, nullptr, target, vertexStart, triangleStart);
        EXPECT_EQ(vertexStart, 8);
        EXPECT_EQ(triangleStart, 4);
        // Level-0 rectangle vertices are the corners in row-major order (0 and 1 along u at v = 0,
        // then 2 and 3), split into (0,1,2) and (1,3,2); the second patch repeats this pattern
        // shifted by its vertex start of 4.
        const std::vector<std::int32_t> expected = {0, 1, 2, 1, 3, 2, 4, 5, 6, 5, 7, 6};
        EXPECT_EQ(std::vector<std::int32_t>(target.GetConnectivity(), target.GetConnectivity() + 12), expected);
    }
    // The triangle grid at level 1.
    {
        RefPointer<BezierPatch> patch = MakePatch(Kind::Tri2);
        const std::vector<Vector3> points = Scattered(6, 0.0f);
        TriMesh target = MakeTarget(6, 4, false, false, false);
        int vertexStart = 0;
        int triangleStart = 0;
        patch->Tessellate(1, points.data(), nullptr, nullptr, target, vertexStart, triangleStart);
        // Level-1 triangle vertices are rows 0,1,2 / 3,4 / 5; the four triangles are the upright
        // (0,1,3), (1,2,4) and (3,4,5) and the inverted (1,4,3).
        const std::vector<std::int32_t> expected = {0, 1, 3, 1, 4, 3, 1, 2, 4, 3, 4, 5};
        EXPECT_EQ(std::vector<std::int32_t>(target.GetConnectivity(), target.GetConnectivity() + 12), expected);
    }
    // Every kind: two patches at level 2; each patch's triangles use exactly
    // its own vertices, each of them, and no triangle is degenerate.
    const std::vector<Vector3> points = Scattered(16, 1.0f);
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(KindName(kind));
        // Both patches use the same indices; K = 1 only changes the cylinders.
        RefPointer<BezierPatch> patches[2] = {MakePatch(kind, 0, 1), MakePatch(kind, 0, 1)};
        const int v = patches[0]->GetVerticesPerPatch(2);
        const int t = patches[0]->GetTrianglesPerPatch(2);
        TriMesh target = MakeTarget(2 * v, 2 * t, true, false, false);
        int vertexStart = 0;
        int triangleStart = 0;
        for (int p = 0; p < 2; ++p) {
            patches[p]->Tessellate(2, points.data(), nullptr, nullptr, target, vertexStart, triangleStart);
            EXPECT_EQ(vertexStart, (p + 1) * v);
            EXPECT_EQ(triangleStart, (p + 1) * t);
        }
        for (int p = 0; p < 2; ++p) {
            std::set<int> used;
            // Patch p's triangles occupy connectivity entries 3pt to 3(p+1)t, and its vertices
            // occupy the range pv to (p+1)v.
            for (int e = 3 * p * t; e < 3 * (p + 1) * t; e += 3) {
                const std::int32_t* tri = target.GetConnectivity() + e;
                for (int c = 0; c < 3; ++c) {
                    EXPECT_GE(tri[c], p * v);
                    EXPECT_LT(tri[c], (p + 1) * v);
                    used.insert(tri[c]);
                }
                EXPECT_TRUE(tri[0] != tri[1] && tri[1] != tri[2] && tri[0] != tri[2]);
            }
            // A count equal to v means that no vertex of the patch is left unreferenced.
            EXPECT_EQ(static_cast<int>(used.size()), v);
        }
    }
}

// Neighbouring patches that share an edge's control points share its
// vertices: no cracks.
TEST(BezierPatchTessellation, SharedEdgesCoincide)
{
    // Two cubic rectangles side by side: the right column of the first net is
    // the left column of the second.
    std::vector<Vector3> points = Scattered(28, 0.9f);
    // The second net's left column reuses control points 3, 7, 11 and 15, which form the first
    // net's right column; its other twelve entries take 16 to 27, so 28 points suffice.
    auto* right = new std::int32_t[16];
    for (int j = 0; j < 4; ++j) {
        right[j * 4] = j * 4 + 3;  // shared column
        for (int i = 1; i < 4; ++i) right[j * 4 + i] = 16 + j * 3 + (i - 1);
    }
    RefPointer<BezierPatch> left = MakePatch(Kind::Rect3);
    RefPointer<BezierPatch> neighbour(new BezierRectangle3(right));
    const int level = 4;
    const int n = 1 << level;
    const int v = left->GetVerticesPerPatch(level);
    TriMesh target = MakeTarget(2 * v, 2 * left->GetTrianglesPerPatch(level), true, false, false);
    int vertexStart = 0;
    int triangleStart = 0;
    left->Tessellate(level, points.data(), nullptr, nullptr, target, vertexStart, triangleStart);
    neighbour->Tessellate(level, points.data(), nullptr, nullptr, target, vertexStart, triangleStart);
    for (int j = 0; j <= n; ++j) {
        // Vertex j(n+1)+n ends row j of the left patch and v + j(n+1) starts row j of the right
        // one; with n = 16 the last pair is 288 and v + 272.
        EXPECT_EQ(target.GetVertices()[j * (n + 1) + n], target.GetVertices()[v + j * (n + 1)]) << "row " << j;
    }

    // Two cubic triangles sharing their bottom edge b(i, 0).
    std::vector<std::int32_t> second = {0, 1, 2, 3, 10, 11, 12, 13, 14, 15};
    RefPointer<BezierPatch> a = MakePatch(Kind::Tri3);
    // The second triangle reuses points 0 to 3, the first triangle's row 0, and takes points 10 to
    // 15 for the rest of its net.
    auto* indices = new std::int32_t[10];
    std::copy(second.begin(), second.end(), indices);
    RefPointer<BezierPatch> b(new BezierTriangle3(indices));
    const int tv = a->GetVerticesPerPatch(level);
    TriMesh triangles = MakeTarget(2 * tv, 2 * a->GetTrianglesPerPatch(level), false, false, false);
    vertexStart = 0;
    triangleStart = 0;
    a->Tessellate(level, points.data(), nullptr, nullptr, triangles, vertexStart, triangleStart);
    b->Tessellate(level, points.data(), nullptr, nullptr, triangles, vertexStart, triangleStart);
    // The first n+1 vertices of each triangle grid form row r = 0, so vertex t of one grid must
    // equal vertex tv + t of the other.
    for (int t = 0; t <= n; ++t) {
        EXPECT_EQ(triangles.GetVertices()[t], triangles.GetVertices()[tv + t]) << "column " << t;
    }
}

// Colours and texture coordinates follow the patch's degree, not a bilinear
// blend; the centre of a quadratic bump rises by a quarter of the bump.
TEST(BezierPatchTessellation, QuadraticBumpAndValueNets)
{
    std::vector<Vector3> points;
    std::vector<ColorRGB> colors;
    std::vector<Vector2> textures;
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const bool middle = i == 1 && j == 1;
            // All nine y values are 3, except the middle control point, which is at 13.
            points.emplace_back(static_cast<float>(i), middle ? 13.0f : 3.0f, static_cast<float>(j));
            colors.emplace_back(0.25f, middle ? 0.75f : 0.25f, 0.5f);
            textures.emplace_back(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j));
        }
    }
    RefPointer<BezierPatch> patch = MakePatch(Kind::Rect2);
    const int level = 3;
    const int n = 1 << level;
    TriMesh target = MakeTarget(patch->GetVerticesPerPatch(level), patch->GetTrianglesPerPatch(level), true, true, true);
    int vertexStart = 0;
    int triangleStart = 0;
    patch->Tessellate(level, points.data(), colors.data(), textures.data(), target, vertexStart, triangleStart);
    // With n = 8 the centre (u = v = 1/2) is vertex 4 x 9 + 4 = 40.
    const int centre = (n / 2) * (n + 1) + n / 2;
    // The middle control point's weight at the centre is (2 x 1/2 x 1/2)^2 = 1/4, so y = 3 + 10/4
    // = 5.5, and the evenly spaced x and z give 1.
    EXPECT_EQ(target.GetVertices()[centre], Vector3(1.0f, 5.5f, 1.0f));
    // Green rises the same way: 0.25 + 0.5/4 = 0.375.
    EXPECT_EQ(target.GetColors()[centre], ColorRGB(0.25f, 0.375f, 0.5f));
    // dP/du = (2, 0, 0) and dP/dv = (0, 0, 2) at the top of the bump.
    ExpectNear({0.0, -1.0, 0.0}, target.GetNormals()[centre], 1e-6, "centre normal");
    for (int j = 0; j <= n; ++j) {
        for (int i = 0; i <= n; ++i) {
            // The texture control values 0.5 i and 0.5 j are evenly spaced, so the patch
            // reproduces (u, v) exactly.
            EXPECT_EQ(target.GetTextures(0)[j * (n + 1) + i], Vector2(static_cast<float>(i) / n, static_cast<float>(j) / n));
        }
    }
}

TEST(BezierPatchTessellation, CylinderRowsAreLinearBetweenTheCurves)
{
    // L = 0, K = 1: three rows of two; the middle row halves the curves' ends.
    std::vector<Vector3> points = Scattered(6, 0.4f);
    // Cylinder level 1 gives three rows of two vertices at level 0.
    RefPointer<BezierPatch> patch = MakePatch(Kind::Cyl2, 0, 1);
    TriMesh target = MakeTarget(6, 4, false, false, false);
    int vertexStart = 0;
    int triangleStart = 0;
    patch->Tessellate(0, points.data(), nullptr, nullptr, target, vertexStart, triangleStart);
    // Vertex 2 starts the middle row, halfway between the first curve's start (point 0) and the
    // second curve's start (point 3); vertex 3 pairs the curves' ends, points 2 and 5.
    EXPECT_EQ(target.GetVertices()[2], 0.5f * (points[0] + points[3]));
    EXPECT_EQ(target.GetVertices()[3], 0.5f * (points[2] + points[5]));
    // The last row lies on the second curve, at its end points 3 and 5.
    EXPECT_EQ(target.GetVertices()[4], points[3]);
    EXPECT_EQ(target.GetVertices()[5], points[5]);
}

TEST(BezierPatchStream, RecordsRoundTripWithExactSizes)
{
    for (Kind kind : ALL_KINDS) {
        SCOPED_TRACE(KindName(kind));
        // First index 5 and, for cylinders, cylinder level 2, so the round trip has to carry both
        // values.
        RefPointer<BezierPatch> patch = MakePatch(kind, 5, 2);
        patch->SetName("net");
        // The saved size must equal the top-level header plus GetStreamSize, with no slack.
        const std::vector<std::uint8_t> first = SaveRecords(patch.get());
        ASSERT_EQ(first.size(), static_cast<std::size_t>(SceneStream::TOP_LEVEL_SIZE + patch->GetStreamSize()));
        RefPointer<Object> loaded = LoadRecords(first);
        ASSERT_TRUE(loaded);
        ASSERT_TRUE(loaded->IsExactType(patch->GetTypeInfo()));
        auto* copy = loaded->CastTo<BezierPatch>();
        EXPECT_EQ(copy->GetDegree(), patch->GetDegree());
        ASSERT_EQ(copy->GetIndexQuantity(), patch->GetIndexQuantity());
        // Indices from MakePatch run 5, 6, ..., so each one must reload as 5 + i.
        for (int i = 0; i < copy->GetIndexQuantity(); ++i) EXPECT_EQ(copy->GetIndices()[i], 5 + i);
        EXPECT_EQ(copy->GetVerticesPerPatch(3), patch->GetVerticesPerPatch(3));
        // Saving the copy must reproduce the first bytes exactly.
        EXPECT_EQ(SaveRecords(copy), first);
    }
    // Object's bytes plus 44 for a quadratic rectangle; a cylinder adds its level.
    RefPointer<BezierPatch> rectangle = MakePatch(Kind::Rect2);
    const int objectBytes = 4 + 19 + 4 + 4 + 4;  // type name, ID, empty name, controller link
    // 44 is the degree and the quantity (4 bytes each) plus nine 4-byte indices.
    EXPECT_EQ(rectangle->GetStreamSize(), objectBytes + 44);
    RefPointer<BezierPatch> cylinder = MakePatch(Kind::Cyl2, 0, 2);
    EXPECT_EQ(static_cast<BezierCylinder*>(cylinder.get())->GetCylinderLevel(), 2);
    // The cylinder adds 8 bytes for degree and quantity, 24 for six indices and 4 for the cylinder
    // level, which WithCylinderLevel rewrites as the record's last int.
    EXPECT_EQ(cylinder->GetStreamSize(), objectBytes - 1 + 8 + 24 + 4);  // one letter shorter
}

TEST(BezierPatchStream, MalformedRecordsFailTheLoad)
{
    RefPointer<BezierPatch> rectangle = MakePatch(Kind::Rect2);
    const std::vector<std::uint8_t> good = SaveRecords(rectangle.get());
    // In a quadratic rectangle record the degree and the quantity come just before the nine
    // indices at the end, so the degree sits 36 + 8 bytes from the end and the quantity 4 bytes
    // after it.
    const std::size_t degreeAt = good.size() - 4 * 9 - 8;
    struct Case {
        const char* what;
        std::function<void(std::vector<std::uint8_t>&)> edit;
    };
    // Each edit breaks one field in a copy of the good record; every load must fail and leave an
    // error message.
    const Case cases[] = {
        {"degree of another class", [&](auto& b) { PutInt(b, degreeAt, 3); }},
        {"quantity of another class", [&](auto& b) { PutInt(b, degreeAt + 4, 8); }},
        {"quantity of a cubic net", [&](auto& b) { PutInt(b, degreeAt + 4, 16); }},
        {"negative quantity", [&](auto& b) { PutInt(b, degreeAt + 4, -9); }},
        {"huge quantity", [&](auto& b) { PutInt(b, degreeAt + 4, 0x7FFFFFFF); }},
        {"truncated indices", [&](auto& b) { b.resize(b.size() - 6); }},
        {"abstract kind", [&](auto& b) {
             // "TnxBezierRectangle2" -> "TnxBezierRectangle" plus the quantity's... : rename in place.
             const std::string name = "TnxBezierRectangle";
             const std::size_t at = SceneStream::TOP_LEVEL_SIZE;
             // Copies the top-level header, writes the 18-letter name with its length, then skips
             // the old 4-byte length and the 19-letter name.
             std::vector<std::uint8_t> renamed(b.begin(), b.begin() + static_cast<long>(at));
             const std::int32_t length = static_cast<std::int32_t>(name.size());
             renamed.insert(renamed.end(), reinterpret_cast<const std::uint8_t*>(&length), reinterpret_cast<const std::uint8_t*>(&length) + 4);
             renamed.insert(renamed.end(), name.begin(), name.end());
             renamed.insert(renamed.end(), b.begin() + static_cast<long>(at + 4 + 19), b.end());
             b = renamed;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::uint8_t> bytes = good;
        c.edit(bytes);
        std::string error;
        // The third argument receives the reason for the failure.
        EXPECT_FALSE(LoadRecords(bytes, StreamVersion::Current(), &error));
        EXPECT_FALSE(error.empty());
    }
    // A cylinder level the counts cannot hold.
    RefPointer<BezierPatch> cylinder = MakePatch(Kind::Cyl3);
    std::vector<std::uint8_t> bytes = SaveRecords(cylinder.get());
    // Each value overwrites the same final int, the cylinder level, so the edits do not
    // accumulate.
    for (int level : {-1, 13, 40}) {
        PutInt(bytes, bytes.size() - 4, level);
        EXPECT_FALSE(LoadRecords(bytes)) << level;
    }
}

TEST(BezierPatchPrint, HeadersNestAndIndicesPrintAsDigits)
{
    auto* indices = new std::int32_t[6]{0, 1, 2, 10, 11, 12};
    RefPointer<BezierPatch> patch(new BezierTriangle2(indices));
    // rfind(prefix, 0) == 0 tests only that the text begins with the prefix; the lines after
    // TnxObject are not checked.
    const std::string text = patch->BuildPrintTree()->ToText(1);
    // Each deeper class header is indented one more space, and fields sit at six spaces; the
    // indices 0, 1, 2, 10, 11, 12 print with no separator as 012101112.
    EXPECT_EQ(text.rfind("0:  TnxBezierTriangle2\n 1:  TnxBezierTriangle\n  2:  TnxBezierPatch\n      degree = 2\n"
                         "      index quantity = 6\n      indices = 012101112\n   3:  TnxObject\n",
                         0),
              0u)
        << text;
    RefPointer<BezierPatch> cylinder = MakePatch(Kind::Cyl3, 0, 1);
    // The cylinder's tree shows its level, labelled "cyln level", under the TnxBezierCylinder
    // header and before the TnxBezierPatch header.
    EXPECT_EQ(cylinder->BuildPrintTree()->ToText(1).rfind(
                  "0:  TnxBezierCylinder3\n 1:  TnxBezierCylinder\n     cyln level = 1\n  2:  TnxBezierPatch\n", 0),
              0u)
        << cylinder->BuildPrintTree()->ToText(1);
}
