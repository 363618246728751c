// The planar reflection and shadow on the recording back end: the device
// calls of their passes in order, the matrices they draw with, the flags
// around the passes, and the plain draws of what they cannot do.

#include "EffectScenes.h"

#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/CullState.h"
#include "engine/effects/ZBufferState.h"

#include <cmath>
#include <limits>

using namespace Tnx;
using namespace Tnx::test;

namespace {

using Calls = std::vector<std::string>;

// Left edges of the plane and the caster. FirstVertexX gives the first vertex x of each draw, so
// these values tell which mesh each draw was.
constexpr float PLANE_X = -4.0f;
constexpr float CASTER_X = -1.0f;

// The effect's own calls: buffers, the world matrix and releases left out,
// each drawn mesh as "draw", a view matrix as "SetTransform(D3DTS_VIEW)".
Calls EffectCalls(const Recording& recording)
{
    // Prefixes of geometry-upload calls and of the scene's end. Matching uses rfind at position 0,
    // which is a starts-with test.
    static const char* const skipped[] = {
        "SetTransform(D3DTS_WORLD", "CreateVertexBuffer", "Lock(",      "Unlock(", "SetStreamSource", "Release(",
        "SetVertexShader",          "CreateIndexBuffer",  "SetIndices", "EndScene"};
    Calls calls;
    for (const std::string& text : recording.Texts()) {
        bool skip = false;
        for (const char* prefix : skipped)
            skip = skip || text.rfind(prefix, 0) == 0;
        if (skip)
            continue;
        // Draws and view matrices become fixed strings because their arguments vary; the matrices
        // are checked separately through the draw snapshots.
        if (text.rfind("DrawIndexedPrimitive", 0) == 0)
            calls.push_back("draw");
        else if (text.rfind("SetTransform(D3DTS_VIEW", 0) == 0)
            calls.push_back("SetTransform(D3DTS_VIEW)");
        else
            calls.push_back(text);
    }
    return calls;
}

// Builds the text the recording gives a render-state call, e.g. RS("D3DRS_ZFUNC", "D3DCMP_ALWAYS")
// gives "SetRenderState(D3DRS_ZFUNC, D3DCMP_ALWAYS)".
std::string RS(const std::string& state, const std::string& value)
{
    return "SetRenderState(" + state + ", " + value + ")";
}

// The same for texture stage states, with the stage number first.
std::string TSS(int stage, const std::string& type, const std::string& value)
{
    return "SetTextureStageState(" + std::to_string(stage) + ", " + type + ", " + value + ")";
}

// One stencil block with the effect's stencil value as reference.
Calls Stencil(const char* function, const char* pass, int reference)
{
    // Eight calls in this fixed order, with full masks and KEEP on both failure cases. Only the
    // compare function, the pass operation and the reference differ between passes.
    return {RS("D3DRS_STENCILENABLE", "TRUE"),
            RS("D3DRS_STENCILFUNC", function),
            RS("D3DRS_STENCILREF", std::to_string(reference)),
            RS("D3DRS_STENCILMASK", "0xFFFFFFFF"),
            RS("D3DRS_STENCILFAIL", "D3DSTENCILOP_KEEP"),
            RS("D3DRS_STENCILZFAIL", "D3DSTENCILOP_KEEP"),
            RS("D3DRS_STENCILPASS", pass),
            RS("D3DRS_STENCILWRITEMASK", "0xFFFFFFFF")};
}

// Concatenates the parts in the order given, so an expected list can be written pass by pass.
Calls Join(std::initializer_list<Calls> parts)
{
    Calls all;
    for (const Calls& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Equal lists, or the first place they differ.
testing::AssertionResult SameCalls(const Calls& actual, const Calls& expected)
{
    // Runs to the end of the longer list, so extra or missing calls are caught; the shorter side
    // reads "(end)". For example, one surplus call at index 40 reports that call against "(end)".
    for (std::size_t i = 0; i < actual.size() || i < expected.size(); ++i) {
        const std::string got = i < actual.size() ? actual[i] : "(end)";
        const std::string want = i < expected.size() ? expected[i] : "(end)";
        if (got != want)
            return testing::AssertionFailure() << "call " << i << ": got " << got << ", expected " << want;
    }
    return testing::AssertionSuccess();
}

bool HasStencilWrites(const Recording& recording)
{
    // Only render-state calls are scanned, and a call naming any stencil state counts.
    for (const std::string& text : recording.Texts({"SetRenderState"})) {
        if (text.find("D3DRS_STENCIL") != std::string::npos)
            return true;
    }
    return false;
}

// D3DX multiplies row vectors, so out = a * b applies a first. Product(reflect, view) is therefore
// the world-space mirror followed by the view.
D3DXMATRIX Product(const D3DXMATRIX& a, const D3DMATRIX& b)
{
    D3DXMATRIX out;
    const D3DXMATRIX right(b);
    D3DXMatrixMultiply(&out, &a, &right);
    return out;
}

// Compares element by element within 1e-5. The message names the matrix, then the row and column
// digits.
void ExpectMatrixNear(const D3DMATRIX& actual, const D3DMATRIX& expected, const char* what)
{
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual.m[r][c], expected.m[r][c], 1e-5f) << what << " " << r << c;
    }
}

// A floor at y = -1 (x from -4) and a caster quad above it facing the
// camera (x from -1), both world-updated; the effect is made by the test.
struct PlanarScene : RecordedRenderer {
    explicit PlanarScene(d3d8::RecordConfig config = d3d8::RecordConfig::Default()) : RecordedRenderer(config, true)
    {
        plane = MakeFloor(PLANE_X, -4.0f, 4.0f, 4.0f, -1.0f, "plane");
        casterMesh = MakeQuad(CASTER_X, 0.0f, 1.0f, 2.0f, 0.0f, "caster");
        // The effects take this group rather than the mesh itself, so a test can hang more
        // children under it, as the nested reflection does.
        caster = Group({casterMesh.get()}, "caster group");
    }
    // Draws the effect inside a scene begun, with the calls of what came
    // before forgotten.
    void DrawEffect(Node& effect, bool resolveStates = false)
    {
        // The effect, caster and plane share one root, so a single UpdateWorld gives the caster
        // and plane their world transforms before the effect draws them.
        RefPointer<Node> root = Group({&effect, caster.get(), plane.get()});
        root->UpdateWorld(0.0f, true);
        // Only tests that put states on the meshes ask for this, so those states are resolved
        // before drawing.
        if (resolveStates)
            root->UpdateRenderStates();
        ASSERT_TRUE(renderer->BeginScene());
        // Cleared after BeginScene, so the recording starts at the effect's first call.
        recording->ClearCalls();
        effect.Draw(*renderer);
        renderer->EndScene();
    }

