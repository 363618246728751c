// cubedemo [folder] [frames]: renders a lit, textured cube turning once
// around over the given number of frames (default 8) into folder/cube-NN.png
// (default the working folder), using only the device and utility layers.

#include "platform/d3d8/DeviceLayer.h"
#include "platform/d3dx8/D3DX8.h"
#include "platform/paths/Paths.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

constexpr UINT Width = 256;
constexpr UINT Height = 256;

struct Vertex {
    float x, y, z;
    float nx, ny, nz;
    float u, v;
};

bool Check(HRESULT hr, const char* call)
{
    if (FAILED(hr))
        std::fprintf(stderr, "cubedemo: %s failed (0x%08X)\n", call, static_cast<unsigned>(hr));
    return SUCCEEDED(hr);
}

// An 8 x 8 checker as the renderer hands pictures over: a top-down 24-bit
// bitmap file in memory.
std::vector<BYTE> CheckerBitmap()
{
    const int size = 8, stride = size * 3;
    std::vector<BYTE> file(122 + stride * size, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<BYTE>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    put32(2, static_cast<std::uint32_t>(file.size()));
    put32(10, 122);
    put32(14, 108);
    put32(18, size);
    put32(22, static_cast<std::uint32_t>(-size));
    file[26] = 1;
    file[28] = 24;
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x) {
            BYTE* p = file.data() + 122 + y * stride + x * 3;
            const bool light = (x + y) % 2 == 0;
            p[0] = light ? 40 : 200;   // blue
            p[1] = light ? 200 : 120;  // green
            p[2] = light ? 255 : 40;   // red
        }
    return file;
}

