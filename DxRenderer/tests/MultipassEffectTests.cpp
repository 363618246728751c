// The bump map, gloss map and projected texture on the recording back end:
// what each pass hands the device (textures, coordinate sets, colours,
// lights, blending, matrices), the renderer's flags around the passes, and
// the single plain draw of what the device cannot do.

#include "EffectScenes.h"

#include "engine/core/Polyline.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"

#include <algorithm>

using namespace Tnx;
using namespace Tnx::test;

namespace {

const std::vector<std::uint8_t> RGB_2X2 = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};

const Vector2 BUMP_UV[4] = {Vector2(0.0f, 3.0f), Vector2(3.0f, 3.0f), Vector2(3.0f, 0.0f), Vector2(0.0f, 0.0f)};

const void* Bound(const d3d8::DrawSnapshot& draw, int stage)
{
    return draw.state.textures[static_cast<std::size_t>(stage)];
}

// A quad facing the camera at x0..x0+2 with normals, grey colours, unit-0
// coordinates, bump coordinates and a texture of its own in unit 0.
struct BumpedQuad {
    explicit BumpedQuad(float x0, const char* name)
    {
        mesh = MakeQuad(x0, -1.0f, x0 + 2.0f, 1.0f, 0.0f, name);
        auto* colors = new ColorRGB[4];
        auto* bump = new Vector2[4];
        for (int i = 0; i < 4; ++i) {
            colors[i] = ColorRGB(0.5f, 0.5f, 0.5f);
            bump[i] = BUMP_UV[i];
        }
        mesh->SetVertexData(4, mesh->GetVertices(), mesh->GetNormals(), colors, mesh->GetTextures(0), 2,
                            mesh->GetConnectivity(), nullptr, nullptr, nullptr, bump);
        texture = MakeTexture(MakeImage(Image::IT_RGB888, 2, 2, RGB_2X2).get());
        RefPointer<TextureState> state = new TextureState;
        state->Set(0, texture.get());
        mesh->SetRenderState(state.get());
    }
    RefPointer<TriMesh> mesh;
    RefPointer<Texture> texture;
};

// A renderer with the camera of AttachCamera and a scene drawn a frame at a
// time.
struct EffectFrame : RecordedRenderer {
    explicit EffectFrame(d3d8::RecordConfig config) : RecordedRenderer(config, true) {}
    // One frame of the root; only its calls stay recorded.
    void Frame()
    {
        Prepare(*root);
        recording->ClearCalls();
        DrawFrame(*renderer, *root);
    }

    RefPointer<Node> root;
};

struct BumpScene : EffectFrame {
    explicit BumpScene(d3d8::RecordConfig config = d3d8::RecordConfig::Default())
        : EffectFrame(config), quad(-3.0f, "bumped")
    {
        normalMap = MakeTexture(MakeImage(Image::IT_RGB888, 2, 2, RGB_2X2).get(), "normal map");
        light = DirectionalLightAlong(Vector3(-1.0f, 0.0f, -1.0f));
        // The objects' own blending, which pass 2 must not use.
        RefPointer<AlphaState> blend = new AlphaState;
        blend->blendEnabled = true;
        quad.mesh->SetRenderState(blend.get());
        objects = Group({quad.mesh.get()}, "objects");
        effect = new BumpMap(objects.get(), normalMap.get(), light.get(), false);
        effect->AttachChild(objects.get());
        root = Group({effect.get()});
    }

    BumpedQuad quad;
    RefPointer<Texture> normalMap;
    RefPointer<DirectionalLight> light;
    RefPointer<Node> objects;
    RefPointer<BumpMap> effect;
};

