// The effects on the OpenGL back end, offscreen: one frame of an engine
// scene through the whole chain, read back and compared with the colours
// the effect's formulas give. Every test keeps its picture in
// <build>/screenshots/effects/<test>.png, passed or failed.

#include "EffectScenes.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/ZBufferState.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

using namespace Tnx;
using namespace Tnx::test;

namespace {

constexpr int W = 128;
constexpr int H = 96;
constexpr std::uint32_t BACKGROUND = 0xFF102040u;

std::uint32_t Rgb(int r, int g, int b)
{
    auto clamp = [](int v) { return static_cast<std::uint32_t>(std::clamp(v, 0, 255)); };
    return 0xFF000000u | clamp(r) << 16 | clamp(g) << 8 | clamp(b);
}

int Channel(std::uint32_t color, int shift)
{
    return static_cast<int>((color >> shift) & 0xFF);
}

// A renderer drawing W x H offscreen with the camera of AttachCamera (or
// another frame) and a dark blue background; every frame is kept as the
// test's picture.
struct PixelScene {
    PixelScene()
    {
        renderer = MakeRenderer(W, H);
        camera = AttachCamera(*renderer);
        renderer->SetBackgroundColor(ColorRGB(16.0f / 255.0f, 32.0f / 255.0f, 64.0f / 255.0f));
    }
    // One frame of the scene; its picture is kept under the test's name
    // and the suffix, which tells a test's frames apart.
    d3d8::Picture Draw(Spatial& scene, const std::string& suffix = "")
    {
        Prepare(scene);
        DrawFrame(*renderer, scene);
        d3d8::Picture picture;
        EXPECT_TRUE(d3d8::ReadBackBuffer(renderer->GetDevice(), picture));
        Keep(picture, suffix);
        return picture;
    }
    // The picture as <build>/screenshots/effects/<test><suffix>.png.
    void Keep(const d3d8::Picture& picture, const std::string& suffix)
    {
        const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
        const std::filesystem::path folder = std::filesystem::path(KORVANTH_BINARY_DIR) / "screenshots" / "effects";
        std::filesystem::create_directories(folder);
        const std::string name = std::string(test->test_suite_name()) + "." + test->name() + suffix;
        const std::string path = (folder / (name + ".png")).string();
        // Opaque, as it is seen: the blends leave all kinds of alpha.
        d3d8::Picture opaque = picture;
        for (std::size_t i = 3; i < opaque.rgba.size(); i += 4)
            opaque.rgba[i] = 255;
        EXPECT_TRUE(d3d8::WritePng(opaque, path)) << path;
        std::printf("picture: %s\n", path.c_str());
    }
    // The pixel a world point falls on in the last frame.
    std::pair<int, int> PixelOf(const Vector3& point) const
    {
        const d3d8::ShadowState state = DeviceState(*renderer);
        const float p[4] = {point.x, point.y, point.z, 1.0f};
        float view[4] = {};
        float clip[4] = {};
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r)
                view[c] += p[r] * state.view.m[r][c];
        }
        for (int c = 0; c < 4; ++c) {
            for (int r = 0; r < 4; ++r)
                clip[c] += view[r] * state.projection.m[r][c];
        }
        const float x = clip[0] / clip[3];
        const float y = clip[1] / clip[3];
        return {static_cast<int>((x + 1.0f) * 0.5f * W), static_cast<int>((1.0f - y) * 0.5f * H)};
    }
    std::uint32_t At(const d3d8::Picture& picture, const Vector3& point) const
    {
        const auto [x, y] = PixelOf(point);
        EXPECT_TRUE(x >= 3 && x < W - 3 && y >= 3 && y < H - 3) << "(" << x << ", " << y << ") is off the picture";
        return picture.Pixel(x, y);
    }

    RefPointer<DxRenderer> renderer;
    RefPointer<DxCamera> camera;
};

