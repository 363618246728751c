// Real drawing on the OpenGL back end, offscreen, read back and compared
// with a per-channel tolerance.

#include "platform/d3d8/tests/support/DeviceTestSupport.h"

#include <cmath>

using namespace d3d8::test;

namespace {

// Back buffer size. The pixel positions checked below are fractions of these, for example W*3/4 =
// 48.
constexpr UINT W = 64;
constexpr UINT H = 48;

struct GlDevice : TestDevice {
    GlDevice() : TestDevice(d3d8::Backend::Gl, W, H) {}
};

// Clears colour, depth to 1.0 and stencil to 0 in one call. An ASSERT here only leaves this
// helper, not the calling test.
void ClearAll(IDirect3DDevice8* device, D3DCOLOR color)
{
    ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, color, 1.0f, 0),
              S_OK);
}

} // namespace

// A Clear must ignore the depth, colour and stencil write masks left over from the last draw, and
// it must still respect the viewport.
TEST(GlDraw, ClearReachesEveryBufferWhateverTheWriteMasksAndStaysInsideTheViewport)
{
    GlDevice dev;
    PlainStates(dev.get());
    ClearAll(dev.get(), 0xFF000000);
    // A frame whose last draw left depth writes, colour writes and stencil
    // writes off, with depth 0.5 and stencil 5 in the buffers.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    dev->SetRenderState(D3DRS_STENCILREF, 5);
    // Writes depth 0.5 and, through REPLACE with reference 5, stencil 5 across the quad.
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFF00FF00));
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0);
    // Drawn with every write mask off, this quad changes nothing; it only leaves those states in
    // force for the clear that follows.
    DrawQuad(dev.get(), ScreenQuad(0.2f, 0xFFFF0000));

    // This clear runs while colour writes are 0 and the depth and stencil writes are off, yet the
    // blue read back shows that the colour buffer was still cleared.
    ClearAll(dev.get(), 0xFF0000FF);
    EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), 10, 10), 0xFF0000FF));

    // Depth is 1 again (a quad at 0.7 passes LESS) and stencil 0 again.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESS);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    dev->SetRenderState(D3DRS_STENCILREF, 0);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_KEEP);
    // The yellow quad at depth 0.7 can pass LESS only if depth went back to 1, since 0.5 would
    // block it. It can pass EQUAL 0 only if the stencil went back to 0, since 5 would block it.
    DrawQuad(dev.get(), ScreenQuad(0.7f, 0xFFFFFF00));
    EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), 10, 10), 0xFFFFFF00));

    // A clear inside a viewport of the left half leaves the right half.
    D3DVIEWPORT8 vp{0, 0, W / 2, H, 0.0f, 1.0f};
    ASSERT_EQ(dev->SetViewport(&vp), S_OK);
    // With a viewport of width W/2 = 32, pixel x = 5 lies inside and turns grey, while W-5 = 59
    // lies outside and keeps the yellow quad.
    ClearAll(dev.get(), 0xFF808080);
    d3d8::Picture picture;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), picture));
    EXPECT_TRUE(ColorNear(picture.Pixel(5, 5), 0xFF808080));
    EXPECT_TRUE(ColorNear(picture.Pixel(W - 5, 5), 0xFFFFFF00));
}

