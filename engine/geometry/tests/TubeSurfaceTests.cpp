/*
 * Tests for sweeping a curve into a tube mesh: how vertices, seams, rings and texture coordinates
 * are laid out for closed and open tubes, where ring vertices sit around the curve, how the mesh
 * and the sweep parameters round-trip through the scene stream without the curve, and how counts
 * that cannot be swept leave an empty mesh. Every test builds its tube through MakeTube or the
 * full constructor, then reads the arrays that construction produced.
 */
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/core/tests/support/TestCurves.h"

#include "engine/geometry/TubeSurface.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// The default radial function: a fixed radius of 0.75.
float Constant(float) { return 0.75f; }
// Grows along a unit line: r(t) = 1 + t.
float Widening(float t) { return 1.0f + t; }

// Passes m medial and s slice samples, asks for normals and maps texture coordinates from (0, 0)
// to (1, 1).
RefPointer<TubeSurface> MakeTube(std::unique_ptr<ParametricCurve> curve, bool closed, int m, int s, bool byLength,
                                 const Vector3& up, float (*radial)(float) = &Constant)
{
    return RefPointer<TubeSurface>(new TubeSurface(std::move(curve), radial, closed, m, s, byLength, true, up,
                                                   Vector2(0.0f, 0.0f), Vector2(1.0f, 1.0f)));
}

} // namespace

TEST(TubeSurfaceLayout, CountsSeamsRingsAndTextureSteps)
{
    struct Case {
        bool closed;
        int vertices;
        int triangles;
        int textureRings;
    };
    // With m = 4 and s = 3, each ring has s + 1 = 4 vertices, its last one the seam copy. Closed
    // gives m + 1 = 5 rings: 20 vertices, 2 * 3 * 4 = 24 triangles and texture v in 4 steps. Open
    // gives 4 rings: 16 vertices, 18 triangles and 3 steps.
    for (const Case& c : {Case{true, 20, 24, 4}, Case{false, 16, 18, 3}}) {
        SCOPED_TRACE(c.closed ? "closed" : "open");
        RefPointer<TubeSurface> tube = MakeTube(std::make_unique<HelixCurve>(3.0f), c.closed, 4, 3, false, Vector3::UNIT_Z);
        ASSERT_EQ(tube->GetVertexQuantity(), c.vertices);
        ASSERT_EQ(tube->GetTriangleQuantity(), c.triangles);
        const Vector3* v = tube->GetVertices();
        const Vector2* uv = tube->GetTextures(0);
        for (int i = 0; i <= c.textureRings; ++i) {
            // The seam vertex repeats the ring's first position and normal, while its u is 1
            // instead of 0.
            EXPECT_EQ(v[4 * i + 3], v[4 * i]) << "seam of ring " << i;
            EXPECT_EQ(tube->GetNormals()[4 * i + 3], tube->GetNormals()[4 * i]);
            for (int j = 0; j <= 3; ++j) {
                EXPECT_EQ(uv[4 * i + j], Vector2(static_cast<float>(j) / 3.0f, static_cast<float>(i) / static_cast<float>(c.textureRings)));
            }
        }
        if (c.closed) {
            // Closed, the extra ring (vertices 16 to 19) repeats ring 0.
            for (int j = 0; j <= 3; ++j) EXPECT_EQ(v[16 + j], v[j]) << "ring 4 copies ring 0";
        }
        // The first quad joins ring 0 and ring 1, four vertices apart: (0, 4, 1) and (1, 4, 5).
        const std::vector<std::int32_t> firstTwo = {0, 4, 1, 1, 4, 5};
        EXPECT_EQ(std::vector<std::int32_t>(tube->GetConnectivity(), tube->GetConnectivity() + 6), firstTwo);
    }
}