RefPointer<TriMesh> Coloured(RefPointer<TriMesh> mesh, const ColorRGB& color)
{
    auto* colors = new ColorRGB[static_cast<std::size_t>(mesh->GetVertexQuantity())];
    std::fill(colors, colors + mesh->GetVertexQuantity(), color);
    mesh->SetVertexData(mesh->GetVertexQuantity(), mesh->GetVertices(), mesh->GetNormals(), colors,
                        mesh->GetTextures(0), mesh->GetTriangleQuantity(), mesh->GetConnectivity());
    return mesh;
}

} // namespace

// ---- Shadow -------------------------------------------------------------------------------

namespace {

// A horizontal triangle at height y, facing up, from corners given as
// (x, z) pairs.
RefPointer<TriMesh> FlatTriangle(float y, Vector2 a, Vector2 b, Vector2 c, const char* name)
{
    MeshParts parts;
    parts.normals.assign(3, Vector3(0.0f, 1.0f, 0.0f));
    return MakeMesh({Vector3(a.x, y, a.y), Vector3(b.x, y, b.y), Vector3(c.x, y, c.y)}, {0, 1, 2}, parts, name);
}

} // namespace

TEST(EffectPixels, APlanarShadowDarkensTheFloorUnderTheCasterOnceAndOnlyOnTheFloor)
{
    PixelScene f;
    // Looking down at the floor from above and in front.
    f.camera->SetFrame(Vector3(0.0f, 8.0f, 8.0f), Vector3(-1.0f, 0.0f, 0.0f),
                       Vector3(0.0f, 1.0f, -1.0f) / std::sqrt(2.0f), Vector3(0.0f, -1.0f, -1.0f) / std::sqrt(2.0f));

    // A white floor, lit from straight above; x up to 2.5 only.
    RefPointer<TriMesh> floor = MakeFloor(-3.0f, -3.0f, 2.5f, 3.5f, 0.0f, "floor");
    // Two overlapping red triangles at height 2, wide towards the camera;
    // the second reaches past the floor's edge.
    RefPointer<TriMesh> left = FlatTriangle(2.0f, {-2.5f, 2.0f}, {0.5f, 2.0f}, {-2.5f, -2.0f}, "left");
    RefPointer<TriMesh> right = FlatTriangle(2.0f, {-1.0f, 2.0f}, {4.5f, 2.0f}, {-1.0f, -2.0f}, "right");
    RefPointer<Node> caster = Group({left.get(), right.get()}, "caster");
    caster->SetRenderState(Material(1.0f, 0.0f, 0.0f).get());
    RefPointer<DirectionalLight> sun = DirectionalLightAlong(Vector3(0.0f, -1.0f, 0.0f));
    sun->ambient = ColorRGB(1.0f, 1.0f, 1.0f);
    sun->diffuse = ColorRGB(1.0f, 1.0f, 1.0f);
    RefPointer<LightState> lights = new LightState;
    lights->Attach(sun.get());

    RefPointer<PlanarShadow> shadow = new PlanarShadow(caster.get(), floor.get(), sun.get());
    shadow->AttachChild(caster.get());
    shadow->AttachChild(floor.get());
    // Drawn after the effect: a blue marker on the floor.
    RefPointer<TriMesh> marker = MakeFloor(-2.8f, 2.6f, -1.8f, 3.4f, 0.01f, "marker");
    marker->SetRenderState(Material(0.0f, 0.0f, 1.0f).get());
    RefPointer<Node> scene = Group({shadow.get(), marker.get()});
    scene->SetRenderState(lights.get());
    scene->SetRenderState(DepthTest().get());

    d3d8::Picture picture = f.Draw(*scene);
    const std::uint32_t white = 0xFFFFFFFFu;
    // Black at alpha 127 over white: 255 x 128 / 255.
    const std::uint32_t shaded = Rgb(128, 128, 128);
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-2.0f, 0.0f, 1.2f)), shaded)) << "under the left triangle";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(1.5f, 0.0f, 1.2f)), shaded)) << "under the right triangle";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-0.55f, 0.0f, 1.2f)), shaded)) << "under both, darkened once";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(1.5f, 0.0f, 2.8f)), white)) << "floor outside the shadow";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(3.2f, 0.0f, 1.5f)), BACKGROUND)) << "past the floor's edge";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-0.5f, 2.0f, 1.0f)), Rgb(255, 0, 0))) << "the caster";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-2.3f, 0.01f, 3.0f)), Rgb(0, 0, 255))) << "the marker";

    // The caster below the floor: no shadow, and the stencil test is off
    // for what comes after the effect.
    caster->localTranslate = Vector3(0.0f, -4.0f, 0.0f);
    picture = f.Draw(*scene, "-caster-below");
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-2.0f, 0.0f, 1.2f)), white)) << "no shadow";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-0.55f, 0.0f, 1.2f)), white)) << "no shadow";
    EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-2.3f, 0.01f, 3.0f)), Rgb(0, 0, 255))) << "the marker";
    EXPECT_EQ(DeviceState(*f.renderer).RenderState(D3DRS_STENCILENABLE), static_cast<DWORD>(FALSE));
}

