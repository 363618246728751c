// Lines, point sets, screen polygons and particles on the recording back end:
// what each draws, the transforms it draws under, what it leaves for the
// next draw, and what cannot or need not be drawn.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/effects/BumpMap.h"
#include "engine/effects/Light.h"

using namespace Tnx;
using namespace Tnx::test;

namespace {

struct Fixture : RecordedRenderer {
    // A renderer on the default recording config; DrawOne takes any type that renderer->Draw
    // accepts.
    Fixture() : RecordedRenderer(d3d8::RecordConfig::Default(), true) {}
    // The calls of drawing the drawable inside a scene.
    template <class D>
    void DrawOne(D& drawable)
    {
        // The scene begins before the clear, so the recorded calls start at the draw and end with
        // EndScene.
        ASSERT_TRUE(renderer->BeginScene());
        recording->ClearCalls();
        renderer->Draw(drawable);
        renderer->EndScene();
    }
};

// n points on a circle in the plane z = 0, with grey colours.
std::vector<Vector3> Ring(int n)
{
    std::vector<Vector3> points;
    for (int i = 0; i < n; ++i) {
        // The angle is 2π·i/n, which spaces n points evenly on the unit circle starting at (1, 0,
        // 0). For example, Ring(4) gives (1, 0), (0, 1), (-1, 0) and (0, -1), up to float
        // rounding.
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        points.emplace_back(std::cos(a), std::sin(a), 0.0f);
    }
    return points;
}

template <class T>
T* Copy(const std::vector<T>& values)
{
    // A new[] array of values.size() elements, since the drawable constructors take raw arrays.
    T* array = new T[values.size()];
    std::copy(values.begin(), values.end(), array);
    return array;
}

ColorRGB* Grey(int n)
{
    // n copies of mid grey (0.5, 0.5, 0.5).
    return Copy(std::vector<ColorRGB>(static_cast<std::size_t>(n), ColorRGB(0.5f, 0.5f, 0.5f)));
}

RefPointer<Polyline> Line(int n, bool closed, const char* name = nullptr)
{
    // The line has ring points and grey colours only; closed decides whether the last point joins
    // the first.
    RefPointer<Polyline> line = new Polyline(n, Copy(Ring(n)), nullptr, Grey(n), nullptr, closed);
    if (name)
        line->SetName(name);
    return line;
}

bool SameMatrix(const D3DMATRIX& a, const D3DMATRIX& b)
{
    // Bitwise equality, so the matrices must match exactly, with no tolerance.
    return std::memcmp(&a, &b, sizeof a) == 0;
}

} // namespace

TEST(DrawableSubmission, ALineDrawsItsSegmentsAsPairs)
{
    // With four points, closing adds the segment (3, 0), giving four pairs; the open line has
    // three.
    const struct {
        bool closed;
        std::vector<WORD> pairs;
    } rows[] = {
        {true, {0, 1, 1, 2, 2, 3, 3, 0}},
        {false, {0, 1, 1, 2, 2, 3}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.closed ? "closed" : "open");
        Fixture f;
        RefPointer<Polyline> line = Line(4, row.closed);
        f.DrawOne(*line);
        ASSERT_EQ(f.recording->Draws().size(), 1u);
        const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
        EXPECT_EQ(draw.type, D3DPT_LINELIST);
        EXPECT_TRUE(draw.indexed);
        // One line primitive per index pair.
        EXPECT_EQ(draw.primitiveCount, row.pairs.size() / 2);
        EXPECT_EQ(draw.numVertices, 4u);
        EXPECT_EQ(draw.indices, row.pairs);
    }
}

