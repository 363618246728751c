// The renderer on the OpenGL back end, offscreen: engine scenes drawn through
// the whole chain (meshes, states, the device camera, the layer) and read
// back, compared with a per-channel tolerance.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/ZBufferState.h"

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Frame size in pixels for every fixture here; the pixel positions the tests read are fractions of
// it, e.g. W / 4 = 16 and H / 4 = 12.
constexpr int W = 64;
constexpr int H = 48;
// Colours are packed as alpha, red, green, blue from the top byte down, the same way the lighting
// test builds its expected value. This one is opaque pure blue, matching the background the
// fixture sets.
constexpr std::uint32_t BLUE_BACKGROUND = 0xFF0000FFu;

// Each test, or each loop pass, builds its own fixture so no device state carries from one scene
// to the next.
struct Fixture {
    Fixture()
    {
        renderer = MakeRenderer(W, H);
        camera = AttachCamera(*renderer);
        // Set before any draw, so every frame that DrawFrame clears shows BLUE_BACKGROUND wherever
        // nothing covers it.
        renderer->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 1.0f));
    }
    // Runs the whole chain on one scene and returns the back buffer. It may be called again on the
    // same scene after its states change, and each call draws a fresh frame.
    d3d8::Picture Draw(Spatial& scene)
    {
        // Prepare runs on every call, so the scene is brought up to date again before each redraw
        // that follows a SetRenderState or RemoveRenderState.
        Prepare(scene);
        DrawFrame(*renderer, scene);
        d3d8::Picture picture;
        // A failed read-back is reported but does not stop the test, so the pixel checks then run
        // on whatever the picture holds.
        EXPECT_TRUE(d3d8::ReadBackBuffer(renderer->GetDevice(), picture));
        return picture;
    }

    RefPointer<DxRenderer> renderer;
    RefPointer<DxCamera> camera;
};

// A per-vertex colour list of count equal copies, for meshes whose vertices all share one colour;
// count should match the mesh's vertex count.
std::vector<ColorRGB> Colors(int count, const ColorRGB& color)
{
    return std::vector<ColorRGB>(static_cast<std::size_t>(count), color);
}

} // namespace

TEST(Pixels, TheViewIsNotMirroredAndBackFacesAreCulledThroughTheWholeChain)
{
    Fixture f;
    // Left: counter-clockwise as the camera sees it (a front face), green.
    // Right: the same turned round (clockwise), red.
    MeshParts green;
    green.colors = Colors(3, ColorRGB(0.0f, 1.0f, 0.0f));
    MeshParts red;
    red.colors = Colors(3, ColorRGB(1.0f, 0.0f, 0.0f));
    RefPointer<TriMesh> facing = MakeMesh(
        {Vector3(-5.0f, -3.0f, 0.0f), Vector3(-1.0f, -3.0f, 0.0f), Vector3(-3.0f, 3.0f, 0.0f)}, {0, 1, 2}, green);
    RefPointer<TriMesh> reversed =
        MakeMesh({Vector3(1.0f, -3.0f, 0.0f), Vector3(3.0f, 3.0f, 0.0f), Vector3(5.0f, -3.0f, 0.0f)}, {0, 1, 2}, red);
    RefPointer<Node> scene = new Node;
    scene->AttachChild(facing.get());
    scene->AttachChild(reversed.get());
    // With W = 64 and H = 48 these give (18, 28) for the left triangle and (46, 28) for the right
    // one.
    const int leftX = W / 2 - 14;
    const int rightX = W / 2 + 14;
    const int y = H / 2 + 4;

    d3d8::Picture picture = f.Draw(*scene);
    EXPECT_TRUE(ColorNear(picture.Pixel(leftX, y), 0xFF00FF00u));
    // Default culling removes the clockwise red triangle, so the background shows on the right.
    EXPECT_TRUE(ColorNear(picture.Pixel(rightX, y), BLUE_BACKGROUND));
    // The green triangle's apex is up.
    EXPECT_TRUE(ColorNear(picture.Pixel(leftX, 8), BLUE_BACKGROUND));

    // With culling off on the parent node, both windings are drawn.
    RefPointer<CullState> noCulling = new CullState;
    noCulling->enabled = false;
    scene->SetRenderState(noCulling.get());
    picture = f.Draw(*scene);
    EXPECT_TRUE(ColorNear(picture.Pixel(leftX, y), 0xFF00FF00u));
    EXPECT_TRUE(ColorNear(picture.Pixel(rightX, y), 0xFFFF0000u));

    // Removing the state returns to default culling. Reversing the cull face then drops the
    // counter-clockwise green triangle and keeps the red one, which shows the flag reaches the
    // device.
    scene->RemoveRenderState(RenderState::CULL);
    f.renderer->SetReverseCullFace(true);
    picture = f.Draw(*scene);
    EXPECT_TRUE(ColorNear(picture.Pixel(leftX, y), BLUE_BACKGROUND));
    EXPECT_TRUE(ColorNear(picture.Pixel(rightX, y), 0xFFFF0000u));
}