// The device colours the bump map's light vectors give a copy of the quad.
std::vector<DWORD> LightVectorColors(const BumpMap& effect, const TriMesh& mesh)
{
    auto* vertices = new Vector3[4];
    auto* normals = new Vector3[4];
    auto* colors = new ColorRGB[4];
    auto* uv = new Vector2[4];
    for (int i = 0; i < 4; ++i) {
        vertices[i] = mesh.GetVertices()[i];
        normals[i] = mesh.GetNormals()[i];
        uv[i] = mesh.GetTextures(0)[i];
    }
    auto* triangles = new std::int32_t[6];
    std::copy(mesh.GetConnectivity(), mesh.GetConnectivity() + 6, triangles);
    RefPointer<TriMesh> copy = new TriMesh(4, vertices, normals, colors, uv, 2, triangles);
    copy->worldRotate = mesh.worldRotate;
    copy->worldTranslate = mesh.worldTranslate;
    copy->worldScale = mesh.worldScale;
    effect.ComputeLightVectors(*copy);
    std::vector<DWORD> device;
    for (int i = 0; i < 4; ++i)
        device.push_back(DxRenderer::DeviceColor(copy->GetColors()[i]));
    return device;
}

} // namespace

// ---- Bump map ----------------------------------------------------------------------------