// Each case uses a fresh device, so no cull or vertex state carries over from one case to the
// next.
TEST(GlDraw, WindingCullingAndOrientationFollowTheScreen)
{
    // A triangle in the upper-left quarter, given clockwise or anticlockwise
    // as seen on screen, under each cull mode.
    struct Case {
        bool clockwise;
        D3DCULL cull;
        bool visible;
    };
    const Case cases[] = {
        {true, D3DCULL_CCW, true},  {true, D3DCULL_CW, false},  {true, D3DCULL_NONE, true},
        {false, D3DCULL_CCW, false}, {false, D3DCULL_CW, true}, {false, D3DCULL_NONE, true},
    };
    for (const Case& c : cases) {
        GlDevice dev;
        PlainStates(dev.get());
        dev->SetRenderState(D3DRS_CULLMODE, c.cull);
        ClearAll(dev.get(), 0xFF000000);
        VertexData d;
        auto vertex = [&](float x, float y) {
            d.Pos(x, y, 0.5f);
            d.C(0xFFFFFFFF);
            d.Tex(0, 0);
        };
        // Upper-left corner region of clip space: x < 0, y > 0.
        vertex(-0.9f, 0.9f);
        // Top-left, then top-right, then bottom-left is clockwise on screen with y up. The
        // expected results show that CCW culling keeps this triangle and CW culling removes it.
        if (c.clockwise) {
            vertex(-0.1f, 0.9f);
            vertex(-0.9f, 0.1f);
        } else {
            vertex(-0.9f, 0.1f);
            vertex(-0.1f, 0.9f);
        }
        BindVertices(dev.get(), d, QuadFvf, QuadStride);
        ASSERT_EQ(dev->BeginScene(), S_OK);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
        ASSERT_EQ(dev->EndScene(), S_OK);
        d3d8::Picture picture;
        ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), picture));
        SCOPED_TRACE(std::string(c.clockwise ? "clockwise" : "anticlockwise") + " cull " + std::to_string(c.cull));
        // The top-left pixels of the picture hold the triangle; the bottom
        // right never does.
        EXPECT_TRUE(ColorNear(picture.Pixel(4, 4), c.visible ? 0xFFFFFFFF : 0xFF000000));
        // The triangle stays in the quarter with x < 0 and y > 0, so the bottom-right pixel checks
        // that nothing was drawn outside it.
        EXPECT_TRUE(ColorNear(picture.Pixel(W - 4, H - 4), 0xFF000000));
    }
}

