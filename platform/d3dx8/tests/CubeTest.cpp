// A lit, textured cube set up the way the renderer sets up its camera:
// right-handed look-at and perspective with their z terms negated, faces
// anticlockwise from outside, back faces culled as D3DCULL_CW.

#include "platform/d3d8/tests/support/DeviceTestSupport.h"
#include "platform/d3dx8/D3DX8.h"

#include <algorithm>
#include <cmath>

using namespace d3d8::test;

namespace {

constexpr UINT W = 120;
constexpr UINT H = 90;

struct Face {
    float n[3];
    float u[3];  // right on the face seen from outside
    float v[3];  // up on the face seen from outside
    D3DCOLOR color;
};

// Per face: position, normal, colour, texture coordinate; six vertices.
VertexData CubeVertices(bool anticlockwise)
{
    const Face faces[] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}, 0xFFFF0000},    // +z red
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}, 0xFF00FF00},   // +x green
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}, 0xFF0000FF},   // +y blue
        {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}, 0xFFFFFF00},  // -z
        {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}, 0xFFFF00FF},   // -x
        {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}, 0xFF00FFFF},   // -y
    };
    VertexData d;
    for (const Face& f : faces) {
        auto corner = [&](float su, float sv) {
            d.Pos(f.n[0] + su * f.u[0] + sv * f.v[0], f.n[1] + su * f.u[1] + sv * f.v[1],
                  f.n[2] + su * f.u[2] + sv * f.v[2]);
            d.Pos(f.n[0], f.n[1], f.n[2]);
            d.C(f.color);
            d.Tex((su + 1) / 2, (1 - sv) / 2);
        };
        // Anticlockwise seen from outside: bottom-left, bottom-right, top-right.
        const float tri[6][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, -1}, {1, 1}, {-1, 1}};
        for (int i = 0; i < 6; ++i) {
            const int k = anticlockwise ? i : (i / 3) * 3 + 2 - i % 3;
            corner(tri[k][0], tri[k][1]);
        }
    }
    return d;
}

void SetCamera(IDirect3DDevice8* device, const D3DXVECTOR3& eye)
{
    D3DXMATRIX projection;
    D3DXMatrixPerspectiveOffCenterRH(&projection, -0.5f, 0.5f, -0.375f, 0.375f, 1.0f, 100.0f);
    for (int c = 0; c < 4; ++c)
        projection(2, c) = -projection(2, c);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    for (int r = 0; r < 4; ++r)
        view(r, 2) = -view(r, 2);
    device->SetTransform(D3DTS_VIEW, &view);
}

} // namespace