TEST(BumpMapDrawing, PassOneDrawsLightVectorsDottedWithTheNormalMapFromTheBumpCoordinates)
{
    BumpScene f;
    const Flags before = Flags::Of(*f.renderer);
    f.Frame();
    const std::vector<d3d8::DrawSnapshot>& draws = f.recording->Draws();
    ASSERT_EQ(draws.size(), 2u);

    const d3d8::DrawSnapshot& pass1 = draws[0];
    EXPECT_EQ(Bound(pass1, 0), f.normalMap->rendererHandle);
    EXPECT_EQ(pass1.state.StageState(0, D3DTSS_COLOROP), static_cast<DWORD>(D3DTOP_DOTPRODUCT3));
    EXPECT_EQ(pass1.state.StageState(0, D3DTSS_COLORARG2), static_cast<DWORD>(D3DTA_DIFFUSE));
    EXPECT_EQ(pass1.state.RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    // One set, from the bump coordinates; the colours are the light vectors.
    EXPECT_EQ(d3d8::FvfText(pass1.state.fvf), "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE|D3DFVF_TEX1");
    const std::vector<DWORD> expected = LightVectorColors(*f.effect, *f.quad.mesh);
    for (std::size_t v = 0; v < 4; ++v) {
        const std::size_t base = v * 36;
        EXPECT_EQ(DwordAt(pass1.vertices, base + 24), expected[v]) << v;
        EXPECT_EQ(FloatAt(pass1.vertices, base + 28), BUMP_UV[v].x) << v;
        EXPECT_EQ(FloatAt(pass1.vertices, base + 32), BUMP_UV[v].y) << v;
    }
    // (The light along (-1, 0, -1) is not the grey the quad started with.)
    EXPECT_NE(expected[0], DxRenderer::DeviceColor(ColorRGB(0.5f, 0.5f, 0.5f)));

    // Pass 2: the quad's own texture and coordinates, its colours still the
    // light vectors, unlit, multiplied onto pass 1.
    const d3d8::DrawSnapshot& pass2 = draws[1];
    EXPECT_EQ(Bound(pass2, 0), f.quad.texture->rendererHandle);
    EXPECT_EQ(d3d8::FvfText(pass2.state.fvf), "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE|D3DFVF_TEX1");
    EXPECT_EQ(FloatAt(pass2.vertices, 28), f.quad.mesh->GetTextures(0)[0].x);
    EXPECT_EQ(DwordAt(pass2.vertices, 24), expected[0]);
    EXPECT_EQ(pass2.state.RenderState(D3DRS_LIGHTING), static_cast<DWORD>(FALSE));
    EXPECT_EQ(pass2.state.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
    EXPECT_EQ(pass2.state.RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_DESTCOLOR));
    EXPECT_EQ(pass2.state.RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO));
    // No blend factor is written after the effect's own.
    const std::vector<std::string> blends = f.recording.Texts({"SetRenderState"});
    std::vector<std::string> sources;
    for (const std::string& text : blends) {
        if (text.find("D3DRS_SRCBLEND") != std::string::npos)
            sources.push_back(text);
    }
    ASSERT_FALSE(sources.empty());
    EXPECT_EQ(sources.back(), "SetRenderState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR)");

    // Afterwards: the flags as before, blending off on the device and in the
    // effect's alpha state.
    EXPECT_TRUE(Flags::Of(*f.renderer) == before);
    EXPECT_EQ(f.State().RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
    EXPECT_FALSE(f.effect->GetAlphaState()->blendEnabled);
}

TEST(BumpMapDrawing, ABumpMapInsideAnotherIsDrawnPlainlyInBothOuterPasses)
{
    BumpScene f;
    BumpedQuad innerQuad(1.0f, "inner");
    RefPointer<Texture> innerNormalMap = MakeTexture(MakeImage(Image::IT_RGB888, 2, 2, RGB_2X2).get());
    RefPointer<Node> innerObjects = Group({innerQuad.mesh.get()});
    RefPointer<BumpMap> inner = new BumpMap(innerObjects.get(), innerNormalMap.get(), f.light.get(), false);
    inner->AttachChild(innerObjects.get());
    f.objects->AttachChild(inner.get());
    f.Frame();
    // Outer pass 1: both quads with the outer normal map and light vectors.
    const std::vector<d3d8::DrawSnapshot>& draws = f.recording->Draws();
    ASSERT_GE(draws.size(), 2u);
    EXPECT_EQ(FirstVertexX(*f.recording)[0], -3.0f);
    EXPECT_EQ(FirstVertexX(*f.recording)[1], 1.0f);
    for (std::size_t i : {0u, 1u}) {
        EXPECT_EQ(Bound(draws[i], 0), f.normalMap->rendererHandle) << i;
        EXPECT_EQ(d3d8::FvfText(draws[i].state.fvf), "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_DIFFUSE|D3DFVF_TEX1");
    }
    EXPECT_EQ(DwordAt(draws[1].vertices, 24), LightVectorColors(*f.effect, *innerQuad.mesh)[0]);
    // Outer pass 2: both quads once more, multiplied by the outer effect's
    // blend; the inner effect runs no passes of its own.
    ASSERT_EQ(draws.size(), 4u);
    for (std::size_t i : {2u, 3u}) {
        EXPECT_EQ(draws[i].state.RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_DESTCOLOR)) << i;
        EXPECT_EQ(draws[i].state.RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_ZERO)) << i;
    }
    EXPECT_EQ(Bound(draws[3], 0), innerQuad.texture->rendererHandle);
    EXPECT_EQ(f.renderer->GetActiveBumpMap(), nullptr);
    EXPECT_FALSE(f.renderer->GetAlphaStateOverride());
}

TEST(BumpMapDrawing, ALineAmongTheObjectsGetsNeitherLightVectorsNorTheBumpState)
{
    BumpScene f;
    auto* ends = new Vector3[3]{{-4.0f, 2.0f, 0.0f}, {0.0f, 3.0f, 0.0f}, {4.0f, 2.0f, 0.0f}};
    auto* colors = new ColorRGB[3]{{1, 1, 0}, {1, 1, 0}, {1, 1, 0}};
    RefPointer<Polyline> line = new Polyline(3, ends, nullptr, colors, nullptr, false);
    // Drawn first, before the quad has bound the normal map.
    f.objects->SetChild(0, line.get());
    f.objects->AttachChild(f.quad.mesh.get());
    f.Frame();
    const std::vector<d3d8::DrawSnapshot>& draws = f.recording->Draws();
    ASSERT_EQ(draws.size(), 4u);
    const d3d8::DrawSnapshot& linePass1 = draws[0];
    EXPECT_EQ(linePass1.type, D3DPT_LINELIST);
    EXPECT_EQ(Bound(linePass1, 0), nullptr);
    EXPECT_EQ(d3d8::FvfText(linePass1.state.fvf), "D3DFVF_XYZ|D3DFVF_DIFFUSE");
    EXPECT_EQ(DwordAt(linePass1.vertices, 12), DxRenderer::DeviceColor(ColorRGB(1, 1, 0)));
    EXPECT_EQ(line->GetColors()[0], ColorRGB(1, 1, 0));
    // The quad after it still gets both.
    EXPECT_EQ(Bound(draws[1], 0), f.normalMap->rendererHandle);
    EXPECT_EQ(DwordAt(draws[1].vertices, 24), LightVectorColors(*f.effect, *f.quad.mesh)[0]);
}