    RefPointer<TriMesh> plane;
    RefPointer<TriMesh> casterMesh;
    RefPointer<Node> caster;
};

// A loaded copy of the effect with the stencil value replaced (the record
// ends with the value and the 12 bytes after it for either class).
template <class T>
RefPointer<T> WithStencil(T* effect, std::int32_t value)
{
    std::vector<std::uint8_t> bytes = SaveRecords(effect);
    SceneStream probe;
    probe.InsertTopLevel(effect);
    // The record's last 16 bytes are the 4-byte stencil value followed by 12 more bytes. So the
    // value starts at the top-level header size plus the effect's stream size, minus 16.
    const std::size_t at = SceneStream::TOP_LEVEL_SIZE + static_cast<std::size_t>(effect->GetStreamSize()) - 16;
    PutInt(bytes, at, value);
    // The loaded copy carries the patched value, which lets tests try 0, -1 or 300.
    return LoadRecords<T>(bytes);
}

} // namespace

// ---- Reflection ---------------------------------------------------------------------

TEST(PlanarReflectionDrawing, FourPassesInTheirOrderWithStencilViewportViewAndClipPlane)
{
    PlanarScene f;
    RefPointer<PlanarReflection> reflection = new PlanarReflection(f.caster.get(), f.plane.get(), 0.5f);
    // The value counts through the process: whatever came before, it is
    // one the stencil buffer holds.
    const int stencil = reflection->GetStencilValue();
    // The stencil blocks expect a value the buffer can hold; the effect's own value must lie in 1
    // to 255.
    ASSERT_TRUE(stencil >= 1 && stencil <= 255) << stencil;
    // Clip plane 2 is on before: its bit stays.
    f.renderer->GetDevice()->SetRenderState(D3DRS_CLIPPLANEENABLE, 0x4);
    // The view in force before drawing, which every draw except the mirrored one must use.
    const D3DMATRIX view = f.State().view;
    // The renderer's flags before drawing, compared afterwards to show the effect restores them.
    const Flags before = Flags::Of(*f.renderer);
    f.DrawEffect(*reflection);

    // Pass 1 writes the reference where the plane is visible, with colour and depth writes off.
    // Pass 2 sets the depth range to 1..1, so those pixels get the far depth. Pass 3 draws the
    // mirrored caster, clipped, only where the stencil matches. Pass 4 blends the plane over it,
    // inverts the marks, turns the stencil off and draws the plain caster.
    const Calls expected = Join({
        // 1: mark the plane's visible pixels.
        Stencil("D3DCMP_ALWAYS", "D3DSTENCILOP_REPLACE", stencil),
        {RS("D3DRS_ZWRITEENABLE", "FALSE"), RS("D3DRS_COLORWRITEENABLE", "0x00000000"), "draw"},
        // 2: their colour at the far depth.
        {"GetViewport()", "SetViewport(0 0 64 48 1 1)"},
        Stencil("D3DCMP_EQUAL", "D3DSTENCILOP_KEEP", stencil),
        {RS("D3DRS_ZFUNC", "D3DCMP_ALWAYS"), RS("D3DRS_ZWRITEENABLE", "TRUE"),
         RS("D3DRS_COLORWRITEENABLE", "0x0000000F"), "draw", "SetViewport(0 0 64 48 0 1)",
         RS("D3DRS_ZFUNC", "D3DCMP_LESSEQUAL")},
        // 3: the mirrored caster, clipped, inside the marks.
        {"GetTransform(D3DTS_VIEW)", "SetTransform(D3DTS_VIEW)", "GetRenderState(D3DRS_CLIPPLANEENABLE)",
         "SetClipPlane(0, 0 1 0 1)", RS("D3DRS_CLIPPLANEENABLE", "0x00000005")},
        Stencil("D3DCMP_EQUAL", "D3DSTENCILOP_KEEP", stencil),
        {RS("D3DRS_COLORWRITEENABLE", "0x0000000F"), "draw", RS("D3DRS_CLIPPLANEENABLE", "0x00000004"),
         "SetTransform(D3DTS_VIEW)"},
        // 4: the plane blended over it by the reflectance.
        {RS("D3DRS_TEXTUREFACTOR", "0x7F000000"), TSS(0, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"),
         TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG2"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TEXTURE"),
         TSS(0, "D3DTSS_ALPHAARG2", "D3DTA_TFACTOR"), TSS(1, "D3DTSS_COLOROP", "D3DTOP_DISABLE")},
        Stencil("D3DCMP_EQUAL", "D3DSTENCILOP_INVERT", stencil),
        {RS("D3DRS_COLORWRITEENABLE", "0x0000000F"), RS("D3DRS_ALPHABLENDENABLE", "TRUE"),
         RS("D3DRS_SRCBLEND", "D3DBLEND_INVSRCALPHA"), RS("D3DRS_DESTBLEND", "D3DBLEND_SRCALPHA"), "draw",
         RS("D3DRS_STENCILENABLE", "FALSE"),
         // The caster itself.
         "draw"},
    });
    EXPECT_TRUE(SameCalls(EffectCalls(f.recording), expected));
    // Five draws in order: plane, plane, mirrored caster, plane, caster.
    EXPECT_EQ(FirstVertexX(*f.recording), (std::vector<float>{PLANE_X, PLANE_X, CASTER_X, PLANE_X, CASTER_X}));

    // The mirrored caster is drawn through Reflect(P) V; everything else
    // through V.
    D3DXPLANE plane;
    const D3DXVECTOR3 point(0.0f, -1.0f, 0.0f);
    const D3DXVECTOR3 normal(0.0f, 1.0f, 0.0f);
    // The plane y = -1 with an upward normal, i.e. (0, 1, 0, 1), the same values the clip plane is
    // expected to hold.
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    D3DXMATRIX reflect;
    D3DXMatrixReflect(&reflect, &plane);
    const std::vector<d3d8::DrawSnapshot>& draws = f.recording->Draws();
    // Index 2 is the mirrored caster draw.
    ExpectMatrixNear(draws[2].state.view, Product(reflect, view), "mirrored view");
    for (std::size_t i : {0u, 1u, 3u, 4u})
        ExpectMatrixNear(draws[i].state.view, view, "view");
    // The clip plane is 0x + 1y + 0z + 1, which is zero on the floor. Direct3D keeps points where
    // it is not negative, i.e. y >= -1.
    EXPECT_EQ(draws[2].state.clipPlanes[0], (std::array<float, 4>{0.0f, 1.0f, 0.0f, 1.0f}));
    // The clip enable ends as it started, at 0x4.
    EXPECT_EQ(f.State().RenderState(D3DRS_CLIPPLANEENABLE), 0x4u);
    EXPECT_TRUE(Flags::Of(*f.renderer) == before);
}

