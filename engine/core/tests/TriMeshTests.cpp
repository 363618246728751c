/*
 * Tests TriMesh in several areas: ray-triangle intersection, world picking through rotation, scale
 * and translation, area-weighted vertex normals, stream round trips, the print tree and drawing.
 * It also covers a subclass that streams other counts than it draws, and the rejection of
 * connectivity that names missing vertices. Square builds the shared fixture, and MeshRecord
 * writes raw records to test the loader's checks.
 */
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/core/tests/support/RecordingRenderer.h"

#include "engine/core/TriMesh.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// The unit square in z = 0 as two triangles sharing the diagonal 0-2.
RefPointer<TriMesh> Square(bool withNormals = false)
{
    // The optional normals are all (9, 9, 9), so a test can see ComputeModelNormals overwrite an
    // existing array.
    return new TriMesh(4, Array<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}),
                       withNormals ? Array<Vector3>({{9, 9, 9}, {9, 9, 9}, {9, 9, 9}, {9, 9, 9}}) : nullptr, nullptr,
                       nullptr, 2, Array<std::int32_t>({0, 1, 2, 0, 2, 3}));
}

void ExpectVector(const Vector3& actual, const Vector3& expected)
{
    EXPECT_NEAR(actual.x, expected.x, 1e-6f);
    EXPECT_NEAR(actual.y, expected.y, 1e-6f);
    EXPECT_NEAR(actual.z, expected.z, 1e-6f);
}

// A whole TnxTriMesh record (layout 1.04) of three vertices.
ByteWriter MeshRecord(std::int32_t triangles, const std::vector<std::int32_t>& indices)
{
    ByteWriter w;
    // The record is a top-level "TnxTriMesh" header with the object fields, then the identity
    // matrix, a zero vector, 1.0 and a zero int. Next come a vertex count of 3 and three vertices,
    // seven zero words, a zero centre with radius 1, and finally the triangle count and indices.
    w.TopLevel().Str("TnxTriMesh").ObjectFields(1);
    const Matrix3 identity = Matrix3::IDENTITY;
    w.Bytes(&identity, sizeof identity).Vec3({0, 0, 0}).F32(1).I32(0);
    w.I32(3).Vec3({0, 0, 0}).Vec3({1, 0, 0}).Vec3({0, 1, 0});
    for (int i = 0; i < 7; ++i) w.U32(0);
    w.Vec3({0, 0, 0}).F32(1);
    w.I32(triangles);
    // The indices are written as given and never checked against the count, so a record can claim
    // more triangles than it holds.
    for (std::int32_t index : indices) w.I32(index);
    return w;
}

} // namespace