TEST(BumpMapDrawing, WithoutDotProductOrASecondUnitTheObjectsAreDrawnOnceWithTheirOwnStates)
{
    d3d8::RecordConfig noDot3 = d3d8::RecordConfig::Default();
    noDot3.caps.TextureOpCaps &= ~D3DTEXOPCAPS_DOTPRODUCT3;
    d3d8::RecordConfig oneUnit = d3d8::RecordConfig::Default();
    oneUnit.caps.MaxSimultaneousTextures = 1;
    for (const d3d8::RecordConfig& config : {noDot3, oneUnit}) {
        BumpScene f(config);
        f.Frame();
        ASSERT_EQ(f.recording->Draws().size(), 1u);
        const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
        EXPECT_EQ(Bound(draw, 0), f.quad.texture->rendererHandle);
        EXPECT_EQ(DwordAt(draw.vertices, 24), DxRenderer::DeviceColor(ColorRGB(0.5f, 0.5f, 0.5f)));
        EXPECT_EQ(FloatAt(draw.vertices, 28), f.quad.mesh->GetTextures(0)[0].x);
    }
}

// ---- Gloss map ----------------------------------------------------------------------------

namespace {

struct GlossScene : EffectFrame {
    GlossScene() : EffectFrame(d3d8::RecordConfig::Default())
    {
        mesh = MakeQuad(-2.0f, -2.0f, 2.0f, 2.0f, 0.0f, "glossed");
        light = DirectionalLightAlong(Vector3(0.0f, 0.0f, -1.0f));
        light->ambient = ColorRGB(0.25f, 0.25f, 0.25f);
        light->diffuse = ColorRGB(0.5f, 0.5f, 0.5f);
        light->specular = ColorRGB(1.0f, 1.0f, 1.0f);
        RefPointer<LightState> lights = new LightState;
        lights->Attach(light.get());
        mesh->SetRenderState(lights.get());
        mesh->SetRenderState(new MaterialState);
        gloss = MakeTexture(MakeImage(Image::IT_RGB888, 2, 2, RGB_2X2).get(), "gloss");
        objects = Group({mesh.get()});
        effect = new GlossMap(objects.get(), gloss.get(), 1);
        effect->AttachChild(objects.get());
        root = Group({effect.get()});
    }

    RefPointer<TriMesh> mesh;
    RefPointer<DirectionalLight> light;
    RefPointer<Texture> gloss;
    RefPointer<Node> objects;
    RefPointer<GlossMap> effect;
};

bool Black(const D3DCOLORVALUE& c)
{
    return c.r == 0.0f && c.g == 0.0f && c.b == 0.0f;
}

} // namespace