TEST(Pixels, ATwoByTwoTextureKeepsItsColoursRowsAndSides)
{
    // Red, green on the top row; blue, white below.
    const std::vector<std::uint8_t> rgb = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 255, 255};
    // The same texels with four bytes each and every alpha 255; index 7 is the green texel's
    // alpha, which is cleared below.
    const std::vector<std::uint8_t> rgba = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255};
    // Both layouts must give the same picture, and SCOPED_TRACE names the layout that failed.
    for (int type : {Image::IT_RGB888, Image::IT_RGBA8888}) {
        SCOPED_TRACE(type == Image::IT_RGB888 ? "RGB888" : "RGBA8888");
        Fixture f;
        RefPointer<TriMesh> quad = MakeQuad(-8.0f, -6.0f, 8.0f, 6.0f, 0.0f, nullptr, false);
        RefPointer<Texture> texture = MakeTexture(MakeImage(type, 2, 2, type == Image::IT_RGB888 ? rgb : rgba).get());
        // Replace shows the texel colour as it is, and nearest filtering keeps each quadrant one
        // texel, so exact colours can be compared.
        texture->apply = Texture::AM_REPLACE;
        texture->filter = Texture::FM_NEAREST;
        RefPointer<TextureState> state = new TextureState;
        state->Set(0, texture.get());
        quad->SetRenderState(state.get());
        const d3d8::Picture picture = f.Draw(*quad);
        // The quad covers the frame's centre, so each sample falls in the middle of one quadrant.
        // Red top left, green top right, blue bottom left and white bottom right catch flipped
        // rows or sides.
        EXPECT_TRUE(ColorNear(picture.Pixel(W / 4, H / 4), 0xFFFF0000u));
        EXPECT_TRUE(ColorNear(picture.Pixel(3 * W / 4, H / 4), 0xFF00FF00u));
        EXPECT_TRUE(ColorNear(picture.Pixel(W / 4, 3 * H / 4), 0xFF0000FFu));
        EXPECT_TRUE(ColorNear(picture.Pixel(3 * W / 4, 3 * H / 4), 0xFFFFFFFFu));
    }

    // A texel of alpha 0 under a blending alpha state shows what is behind.
    Fixture f;
    std::vector<std::uint8_t> holed = rgba;
    holed[7] = 0; // the green texel
    RefPointer<TriMesh> quad = MakeQuad(-8.0f, -6.0f, 8.0f, 6.0f, 0.0f, nullptr, false);
    RefPointer<Texture> texture = MakeTexture(MakeImage(Image::IT_RGBA8888, 2, 2, holed).get());
    RefPointer<TextureState> state = new TextureState;
    state->Set(0, texture.get());
    quad->SetRenderState(state.get());
    // No apply or filter mode is set here, so only the hole and the opaque red texel are checked.
    RefPointer<AlphaState> blend = new AlphaState;
    blend->blendEnabled = true;
    quad->SetRenderState(blend.get());
    const d3d8::Picture picture = f.Draw(*quad);
    // The green texel's quadrant shows the blue background because its alpha is 0.
    EXPECT_TRUE(ColorNear(picture.Pixel(3 * W / 4, H / 4), BLUE_BACKGROUND));
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 4, H / 4), 0xFFFF0000u));
}