TEST(TriMeshIntersect, RayAgainstTriangleCases)
{
    // The triangle lies in z = 0, and with p0, p1, p2 order its barycentrics are b1 = x, b2 = y
    // and b0 = 1 - x - y. For example, "inside" hits (0.25, 0.25, 0) at t = 1, giving 0.5, 0.25
    // and 0.25.
    const Vector3 p0(0, 0, 0), p1(1, 0, 0), p2(0, 1, 0);
    const Vector3 down(0, 0, -1);
    const struct {
        const char* what;
        Vector3 origin, direction;
        bool reversed;
        bool hit;
        float t, b0, b1, b2;
    } cases[] = {
        {"inside", {0.25f, 0.25f, 1}, down, false, true, 1, 0.5f, 0.25f, 0.25f},
        {"behind the origin", {0.25f, 0.25f, -1}, down, false, false, 0, 0, 0, 0},
        {"other winding", {0.25f, 0.5f, 1}, down, true, true, 1, 0.25f, 0.5f, 0.25f},
        {"from below, upward", {0.25f, 0.25f, -2}, {0, 0, 1}, false, true, 2, 0.5f, 0.25f, 0.25f},
        {"in the plane", {-1, 0.25f, 0}, {1, 0, 0}, false, false, 0, 0, 0, 0},
        {"on the edge p0 p1", {0.5f, 0, 1}, down, false, true, 1, 0.5f, 0.5f, 0},
        {"on the long edge", {0.5f, 0.5f, 1}, down, false, true, 1, 0, 0.5f, 0.5f},
        {"on the vertex p1", {1, 0, 1}, down, false, true, 1, 0, 1, 0},
        {"just outside an edge", {0.5f, -0.001f, 1}, down, false, false, 0, 0, 0, 0},
        {"just past the long edge", {0.5f, 0.501f, 1}, down, false, false, 0, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The -7 sentinels show whether a miss wrote any output.
        float b0 = -7, b1 = -7, b2 = -7, t = -7;
        const bool hit = c.reversed ? TriMesh::IntersectRayTriangle(c.origin, c.direction, p0, p2, p1, b0, b1, b2, t)
                                    : TriMesh::IntersectRayTriangle(c.origin, c.direction, p0, p1, p2, b0, b1, b2, t);
        ASSERT_EQ(hit, c.hit);
        if (!hit) {
            EXPECT_EQ(t, -7) << "a miss writes nothing";
            continue;
        }
        EXPECT_NEAR(t, c.t, 1e-6f);
        EXPECT_NEAR(b0, c.b0, 1e-6f);
        EXPECT_NEAR(b1, c.b1, 1e-6f);
        EXPECT_NEAR(b2, c.b2, 1e-6f);
    }
}

TEST(TriMeshPick, WorldRaysThroughATurnedScaledMovedMesh)
{
    RefPointer<TriMesh> mesh = Square();
    // A quarter turn about z (x goes to y), scale 2, moved to (5, 0, 0):
    // model (0.5, 0.5, 0) on the shared diagonal is world (4, 1, 0).
    mesh->worldRotate = Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1);
    mesh->worldScale = 2;
    mesh->worldTranslate = Vector3(5, 0, 0);

    Spatial::PickArray results;
    // World (4, 1, 0) is the model point (0.5, 0.5, 0) on the shared diagonal, so both triangles
    // report in index order. The ray starts 3 above it.
    mesh->Pick(Vector3(4, 1, 3), Vector3(0, 0, -1), results);
    ASSERT_EQ(results.size(), 2u) << "both triangles of the shared edge";
    for (std::size_t i = 0; i < results.size(); ++i) {
        auto* hit = dynamic_cast<TriMesh::PickResult*>(results[i].get());
        ASSERT_TRUE(hit);
        EXPECT_EQ(hit->picked.get(), mesh.get());
        EXPECT_EQ(hit->triangle, static_cast<int>(i));
        // The parameter is the world distance of 3, not the model distance of 1.5 that scale 2
        // would give.
        EXPECT_NEAR(hit->rayParameter, 3.0f, 1e-6f) << "the world distance";
        Vector3 p0, p1, p2;
        mesh->GetTriangleVertices(hit->triangle, p0, p1, p2);
        ExpectVector(p0 * hit->b0 + p1 * hit->b1 + p2 * hit->b2, Vector3(0.5f, 0.5f, 0));
    }

    // Inside one triangle only; then a miss beside the mesh.
    results.clear();
    // Undoing the move, the scale and the turn: (4.5, 1.5) becomes (-0.5, 1.5), then (-0.25,
    // 0.75), then model (0.75, 0.25). Since x > y, only triangle 0 is hit.
    mesh->Pick(Vector3(4.5f, 1.5f, 10), Vector3(0, 0, -1), results);  // model (0.75, 0.25)
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(static_cast<TriMesh::PickResult&>(*results[0]).triangle, 0);
    EXPECT_NEAR(results[0]->rayParameter, 10.0f, 1e-5f);
    results.clear();
    // World (6, 1) maps to model (0.5, -0.5), which lies outside the square.
    mesh->Pick(Vector3(6, 1, 3), Vector3(0, 0, -1), results);
    EXPECT_TRUE(results.empty());

    // A collapsed mesh has no hits.
    mesh->worldScale = 0;
    mesh->Pick(Vector3(4, 1, 3), Vector3(0, 0, -1), results);
    EXPECT_TRUE(results.empty());
}