TEST(Cube, LitTexturedCubeShowsItsThreeNearFacesWhereTheyBelong)
{
    for (bool anticlockwise : {true, false}) {
        SCOPED_TRACE(anticlockwise ? "faces anticlockwise from outside" : "faces clockwise from outside");
        TestDevice dev(d3d8::Backend::Gl, W, H);
        const DWORD white = 0xFFFFFFFF, grey = 0xFF808080;
        Ref<IDirect3DTexture8> texture(MakeTexture(dev.get(), 2, 2, {white, white, grey, grey}));
        dev->SetTexture(0, texture.p);
        dev->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        dev->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        dev->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_POINT);
        dev->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        dev->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        dev->SetRenderState(D3DRS_ZWRITEENABLE, TRUE);
        dev->SetRenderState(D3DRS_ZFUNC, D3DCMP_LESSEQUAL);
        // Lit by a white light from the upper right front, vertex colours as
        // diffuse reflectance.
        dev->SetRenderState(D3DRS_LIGHTING, TRUE);
        // Wound the other way only the inside faces show, turned from the
        // light: some global ambient makes them visible.
        dev->SetRenderState(D3DRS_AMBIENT, anticlockwise ? 0xFF000000 : 0xFF202020);
        D3DMATERIAL8 material{};
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        dev->SetMaterial(&material);
        dev->SetRenderState(D3DRS_COLORVERTEX, TRUE);
        dev->SetRenderState(D3DRS_DIFFUSEMATERIALSOURCE, D3DMCS_COLOR1);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {-0.3f, -0.4f, -0.8660254f};
        dev->SetLight(0, &light);
        dev->LightEnable(0, TRUE);
        SetCamera(dev.get(), D3DXVECTOR3(5.0f, 4.0f, 5.0f));
        // World: the engine's rotation (identity) and scale 0.8 as rows.
        D3DXMATRIX world;
        D3DXMatrixIdentity(&world);
        world(0, 0) = world(1, 1) = world(2, 2) = 0.8f;
        dev->SetTransform(D3DTS_WORLD, &world);

        dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        BindVertices(dev.get(), CubeVertices(anticlockwise), D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                     36);
        ASSERT_EQ(dev->BeginScene(), S_OK);
        ASSERT_EQ(dev->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 12), S_OK);
        ASSERT_EQ(dev->EndScene(), S_OK);
        d3d8::Picture p;
        ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
        if (!anticlockwise) {
            // Wound the other way, the near faces are culled and the far
            // (inside) faces show: no red +z face at its place.
            int red = 0, inner = 0;
            for (int y = 0; y < static_cast<int>(H); ++y)
                for (int x = 0; x < static_cast<int>(W); ++x) {
                    const std::uint32_t c = p.Pixel(x, y);
                    red += Channel(c, 16) > 30 && Channel(c, 8) < 4 && Channel(c, 0) < 4;
                    inner += (c & 0xFFFFFF) != 0;
                }
            EXPECT_EQ(red, 0);
            EXPECT_GT(inner, 100);
            continue;
        }
        // Where each face shows: the mean position of its pixels.
        struct Spot {
            double x = 0, y = 0;
            int count = 0;
            int strongest = 0;
        };
        Spot spots[3];  // red +z, green +x, blue +y
        for (int y = 0; y < static_cast<int>(H); ++y)
            for (int x = 0; x < static_cast<int>(W); ++x) {
                const std::uint32_t c = p.Pixel(x, y);
                const int rgb[3] = {Channel(c, 16), Channel(c, 8), Channel(c, 0)};
                for (int k = 0; k < 3; ++k) {
                    if (rgb[k] > 30 && rgb[(k + 1) % 3] < 4 && rgb[(k + 2) % 3] < 4) {
                        spots[k].x += x;
                        spots[k].y += y;
                        ++spots[k].count;
                        spots[k].strongest = std::max(spots[k].strongest, rgb[k]);
                    }
                }
            }
        for (Spot& s : spots) {
            ASSERT_GT(s.count, 30);
            s.x /= s.count;
            s.y /= s.count;
        }
        // Seen from the upper right front: +z lower left, +x right, +y on top.
        EXPECT_GT(spots[1].x, spots[0].x + 10);
        EXPECT_LT(spots[2].y, spots[0].y - 10);
        EXPECT_LT(spots[2].y, spots[1].y - 10);
        // Lambert: N.L = 0.866 (+z), 0.3 (+x), 0.4 (+y) on the white texels,
        // times 1.25: normals are not renormalised, so the world scale 0.8
        // lengthens them by 1 / 0.8.
        EXPECT_NEAR(spots[0].strongest, 255, 4);
        EXPECT_NEAR(spots[1].strongest, 96, 4);
        EXPECT_NEAR(spots[2].strongest, 128, 4);
        // Both texture rows show on the front face: full and half strength.
        int full = 0, half = 0;
        for (int y = 0; y < static_cast<int>(H); ++y) {
            const std::uint32_t c = p.Pixel(static_cast<int>(spots[0].x), y);
            if (Channel(c, 8) > 3)
                continue;
            const int r = Channel(c, 16);
            if (r >= 251)
                ++full;
            else if (std::abs(r - 128) <= 4)  // the lit colour is clamped to 1 before texturing
                ++half;
        }
        EXPECT_GT(full, 3);
        EXPECT_GT(half, 3);
        // Picture for a person to look at.
        d3d8::WritePng(p, std::string(KORVANTH_BINARY_DIR) + "/cube-test.png");
    }
}