TEST(PlanarReflectionDrawing, TheCasterPassRunsWithTheWindingSwappedAndTheFlagsSet)
{
    PlanarScene f;
    RefPointer<CullState> cull = new CullState; // back faces culled: CW on the device
    f.casterMesh->SetRenderState(cull.get());
    RefPointer<PlanarReflection> reflection = new PlanarReflection(f.caster.get(), f.plane.get(), 0.5f);
    // States are resolved so that the cull state on the mesh reaches the device.
    f.DrawEffect(*reflection, true);
    const std::vector<d3d8::DrawSnapshot>& draws = f.recording->Draws();
    ASSERT_EQ(draws.size(), 5u);
    // Mirroring reverses the winding, so the mirrored draw culls counter-clockwise; the plain
    // caster at index 4 is back to clockwise.
    EXPECT_EQ(draws[2].state.RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CCW));
    EXPECT_EQ(draws[4].state.RenderState(D3DRS_CULLMODE), static_cast<DWORD>(D3DCULL_CW));
    // Pass 4 draws with the plane's states, then the factor and stages.
    EXPECT_EQ(draws[3].state.RenderState(D3DRS_TEXTUREFACTOR), 0x7F000000u);
    // The blend values come from the reflectance of 0.5.
    EXPECT_EQ(draws[3].state.RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_INVSRCALPHA));
    // Both flags must be off again once the effect has drawn.
    EXPECT_FALSE(f.renderer->GetReverseCullFace());
    EXPECT_FALSE(f.renderer->GetDrawingReflection());
}