// Each case sets both colour stages, draws one quad with the diffuse colour, and reads back the
// centre pixel. For modulate, red is 0.5*0.25 = 0x20, green 0.25*0.5 = 0x20 and blue 0.5*0.125 =
// 0x10, giving 0xFF202010. For subtract, green is 0.25-0.5, which clamps to 0.
TEST(GlDraw, TextureStageOperationsOnTwoStages)
{
    const DWORD tex0 = 0x80804080;  // a 0.5, r 0.5, g 0.25, b 0.5
    const DWORD tex1 = 0xFFFF8000;
    const DWORD diffuse = 0xFF408020;
    const DWORD factor = 0x402060A0;
    struct Stage {
        DWORD op, arg1, arg2, arg0;
    };
    struct Case {
        const char* name;
        Stage s0;
        Stage s1;  // op DISABLE ends the chain
        DWORD expected;
    };
    constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, C = D3DTA_CURRENT, F = D3DTA_TFACTOR;
    const Case cases[] = {
        {"select texture", {D3DTOP_SELECTARG1, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF804080},
        {"select diffuse", {D3DTOP_SELECTARG2, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF408020},
        {"modulate", {D3DTOP_MODULATE, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF202010},
        {"modulate 2x", {D3DTOP_MODULATE2X, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF404020},
        {"modulate 4x", {D3DTOP_MODULATE4X, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF808040},
        {"add", {D3DTOP_ADD, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFFC0C0A0},
        {"add signed", {D3DTOP_ADDSIGNED, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF404020},
        {"add signed 2x", {D3DTOP_ADDSIGNED2X, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF808040},
        {"subtract", {D3DTOP_SUBTRACT, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF400060},
        {"blend texture alpha", {D3DTOP_BLENDTEXTUREALPHA, T, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF606050},
        // arg0 * arg1 + (1 - arg0) * arg2 with arg0 = factor (0x20, 0x60, 0xA0)
        {"lerp", {D3DTOP_LERP, T, D, F}, {D3DTOP_DISABLE, T, C, C}, 0xFF48685C},
        {"complement", {D3DTOP_SELECTARG1, T | D3DTA_COMPLEMENT, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF7FBF7F},
        {"alpha replicate", {D3DTOP_SELECTARG1, T | D3DTA_ALPHAREPLICATE, D, C}, {D3DTOP_DISABLE, T, C, C},
         0xFF808080},
        {"factor", {D3DTOP_SELECTARG1, F, D, C}, {D3DTOP_DISABLE, T, C, C}, 0xFF2060A0},
        // 4 * ((1 - .5)(.25 - .5) + (.5 - .5)(.5 - .5) + (0 - .5)(.125 - .5)) = .25
        {"dot product", {D3DTOP_SELECTARG1, D, D, C}, {D3DTOP_DOTPRODUCT3, T, C, C}, 0xFF404040},
        {"stage 1 modulates current", {D3DTOP_SELECTARG1, T, D, C}, {D3DTOP_MODULATE, T, C, C}, 0xFF802000},
        {"stage 1 adds current", {D3DTOP_SELECTARG1, D, D, C}, {D3DTOP_ADD, T, C, C}, 0xFFFFFF20},
        {"stage 1 passes current on", {D3DTOP_MODULATE, T, D, C}, {D3DTOP_SELECTARG1, C, T, C}, 0xFF202010},
        {"stage 1 reads the diffuse", {D3DTOP_SELECTARG1, T, D, C}, {D3DTOP_SELECTARG2, T, D, C}, 0xFF408020},
        // A disabled stage ends the chain: the diffuse colour comes through.
        {"stage 0 disabled", {D3DTOP_DISABLE, T, D, C}, {D3DTOP_SELECTARG1, T, C, C}, 0xFF408020},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlDevice dev;
        PlainStates(dev.get());
        Ref<IDirect3DTexture8> t0(MakeTexture(dev.get(), 2, 2, {tex0, tex0, tex0, tex0}));
        Ref<IDirect3DTexture8> t1(MakeTexture(dev.get(), 2, 2, {tex1, tex1, tex1, tex1}));
        dev->SetTexture(0, t0.p);
        dev->SetTexture(1, t1.p);
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, factor);
        const Stage* stages[2] = {&c.s0, &c.s1};
        // Alpha is SELECTARG1 of CURRENT on both stages, so it stays the diffuse alpha 0xFF and
        // every expected colour is opaque. Both stages read texture coordinate set 0.
        for (DWORD s = 0; s < 2; ++s) {
            dev->SetTextureStageState(s, D3DTSS_COLOROP, stages[s]->op);
            dev->SetTextureStageState(s, D3DTSS_COLORARG1, stages[s]->arg1);
            dev->SetTextureStageState(s, D3DTSS_COLORARG2, stages[s]->arg2);
            dev->SetTextureStageState(s, D3DTSS_COLORARG0, stages[s]->arg0);
            dev->SetTextureStageState(s, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
            dev->SetTextureStageState(s, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
            dev->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 0);
        }
        ClearAll(dev.get(), 0xFF000000);
        DrawQuad(dev.get(), ScreenQuad(0.5f, diffuse));
        // A tolerance of 4 per channel absorbs rounding in the 8-bit products, such as the lerp
        // red 0.125*0.5+0.875*0.25 = 0.28125, about 71.7, which rounds to 0x48.
        EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), W / 2, H / 2), c.expected, 4));
    }
}

// With SRCALPHA/INVSRCALPHA, red at alpha 0x80 over blue gives red 255*128/255 = 0x80 and blue
// 255*127/255 = 0x7F, which is the expected 0xFF80007F.
TEST(GlDraw, AlphaBlendingAndAlphaTest)
{
    GlDevice dev;
    PlainStates(dev.get());
    ClearAll(dev.get(), 0xFF0000FF);
    // Blend a half-transparent red over blue.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
    dev->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    dev->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0x80FF0000, 1, 1, -1, -1, 0, 1));
    // Alpha test GREATEREQUAL 0x80 lets 0x90 pass and stops 0x70.
    dev->SetRenderState(D3DRS_ALPHABLENDENABLE, FALSE);
    dev->SetRenderState(D3DRS_ALPHATESTENABLE, TRUE);
    dev->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    dev->SetRenderState(D3DRS_ALPHAREF, 0x80);
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0x9000FF00, 1, 1, 0, 0, 1, 1));
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0x70FFFFFF, 1, 1, 0, -1, 1, 0));
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    // The checks expect the blended quad on the left side, the passing green quad at the upper
    // right, and blue at the lower right where the 0x70 quad failed the test.
    EXPECT_TRUE(ColorNear(p.Pixel(8, H / 2), 0xFF80007F));
    EXPECT_TRUE(ColorNear(p.Pixel(W - 8, 8), 0xFF00FF00));
    EXPECT_TRUE(ColorNear(p.Pixel(W - 8, H - 8), 0xFF0000FF));
}

TEST(GlDraw, FogLinearAndExponentialInTableAndVertexModes)
{
    // Camera space depth 5 (w = z), object white, fog black.
    struct Case {
        DWORD table, vertex;
        float start, end, density;
        float factor;  // share of the object colour
    };
    const Case cases[] = {
        {D3DFOG_LINEAR, D3DFOG_NONE, 0.0f, 10.0f, 0.0f, 0.5f},
        {D3DFOG_NONE, D3DFOG_LINEAR, 2.0f, 12.0f, 0.0f, 0.7f},
        {D3DFOG_EXP, D3DFOG_NONE, 0.0f, 1.0f, 0.1f, std::exp(-0.5f)},
        {D3DFOG_EXP2, D3DFOG_NONE, 0.0f, 1.0f, 0.1f, std::exp(-0.25f)},
        // The table mode wins over the vertex mode.
        {D3DFOG_EXP, D3DFOG_LINEAR, 0.0f, 10.0f, 0.2f, std::exp(-1.0f)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.table) + "/" + std::to_string(c.vertex));
        GlDevice dev;
        PlainStates(dev.get());
        // Left-handed perspective: w = z, depth 0 at z 1 and 1 at z 100.
        D3DMATRIX proj{};
        proj._11 = proj._22 = 1.0f;
        // This matrix maps z to (z*100 - 100)/99 with w = z, so z 1 gives depth 0, z 100 gives
        // depth 1, and the quad at z 5 has w = 5.
        proj._33 = 100.0f / 99.0f;
        proj._34 = 1.0f;
        proj._43 = -100.0f / 99.0f;
        dev->SetTransform(D3DTS_PROJECTION, &proj);
        dev->SetRenderState(D3DRS_FOGENABLE, TRUE);
        dev->SetRenderState(D3DRS_FOGCOLOR, 0x00000000);
        dev->SetRenderState(D3DRS_FOGTABLEMODE, c.table);
        dev->SetRenderState(D3DRS_FOGVERTEXMODE, c.vertex);
        dev->SetRenderState(D3DRS_FOGSTART, FloatBits(c.start));
        dev->SetRenderState(D3DRS_FOGEND, FloatBits(c.end));
        dev->SetRenderState(D3DRS_FOGDENSITY, FloatBits(c.density));
        ClearAll(dev.get(), 0xFF000000);
        VertexData quad;
        auto vertex = [&](float x, float y) {
            quad.Pos(x, y, 5.0f);
            quad.C(0xFFFFFFFF);
            quad.Tex(0, 0);
        };
        // Corners at plus or minus 5 with w = 5 project to plus or minus 1, so the two triangles
        // fill the whole screen.
        vertex(-5, 5), vertex(5, 5), vertex(5, -5), vertex(-5, 5), vertex(5, -5), vertex(-5, -5);
        DrawQuad(dev.get(), quad);
        // For a factor of 0.5, lround(127.5) = 128, so the expected colour is 0xFF808080.
        const auto v = static_cast<DWORD>(std::lround(255.0f * c.factor));
        EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), W / 2, H / 2), 0xFF000000 | v << 16 | v << 8 | v, 4));
    }
}

