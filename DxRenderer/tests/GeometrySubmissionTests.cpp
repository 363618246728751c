// Geometry submission on the recording back end: the vertex layout and bytes,
// the indices, the world matrix, the order of the calls, and what cannot or
// need not be drawn.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A triangle facing the camera of AttachCamera.
const std::vector<Vector3> TRIANGLE = {Vector3(-1.0f, -1.0f, 0.0f), Vector3(1.0f, -1.0f, 0.0f),
                                       Vector3(0.0f, 1.0f, 0.0f)};

// Draws one scene per frame.
struct Fixture : RecordedRenderer {
    Fixture() : RecordedRenderer(d3d8::RecordConfig::Default(), true) {}
    // Prepares the scene, then draws one whole frame of it.
    void Frame(Spatial& scene)
    {
        Prepare(scene);
        DrawFrame(*renderer, scene);
    }
};

} // namespace

// Each vertex packs a 12-byte position, then an optional 12-byte normal, an optional 4-byte
// colour, and 8 bytes per coordinate set. The set count runs up to the highest unit that has
// coordinates or is reserved. For example, "unit 3 reserved above unit 1" with normals gives 12 +
// 12 + 4 × 8 = 56 bytes and D3DFVF_TEX4.
TEST(GeometrySubmission, TheVertexLayoutFollowsTheArraysAndTheReservedUnits)
{
    struct Row {
        const char* what;
        bool normals, colors;
        std::vector<int> coordinateUnits;
        // A value of -1 means no unit is reserved before the frame.
        int reservedUnit;
        const char* fvf;
        UINT stride;
        // Counts the coordinate sets in each vertex, including zero-filled sets for units that
        // have no coordinates.
        int sets;
    };
    const Row rows[] = {
        {"positions only", false, false, {}, -1, "D3DFVF_XYZ", 12, 0},
        {"normals and colours", true, true, {}, -1, "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE", 28, 0},
        {"units 0 and 1", true, true, {0, 1}, -1, "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE|D3DFVF_TEX2", 44, 2},
        {"unit 2 reserved, no coordinates", false, false, {}, 2, "D3DFVF_XYZ|D3DFVF_TEX3", 36, 3},
        {"unit 3 only", false, true, {3}, -1, "D3DFVF_XYZ|D3DFVF_DIFFUSE|D3DFVF_TEX4", 48, 4},
        {"unit 3 reserved above unit 1", true, false, {1}, 3, "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_TEX4", 56, 4},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        Fixture f;
        MeshParts parts;
        if (row.normals)
            parts.normals = {Vector3(0, 0, 1), Vector3(0, 0, 1), Vector3(0, 0, 1)};
        if (row.colors)
            parts.colors = {ColorRGB(1.0f, 0.5f, 0.0f), ColorRGB(0, 0, 0), ColorRGB(1, 1, 1)};
        for (int unit : row.coordinateUnits) {
            // Unit 0 gets u = 0.1 and unit 1 gets u = 0.2, so each set can be told apart in the
            // vertex bytes.
            const float u = 0.1f * static_cast<float>(unit + 1);
            parts.texture[unit] = {Vector2(u, 0.25f), Vector2(u, 0.5f), Vector2(u, 0.75f)};
        }
        RefPointer<TriMesh> mesh = MakeMesh(TRIANGLE, {0, 1, 2}, parts);
        if (row.reservedUnit >= 0) {
            // AllocateTextureUnit returns the unit it reserved. The reservation is made before the
            // frame so that the layout must include that unit.
            ASSERT_EQ(f.renderer->AllocateTextureUnit(row.reservedUnit), row.reservedUnit);
        }
        f.Frame(*mesh);

        ASSERT_EQ(f.recording->Draws().size(), 1u);
        const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
        EXPECT_EQ(d3d8::FvfText(draw.state.fvf), row.fvf);
        EXPECT_EQ(draw.state.streamStride, row.stride);
        // Three vertices of stride bytes each, for example 3 × 44 = 132 for "units 0 and 1".
        ASSERT_EQ(draw.vertices.size(), 3 * row.stride);
        for (std::size_t v = 0; v < 3; ++v) {
            const std::size_t base = v * row.stride;
            EXPECT_EQ(FloatAt(draw.vertices, base), TRIANGLE[v].x);
            EXPECT_EQ(FloatAt(draw.vertices, base + 4), TRIANGLE[v].y);
            std::size_t offset = base + 12;
            if (row.normals) {
                // The normal's z component sits 8 bytes into the normal and is 1.
                EXPECT_EQ(FloatAt(draw.vertices, offset + 8), 1.0f);
                offset += 12;
            }
            if (row.colors) {
                // Colours are ARGB with alpha 0xFF. Green 0.5 × 255 = 127.5 becomes 0x7F, so (1,
                // 0.5, 0) gives 0xFFFF7F00.
                const DWORD colors[] = {0xFFFF7F00u, 0xFF000000u, 0xFFFFFFFFu};
                EXPECT_EQ(DwordAt(draw.vertices, offset), colors[v]);
                offset += 4;
            }
            for (int set = 0; set < row.sets; ++set, offset += 8) {
                const bool filled =
                    std::find(row.coordinateUnits.begin(), row.coordinateUnits.end(), set) != row.coordinateUnits.end();
                // A filled set has u = 0.1 × (set + 1) and v = 0.25 × (vertex + 1), giving 0.25,
                // 0.5 and 0.75. A set that is only reserved reads as zeros.
                EXPECT_EQ(FloatAt(draw.vertices, offset), filled ? 0.1f * static_cast<float>(set + 1) : 0.0f)
                    << "set " << set;
                EXPECT_EQ(FloatAt(draw.vertices, offset + 4), filled ? 0.25f * static_cast<float>(v + 1) : 0.0f)
                    << "set " << set;
            }
        }
        EXPECT_EQ(draw.indices, (std::vector<WORD>{0, 1, 2}));
    }
}