TEST(PlanarReflectionDrawing, TheReflectanceReachesTheFactorInRange)
{
    // Clamped to 0..1 and scaled into the top byte. 0.5 gives 127.5, expected as 0x7F; values
    // above 1 and infinity give 0xFF; values below 0 and NaN give 0.
    const struct {
        float reflectance;
        const char* factor;
    } rows[] = {
        {0.5f, "0x7F000000"},
        {1.0f, "0xFF000000"},
        {1.5f, "0xFF000000"},
        {0.0f, "0x00000000"},
        {-2.0f, "0x00000000"},
        {std::numeric_limits<float>::quiet_NaN(), "0x00000000"},
        {std::numeric_limits<float>::infinity(), "0xFF000000"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.reflectance);
        PlanarScene f;
        RefPointer<PlanarReflection> reflection = new PlanarReflection(f.caster.get(), f.plane.get(), row.reflectance);
        f.DrawEffect(*reflection);
        const Calls texts = f.recording.Texts({"SetRenderState"});
        // Only the presence of the factor among the render states is checked, not its position.
        EXPECT_NE(std::find(texts.begin(), texts.end(), RS("D3DRS_TEXTUREFACTOR", row.factor)), texts.end());
    }
}

TEST(PlanarReflectionDrawing, AReflectionMetInsideTheMirroredCasterIsDrawnCasterThenPlane)
{
    PlanarScene f;
    // The inner reflection's own caster and plane start at x = 2 and 3.
    RefPointer<TriMesh> innerCasterMesh = MakeQuad(2.0f, 0.0f, 2.5f, 1.0f, 0.0f, "inner caster");
    RefPointer<Node> innerCaster = Group({innerCasterMesh.get()});
    RefPointer<TriMesh> innerPlane = MakeFloor(3.0f, -1.0f, 4.0f, 1.0f, -0.5f, "inner plane");
    // The inner effect has its own caster, its own plane and a reflectance of 0.25, all under a
    // group hung inside the outer caster.
    RefPointer<PlanarReflection> inner = new PlanarReflection(innerCaster.get(), innerPlane.get(), 0.25f);
    RefPointer<Node> innerGroup = Group({inner.get(), innerCaster.get(), innerPlane.get()});
    // Both the outer mirrored caster draw and the outer plain caster draw reach the inner
    // reflection.
    f.caster->AttachChild(innerGroup.get());
    RefPointer<PlanarReflection> outer = new PlanarReflection(f.caster.get(), f.plane.get(), 0.5f);
    f.DrawEffect(*outer);
    // Pass 3 draws the outer caster, then the inner reflection plainly
    // (its caster, then its plane); the unmirrored caster at the end runs
    // the inner reflection's own four passes.
    const std::vector<float> xs = FirstVertexX(*f.recording);
    // The assertion stops the test before the slices below could read past the end.
    ASSERT_GE(xs.size(), 7u);
    EXPECT_EQ(std::vector<float>(xs.begin(), xs.begin() + 7),
              (std::vector<float>{PLANE_X, PLANE_X, CASTER_X, 2.0f, 3.0f, PLANE_X, CASTER_X}));
    // The inner reflection's draws follow the same plane, plane, caster, plane, caster pattern as
    // the outer one.
    EXPECT_EQ(std::vector<float>(xs.begin() + 7, xs.end()), (std::vector<float>{3.0f, 3.0f, 2.0f, 3.0f, 2.0f}));
    // The drawing-reflection flag is also off after nesting.
    EXPECT_FALSE(f.renderer->GetDrawingReflection());
}