// The first pass writes 3 into the stencil on the left side only, with colour and depth writes
// off.
TEST(GlDraw, StencilMarksAndTests)
{
    GlDevice dev;
    PlainStates(dev.get());
    ClearAll(dev.get(), 0xFF000000);
    // Mark the left half with 3 without drawing colour or depth.
    dev->SetRenderState(D3DRS_STENCILENABLE, TRUE);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_ALWAYS);
    dev->SetRenderState(D3DRS_STENCILREF, 3);
    dev->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_REPLACE);
    dev->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFF);
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0);
    dev->SetRenderState(D3DRS_ZWRITEENABLE, FALSE);
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFFFFFFFF, 1, 1, -1, -1, 0, 1));
    // Draw everywhere where the stencil holds 3, inverting it there.
    dev->SetRenderState(D3DRS_COLORWRITEENABLE, 0xF);
    dev->SetRenderState(D3DRS_STENCILFUNC, D3DCMP_EQUAL);
    // INVERT turns the 3 into its bitwise complement wherever green is drawn, so those pixels no
    // longer equal the reference.
    dev->SetRenderState(D3DRS_STENCILPASS, D3DSTENCILOP_INVERT);
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFF00FF00));
    // A second pass at the same reference finds nothing left.
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFFFF0000));
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    EXPECT_TRUE(ColorNear(p.Pixel(8, H / 2), 0xFF00FF00));
    EXPECT_TRUE(ColorNear(p.Pixel(W - 8, H / 2), 0xFF000000));
}