TEST(TriMeshNormals, AreaWeightedUnitNormalsAndUnusedVerticesAtZero)
{
    RefPointer<TriMesh> square = Square(true);
    square->ComputeModelNormals();
    for (int i = 0; i < 4; ++i) ExpectVector(square->GetNormals()[i], Vector3(0, 0, 1));

    // A big triangle in z = 0 (cross product length 4) and a small one in
    // x = 0 (length 1) share vertex 0; vertex 5 is used by neither. No normal
    // array yet: one is made.
    RefPointer<TriMesh> mesh =
        new TriMesh(6, Array<Vector3>({{0, 0, 0}, {2, 0, 0}, {0, 2, 0}, {0, 1, 0}, {0, 0, 1}, {7, 7, 7}}), nullptr,
                    nullptr, nullptr, 2, Array<std::int32_t>({0, 1, 2, 0, 3, 4}));
    ASSERT_EQ(mesh->GetNormals(), nullptr);
    mesh->ComputeModelNormals();
    ASSERT_NE(mesh->GetNormals(), nullptr);
    const Vector3* n = mesh->GetNormals();
    // Unnormalised cross products are summed, which weights each triangle by its area: (0, 0, 4) +
    // (1, 0, 0) = (1, 0, 4). Its length is the square root of 17.
    ExpectVector(n[0], Vector3(1, 0, 4) * (1.0f / std::sqrt(17.0f)));
    ExpectVector(n[1], Vector3(0, 0, 1));
    ExpectVector(n[3], Vector3(1, 0, 0));
    // An unused vertex keeps a zero normal instead of being normalised.
    EXPECT_EQ(n[5], Vector3(0, 0, 0));
}

TEST(TriMeshNormals, MadeAtALoweredVertexQuantityTheyCoverEveryVertex)
{
    // Only the first triangle and its three vertices are active when the
    // normals are made; restoring the full mesh then reads all four.
    RefPointer<TriMesh> square = Square();
    square->SetVertexQuantity(3);
    square->SetTriangleQuantity(1);
    square->ComputeModelNormals();
    ASSERT_NE(square->GetNormals(), nullptr);
    EXPECT_EQ(square->GetVertexQuantity(), 3);
    EXPECT_EQ(square->GetVertexCapacity(), 4);
    EXPECT_EQ(square->GetTriangleQuantity(), 1);
    // The array is sized to the capacity of 4, and vertex 3, which no active triangle uses, is
    // left at zero.
    EXPECT_EQ(square->GetNormals()[3], Vector3(0, 0, 0));

    square->SetVertexQuantity(4);
    square->SetTriangleQuantity(2);
    square->ComputeModelNormals();
    for (int i = 0; i < 4; ++i) ExpectVector(square->GetNormals()[i], Vector3(0, 0, 1));
    RefPointer<TriMesh> loaded = LoadRecords<TriMesh>(SaveRecords(square));
    ASSERT_TRUE(loaded);
    // The round trip keeps the normal made for vertex 3.
    ExpectVector(loaded->GetNormals()[3], Vector3(0, 0, 1));
}

TEST(TriMeshStream, RoundTripPrintAndDraw)
{
    RefPointer<TriMesh> mesh = Square();
    mesh->SetName("floor");
    // A saved buffer is the record plus the top-level header, so the record alone must equal
    // GetStreamSize.
    EXPECT_EQ(mesh->GetStreamSize(), static_cast<int>(SaveRecords(mesh).size()) - SceneStream::TOP_LEVEL_SIZE);
    RefPointer<TriMesh> loaded = LoadRecords<TriMesh>(SaveRecords(mesh));
    ASSERT_TRUE(loaded);
    ASSERT_EQ(loaded->GetTriangleQuantity(), 2);
    EXPECT_EQ(std::vector<std::int32_t>(loaded->GetConnectivity(), loaded->GetConnectivity() + 6),
              (std::vector<std::int32_t>{0, 1, 2, 0, 2, 3}));

    std::unique_ptr<PrintTree> tree = mesh->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(1), "triangle quantity = 2");
    const PrintTree* triangles = tree->GetChild(1);
    ASSERT_TRUE(triangles);
    EXPECT_EQ(*triangles->GetString(0), "triangles");
    EXPECT_EQ(*triangles->GetString(2), "<    0,    2,    3>");

    // A lowered quantity is what is saved and picked; it cannot pass the
    // triangles the connectivity holds.
    loaded->SetTriangleQuantity(1);
    EXPECT_EQ(LoadRecords<TriMesh>(SaveRecords(loaded))->GetTriangleQuantity(), 1);
    Spatial::PickArray picks;
    loaded->Pick(Vector3(0.5f, 0.5f, 1), Vector3(0, 0, -1), picks);
    EXPECT_EQ(picks.size(), 1u);
    // A quantity above the two triangles the connectivity holds is clamped to 2.
    loaded->SetTriangleQuantity(5);
    EXPECT_EQ(loaded->GetTriangleQuantity(), 2);

    // Drawn with the effective states first, then the mesh operation.
    RecordingRenderer renderer;
    mesh->UpdateRenderStates();
    // The render states are updated before drawing, and the last of the 13 recorded calls is the
    // draw of "floor".
    mesh->Draw(renderer);
    ASSERT_EQ(renderer.calls.size(), 13u);
    EXPECT_EQ(renderer.calls.back(), "draw floor");
    EXPECT_EQ(renderer.states.back(), mesh.get());
}