TEST(Pixels, ADirectionalLightGivesTheFixedFunctionResult)
{
    Fixture f;
    RefPointer<TriMesh> quad = MakeQuad(-8.0f, -6.0f, 8.0f, 6.0f);
    RefPointer<DirectionalLight> light = new DirectionalLight;
    light->direction = Vector3(0.0f, 0.0f, -1.0f); // straight onto the quad
    light->ambient = ColorRGB(0.5f, 0.5f, 0.5f);
    light->diffuse = ColorRGB(1.0f, 0.5f, 0.25f);
    // The intensity scales both the ambient and the diffuse term in the expected sum below.
    light->intensity = 0.8f;
    RefPointer<LightState> lights = new LightState;
    lights->Attach(light.get());
    quad->SetRenderState(lights.get());

    // Default material: emissive 0, ambient 0.2, diffuse 0.8. The light's
    // colours are scaled by its intensity; N.L = 1.
    auto channel = [](float ambient, float diffuse) {
        // The sum is emissive, plus material ambient times light ambient times intensity, plus
        // material diffuse times N.L times intensity times light diffuse. Red: 0.08 + 0.64 = 0.72,
        // giving 184. Green: 0.40 gives 102. Blue: 0.24 gives 61.
        const float lit = 0.0f + 0.2f * 0.8f * ambient + 0.8f * 1.0f * 0.8f * diffuse;
        // Clamped to 1, then rounded to the nearest of 0 to 255.
        return static_cast<std::uint32_t>(std::min(lit, 1.0f) * 255.0f + 0.5f);
    };
    const std::uint32_t expected =
        0xFF000000u | channel(0.5f, 1.0f) << 16 | channel(0.5f, 0.5f) << 8 | channel(0.5f, 0.25f);
    d3d8::Picture picture = f.Draw(*quad);
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2, H / 2), expected));
    // A corner pixel must match the centre, because a directional light with N.L = 1 lights the
    // whole quad evenly.
    EXPECT_TRUE(ColorNear(picture.Pixel(3, 3), expected));

    // Switched off, the quad is not lit: its plain colour.
    light->on = false;
    // The light stays attached; only its switch changes.
    picture = f.Draw(*quad);
    // Plain white is the quad's own colour drawn without lighting.
    EXPECT_TRUE(ColorNear(picture.Pixel(W / 2, H / 2), 0xFFFFFFFFu));
}

TEST(Pixels, TheZBufferStateDecidesWhichQuadWins)
{
    // Both drawing orders are tried, so the result cannot come from order alone.
    for (bool nearFirst : {true, false}) {
        SCOPED_TRACE(nearFirst ? "near quad drawn first" : "near quad drawn last");
        MeshParts red;
        red.colors = Colors(4, ColorRGB(1.0f, 0.0f, 0.0f));
        MeshParts green;
        green.colors = Colors(4, ColorRGB(0.0f, 1.0f, 0.0f));
        // Triangles 0-1-2 and 0-2-3 make an 8 by 6 quad at depth z. The near quad is at z = 2 and
        // the far one at z = -2.
        auto quad = [](float z, const MeshParts& parts) {
            return MakeMesh({Vector3(-4, -3, z), Vector3(4, -3, z), Vector3(4, 3, z), Vector3(-4, 3, z)},
                            {0, 1, 2, 0, 2, 3}, parts);
        };
        RefPointer<TriMesh> nearQuad = quad(2.0f, red);
        RefPointer<TriMesh> farQuad = quad(-2.0f, green);
        RefPointer<Node> scene = new Node;
        scene->AttachChild(nearFirst ? nearQuad.get() : farQuad.get());
        scene->AttachChild(nearFirst ? farQuad.get() : nearQuad.get());
        RefPointer<ZBufferState> depth = new ZBufferState;
        depth->enabled = true;
        depth->writable = true;
        // With less-or-equal and depth writes on, the nearer red quad wins whichever quad is drawn
        // second.
        depth->compare = AlphaState::TF_LEQUAL;
        scene->SetRenderState(depth.get());

        Fixture f;
        d3d8::Picture picture = f.Draw(*scene);
        EXPECT_TRUE(ColorNear(picture.Pixel(W / 2, H / 2), 0xFFFF0000u));
        // Without depth testing the last one drawn wins.
        depth->enabled = false;
        picture = f.Draw(*scene);
        // With the near quad first, the far green quad is drawn last and wins; with the near quad
        // last, red wins again.
        EXPECT_TRUE(ColorNear(picture.Pixel(W / 2, H / 2), nearFirst ? 0xFF00FF00u : 0xFFFF0000u));
    }
}