// The triangle covers the upper-left half of the screen, above the diagonal. All three sampled
// points lie inside it, and all must be red, the colour of the first vertex, even the ones nearest
// the green and blue corners.
TEST(GlDraw, FlatShadingTakesTheFirstVertexColour)
{
    GlDevice dev;
    PlainStates(dev.get());
    dev->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_FLAT);
    ClearAll(dev.get(), 0xFF000000);
    VertexData d;
    const D3DCOLOR colors[3] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF};
    const float xy[3][2] = {{-1, 1}, {1, 1}, {-1, -1}};
    for (int i = 0; i < 3; ++i) {
        d.Pos(xy[i][0], xy[i][1], 0.5f);
        d.C(colors[i]);
        d.Tex(0, 0);
    }
    BindVertices(dev.get(), d, QuadFvf, QuadStride);
    dev->BeginScene();
    ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 1), S_OK);
    dev->EndScene();
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    EXPECT_TRUE(ColorNear(p.Pixel(4, 4), 0xFFFF0000));
    EXPECT_TRUE(ColorNear(p.Pixel(W / 2, 4), 0xFFFF0000));
    EXPECT_TRUE(ColorNear(p.Pixel(4, H / 2), 0xFFFF0000));
}

TEST(GlDraw, DirectionalAndPointLightsWithMaterialAndVertexColour)
{
    // A quad facing the camera (normal towards -z in camera space) lit by
    // one light; global ambient off.
    struct Case {
        const char* name;
        D3DLIGHT8 light;
        bool vertexColor;
        DWORD expected;
        BOOL specular = FALSE;
    };
    D3DLIGHT8 straight{};
    straight.Type = D3DLIGHT_DIRECTIONAL;
    straight.Diffuse = {1, 1, 1, 1};
    straight.Specular = {1, 1, 1, 1};
    straight.Direction = {0, 0, 1};
    D3DLIGHT8 slanted = straight;
    // The light leans 60 degrees from the view axis, so its cosine against the normal is 0.5.
    slanted.Direction = {0.0f, std::sin(1.0471976f), std::cos(1.0471976f)};  // 60 degrees: N.L = 0.5
    D3DLIGHT8 ambientOnly{};
    ambientOnly.Type = D3DLIGHT_DIRECTIONAL;
    ambientOnly.Ambient = {0.5f, 0.5f, 0.5f, 1};
    ambientOnly.Direction = {0, 0, 1};
    D3DLIGHT8 point{};
    point.Type = D3DLIGHT_POINT;
    point.Diffuse = {1, 1, 1, 1};
    point.Position = {0, 0, 0};
    point.Attenuation0 = 1.0f;
    point.Range = 100.0f;
    const Case cases[] = {
        {"straight, material", straight, false, 0xFFCC6600},
        {"slanted, material", slanted, false, 0xFF663300},
        {"straight, vertex colour", straight, true, 0xFF0080FF},
        {"ambient part only", ambientOnly, false, 0xFF404040},
        // Lit per vertex: every corner (+-1, +-1, .5) sees the light at N.L = 1/3.
        {"point light in front", point, false, 0xFF442200},
        // The highlight (material specular 0.5 blue, N.H = 1) adds only
        // while specular lighting is on.
        {"specular on", straight, false, 0xFFCC6680, TRUE},
        {"specular off", straight, false, 0xFFCC6600, FALSE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlDevice dev;
        PlainStates(dev.get());
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        // Global ambient is black, so only the light's own ambient and diffuse terms reach the
        // colour.
        dev->SetRenderState(D3DRS_AMBIENT, 0xFF000000);
        // Makes stage 0's first colour argument the lit diffuse colour, so the lighting result is
        // what gets read back.
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
        D3DMATERIAL8 m{};
        m.Diffuse = {0.8f, 0.4f, 0.0f, 1.0f};
        m.Ambient = {0.5f, 0.5f, 0.5f, 1.0f};
        m.Specular = {0.0f, 0.0f, 0.5f, 1.0f};
        m.Power = 8.0f;
        dev->SetMaterial(&m);
        dev->SetRenderState(D3DRS_SPECULARENABLE, c.specular);
        dev->SetRenderState(D3DRS_LOCALVIEWER, FALSE);
        ASSERT_EQ(dev->SetLight(0, &c.light), S_OK);
        dev->LightEnable(0, TRUE);
        // COLOR1 takes the diffuse from the vertex colour when the format has one (0x0080FF here);
        // without it, the expected colours show the material diffuse is used.
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        ClearAll(dev.get(), 0xFF000000);
        // Orthographic-like identity projection, the quad at camera depth 0.5.
        VertexData d;
        const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | (c.vertexColor ? D3DFVF_DIFFUSE : 0);
        auto vertex = [&](float x, float y) {
            d.Pos(x, y, 0.5f);
            // The second Pos call writes the normal (0, 0, -1), which follows the position in the
            // vertex.
            d.Pos(0, 0, -1);
            if (c.vertexColor)
                d.C(0xFF0080FF);
        };
        vertex(-1, 1), vertex(1, 1), vertex(1, -1), vertex(-1, 1), vertex(1, -1), vertex(-1, -1);
        // 24 bytes hold a position and a normal of three floats each; 28 adds the 4-byte colour.
        BindVertices(dev.get(), d, fvf, c.vertexColor ? 28 : 24);
        dev->BeginScene();
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
        dev->EndScene();
        EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), W / 2, H / 2), c.expected, 4));
    }
}