// ---- Reflection ------------------------------------------------------------------------------

TEST(EffectPixels, AReflectionShowsTheMirroredCasterOnlyInsideTheMirror)
{
    // The mirror spans x -2.2..2.2; the red caster stands at x 2..5, z = 4,
    // so its image (x 2..5 at z = -4) crosses the mirror's right edge on
    // screen while the caster itself lies right of it.
    const std::vector<std::uint8_t> mirrorTexels = {40, 160, 220, 40, 160, 220, 40, 160, 220, 40, 160, 220};
    const std::uint32_t mirrorColor = Rgb(40, 160, 220);
    const std::uint32_t red = Rgb(255, 0, 0);
    PixelScene f;
    for (float reflectance : {0.5f, 0.0f}) {
        SCOPED_TRACE(reflectance);
        RefPointer<TriMesh> mirror = MakeQuad(-2.2f, -3.0f, 2.2f, 3.0f, 0.0f, "mirror", false);
        RefPointer<TextureState> texture = new TextureState;
        texture->Set(0, MakeTexture(MakeImage(Image::IT_RGB888, 2, 2, mirrorTexels).get()).get());
        mirror->SetRenderState(texture.get());
        // Red on both sides: the camera sees the front, the mirror shows the
        // back (mirroring swaps which side faces the camera).
        RefPointer<TriMesh> front =
            Coloured(MakeQuad(2.0f, -1.5f, 5.0f, 1.5f, 4.0f, "front", false), ColorRGB(1, 0, 0));
        MeshParts redParts;
        redParts.colors.assign(4, ColorRGB(1.0f, 0.0f, 0.0f));
        RefPointer<TriMesh> back = MakeMesh({Vector3(2.0f, -1.5f, 4.0f), Vector3(2.0f, 1.5f, 4.0f),
                                             Vector3(5.0f, 1.5f, 4.0f), Vector3(5.0f, -1.5f, 4.0f)},
                                            {0, 1, 2, 0, 2, 3}, redParts, "back");
        RefPointer<Node> caster = Group({front.get(), back.get()});
        RefPointer<PlanarReflection> reflection = new PlanarReflection(caster.get(), mirror.get(), reflectance);
        reflection->AttachChild(caster.get());
        reflection->AttachChild(mirror.get());
        RefPointer<Node> scene = Group({reflection.get()});
        scene->SetRenderState(DepthTest().get());

        const d3d8::Picture picture = f.Draw(*scene, reflectance > 0.0f ? "" : "-reflectance-0");
        // The image of the caster's point (2.6, 0, 4) is (2.6, 0, -4), seen
        // through the mirror at x = 2.6 x 10 / 14; the blend keeps 128/255 of
        // the mirror and adds 127/255 of the reflection.
        const int rho = reflectance > 0.0f ? 127 : 0;
        auto blend = [rho](std::uint32_t under, std::uint32_t over) {
            auto mix = [&](int shift) {
                return (Channel(under, shift) * (255 - rho) + Channel(over, shift) * rho) / 255;
            };
            return Rgb(mix(16), mix(8), mix(0));
        };
        EXPECT_TRUE(ColorNear(f.At(picture, Vector3(2.6f * 10.0f / 14.0f, 0.0f, 0.0f)), blend(mirrorColor, red)))
            << "the reflection";
        EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-1.0f, 1.5f, 0.0f)), mirrorColor)) << "the mirror alone";
        // Beyond the mirror's edge where the image (of the caster's point
        // x = 3.86) would continue, short of the caster itself.
        EXPECT_TRUE(ColorNear(f.At(picture, Vector3(3.86f * 10.0f / 14.0f, 0.0f, 0.0f)), BACKGROUND))
            << "past the mirror's edge";
        EXPECT_TRUE(ColorNear(f.At(picture, Vector3(2.5f, 0.0f, 4.0f)), red)) << "the caster itself";
        EXPECT_TRUE(ColorNear(f.At(picture, Vector3(-4.0f, 3.5f, 0.0f)), BACKGROUND)) << "background";
    }
}