TEST(Cube, ProjectedTextureFromCameraSpacePositions)
{
    // The renderer's projected texture: coordinates generated from camera
    // space positions, turned back into world space by the inverse view,
    // then through the projector's look-at, perspective and bias, divided
    // by the fourth component.
    TestDevice dev(d3d8::Backend::Gl, W, H);
    PlainStates(dev.get());
    const D3DXVECTOR3 eye(0, 0, 5);
    SetCamera(dev.get(), eye);
    // Texels: red, green / blue, white.
    Ref<IDirect3DTexture8> texture(MakeTexture(dev.get(), 2, 2, {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFFFF}));
    const DWORD u = 1;
    dev->SetTexture(u, texture.p);
    dev->SetTextureStageState(u, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(u, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    dev->SetTextureStageState(u, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    dev->SetTextureStageState(u, D3DTSS_ALPHAARG1, D3DTA_CURRENT);
    dev->SetTextureStageState(u, D3DTSS_MAGFILTER, D3DTEXF_POINT);
    dev->SetTextureStageState(u, D3DTSS_ADDRESSU, D3DTADDRESS_CLAMP);
    dev->SetTextureStageState(u, D3DTSS_ADDRESSV, D3DTADDRESS_CLAMP);

    D3DXMATRIX view, inverse, projectorView, projectorProjection, first, second, m;
    dev->GetTransform(D3DTS_VIEW, &view);
    ASSERT_NE(D3DXMatrixInverse(&inverse, nullptr, &view), nullptr);
    const D3DXVECTOR3 at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtRH(&projectorView, &eye, &at, &up);
    D3DXMatrixPerspectiveOffCenterRH(&projectorProjection, -0.2f, 0.2f, -0.2f, 0.2f, 1.0f, 10.0f);
    const D3DXMATRIX bias(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 1, 0, 0.5f + 0.5f / 2, 0.5f + 0.5f / 2, 0, 1);
    D3DXMatrixMultiply(&first, &inverse, &projectorView);
    D3DXMatrixMultiply(&second, &projectorProjection, &bias);
    D3DXMatrixMultiply(&m, &first, &second);
    dev->SetTransform(static_cast<D3DTRANSFORMSTATETYPE>(D3DTS_TEXTURE0 + u), &m);
    dev->SetTextureStageState(u, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACEPOSITION | u);
    dev->SetTextureStageState(u, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT4 | D3DTTFF_PROJECTED);

    // A quad at z = 0 filling the projector's view (+-1 at distance 5).
    dev->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    DrawQuad(dev.get(), ScreenQuad(0.0f, 0xFF808080));
    d3d8::Picture p;
    ASSERT_TRUE(d3d8::ReadBackBuffer(dev.get(), p));
    d3d8::WritePng(p, std::string(KORVANTH_BINARY_DIR) + "/projected-texture-test.png");
    // World (x, y) lands on u = 0.75 + 0.5 x, v = 0.75 + 0.5 y (the bias
    // adds half a texel of this 2 x 2 texture): upward in the world is
    // downward in the texture. 18 pixels from the centre are 0.75 world units.
    const int cx = W / 2, cy = H / 2;
    EXPECT_TRUE(ColorNear(p.Pixel(cx - 18, cy - 18), 0xFF0000FF));  // upper left: blue
    EXPECT_TRUE(ColorNear(p.Pixel(cx + 18, cy - 18), 0xFFFFFFFF));  // upper right: white
    EXPECT_TRUE(ColorNear(p.Pixel(cx - 18, cy + 18), 0xFFFF0000));  // lower left: red
    EXPECT_TRUE(ColorNear(p.Pixel(cx + 18, cy + 18), 0xFF00FF00));  // lower right: green
}