// The left half of the quad samples u from 0 to 1, red then green, and the right half samples u
// from 1 to 2. At u of about 1.77, which is x = 56, wrap gives 0.77 (green), clamp gives the last
// texel (green), and border gives the blue border colour.
TEST(GlDraw, TextureAddressingAndFiltersIncludingMinFilterNone)
{
    // A 2x1 texture, red then green, drawn with coordinates 0..2 across.
    struct Case {
        DWORD address;
        DWORD minFilter, mipFilter;
        UINT levels;
        DWORD rightQuarter;  // colour at three quarters of the width
    };
    const Case cases[] = {
        {D3DTADDRESS_WRAP, D3DTEXF_POINT, D3DTEXF_NONE, 1, 0xFF00FF00},
        {D3DTADDRESS_CLAMP, D3DTEXF_POINT, D3DTEXF_NONE, 1, 0xFF00FF00},
        {D3DTADDRESS_BORDER, D3DTEXF_POINT, D3DTEXF_NONE, 1, 0xFF0000FF},
        // A full mip chain with minification filter NONE still samples.
        {D3DTADDRESS_CLAMP, D3DTEXF_NONE, D3DTEXF_NONE, 0, 0xFF00FF00},
        {D3DTADDRESS_CLAMP, D3DTEXF_POINT, D3DTEXF_POINT, 0, 0xFF00FF00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.address) + " " + std::to_string(c.minFilter) + " " +
                     std::to_string(c.levels));
        GlDevice dev;
        PlainStates(dev.get());
        Ref<IDirect3DTexture8> t(
            MakeTexture(dev.get(), 2, 1, {0xFFFF0000, 0xFF00FF00}, D3DFMT_A8R8G8B8, c.levels));
        dev->SetTexture(0, t.p);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_ADDRESSU, c.address);
        dev->SetTextureStageState(0, D3DTSS_ADDRESSV, c.address);
        dev->SetTextureStageState(0, D3DTSS_BORDERCOLOR, 0xFF0000FF);
        dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        dev->SetTextureStageState(0, D3DTSS_MINFILTER, c.minFilter);
        dev->SetTextureStageState(0, D3DTSS_MIPFILTER, c.mipFilter);
        ClearAll(dev.get(), 0xFF000000);
        DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFFFFFFFF, 2.0f, 0.99f));
        d3d8::Picture p;
        ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
        EXPECT_TRUE(ColorNear(p.Pixel(W / 8, H / 2), 0xFFFF0000));
        // Pixel 42 is at u of about 1.33. Wrap folds that to 0.33, which is red, while every other
        // mode gives the same colour as at 56.
        const DWORD expected = c.address == D3DTADDRESS_WRAP ? 0xFFFF0000 : c.rightQuarter;
        EXPECT_TRUE(ColorNear(p.Pixel(W * 5 / 8 + 2, H / 2), expected));
        EXPECT_TRUE(ColorNear(p.Pixel(W * 7 / 8, H / 2), c.rightQuarter));
    }
}

// The view matrix moves the world right by 0.5 before the plane is tested. The plane is given in
// world space, so the cut falls at clip x 0.5, pixel (0.5+1)/2*W = 48, and not at the screen
// centre.
TEST(GlDraw, ClipPlaneIsGivenInWorldSpace)
{
    GlDevice dev;
    PlainStates(dev.get());
    // A view that moves the world right by 0.5: world x = 0 is clip x = 0.5.
    D3DMATRIX view = {};
    view._11 = view._22 = view._33 = view._44 = 1.0f;
    // Row-vector matrices keep the translation in the fourth row, so _41 moves x.
    view._41 = 0.5f;
    dev->SetTransform(D3DTS_VIEW, &view);
    // Keep world x >= 0.
    const float plane[4] = {1.0f, 0.0f, 0.0f, 0.0f};
    ASSERT_EQ(dev->SetClipPlane(0, plane), S_OK);
    dev->SetRenderState(D3DRS_CLIPPLANEENABLE, D3DCLIPPLANE0);
    ClearAll(dev.get(), 0xFF000000);
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFFFFFFFF, 1, 1, -2, -1, 2, 1));
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    // Clip x 0.5 is three quarters across.
    EXPECT_TRUE(ColorNear(p.Pixel(W * 3 / 4 - 3, H / 2), 0xFF000000));
    EXPECT_TRUE(ColorNear(p.Pixel(W * 3 / 4 + 3, H / 2), 0xFFFFFFFF));
}