TEST(GeometrySubmission, OneMeshIsOneWorldMatrixTwoNewBuffersAndOneDrawInThisOrder)
{
    Fixture f;
    MeshParts parts;
    parts.colors = {ColorRGB(1, 0, 0), ColorRGB(0, 1, 0), ColorRGB(0, 0, 1)};
    RefPointer<TriMesh> mesh = MakeMesh(TRIANGLE, {0, 1, 2}, parts);
    Prepare(*mesh);
    ASSERT_TRUE(f.renderer->BeginScene());
    // The calls are cleared after BeginScene, so only the calls made by Draw remain.
    f.recording->ClearCalls();
    f.renderer->Draw(*mesh);
    std::vector<std::string> calls = f.recording.Texts();
    // The world transform plus the ten calls listed below.
    ASSERT_EQ(calls.size(), 11u);
    // rfind with position 0 returns 0 only for a prefix match. Only the prefix is checked, because
    // the matrix values follow it.
    EXPECT_EQ(calls[0].rfind("SetTransform(D3DTS_WORLD, ", 0), 0u);
    // WithoutSerials replaces object serials, which is why each buffer appears as VertexBuffer# or
    // IndexBuffer#.
    const std::vector<std::string> rest = WithoutSerials({calls.begin() + 1, calls.end()});
    // The vertex buffer holds 48 bytes: 3 vertices × (12 position + 4 colour). The index buffer
    // holds 6 bytes: 3 16-bit indices. The draw covers 3 vertices and 1 triangle.
    EXPECT_EQ(rest, (std::vector<std::string>{
                        "CreateVertexBuffer(48, D3DUSAGE_WRITEONLY, D3DFVF_XYZ|D3DFVF_DIFFUSE, D3DPOOL_MANAGED)",
                        "Lock(VertexBuffer#, 0, 0, 0x00000000)",
                        "Unlock(VertexBuffer#)",
                        "SetStreamSource(0, VertexBuffer#, 16)",
                        "SetVertexShader(D3DFVF_XYZ|D3DFVF_DIFFUSE)",
                        "CreateIndexBuffer(6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED)",
                        "Lock(IndexBuffer#, 0, 6, 0x00000000)",
                        "Unlock(IndexBuffer#)",
                        "SetIndices(IndexBuffer#, 0)",
                        "DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 3, 0, 1)",
                    }));
    f.renderer->EndScene();
}