// A circle of radius 3 swept closed by arc length with radius 0.75: every
// vertex lies on its ring, in the plane across the curve, with an outward
// unit normal.
TEST(TubeSurfaceGeometry, RingsAroundACurvedPath)
{
    const HelixCurve circle(3.0f);
    for (const Vector3& up : {Vector3::UNIT_Z, Vector3::ZERO}) {
        SCOPED_TRACE(up == Vector3::ZERO ? "curve frame" : "up vector");
        const int m = 12;
        const int s = 8;
        RefPointer<TubeSurface> tube = MakeTube(std::make_unique<HelixCurve>(3.0f), true, m, s, true, up);
        for (int i = 0; i < m; ++i) {
            // By arc length, ring i sits at length i * L / m, turned back into a curve parameter
            // to find its centre. Vertex j of ring i is at i * (s + 1) + j.
            const float t = circle.GetTime(static_cast<float>(i) * circle.GetTotalLength() / m, 32, 1e-6f);
            const Vector3 centre = circle.GetPosition(t);
            const Vector3 tangent = circle.GetTangent(t);
            for (int j = 0; j <= s; ++j) {
                const Vector3 offset = tube->GetVertices()[i * (s + 1) + j] - centre;
                EXPECT_NEAR(offset.Length(), 0.75f, 1e-5f);
                EXPECT_NEAR(offset.Dot(tangent), 0.0f, 1e-5f);
                const Vector3& normal = tube->GetNormals()[i * (s + 1) + j];
                EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
                EXPECT_GT(normal.Dot(offset), 0.0f);
            }
        }
        // The triangles wind against the vertex normals (right hand inward).
        Vector3 p0, p1, p2;
        tube->GetTriangleVertices(0, p0, p1, p2);
        EXPECT_LT((p1 - p0).Cross(p2 - p0).Dot(tube->GetNormals()[0]), 0.0f);
    }
}

// A straight path along x with up +z: the first ring vertex (angle 0) lies
// along N = B x T, which points along +z; the radius follows the radial
// function of the parameter.
TEST(TubeSurfaceGeometry, StraightPathWithUpVectorAndVaryingRadius)
{
    const int m = 5;
    const int s = 4;
    RefPointer<TubeSurface> tube =
        MakeTube(std::make_unique<LineCurve>(Vector3(0.0f, 0.0f, 0.0f), Vector3(8.0f, 0.0f, 0.0f)), false, m, s, false,
                 Vector3::UNIT_Z, &Widening);
    // Not by arc length and open, ring i sits at t = i / (m - 1), so the last ring is at t = 1
    // with radius 2. With s = 4, ring[1] is a quarter turn from ring[0], along plus or minus y.
    for (int i = 0; i < m; ++i) {
        const float t = static_cast<float>(i) / (m - 1);
        const Vector3 centre(8.0f * t, 0.0f, 0.0f);
        const Vector3* ring = tube->GetVertices() + i * (s + 1);
        EXPECT_NEAR((ring[0] - centre).z, 1.0f + t, 1e-5f);
        EXPECT_NEAR(std::fabs((ring[1] - centre).y), 1.0f + t, 1e-5f);
        for (int j = 0; j < s; ++j) EXPECT_NEAR((ring[j] - centre).Length(), 1.0f + t, 1e-5f);
        // Open ends use one-sided differences; every normal is unit length.
        for (int j = 0; j <= s; ++j) EXPECT_NEAR(tube->GetNormals()[i * (s + 1) + j].Length(), 1.0f, 1e-5f);
    }
    // The last vertex of the last ring gets the uv maximum.
    EXPECT_EQ(tube->GetTextures(0)[(m - 1) * (s + 1) + s], Vector2(1.0f, 1.0f));
}