// A mesh that draws a lowered part of itself but streams and counts the
// full arrays, as a mesh with a changing active part does.
class FullStreamMesh : public TriMesh {
public:
    FullStreamMesh()
        : TriMesh(4, Array<Vector3>({{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}), nullptr, nullptr,
                  Array<Vector2>({{0, 0}, {1, 0}, {1, 1}, {0, 1}}), 2, Array<std::int32_t>({0, 1, 2, 0, 2, 3}))
    {
    }

protected:
    // Streaming uses the capacity and two triangles, so lowering the active quantities changes
    // neither the record nor its sizes.
    int GetStreamedVertexQuantity() const override { return GetVertexCapacity(); }
    int GetStreamedTriangleQuantity() const override { return 2; }
};

TEST(TriMeshStream, AClassMayStreamOtherCountsThanItDraws)
{
    RefPointer<TriMesh> plain = Square();
    RefPointer<FullStreamMesh> full(new FullStreamMesh);
    const int fullStream = full->GetStreamSize();
    const int fullMemory = full->GetMemorySize();
    full->SetVertexQuantity(3);
    full->SetTriangleQuantity(1);
    EXPECT_EQ(full->GetStreamSize(), fullStream);
    EXPECT_EQ(full->GetMemorySize(), fullMemory);
    // The print tree shows the record.
    std::unique_ptr<PrintTree> tree = full->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(1), "triangle quantity = 2");
    EXPECT_EQ(*tree->GetChild(0)->GetChild(1)->GetString(0), "vertices");
    EXPECT_TRUE(tree->GetChild(0)->GetChild(1)->GetString(4));
    const std::vector<std::uint8_t> bytes = SaveRecords(full);
    EXPECT_EQ(static_cast<int>(bytes.size()), fullStream + SceneStream::TOP_LEVEL_SIZE);
    // It saves as a plain mesh: the full arrays come back.
    RefPointer<TriMesh> loaded = LoadRecords<TriMesh>(bytes);
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetVertexQuantity(), 4);
    EXPECT_EQ(loaded->GetTriangleQuantity(), 2);
    EXPECT_EQ(loaded->GetVertices()[3], Vector3(0, 1, 0));
    EXPECT_EQ(loaded->GetTextures(0)[3], Vector2(0, 1));

    // The default is the current counts: a lowered plain mesh streams less.
    const int plainStream = plain->GetStreamSize();
    plain->SetVertexQuantity(3);
    plain->SetTriangleQuantity(1);
    // Dropping one vertex removes one Vector3 (12 bytes), and dropping one triangle removes three
    // int32 indices (12 bytes).
    EXPECT_EQ(plain->GetStreamSize(), plainStream - 12 - 12);
    loaded = LoadRecords<TriMesh>(SaveRecords(plain));
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetVertexQuantity(), 3);
    EXPECT_EQ(loaded->GetTriangleQuantity(), 1);
}

TEST(TriMeshStream, TrianglesNamingMissingVerticesFailTheLoad)
{
    const struct {
        const char* what;
        std::int32_t triangles;
        std::vector<std::int32_t> indices;
        bool loads;
    } cases[] = {
        {"valid", 1, {0, 1, 2}, true},
        {"no triangles", 0, {}, true},
        {"index equal to the vertex quantity", 1, {0, 1, 3}, false},
        {"negative index", 1, {0, -1, 2}, false},
        {"negative triangle quantity", -1, {}, false},
        {"more triangles than bytes", 2, {0, 1, 2}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::int64_t before = Object::GetLiveCount();
        RefPointer<TriMesh> mesh = LoadRecords<TriMesh>(MeshRecord(c.triangles, c.indices).bytes);
        EXPECT_EQ(static_cast<bool>(mesh), c.loads);
        // The mesh is released before comparing, so the live count must return to its earlier
        // value whether or not the load succeeded. A failed load must leave no objects behind.
        mesh = nullptr;
        EXPECT_EQ(Object::GetLiveCount(), before);
    }
}