TEST(GlossMapDrawing, HighlightsFirstThenTheRestWithTheGlossTextureInItsReservedUnit)
{
    for (bool reservedBefore : {false, true}) {
        SCOPED_TRACE(reservedBefore ? "unit 1 reserved before" : "unit 1 free before");
        GlossScene f;
        if (reservedBefore) {
            ASSERT_EQ(f.renderer->AllocateTextureUnit(1), 1);
        }
        const int mode = f.renderer->GetLightingMode();
        f.Frame();
        const std::vector<d3d8::DrawSnapshot>& draws = f.recording->Draws();
        ASSERT_EQ(draws.size(), 2u);

        // Pass 1: lights without ambient and diffuse parts.
        const D3DLIGHT8& first = draws[0].state.lights[0];
        EXPECT_TRUE(Black(first.Ambient) && Black(first.Diffuse));
        EXPECT_FALSE(Black(first.Specular));
        EXPECT_EQ(draws[0].state.RenderState(D3DRS_SPECULARENABLE), static_cast<DWORD>(TRUE));

        // Pass 2: without the specular part, the gloss texture in stage 1,
        // unit 1 reserved (a second coordinate set), added by ONE/SRCALPHA.
        const D3DLIGHT8& second = draws[1].state.lights[0];
        EXPECT_TRUE(Black(second.Specular));
        EXPECT_FALSE(Black(second.Diffuse));
        EXPECT_EQ(Bound(draws[1], 1), f.gloss->rendererHandle);
        EXPECT_EQ(d3d8::FvfText(draws[1].state.fvf), "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_TEX2");
        EXPECT_EQ(draws[1].state.RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(TRUE));
        EXPECT_EQ(draws[1].state.RenderState(D3DRS_SRCBLEND), static_cast<DWORD>(D3DBLEND_ONE));
        EXPECT_EQ(draws[1].state.RenderState(D3DRS_DESTBLEND), static_cast<DWORD>(D3DBLEND_SRCALPHA));
        if (!reservedBefore) {
            EXPECT_EQ(d3d8::FvfText(draws[0].state.fvf), "D3DFVF_XYZ|D3DFVF_NORMAL|D3DFVF_TEX1");
        }

        // Afterwards: the unit free (also when it was reserved before), the
        // mode back, no override, blending off.
        EXPECT_FALSE(f.renderer->IsTextureUnitUsed(1));
        EXPECT_EQ(f.renderer->GetLightingMode(), mode);
        EXPECT_FALSE(f.renderer->GetAlphaStateOverride());
        EXPECT_EQ(f.State().RenderState(D3DRS_ALPHABLENDENABLE), static_cast<DWORD>(FALSE));
        EXPECT_FALSE(f.effect->GetAlphaState()->blendEnabled);
    }
}

// ---- Projected texture ---------------------------------------------------------------------

namespace {

struct ProjectorScene : RecordedRenderer {
    explicit ProjectorScene(d3d8::RecordConfig config = d3d8::RecordConfig::Default()) : RecordedRenderer(config, true)
    {
        mesh = MakeQuad(-2.0f, -2.0f, 2.0f, 2.0f, 0.0f, "lit");
        projector = new Camera;
        projector->SetFrustum(1.0f, 11.0f, -1.0f, 1.0f, 1.0f, -1.0f);
        projector->SetFrame(Vector3(0.0f, 0.0f, 5.0f), Vector3(-1.0f, 0.0f, 0.0f), Vector3(0.0f, 1.0f, 0.0f),
                            Vector3(0.0f, 0.0f, -1.0f));
        slide = MakeTexture(MakeImage(Image::IT_RGB888, 2, 2, RGB_2X2).get(), "slide");
        objects = Group({mesh.get()});
        effect = new ProjectedTexture(objects.get(), projector.get(), slide.get());
        effect->AttachChild(objects.get());
    }
    // Draws the effect with the device's view set to view.
    void DrawWithView(const D3DMATRIX& view)
    {
        Prepare(*effect);
        ASSERT_TRUE(renderer->BeginScene());
        renderer->GetDevice()->SetTransform(D3DTS_VIEW, &view);
        recording->ClearCalls();
        effect->Draw(*renderer);
        renderer->EndScene();
    }