TEST(DrawableSubmission, APointSetDrawsEveryPointWhateverItsActiveQuantity)
{
    Fixture f;
    RefPointer<Polypoint> points = new Polypoint(10, Copy(Ring(10)), nullptr, nullptr, nullptr);
    // Only 4 of the 10 points are active, yet the draw still covers all 10.
    points->SetActiveQuantity(4);
    f.DrawOne(*points);
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
    EXPECT_EQ(draw.type, D3DPT_POINTLIST);
    EXPECT_FALSE(draw.indexed);
    EXPECT_EQ(draw.startVertex, 0u);
    EXPECT_EQ(draw.primitiveCount, 10u);
    EXPECT_EQ(f.recording.Texts({"DrawPrimitive"}),
              (std::vector<std::string>{"DrawPrimitive(D3DPT_POINTLIST, 0, 10)"}));
}

TEST(DrawableSubmission, AScreenPolygonIsAFanInScreenSpaceAndLeavesTheCameraAsItWas)
{
    Fixture f;
    const std::vector<Vector3> corners = {Vector3(0.1f, 0.1f, 0.5f), Vector3(0.9f, 0.1f, 0.5f),
                                          Vector3(0.95f, 0.6f, 0.5f), Vector3(0.5f, 0.9f, 0.5f),
                                          Vector3(0.05f, 0.6f, 0.5f)};
    RefPointer<ScreenPolygon> polygon = new ScreenPolygon(5, Copy(corners), nullptr, nullptr, nullptr);
    // The device state before the draw, kept to compare view and projection afterwards.
    const d3d8::ShadowState before = f.State();
    f.DrawOne(*polygon);
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
    EXPECT_EQ(draw.type, D3DPT_TRIANGLEFAN);
    // A fan of 5 corners gives 5 - 2 = 3 triangles.
    EXPECT_EQ(draw.primitiveCount, 3u);
    // Identity world, the view down -z from (0, 0, 1), the unit square.
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    D3DXMATRIX ortho;
    D3DXMatrixOrthoOffCenterRH(&ortho, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 eye(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    EXPECT_TRUE(SameMatrix(draw.state.world, identity));
    EXPECT_TRUE(SameMatrix(draw.state.view, view));
    EXPECT_TRUE(SameMatrix(draw.state.projection, ortho));
    // A corner lands where its screen coordinates say: (0.9, 0.1) maps to
    // x = 0.8 and y = -0.8 in clip space.
    const D3DXMATRIX both = [&] {
        D3DXMATRIX m;
        D3DXMatrixMultiply(&m, &view, &ortho);
        return m;
    }();
    const float x = 0.9f * both._11 + 0.1f * both._21 + 0.5f * both._31 + both._41;
    const float y = 0.9f * both._12 + 0.1f * both._22 + 0.5f * both._32 + both._42;
    EXPECT_NEAR(x, 0.8f, 1e-6f);
    EXPECT_NEAR(y, -0.8f, 1e-6f);
    // View and projection are what they were.
    const d3d8::ShadowState after = f.State();
    EXPECT_TRUE(SameMatrix(after.view, before.view));
    EXPECT_TRUE(SameMatrix(after.projection, before.projection));
    const std::vector<std::string> transforms = f.recording.Texts({"GetTransform", "SetTransform"});
    // The polygon saves view and projection, sets world, view and projection for the draw, then
    // sets the saved view and projection back: 2 + 3 + 2 = 7 calls.
    ASSERT_EQ(transforms.size(), 7u);
    EXPECT_EQ(transforms[0], "GetTransform(D3DTS_VIEW)");
    EXPECT_EQ(transforms[1], "GetTransform(D3DTS_PROJECTION)");
    EXPECT_EQ(transforms[2].rfind("SetTransform(D3DTS_WORLD", 0), 0u);
    EXPECT_EQ(transforms[3].rfind("SetTransform(D3DTS_VIEW", 0), 0u);
    EXPECT_EQ(transforms[4].rfind("SetTransform(D3DTS_PROJECTION", 0), 0u);
    EXPECT_EQ(transforms[5].rfind("SetTransform(D3DTS_VIEW", 0), 0u);
    EXPECT_EQ(transforms[6].rfind("SetTransform(D3DTS_PROJECTION", 0), 0u);
}

TEST(DrawableSubmission, ParticlesAreDrawnFromTheirQuadMeshUnderTheIdentityWorld)
{
    Fixture f;
    const int n = 3;
    RefPointer<Particles> particles = new Particles(
        n, Copy(Ring(n)), nullptr, nullptr, Copy(std::vector<float>(n, 0.25f)), true, false, false, false, false);
    // The set's own transform plays no part: the corners are world positions.
    particles->localTranslate = Vector3(5.0f, 0.0f, 0.0f);
    particles->localScale = 2.0f;
    Prepare(*particles);
    ASSERT_TRUE(f.renderer->BeginScene());
    f.recording->ClearCalls();
    particles->Draw(*f.renderer);
    f.renderer->EndScene();
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    EXPECT_TRUE(SameMatrix(draw.state.world, identity));
    EXPECT_EQ(draw.type, D3DPT_TRIANGLELIST);
    // Each particle is a quad of two triangles on four corners, so 3 particles give 6 triangles
    // and 12 vertices.
    EXPECT_EQ(draw.primitiveCount, 2u * n);
    EXPECT_EQ(draw.numVertices, 4u * n);
    // The vertices are the quad mesh's corners.
    const TriMesh& quads = *particles->GetQuadMesh();
    for (int v = 0; v < 4 * n; ++v) {
        float xyz[3];
        // The first 12 bytes of each vertex are the x, y and z floats; the stride comes from the
        // recorded stream state.
        std::memcpy(xyz, draw.vertices.data() + static_cast<std::size_t>(v) * draw.state.streamStride, 12);
        EXPECT_EQ(Vector3(xyz[0], xyz[1], xyz[2]), quads.GetVertices()[v]) << v;
    }
}

TEST(DrawableSubmission, EmptyDrawablesDrawNothing)
{
    Fixture f;
    // One point makes no segment and two corners make no triangle; the default-built and
    // zero-count drawables hold nothing.
    RefPointer<Polyline> oneEnd = Line(1, true);
    RefPointer<Polyline> noEnd = new Polyline;
    RefPointer<Polypoint> noPoint = new Polypoint;
    RefPointer<ScreenPolygon> twoCorners = new ScreenPolygon(2, Copy(Ring(2)), nullptr, nullptr, nullptr);
    RefPointer<ScreenPolygon> noMesh = new ScreenPolygon;
    RefPointer<Particles> noParticle = new Particles;
    RefPointer<Particles> zero =
        new Particles(0, nullptr, nullptr, nullptr, nullptr, false, false, false, false, false);
    ASSERT_TRUE(f.renderer->BeginScene());
    f.recording->ClearCalls();
    f.renderer->Draw(*oneEnd);
    f.renderer->Draw(*noEnd);
    f.renderer->Draw(*noPoint);
    f.renderer->Draw(*twoCorners);
    f.renderer->Draw(*noMesh);
    f.renderer->Draw(*noParticle);
    f.renderer->Draw(*zero);
    f.renderer->EndScene();
    // Only EndScene is recorded: no state, buffer or draw call for any of them.
    EXPECT_EQ(f.recording.Texts(), (std::vector<std::string>{"EndScene()"}));
}

TEST(DrawableSubmission, IndexedDrawablesBeyond65536VerticesAreRefusedWithOneLine)
{
    Fixture f;
    DebugLines debug;
    RefPointer<Polyline> longLine = Line(65537, false, "long line");
    // 16385 × 4 = 65540 quad corners.
    const int many = 16385; // 65,540 quad corners
    RefPointer<Particles> swarm =
        new Particles(many, Copy(std::vector<Vector3>(many)), nullptr, nullptr, Copy(std::vector<float>(many, 1.0f)),
                      false, false, false, false, false);
    swarm->SetName("swarm");
    // Two frames are drawn, yet only two debug lines are expected, so each drawable is reported
    // once rather than once per frame.
    for (int frame = 0; frame < 2; ++frame) {
        ASSERT_TRUE(f.renderer->BeginScene());
        f.renderer->Draw(*longLine);
        f.renderer->Draw(*swarm);
        f.renderer->EndScene();
    }
    EXPECT_TRUE(f.recording->Draws().empty());
    // The drawables are refused before any vertex or index buffer is created.
    EXPECT_TRUE(f.recording.Texts({"CreateVertexBuffer", "CreateIndexBuffer"}).empty());
    ASSERT_EQ(debug.lines.size(), 2u);
    EXPECT_NE(debug.lines[0].find("\"long line\" has 65537 vertices"), std::string::npos) << debug.lines[0];
    EXPECT_NE(debug.lines[1].find("\"swarm\" has 65540 vertices"), std::string::npos) << debug.lines[1];

    // Just within reach: drawn.
    RefPointer<Polyline> fits = Line(65536, false);
    f.DrawOne(*fits);
    EXPECT_EQ(f.recording->Draws().size(), 1u);
}

TEST(DrawableSubmission, LinesAndPointsSetTheActiveBumpMapAsideAndPutItBackAlsoWhenTheDrawFails)
{
    RefPointer<DirectionalLight> light = new DirectionalLight;
    // A 1x1 normal map with the colour 128, 128, 255.
    RefPointer<Texture> normalMap = MakeTexture(MakeImage(Image::IT_RGB888, 1, 1, {128, 128, 255}).get());
    RefPointer<BumpMap> bump = new BumpMap(nullptr, normalMap.get(), light.get(), false);
    // Each case uses a fresh fixture with the same bump map.
    for (bool fail : {false, true}) {
        SCOPED_TRACE(fail ? "failing draw" : "draw");
        Fixture f;
        RefPointer<Polyline> line = Line(4, true);
        RefPointer<Polypoint> points = new Polypoint(4, Copy(Ring(4)), nullptr, Grey(4), nullptr);
        f.renderer->SetActiveBumpMap(bump.get());
        ASSERT_TRUE(f.renderer->BeginScene());
        if (fail) {
            // Both draw calls fail on their first use, so the line and the points each throw.
            f.recording->FailCall("DrawIndexedPrimitive", 1);
            f.recording->FailCall("DrawPrimitive", 1);
            EXPECT_THROW(f.renderer->Draw(*line), DxException);
            // The bump map is back as the active one even though the draw threw.
            EXPECT_EQ(f.renderer->GetActiveBumpMap(), bump.get());
            EXPECT_THROW(f.renderer->Draw(*points), DxException);
            EXPECT_EQ(f.renderer->GetActiveBumpMap(), bump.get());
            continue;
        }
        f.recording->ClearCalls();
        f.renderer->Draw(*line);
        f.renderer->Draw(*points);
        EXPECT_EQ(f.renderer->GetActiveBumpMap(), bump.get());
        // Their own grey colours, and no texture state applied for them.
        ASSERT_EQ(f.recording->Draws().size(), 2u);
        for (const d3d8::DrawSnapshot& draw : f.recording->Draws()) {
            DWORD color;
            // The colour DWORD follows the 12-byte position in each vertex.
            std::memcpy(&color, draw.vertices.data() + 12, 4);
            EXPECT_EQ(color, DxRenderer::DeviceColor(ColorRGB(0.5f, 0.5f, 0.5f)));
        }
        // No texture is set, so the bump map's textures were not applied to these draws.
        EXPECT_TRUE(f.recording.Texts({"SetTexture"}).empty());
        // Drawing left the line's own colour array unchanged.
        EXPECT_EQ(line->GetColors()[0], ColorRGB(0.5f, 0.5f, 0.5f));
        // Leaves the renderer with no active bump map before the fixture is destroyed.
        f.renderer->SetActiveBumpMap(nullptr);
    }
}