TEST(TubeSurfaceStream, MeshAndParametersRoundTripWithoutTheCurve)
{
    // Normals not wanted, with a tilted up vector and an uneven uv range, so every saved parameter
    // differs from MakeTube's.
    RefPointer<TubeSurface> tube(new TubeSurface(std::make_unique<HelixCurve>(2.0f, 1.0f), &Constant, false, 3, 5, true,
                                                 false, Vector3(0.0f, 0.5f, 1.0f), Vector2(0.25f, -1.0f),
                                                 Vector2(2.0f, 3.5f)));
    tube->SetName("pipe");
    const std::vector<std::uint8_t> first = SaveRecords(tube.get());
    // The tube's own parameters add 39 bytes after the mesh record.
    EXPECT_EQ(first.size(), static_cast<std::size_t>(SceneStream::TOP_LEVEL_SIZE + tube->TriMesh::GetStreamSize() + 39));
    RefPointer<Object> loaded = LoadRecords(first);
    ASSERT_TRUE(loaded);
    auto* copy = loaded->CastTo<TubeSurface>();
    ASSERT_TRUE(copy);
    // The curve and the radial function are not saved, so the copy has neither; the mesh is 3
    // rings of 6 vertices.
    EXPECT_EQ(copy->GetMedial(), nullptr);
    EXPECT_EQ(copy->GetRadial(), nullptr);
    EXPECT_FALSE(copy->IsClosed());
    EXPECT_EQ(copy->GetMedialSamples(), 3);
    EXPECT_EQ(copy->GetSliceSamples(), 5);
    EXPECT_TRUE(copy->SamplesByArcLength());
    EXPECT_FALSE(copy->WantsNormals());
    EXPECT_EQ(copy->GetUpVector(), Vector3(0.0f, 0.5f, 1.0f));
    EXPECT_EQ(copy->GetUVMin(), Vector2(0.25f, -1.0f));
    EXPECT_EQ(copy->GetUVMax(), Vector2(2.0f, 3.5f));
    EXPECT_EQ(copy->GetVertexQuantity(), 18);
    EXPECT_EQ(SaveRecords(copy), first);

    std::unique_ptr<PrintTree> tree = copy->BuildPrintTree();
    const char* lines[] = {"TnxTubeSurface <pipe>", "closed = false", "medial samples= 3", "slice samples= 5",
                           "sample by arc length = true", "want normals = false",
                           "up vector = (x: 0.000000, y: 0.500000, z: 1.000000)", "uv min = (x: 0.250000, y: -1.000000)",
                           "uv max = (x: 2.000000, y: 3.500000)"};
    // Nine own lines in this order, with the spacing exactly as printed; the mesh's tree is child
    // 0.
    ASSERT_EQ(tree->GetLineQuantity(), 9);
    for (int i = 0; i < 9; ++i) EXPECT_EQ(*tree->GetString(i), lines[i]);
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxTriMesh <pipe>");
}

TEST(TubeSurfaceInput, CountsItCannotSweepLeaveAnEmptyMesh)
{
    std::vector<std::string> lines;
    // Debug output is caught for the count checked at the end; the previous sink is put back
    // before that check.
    platform::win32::DebugSink previous =
        platform::win32::SetDebugSink([&](const std::string& text) { lines.push_back(text); });
    struct Case {
        bool closed;
        int m;
        int s;
    };
    // Open needs m of at least 2 and closed m of at least 1, and both need s of at least 1. Each
    // case gives an empty mesh, keeps the given m, and still saves and loads.
    for (const Case& c : {Case{false, 1, 4}, Case{false, 0, 4}, Case{true, 0, 4}, Case{true, -3, 4}, Case{true, 3, 0},
                          Case{false, 3, -1}}) {
        SCOPED_TRACE(testing::Message() << c.closed << " " << c.m << " " << c.s);
        RefPointer<TubeSurface> tube = MakeTube(std::make_unique<HelixCurve>(1.0f), c.closed, c.m, c.s, true, Vector3::UNIT_Z);
        EXPECT_EQ(tube->GetVertexQuantity(), 0);
        EXPECT_EQ(tube->GetTriangleQuantity(), 0);
        EXPECT_EQ(tube->GetMedialSamples(), c.m);
        EXPECT_TRUE(LoadRecords(SaveRecords(tube.get())));
    }
    // The smallest tubes that can be swept.
    EXPECT_EQ(MakeTube(std::make_unique<HelixCurve>(1.0f), true, 1, 1, false, Vector3::UNIT_Z)->GetVertexQuantity(), 4);
    EXPECT_EQ(MakeTube(std::make_unique<HelixCurve>(1.0f), false, 2, 1, false, Vector3::UNIT_Z)->GetTriangleQuantity(), 2);
    platform::win32::SetDebugSink(previous);
    // Six messages, as many as the rejected cases.
    EXPECT_EQ(lines.size(), 6u);
}