// ---- Shadow -----------------------------------------------------------------------------

TEST(PlanarShadowDrawing, CasterMarkedPlaneThenTheFlattenedCasterOnce)
{
    PlanarScene f;
    // A light shining straight down onto the floor.
    RefPointer<DirectionalLight> light = DirectionalLightAlong(Vector3(0.0f, -1.0f, 0.0f));
    RefPointer<PlanarShadow> shadow = new PlanarShadow(f.caster.get(), f.plane.get(), light.get());
    const int stencil = shadow->GetStencilValue();
    ASSERT_TRUE(stencil >= 1 && stencil <= 255) << stencil;
    const D3DMATRIX view = f.State().view;
    const Flags before = Flags::Of(*f.renderer);
    f.DrawEffect(*shadow);

    // The caster is drawn first with depth on, then the plane marks the stencil. The view then
    // flattens the caster onto the plane, drawn with depth always passing, lighting off and a flat
    // factor colour blended by alpha. EQUAL with ZERO clears each mark on its first hit, so
    // overlapping triangles darken a pixel only once.
    const Calls expected = Join({
        {RS("D3DRS_ZENABLE", "D3DZB_TRUE"), RS("D3DRS_ZFUNC", "D3DCMP_LESSEQUAL"), RS("D3DRS_ZWRITEENABLE", "TRUE"),
         "draw"},
        Stencil("D3DCMP_ALWAYS", "D3DSTENCILOP_REPLACE", stencil),
        {"draw", "GetTransform(D3DTS_VIEW)", "SetTransform(D3DTS_VIEW)", RS("D3DRS_ZFUNC", "D3DCMP_ALWAYS"),
         RS("D3DRS_ZWRITEENABLE", "FALSE"), RS("D3DRS_LIGHTING", "FALSE"), RS("D3DRS_SHADEMODE", "D3DSHADE_FLAT"),
         RS("D3DRS_TEXTUREFACTOR", "0x7F000000"), TSS(0, "D3DTSS_COLOROP", "D3DTOP_SELECTARG1"),
         TSS(0, "D3DTSS_ALPHAOP", "D3DTOP_SELECTARG1"), TSS(0, "D3DTSS_COLORARG1", "D3DTA_TFACTOR"),
         TSS(0, "D3DTSS_ALPHAARG1", "D3DTA_TFACTOR"), TSS(1, "D3DTSS_COLOROP", "D3DTOP_DISABLE"),
         RS("D3DRS_ALPHABLENDENABLE", "TRUE"), RS("D3DRS_SRCBLEND", "D3DBLEND_SRCALPHA"),
         RS("D3DRS_DESTBLEND", "D3DBLEND_INVSRCALPHA")},
        Stencil("D3DCMP_EQUAL", "D3DSTENCILOP_ZERO", stencil),
        {"draw", RS("D3DRS_STENCILENABLE", "FALSE"), "SetTransform(D3DTS_VIEW)"},
    });
    EXPECT_TRUE(SameCalls(EffectCalls(f.recording), expected));
    // Three draws: caster, plane, flattened caster.
    EXPECT_EQ(FirstVertexX(*f.recording), (std::vector<float>{CASTER_X, PLANE_X, CASTER_X}));
    EXPECT_TRUE(Flags::Of(*f.renderer) == before);
    // The view is restored after the flattened draw.
    ExpectMatrixNear(f.State().view, view, "view afterwards");
}