void CubeGeometry(std::vector<Vertex>& vertices, std::vector<WORD>& indices)
{
    // Each face: outward normal and two in-plane axes whose cross product
    // is the normal, so the corners run anticlockwise seen from outside.
    const float axes[6][3][3] = {
        {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
        {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}}, {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
        {{0, 1, 0}, {1, 0, 0}, {0, 0, -1}}, {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
    };
    const float corners[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const auto& face : axes) {
        const WORD base = static_cast<WORD>(vertices.size());
        for (const auto& c : corners) {
            Vertex v{};
            v.x = face[0][0] + c[0] * face[1][0] + c[1] * face[2][0];
            v.y = face[0][1] + c[0] * face[1][1] + c[1] * face[2][1];
            v.z = face[0][2] + c[0] * face[1][2] + c[1] * face[2][2];
            v.nx = face[0][0], v.ny = face[0][1], v.nz = face[0][2];
            v.u = (c[0] + 1) * 0.5f;
            v.v = (1 - c[1]) * 0.5f;
            vertices.push_back(v);
        }
        for (WORD i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<WORD>(base + i));
    }
}

} // namespace

int main(int argc, char** argv)
{
    const std::string folder = platform::paths::ToInternal(argc > 1 ? argv[1] : ".");
    const int frames = argc > 2 ? std::atoi(argv[2]) : 8;
    if (frames < 1 || frames > 360) {
        std::fprintf(stderr, "cubedemo: the frame count must lie between 1 and 360\n");
        return 2;
    }
    IDirect3D8* d3d = d3d8::CreateDirect3D(d3d8::Backend::Gl);
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = Width;
    pp.BackBufferHeight = Height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    IDirect3DDevice8* device = nullptr;
    if (!Check(d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &device),
               "CreateDevice")) {
        d3d->Release();
        return 1;
    }

    bool ok = true;
    const std::vector<BYTE> bitmap = CheckerBitmap();
    IDirect3DTexture8* texture = nullptr;
    ok = ok && Check(D3DXCreateTextureFromFileInMemoryEx(device, bitmap.data(), static_cast<UINT>(bitmap.size()), 0,
                                                         0, 0, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                         D3DX_DEFAULT, 0, nullptr, nullptr, &texture),
                     "D3DXCreateTextureFromFileInMemoryEx");
    HFONT gdiFont = CreateFontA(18, 0, 0, 0, FW_BOLD, FALSE, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
    ID3DXFont* font = nullptr;
    ok = ok && gdiFont && Check(D3DXCreateFont(device, gdiFont, &font), "D3DXCreateFont");

    // Camera: right-handed look-at and perspective with their z terms
    // negated, as the renderer's camera sends them.
    D3DXMATRIX projection, view;
    D3DXMatrixPerspectiveOffCenterRH(&projection, -0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 50.0f);
    for (int c = 0; c < 4; ++c)
        projection(2, c) = -projection(2, c);
    const D3DXVECTOR3 eye(0.0f, 2.5f, 6.0f), at(0, 0, 0), up(0, 1, 0);
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    for (int r = 0; r < 4; ++r)
        view(r, 2) = -view(r, 2);
    device->SetTransform(D3DTS_PROJECTION, &projection);
    device->SetTransform(D3DTS_VIEW, &view);
    device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
    device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
    D3DMATERIAL8 material{};
    material.Diffuse = {1, 1, 1, 1};
    material.Ambient = {1, 1, 1, 1};
    device->SetMaterial(&material);
    D3DLIGHT8 light{};
    light.Type = D3DLIGHT_DIRECTIONAL;
    light.Diffuse = {1, 1, 1, 1};
    light.Direction = {-0.4f, -0.6f, -0.7f};
    device->SetLight(0, &light);
    device->LightEnable(0, TRUE);
    device->SetTexture(0, texture);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
    device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);

    std::vector<Vertex> vertices;
    std::vector<WORD> indices;
    CubeGeometry(vertices, indices);
    const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
    IDirect3DVertexBuffer8* vb = nullptr;
    IDirect3DIndexBuffer8* ib = nullptr;
    const UINT vbBytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
    const UINT ibBytes = static_cast<UINT>(indices.size() * sizeof(WORD));
    BYTE* p = nullptr;
    ok = ok && Check(device->CreateVertexBuffer(vbBytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb),
                     "CreateVertexBuffer") &&
         Check(vb->Lock(0, 0, &p, 0), "Lock");
    if (ok) {
        std::memcpy(p, vertices.data(), vbBytes);
        vb->Unlock();
    }
    ok = ok && Check(device->CreateIndexBuffer(ibBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib),
                     "CreateIndexBuffer") &&
         Check(ib->Lock(0, ibBytes, &p, 0), "Lock");
    if (ok) {
        std::memcpy(p, indices.data(), ibBytes);
        ib->Unlock();
        device->SetStreamSource(0, vb, sizeof(Vertex));
        device->SetIndices(ib, 0);
        device->SetVertexShader(fvf);
    }

    int written = 0;
    for (int frame = 0; ok && frame < frames; ++frame) {
        const float angle = 6.2831853f * static_cast<float>(frame) / static_cast<float>(frames);
        const float c = std::cos(angle), s = std::sin(angle);
        // Rotation about y, scale 0.9 (the engine's rotation transposed into rows).
        const D3DXMATRIX world(0.9f * c, 0, -0.9f * s, 0, 0, 0.9f, 0, 0, 0.9f * s, 0, 0.9f * c, 0, 0, 0, 0, 1);
        device->SetTransform(D3DTS_WORLD, &world);
        ok = Check(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102040, 1.0f,
                                 0),
                   "Clear") &&
             Check(device->BeginScene(), "BeginScene") &&
             Check(device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, static_cast<UINT>(vertices.size()), 0,
                                                static_cast<UINT>(indices.size() / 3)),
                   "DrawIndexedPrimitive");
        if (!ok)
            break;
        char label[32];
        std::snprintf(label, sizeof label, "Frame %d", frame + 1);
        RECT rect{8, 8, 8, 8};
        font->Begin();
        font->DrawTextA(label, -1, &rect, DT_CALCRECT | DT_BOTTOM, 0xFFFFFFFF);
        font->DrawTextA(label, -1, &rect, DT_BOTTOM, 0xFFFFFFFF);
        font->End();
        ok = Check(device->EndScene(), "EndScene") && Check(device->Present(nullptr, nullptr, nullptr, nullptr), "Present");
        d3d8::Picture picture;
        char name[32];
        std::snprintf(name, sizeof name, "cube-%02d.png", frame);
        const std::string path = folder + "\\" + name;
        if (ok && (!d3d8::ReadBackBuffer(device, picture) || !d3d8::WritePng(picture, path))) {
            std::fprintf(stderr, "cubedemo: cannot write %s\n", platform::paths::ToNative(path).c_str());
            ok = false;
        }
        written += ok ? 1 : 0;
    }

    if (ib)
        ib->Release();
    if (vb)
        vb->Release();
    if (font)
        font->Release();
    DeleteObject(gdiFont);
    if (texture)
        texture->Release();
    device->Release();
    d3d->Release();
    if (!ok)
        return 1;
    std::printf("cubedemo: wrote %d frames\n", written);
    return 0;
}