// The four vertices go top-left, top-right, bottom-right, bottom-left. Indices 0,1,2 and 0,2,3
// form two triangles that cover the screen, and the bottom-right pixel lies in the second one.
TEST(GlDraw, IndexedDrawsAndResetKeepTexturesButDropState)
{
    GlDevice dev;
    PlainStates(dev.get());
    Ref<IDirect3DTexture8> t(MakeTexture(dev.get(), 1, 1, {0xFF123456}));
    VertexData d;
    auto vertex = [&](float x, float y) {
        d.Pos(x, y, 0.5f);
        d.C(0xFFFFFFFF);
        d.Tex(0, 0);
    };
    vertex(-1, 1), vertex(1, 1), vertex(1, -1), vertex(-1, -1);
    BindVertices(dev.get(), d, QuadFvf, QuadStride);
    BindIndices(dev.get(), {0, 1, 2, 0, 2, 3});
    dev->SetTexture(0, t.p);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ClearAll(dev.get(), 0xFF000000);
    dev->BeginScene();
    ASSERT_EQ(dev->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, 4, 0, 2), S_OK);
    dev->EndScene();
    EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), W - 3, H - 3), 0xFF123456));

    D3DPRESENT_PARAMETERS pp = PresentParameters(32, 16);
    // Reset changes the back buffer to 32x16 and sets the states back to their defaults, where
    // lighting is on and no texture is bound.
    ASSERT_EQ(dev->Reset(&pp), S_OK);
    DWORD lighting = 0;
    dev->GetRenderState(D3DRS_LIGHTING, &lighting);
    EXPECT_EQ(lighting, static_cast<DWORD>(TRUE));
    // A non-null value is placed in bound first, so the check below shows that GetTexture really
    // wrote null.
    IDirect3DBaseTexture8* bound = reinterpret_cast<IDirect3DBaseTexture8*>(1);
    dev->GetTexture(0, &bound);
    EXPECT_EQ(bound, nullptr);
    // The managed texture still draws on the new back buffer.
    PlainStates(dev.get());
    dev->SetTexture(0, t.p);
    dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    ClearAll(dev.get(), 0xFF000000);
    DrawQuad(dev.get(), ScreenQuad(0.5f, 0xFFFFFFFF));
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    EXPECT_EQ(p.width, 32);
    EXPECT_EQ(p.height, 16);
    // Pixel (16, 8) is the centre of the new 32x16 buffer.
    EXPECT_TRUE(ColorNear(p.Pixel(16, 8), 0xFF123456));
}

TEST(GlDraw, BackBufferWritesAsPng)
{
    GlDevice dev;
    ClearAll(dev.get(), 0xFF336699);
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    const std::string png = d3d8::EncodePng(p);
    ASSERT_GT(png.size(), 8u);
    // A PNG starts with one byte followed by the letters PNG, so bytes 1 to 3 are checked. Pixel
    // (0,0) is compared exactly because a clear writes its colour unchanged.
    EXPECT_EQ(png.substr(1, 3), "PNG");
    EXPECT_EQ(p.Pixel(0, 0), 0xFF336699u);
    // An empty picture encodes to an empty string, not to a PNG file.
    EXPECT_EQ(d3d8::EncodePng(d3d8::Picture{}), "");
}