TEST(PlanarShadowDrawing, TheLightVectorOfEachKindOfLight)
{
    RefPointer<PointLight> point = new PointLight;
    point->location = Vector3(1.0f, 2.0f, 3.0f);
    RefPointer<SpotLight> spot = new SpotLight;
    spot->location = Vector3(-1.0f, 4.0f, 0.5f);
    RefPointer<DirectionalLight> down = DirectionalLightAlong(Vector3(0, -1, 0));
    // A unit vector: 0.36 + 0.64 = 1.
    RefPointer<DirectionalLight> slanted = DirectionalLightAlong(Vector3(0.6f, -0.8f, 0));
    // A directional light gives its reversed direction with w = 0, so (0.6, -0.8, 0) becomes
    // (-0.6, 0.8, 0, 0). Point and spot lights give their location with w = 1.
    const struct {
        const char* what;
        Light* light;
        D3DXVECTOR4 expected;
    } rows[] = {
        {"directional straight down", down.get(), {0, 1, 0, 0}},
        {"directional slanted", slanted.get(), {-0.6f, 0.8f, 0, 0}},
        {"point", point.get(), {1, 2, 3, 1}},
        {"spot", spot.get(), {-1, 4, 0.5f, 1}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        PlanarScene f;
        RefPointer<PlanarShadow> shadow = new PlanarShadow(f.caster.get(), f.plane.get(), row.light);
        const D3DMATRIX view = f.State().view;
        f.DrawEffect(*shadow);
        // Caster, plane, flattened caster; index 2 carries the shadow view.
        ASSERT_EQ(f.recording->Draws().size(), 3u);
        D3DXPLANE plane;
        const D3DXVECTOR3 at(0.0f, -1.0f, 0.0f);
        const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
        D3DXPlaneFromPointNormal(&plane, &at, &up);
        D3DXMATRIX flatten;
        // The flattening D3DX builds from the light vector and the floor plane, applied before the
        // view.
        D3DXMatrixShadow(&flatten, &row.expected, &plane);
        ExpectMatrixNear(f.recording->Draws()[2].state.view, Product(flatten, view), "shadow view");
    }
}

TEST(PlanarShadowDrawing, TheCasterKeepsTheShadowSettingsWhileStatesAreSuspended)
{
    PlanarScene f;
    RefPointer<DirectionalLight> light = DirectionalLightAlong(Vector3(0.0f, -1.0f, 0.0f));
    RefPointer<ZBufferState> depth = new ZBufferState;
    // A depth state on the caster whose settings differ from the ones the flattened pass needs.
    f.casterMesh->SetRenderState(depth.get());
    RefPointer<PlanarShadow> shadow = new PlanarShadow(f.caster.get(), f.plane.get(), light.get());
    f.DrawEffect(*shadow, true);
    // From the zeroing stencil block to the stencil's end only the caster's
    // own buffers and draw.
    const Calls texts = WithoutSerials(f.recording.Texts());
    // The zeroing pass call falls inside the flattened draw's stencil block and marks where the
    // checked range begins.
    const auto zeroing = std::find(texts.begin(), texts.end(), RS("D3DRS_STENCILPASS", "D3DSTENCILOP_ZERO"));
    const auto end = std::find(texts.begin(), texts.end(), RS("D3DRS_STENCILENABLE", "FALSE"));
    ASSERT_NE(zeroing, texts.end());
    ASSERT_NE(end, texts.end());
    // The write mask is the stencil block's last call after STENCILPASS, so it is allowed; any
    // render state from the caster's own depth state fails the check.
    const char* const geometry[] = {"SetRenderState(D3DRS_STENCILWRITEMASK",
                                    "SetTransform(D3DTS_WORLD",
                                    "CreateVertexBuffer",
                                    "Lock(",
                                    "Unlock(",
                                    "SetStreamSource",
                                    "Release(",
                                    "SetVertexShader",
                                    "CreateIndexBuffer",
                                    "SetIndices",
                                    "DrawIndexedPrimitive"};
    // Every call between the two markers must start with one of these prefixes.
    for (auto call = zeroing + 1; call != end; ++call) {
        bool known = false;
        for (const char* prefix : geometry)
            known = known || call->rfind(prefix, 0) == 0;
        EXPECT_TRUE(known) << *call;
    }
    const d3d8::DrawSnapshot& flattened = f.recording->Draws().back();
    // The flattened draw keeps the shadow's depth test and lighting, not the caster's.
    EXPECT_EQ(flattened.state.RenderState(D3DRS_ZFUNC), static_cast<DWORD>(D3DCMP_ALWAYS));
    EXPECT_EQ(flattened.state.RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    // Suspension ends with the effect.
    EXPECT_FALSE(f.renderer->GetStatesSuspended());
}

TEST(PlanarShadowDrawing, ACasterBehindThePlaneCastsNothingAndTheStencilGoesOff)
{
    PlanarScene f;
    // Moved down by 4, so its centre lies below the plane.
    f.casterMesh->localTranslate = Vector3(0.0f, -4.0f, 0.0f); // its centre below y = -1
    RefPointer<DirectionalLight> light = DirectionalLightAlong(Vector3(0.0f, -1.0f, 0.0f));
    RefPointer<PlanarShadow> shadow = new PlanarShadow(f.caster.get(), f.plane.get(), light.get());
    f.DrawEffect(*shadow);
    // Caster, then the plane's marking draw, then the stencil off; there is no flattened draw and
    // no view change.
    const Calls expected = Join({
        {RS("D3DRS_ZENABLE", "D3DZB_TRUE"), RS("D3DRS_ZFUNC", "D3DCMP_LESSEQUAL"), RS("D3DRS_ZWRITEENABLE", "TRUE"),
         "draw"},
        Stencil("D3DCMP_ALWAYS", "D3DSTENCILOP_REPLACE", shadow->GetStencilValue()),
        {"draw", RS("D3DRS_STENCILENABLE", "FALSE")},
    });
    EXPECT_TRUE(SameCalls(EffectCalls(f.recording), expected));
    // The device is left with the stencil off.
    EXPECT_EQ(f.State().RenderState(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
}

// ---- What cannot be drawn with the stencil ---------------------------------------------------

TEST(PlanarEffectFallbacks, WithoutTheDeviceCapabilitiesBothDrawPlaneThenCaster)
{
    // Each row sets the stencil and misc caps, and says whether each effect should use the
    // stencil. By the table, the reflection needs stencil KEEP and ZERO, the colour-write mask and
    // the blend operation. The shadow needs the same except the colour-write mask. REPLACE is
    // absent from the row where both effects work.
    const struct {
        const char* what;
        DWORD stencilCaps, miscCaps;
        bool reflects, shadows;
    } rows[] = {
        {"no stencil ZERO", D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_REPLACE,
         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP, false, false},
        {"no stencil KEEP", D3DSTENCILCAPS_ZERO | D3DSTENCILCAPS_REPLACE,
         D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP, false, false},
        {"no blend operation", D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO, D3DPMISCCAPS_COLORWRITEENABLE, false, false},
        {"no colour-write mask", D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO, D3DPMISCCAPS_BLENDOP, false, true},
        {"everything", D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO, D3DPMISCCAPS_COLORWRITEENABLE | D3DPMISCCAPS_BLENDOP,
         true, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        d3d8::RecordConfig config = d3d8::RecordConfig::Default();
        config.caps.StencilCaps = row.stencilCaps;
        config.caps.PrimitiveMiscCaps = row.miscCaps;
        {
            PlanarScene f(config);
            RefPointer<PlanarReflection> reflection = new PlanarReflection(f.caster.get(), f.plane.get(), 0.5f);
            f.DrawEffect(*reflection);
            // Stencil writes are the sign that the effect ran its passes.
            EXPECT_EQ(HasStencilWrites(f.recording), row.reflects);
            if (!row.reflects) {
                // Otherwise there are only two plain draws: plane, then caster.
                EXPECT_EQ(FirstVertexX(*f.recording), (std::vector<float>{PLANE_X, CASTER_X}));
            }
        }
        {
            // A fresh scene, so the shadow's recording is not mixed with the reflection's.
            PlanarScene f(config);
            RefPointer<PlanarShadow> shadow =
                new PlanarShadow(f.caster.get(), f.plane.get(), DirectionalLightAlong(Vector3(0, -1, 0)).get());
            f.DrawEffect(*shadow);
            EXPECT_EQ(HasStencilWrites(f.recording), row.shadows);
            if (!row.shadows) {
                EXPECT_EQ(FirstVertexX(*f.recording), (std::vector<float>{PLANE_X, CASTER_X}));
            }
        }
    }
}

TEST(PlanarEffectFallbacks, StencilValuesOutsideOneTo255AndDegeneratePlanesDrawPlainly)
{
    // Triangle 0 of this plane has two equal corners: its normal is zero.
    RefPointer<TriMesh> degenerate =
        MakeMesh({Vector3(PLANE_X, -1, 4), Vector3(PLANE_X, -1, 4), Vector3(4, -1, -4), Vector3(PLANE_X, -1, -4)},
                 {0, 1, 2, 0, 2, 3});
    // Each row breaks one condition. It uses a stencil value outside 1 to 255, with 255 as the
    // bound that still draws. Or it uses a plane whose first triangle has a zero normal, or a
    // plane whose rotation is all zeros.
    const struct {
        const char* what;
        int stencil;
        bool degeneratePlane;
        bool scaledToNothing;
    } rows[] = {
        {"stencil 0", 0, false, false},    {"stencil 300", 300, false, false},
        {"stencil -1", -1, false, false},  {"stencil 255 is drawn", 255, false, false},
        {"a zero normal", 1, true, false}, {"a plane turned by a zero rotation", 1, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Only the 255 row runs the stencil passes; every other row expects plain drawing, plane
        // then caster.
        const bool drawn = row.stencil == 255;
        for (bool reflection : {true, false}) {
            SCOPED_TRACE(reflection ? "reflection" : "shadow");
            PlanarScene f;
            TriMesh* plane = row.degeneratePlane ? degenerate.get() : f.plane.get();
            if (row.scaledToNothing)
                f.plane->localRotate = Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 0);
            RefPointer<Node> effect;
            if (reflection) {
                RefPointer<PlanarReflection> made = new PlanarReflection(f.caster.get(), plane, 0.5f);
                // Rows with stencil 1 use the effect as made; the others go through WithStencil
                // for the patched value.
                effect = row.stencil == 1 ? made.get() : WithStencil(made.get(), row.stencil).get();
            } else {
                RefPointer<PlanarShadow> made =
                    new PlanarShadow(f.caster.get(), plane, DirectionalLightAlong(Vector3(0, -1, 0)).get());
                effect = row.stencil == 1 ? made.get() : WithStencil(made.get(), row.stencil).get();
            }
            ASSERT_TRUE(effect);
            // The degenerate mesh is not under DrawEffect's root, so it gets its own world update
            // here.
            if (row.degeneratePlane) {
                RefPointer<Node> root = Group({plane});
                root->UpdateWorld(0.0f, true);
            }
            f.DrawEffect(*effect);
            EXPECT_EQ(HasStencilWrites(f.recording), drawn);
            if (!drawn) {
                // PLANE_X also fits the degenerate mesh, whose first vertex is at the same x.
                EXPECT_EQ(FirstVertexX(*f.recording), (std::vector<float>{PLANE_X, CASTER_X}));
            }
        }
    }
}