// ---- Bump map ---------------------------------------------------------------------------------

namespace {

// A normal map of two columns: the left normal, then the right one, each
// packed as (n + 1) / 2 into bytes.
RefPointer<Texture> NormalMap(const Vector3& left, const Vector3& right)
{
    auto pack = [](float c) { return static_cast<std::uint8_t>(std::lround((c + 1.0f) * 0.5f * 255.0f)); };
    std::vector<std::uint8_t> bytes;
    for (int row = 0; row < 2; ++row) {
        for (const Vector3& n : {left, right})
            bytes.insert(bytes.end(), {pack(n.x), pack(n.y), pack(n.z)});
    }
    return MakeTexture(MakeImage(Image::IT_RGB888, 2, 2, bytes).get(), "normal map");
}

// The quad the bump map lights: normals, grey colours, unit-0 coordinates
// (u along +x) and bump coordinates over the normal map's two columns.
RefPointer<TriMesh> BumpQuad()
{
    RefPointer<TriMesh> quad = MakeQuad(-4.0f, -3.0f, 4.0f, 3.0f, 0.0f, "bumped");
    auto* colors = new ColorRGB[4];
    std::fill(colors, colors + 4, ColorRGB(0.5f, 0.5f, 0.5f));
    auto* bump = new Vector2[4]{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
    quad->SetVertexData(4, quad->GetVertices(), quad->GetNormals(), colors, quad->GetTextures(0), 2,
                        quad->GetConnectivity(), nullptr, nullptr, nullptr, bump);
    return quad;
}

// What the two passes leave for a texel normal: the first writes the dot
// product of texel and vertex colour (each byte b taken as 2 b / 255 - 1),
// clamped; the second multiplies the vertex colour onto it.
std::uint32_t BumpResult(const Vector3& normal, std::uint32_t vertexColor)
{
    auto pack = [](float c) { return static_cast<int>(std::lround((c + 1.0f) * 0.5f * 255.0f)); };
    const int texel[3] = {pack(normal.x), pack(normal.y), pack(normal.z)};
    const int colour[3] = {Channel(vertexColor, 16), Channel(vertexColor, 8), Channel(vertexColor, 0)};
    float dot = 0.0f;
    for (int i = 0; i < 3; ++i)
        dot += (2.0f * texel[i] / 255.0f - 1.0f) * (2.0f * colour[i] / 255.0f - 1.0f);
    const int first = static_cast<int>(std::lround(std::clamp(dot, 0.0f, 1.0f) * 255.0f));
    return Rgb(colour[0] * first / 255, colour[1] * first / 255, colour[2] * first / 255);
}

} // namespace

TEST(EffectPixels, ABumpMapLightsEachHalfByItsTexelNormal)
{
    // The light comes from the left and the front, 45 degrees: the left
    // half's normals lean 30 degrees towards it, the right half's away.
    const float s = std::sqrt(0.5f);
    const Vector3 toLight(-s, 0.0f, s);
    const Vector3 towards(-0.5f, 0.0f, std::sqrt(0.75f));
    const Vector3 away(0.5f, 0.0f, std::sqrt(0.75f));
    RefPointer<DirectionalLight> light = DirectionalLightAlong(-toLight);
    // The light vector in the quad's tangent frame (tangent +x, normal +z)
    // packed into the vertex colours: ((1 - s) / 2, 1 / 2, (1 + s) / 2).
    const std::uint32_t vertexColor = DxRenderer::DeviceColor(ColorRGB((1 - s) / 2, 0.5f, (1 + s) / 2));
    const std::uint32_t left = BumpResult(towards, vertexColor);
    const std::uint32_t right = BumpResult(away, vertexColor);

    PixelScene f;
    RefPointer<TriMesh> quad = BumpQuad();
    RefPointer<Node> objects = Group({quad.get()});
    RefPointer<BumpMap> bump = new BumpMap(objects.get(), NormalMap(towards, away).get(), light.get(), false);
    bump->AttachChild(objects.get());
    d3d8::Picture picture = f.Draw(*bump);
    const std::uint32_t leftPixel = picture.Pixel(W / 2 - 20, H / 2);
    const std::uint32_t rightPixel = picture.Pixel(W / 2 + 20, H / 2);
    EXPECT_TRUE(ColorNear(leftPixel, left)) << "left half";
    EXPECT_TRUE(ColorNear(rightPixel, right)) << "right half";
    // Brighter by the ratio of the halves' N.L.
    const float ratio = towards.Dot(toLight) / away.Dot(toLight);
    EXPECT_NEAR(static_cast<float>(Channel(leftPixel, 0)) / static_cast<float>(Channel(rightPixel, 0)), ratio,
                0.1f * ratio);

    // A flat normal map: one value over the whole quad.
    RefPointer<TriMesh> flatQuad = BumpQuad();
    RefPointer<Node> flatObjects = Group({flatQuad.get()});
    const Vector3 up(0.0f, 0.0f, 1.0f);
    RefPointer<BumpMap> flatBump = new BumpMap(flatObjects.get(), NormalMap(up, up).get(), light.get(), false);
    flatBump->AttachChild(flatObjects.get());
    picture = f.Draw(*flatBump, "-flat");
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2 - 20, H / 2), BumpResult(up, vertexColor)));
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2 + 20, H / 2), BumpResult(up, vertexColor)));

    // Without the bump map the quad shows its grey colours, unlike either half.
    RefPointer<TriMesh> plainQuad = BumpQuad();
    picture = f.Draw(*plainQuad, "-plain");
    const std::uint32_t grey = picture.Pixel(W / 2, H / 2);
    EXPECT_TRUE(ColorNear(grey, Rgb(127, 127, 127)));
    EXPECT_FALSE(ColorNear(grey, left, 10));
    EXPECT_FALSE(ColorNear(grey, right, 10));
}