    RefPointer<TriMesh> mesh;
    RefPointer<Camera> projector;
    RefPointer<Texture> slide;
    RefPointer<Node> objects;
    RefPointer<ProjectedTexture> effect;
};

// The camera at (0, 0, 10) looking down -z.
D3DXMATRIX ViewFromTen()
{
    return D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -10, 1);
}

} // namespace

TEST(ProjectedTextureDrawing, TheTextureMatrixTakesCameraSpaceThroughTheProjectorIntoTheTexture)
{
    ProjectorScene f;
    f.DrawWithView(ViewFromTen());
    ASSERT_EQ(f.recording->Draws().size(), 1u);
    const d3d8::DrawSnapshot& draw = f.recording->Draws()[0];
    // The highest free unit of four.
    const int u = 3;
    EXPECT_EQ(Bound(draw, u), f.slide->rendererHandle);
    EXPECT_EQ(draw.state.StageState(u, D3DTSS_TEXCOORDINDEX), 0x20000u + u);
    EXPECT_EQ(draw.state.StageState(u, D3DTSS_TEXTURETRANSFORMFLAGS), 0x104u);
    // Back to the world (z + 10), into the projector's frame (z - 5), its
    // frustum (1..11, +-1), then the bias with the half texel of a 2 x 2
    // image: no z term is negated.
    const float expected[4][4] = {
        {0.5f, 0.0f, 0.0f, 0.0f},
        {0.0f, 0.5f, 0.0f, 0.0f},
        {-0.75f, -0.75f, -1.1f, -1.0f},
        {-3.75f, -3.75f, -6.6f, -5.0f},
    };
    const D3DMATRIX& m = draw.state.textureTransforms[u];
    for (int r = 0; r < 4; ++r) {
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(m.m[r][c], expected[r][c], 1e-5f) << r << "," << c;
    }
    EXPECT_EQ(f.renderer->GetTextureUnitMask(), 0);
    // The carrier state is left empty.
    EXPECT_EQ(f.effect->GetTextureState()->GetQuantity(), 0);
}

TEST(ProjectedTextureDrawing, WithoutAUnitOrAnInverseViewTheObjectsAreDrawnOnceWithoutProjection)
{
    d3d8::RecordConfig oneUnit = d3d8::RecordConfig::Default();
    oneUnit.caps.MaxSimultaneousTextures = 1;
    const struct {
        const char* what;
        d3d8::RecordConfig config;
        int reserved;
        bool singularView;
    } rows[] = {
        {"one texture unit", oneUnit, 0, false},
        {"all four units reserved", d3d8::RecordConfig::Default(), 4, false},
        {"a singular view", d3d8::RecordConfig::Default(), 0, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        ProjectorScene f(row.config);
        for (int unit = 0; unit < row.reserved; ++unit)
            ASSERT_EQ(f.renderer->AllocateTextureUnit(unit), unit);
        const int mask = f.renderer->GetTextureUnitMask();
        f.DrawWithView(row.singularView ? D3DXMATRIX() : ViewFromTen());
        EXPECT_EQ(f.recording->Draws().size(), 1u);
        for (const std::string& text : f.recording.Texts({"SetTextureStageState", "SetTransform"})) {
            EXPECT_EQ(text.find("D3DTSS_TCI_CAMERASPACEPOSITION"), std::string::npos) << text;
            EXPECT_EQ(text.find("D3DTS_TEXTURE"), std::string::npos) << text;
        }
        EXPECT_EQ(f.renderer->GetTextureUnitMask(), mask);
    }

    // A texture without an image is not projected either.
    ProjectorScene f;
    f.slide->image = nullptr;
    f.DrawWithView(ViewFromTen());
    EXPECT_EQ(f.recording->Draws().size(), 1u);
    for (const std::string& text : f.recording.Texts({"SetTransform"})) {
        EXPECT_EQ(text.find("D3DTS_TEXTURE"), std::string::npos) << text;
    }
}