TEST(GeometrySubmission, TheWorldMatrixIsTheScaledTransposedRotationAndTheTranslation)
{
    Fixture f;
    RefPointer<Node> node = new Node;
    RefPointer<TriMesh> mesh = MakeMesh(TRIANGLE, {0, 1, 2});
    node->AttachChild(mesh.get());
    // A quarter turn about z, then translation (1, 2, 3) and scale 2.
    node->localRotate = Matrix3(0.0f, -1.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
    node->localTranslate = Vector3(1.0f, 2.0f, 3.0f);
    node->localScale = 2.0f;
    f.camera->SetFrame(Vector3(0.0f, 0.0f, 30.0f), Vector3(-1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
    f.Frame(*node);
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    const D3DMATRIX& world = f.recording->Draws()[0].state.world;
    // Rows 0 to 2 are twice the transpose of localRotate. Row 3 is the translation, followed by 1.
    const float expected[4][4] = {{0, 2, 0, 0}, {-2, 0, 0, 0}, {0, 0, 2, 0}, {1, 2, 3, 1}};
    for (int row = 0; row < 4; ++row) {
        for (int column = 0; column < 4; ++column) {
            EXPECT_NEAR(world.m[row][column], expected[row][column], 1e-6f) << row << "," << column;
        }
    }
    // The device maps a model point where the engine puts it.
    const Vector3 p(1.0f, 0.0f, 0.0f);
    const Vector3 engine = mesh->worldRotate * p * mesh->worldScale + mesh->worldTranslate;
    // The device multiplies row vectors by the matrix. For p = (1, 0, 0) this gives (0, 2, 0) +
    // (1, 2, 3) = (1, 4, 3). The engine gives rotate·p = (0, 1, 0), scaled by 2 and moved by (1,
    // 2, 3), which is the same point.
    EXPECT_NEAR(p.x * world._11 + p.y * world._21 + p.z * world._31 + world._41, engine.x, 1e-5f);
    EXPECT_NEAR(p.x * world._12 + p.y * world._22 + p.z * world._32 + world._42, engine.y, 1e-5f);
}

TEST(GeometrySubmission, SixteenBitIndicesReachAll65536VerticesAndNoMore)
{
    Fixture f;
    DebugLines debug;
    // The vertices form a grid of 256 columns: x runs from -1 to 1 across each row, and y steps up
    // once every 256 vertices.
    auto strip = [](int vertices) {
        std::vector<Vector3> points(static_cast<std::size_t>(vertices));
        for (int i = 0; i < vertices; ++i) {
            points[static_cast<std::size_t>(i)] = Vector3(-1.0f + 2.0f * static_cast<float>(i % 256) / 255.0f,
                                                          -1.0f + 2.0f * static_cast<float>(i / 256) / 256.0f, 0.0f);
        }
        std::vector<std::int32_t> triangles;
        // The loop uses disjoint triples. For 65536 vertices they cover 0 to 65534, and for 65537
        // they cover 0 to 65534 as well.
        for (int i = 0; i + 2 < vertices; i += 3)
            triangles.insert(triangles.end(), {i, i + 1, i + 2});
        // The last vertex too.
        triangles.insert(triangles.end(), {vertices - 3, vertices - 2, vertices - 1});
        // The name given here is the one quoted in the debug message.
        return MakeMesh(points, triangles, {}, vertices > 65536 ? "too big" : "just fits");
    };

    RefPointer<TriMesh> fits = strip(65536);
    f.Frame(*fits);
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    const std::vector<WORD>& indices = f.recording->Draws()[0].indices;
    // 65535 is the largest value a WORD can hold, so the last vertex is reachable.
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 65535);
    EXPECT_EQ(indices.front(), 0);
    // No debug line is written for a mesh that fits.
    EXPECT_TRUE(debug.lines.empty());

    f.recording->ClearCalls();
    RefPointer<TriMesh> tooBig = strip(65537);
    f.Frame(*tooBig);
    // The mesh is drawn twice, yet exactly one debug line is expected below, so the report is not
    // repeated on the second frame.
    f.Frame(*tooBig);
    EXPECT_TRUE(f.recording->Draws().empty());
    // The oversized mesh is skipped before any buffer is created.
    EXPECT_TRUE(f.recording.Texts({"CreateVertexBuffer", "CreateIndexBuffer", "DrawIndexedPrimitive"}).empty());
    ASSERT_EQ(debug.lines.size(), 1u);
    EXPECT_NE(debug.lines[0].find("\"too big\" has 65537 vertices"), std::string::npos) << debug.lines[0];
}

TEST(GeometrySubmission, EmptyMeshesDrawNothingAndALoweredTriangleCountIsHonoured)
{
    Fixture f;
    RefPointer<Node> scene = new Node;
    RefPointer<TriMesh> noTriangles = MakeMesh(TRIANGLE, {});
    // A default TriMesh, which has no vertices at all.
    RefPointer<TriMesh> noVertices = new TriMesh;
    RefPointer<TriMesh> lowered =
        MakeMesh({Vector3(-1, -1, 0), Vector3(1, -1, 0), Vector3(0, 1, 0), Vector3(0, 2, 0)}, {0, 1, 2, 0, 2, 3});
    // Only the first of the two triangles remains.
    lowered->SetTriangleQuantity(1);
    scene->AttachChild(noTriangles.get());
    scene->AttachChild(noVertices.get());
    f.Frame(*scene);
    EXPECT_TRUE(f.recording->Draws().empty());
    // Empty meshes do not even set a world matrix.
    EXPECT_TRUE(f.recording.Texts({"SetTransform", "CreateVertexBuffer", "CreateIndexBuffer"}).empty());

    scene->AttachChild(lowered.get());
    f.Frame(*scene);
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    EXPECT_EQ(f.recording->Draws()[0].primitiveCount, 1u);
    // Only one triangle is drawn, but all four vertices are still uploaded. The index buffer holds
    // 6 bytes: the lowered triangle's three 16-bit indices.
    EXPECT_EQ(f.recording->Draws()[0].numVertices, 4u);
    EXPECT_EQ(f.recording.Texts({"CreateIndexBuffer"}),
              (std::vector<std::string>{"CreateIndexBuffer(6, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED)"}));
}

TEST(GeometrySubmission, BuffersDoNotPileUpOverAThousandFrames)
{
    Fixture f;
    RefPointer<Node> scene = new Node;
    for (int i = 0; i < 3; ++i) {
        RefPointer<TriMesh> mesh = MakeMesh(TRIANGLE, {0, 1, 2});
        mesh->localTranslate = Vector3(static_cast<float>(i), 0.0f, 0.0f);
        scene->AttachChild(mesh.get());
    }
    Prepare(*scene);
    // The recorded calls are cleared at frames 0, 100 and so on up to 900.
    for (int frame = 0; frame < 1000; ++frame) {
        DrawFrame(*f.renderer, *scene);
        if (frame % 100 == 0)
            f.recording->ClearCalls();
    }
    // Only the buffers still bound are alive.
    EXPECT_LE(d3d8::GetLiveObjects().vertexBuffers, 1);
    EXPECT_LE(d3d8::GetLiveObjects().indexBuffers, 1);
    // Once the renderer and camera are dropped, nothing may remain alive.
    f.renderer = nullptr;
    f.camera = nullptr;
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST(GeometrySubmission, WithoutAnActiveBumpMapTheBumpCoordinatesAndColoursAreLeftAlone)
{
    Fixture f;
    MeshParts parts;
    parts.colors = {ColorRGB(0.2f, 0.4f, 0.6f), ColorRGB(0.2f, 0.4f, 0.6f), ColorRGB(0.2f, 0.4f, 0.6f)};
    parts.texture[0] = {Vector2(0, 0), Vector2(1, 0), Vector2(0, 1)};
    parts.texture[Geometry::BUMP_UNIT] = {Vector2(5, 5), Vector2(6, 6), Vector2(7, 7)};
    RefPointer<TriMesh> mesh = MakeMesh(TRIANGLE, {0, 1, 2}, parts);
    // The frame is drawn with no bump map active.
    ASSERT_EQ(f.renderer->GetActiveBumpMap(), nullptr);
    f.Frame(*mesh);
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
    // One set, from unit 0; the colours as they are.
    EXPECT_EQ(d3d8::FvfText(draw.state.fvf), "D3DFVF_XYZ|D3DFVF_DIFFUSE|D3DFVF_TEX1");
    // Each vertex takes 12 + 4 + 8 = 24 bytes. The second vertex's u, at 24 + 16 = 40, reads 1
    // from unit 0 rather than 6 from the bump coordinates.
    EXPECT_EQ(FloatAt(draw.vertices, 16 + 24), 1.0f);
    // The colour, at offset 12, is the mesh's own colour in device form.
    EXPECT_EQ(DwordAt(draw.vertices, 12), DxRenderer::DeviceColor(ColorRGB(0.2f, 0.4f, 0.6f)));
    // The mesh's stored colours are not modified either.
    EXPECT_EQ(mesh->GetColors()[0], ColorRGB(0.2f, 0.4f, 0.6f));
    // The mesh's own texture state (the default one) was applied once.
    EXPECT_EQ(f.recording.Texts({"SetTexture"}), (std::vector<std::string>{"SetTexture(0, NULL)"}));
}