// ---- Gloss map ----------------------------------------------------------------------------------

TEST(EffectPixels, AGlossMapKeepsTheHighlightWhereItsAlphaIsOpaque)
{
    // The light falls straight onto the quad: N.L = N.H = 1 everywhere.
    RefPointer<DirectionalLight> light = DirectionalLightAlong(Vector3(0.0f, 0.0f, -1.0f));
    light->ambient = ColorRGB(0.2f, 0.2f, 0.2f);
    light->diffuse = ColorRGB(0.4f, 0.4f, 0.4f);
    light->specular = ColorRGB(0.5f, 0.5f, 0.5f);
    RefPointer<MaterialState> material = new MaterialState;
    material->ambient = ColorRGB(1.0f, 0.5f, 0.25f);
    material->diffuse = ColorRGB(1.0f, 0.5f, 0.25f);
    material->specular = ColorRGB(1.0f, 1.0f, 1.0f);
    material->shininess = 10.0f;
    auto channel = [](float value) { return static_cast<int>(std::lround(std::min(value, 1.0f) * 255.0f)); };
    const std::uint32_t diffuse = Rgb(channel(0.2f * 1.0f + 0.4f * 1.0f), channel(0.2f * 0.5f + 0.4f * 0.5f),
                                      channel(0.2f * 0.25f + 0.4f * 0.25f));
    const std::uint32_t highlight = Rgb(channel(0.6f + 0.5f), channel(0.3f + 0.5f), channel(0.15f + 0.5f));

    // White gloss texels, opaque in the left column and clear in the right.
    const std::vector<std::uint8_t> texels = {255, 255, 255, 255, 255, 255, 255, 0,
                                              255, 255, 255, 255, 255, 255, 255, 0};
    auto scene = [&](bool withGloss) {
        RefPointer<TriMesh> quad = MakeQuad(-4.0f, -3.0f, 4.0f, 3.0f, 0.0f, "glossy");
        // Unit-1 coordinates for the gloss texture, u along +x.
        auto* gloss = new Vector2[4]{{0, 1}, {1, 1}, {1, 0}, {0, 0}};
        quad->SetVertexData(4, quad->GetVertices(), quad->GetNormals(), nullptr, quad->GetTextures(0), 2,
                            quad->GetConnectivity(), gloss);
        RefPointer<LightState> lights = new LightState;
        lights->Attach(light.get());
        quad->SetRenderState(lights.get());
        quad->SetRenderState(material.get());
        RefPointer<Node> objects = Group({quad.get()});
        if (!withGloss)
            return objects;
        RefPointer<Texture> texture = MakeTexture(MakeImage(Image::IT_RGBA8888, 2, 2, texels).get(), "gloss");
        texture->apply = Texture::AM_MODULATE;
        RefPointer<GlossMap> effect = new GlossMap(objects.get(), texture.get(), 1);
        effect->AttachChild(objects.get());
        return RefPointer<Node>(effect.get());
    };

    PixelScene f;
    RefPointer<Node> glossy = scene(true);
    d3d8::Picture picture = f.Draw(*glossy);
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2 - 20, H / 2), highlight)) << "opaque gloss: diffuse and specular";
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2 + 20, H / 2), diffuse)) << "clear gloss: diffuse only";

    RefPointer<Node> unglossed = scene(false);
    picture = f.Draw(*unglossed, "-plain");
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2 - 20, H / 2), highlight));
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2 + 20, H / 2), highlight));
}

TEST(EffectPixels, TheDeviceTexturesOfGlossMapsGoWithThem)
{
    PixelScene f;
    const std::vector<std::uint8_t> texels(16, 200);
    const int before = d3d8::GetLiveObjects().textures;
    for (int i = 0; i < 50; ++i) {
        RefPointer<TriMesh> quad = MakeQuad(-4.0f, -3.0f, 4.0f, 3.0f);
        RefPointer<Node> objects = Group({quad.get()});
        RefPointer<Texture> texture = MakeTexture(MakeImage(Image::IT_RGBA8888, 2, 2, texels).get());
        RefPointer<GlossMap> effect = new GlossMap(objects.get(), texture.get(), 1);
        effect->AttachChild(objects.get());
        Prepare(*effect);
        DrawFrame(*f.renderer, *effect);
    }
    EXPECT_EQ(d3d8::GetLiveObjects().textures, before);
}