// Shadow case: factor alpha 127/255 over white leaves 1-0.498 = 0x80 in each channel. Reflection
// case: INVSRCALPHA 0.75 on red gives 0xBF and SRCALPHA 0.25 on blue gives 0x40. Modulated case:
// 0.5*0.5 = 0.25 alpha, so red is 0x40.
TEST(GlDraw, AlphaStageOperationsFeedTheBlend)
{
    // The alpha side of the stages as the effects use it, seen through the
    // blend: src * alpha + dst * (1 - alpha) or the inverse.
    const DWORD tex0 = 0x80FF0000;  // red at half alpha
    const DWORD tex1 = 0x8000FF00;
    const DWORD diffuse = 0x800000FF;
    struct Stage {
        DWORD colorOp, colorArg1, colorArg2;
        DWORD alphaOp, alphaArg1, alphaArg2;
    };
    struct Case {
        const char* name;
        Stage s0;
        Stage s1;
        DWORD factor;
        D3DBLEND src, dest;
        D3DCOLOR background;
        DWORD expected;
    };
    constexpr DWORD T = D3DTA_TEXTURE, D = D3DTA_DIFFUSE, C = D3DTA_CURRENT, F = D3DTA_TFACTOR;
    constexpr DWORD SEL1 = D3DTOP_SELECTARG1, SEL2 = D3DTOP_SELECTARG2, MOD = D3DTOP_MODULATE, OFF = D3DTOP_DISABLE;
    // In the stage 1 case, the diffuse alpha 0.5 from stage 0 is multiplied by texture 1's alpha
    // 0.5, and stage 1 picks texture 1's green, so green is 0.25*255 = 0x40.
    const Case cases[] = {
        // Shadow: black at alpha 127 from the factor over white.
        {"factor colour and alpha", {SEL1, F, C, SEL1, F, C}, {OFF, T, C, OFF, T, C}, 0x7F000000,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFFFFFFFF, 0xFF808080},
        // Reflection: the texel over the reflection by the factor's alpha (0.25).
        {"texture colour, factor alpha", {SEL1, T, C, SEL2, T, F}, {OFF, T, C, OFF, T, C}, 0x40000000,
         D3DBLEND_INVSRCALPHA, D3DBLEND_SRCALPHA, 0xFF0000FF, 0xFFBF0040},
        {"modulated alpha", {SEL1, T, C, MOD, T, D}, {OFF, T, C, OFF, T, C}, 0, D3DBLEND_SRCALPHA,
         D3DBLEND_INVSRCALPHA, 0xFF000000, 0xFF400000},
        {"diffuse alpha modulated on stage 1", {SEL1, T, C, SEL1, D, C}, {SEL1, T, C, MOD, T, C}, 0,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF000000, 0xFF004000},
        {"alpha passed through stage 1", {SEL1, T, C, SEL1, T, C}, {SEL1, C, C, SEL1, C, C}, 0,
         D3DBLEND_SRCALPHA, D3DBLEND_INVSRCALPHA, 0xFF000000, 0xFF800000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        GlDevice dev;
        PlainStates(dev.get());
        Ref<IDirect3DTexture8> t0(MakeTexture(dev.get(), 2, 2, {tex0, tex0, tex0, tex0}));
        Ref<IDirect3DTexture8> t1(MakeTexture(dev.get(), 2, 2, {tex1, tex1, tex1, tex1}));
        dev->SetTexture(0, t0.p);
        dev->SetTexture(1, t1.p);
        dev->SetRenderState(D3DRS_TEXTUREFACTOR, c.factor);
        const Stage* stages[2] = {&c.s0, &c.s1};
        for (DWORD s = 0; s < 2; ++s) {
            dev->SetTextureStageState(s, D3DTSS_COLOROP, stages[s]->colorOp);
            dev->SetTextureStageState(s, D3DTSS_COLORARG1, stages[s]->colorArg1);
            dev->SetTextureStageState(s, D3DTSS_COLORARG2, stages[s]->colorArg2);
            dev->SetTextureStageState(s, D3DTSS_ALPHAOP, stages[s]->alphaOp);
            dev->SetTextureStageState(s, D3DTSS_ALPHAARG1, stages[s]->alphaArg1);
            dev->SetTextureStageState(s, D3DTSS_ALPHAARG2, stages[s]->alphaArg2);
            dev->SetTextureStageState(s, D3DTSS_TEXCOORDINDEX, 0);
        }
        dev->SetRenderState(D3DRS_ALPHABLENDENABLE, TRUE);
        dev->SetRenderState(D3DRS_SRCBLEND, c.src);
        dev->SetRenderState(D3DRS_DESTBLEND, c.dest);
        // The background is cleared with each case's own colour, because the blend mixes the stage
        // result with whatever is already in the buffer.
        ClearAll(dev.get(), c.background);
        DrawQuad(dev.get(), ScreenQuad(0.5f, diffuse));
        EXPECT_TRUE(ColorNear(ReadPixel(dev.get(), W / 2, H / 2), c.expected, 4));
    }
}