TEST(Pixels, TextStaysInsideTheRectangleItMeasuresAndClearsGiveTheBackground)
{
    Fixture f;
    // A separate 160 by 60 renderer gives the text room to fit.
    RefPointer<DxRenderer> renderer = MakeRenderer(160, 60);
    renderer->SetBackgroundColor(ColorRGB(0.5f, 0.25f, 1.0f));
    renderer->ClearAllBuffers();
    d3d8::Picture cleared;
    ASSERT_TRUE(d3d8::ReadBackBuffer(renderer->GetDevice(), cleared));
    // 0.5, 0.25 and 1.0 of 255 are 127.5, 63.75 and 255, so a tolerance of 1 accepts either
    // rounding of the first two.
    EXPECT_TRUE(ColorNear(cleared.Pixel(80, 30), 0xFF7F3FFFu, 1));

    // The rectangle the default font measures at (12, 20).
    HFONT gdi = CreateFontA(18, 0, 0, 0, FW_NORMAL, FALSE, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                            CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    // DeleteObject comes only after D3DXCreateFont has built the D3DX font from this GDI handle.
    ASSERT_NE(gdi, nullptr);
    ComPointer<ID3DXFont> font;
    ASSERT_EQ(D3DXCreateFont(renderer->GetDevice(), gdi, font.Out()), S_OK);
    DeleteObject(gdi);
    // An empty rectangle at the drawing origin. DT_CALCRECT only grows its right and bottom edges
    // to the text's extent and draws nothing.
    RECT measured{12, 20, 12, 20};
    font->DrawTextA("Korvanth", -1, &measured, DT_CALCRECT | DT_BOTTOM, 0xFFFFFFFF);
    // Releases the measuring font before the renderer draws with its own default font.
    font.Reset();

    // A black clear means every pixel that is not black belongs to the text.
    renderer->SetBackgroundColor(ColorRGB(0.0f, 0.0f, 0.0f));
    renderer->ClearAllBuffers();
    ASSERT_TRUE(renderer->BeginScene());
    renderer->DrawTextDefault(12, 20, ColorRGB(1.0f, 1.0f, 1.0f), "Korvanth");
    renderer->EndScene();
    d3d8::Picture picture;
    ASSERT_TRUE(d3d8::ReadBackBuffer(renderer->GetDevice(), picture));
    int lit = 0;
    for (int y = 0; y < picture.height; ++y) {
        for (int x = 0; x < picture.width; ++x) {
            // Alpha is masked off, so only the colour decides whether a pixel counts as lit.
            if ((picture.Pixel(x, y) & 0x00FFFFFFu) == 0)
                continue;
            ++lit;
            // The measured rectangle is half-open: right and bottom are excluded.
            EXPECT_TRUE(x >= measured.left && x < measured.right && y >= measured.top && y < measured.bottom)
                << "lit pixel (" << x << ", " << y << ") outside (" << measured.left << ", " << measured.top << ", "
                << measured.right << ", " << measured.bottom << ")";
        }
    }
    // At least 41 lit pixels are required, so an empty or near-empty drawing cannot pass the
    // bounds check by default.
    EXPECT_GT(lit, 40);
}
