#pragma once
// Helpers of the device tests: devices on either back end, vertex data,
// buffers and tolerant pixel checks.

#include "platform/d3d8/D3D8.h"
#include "platform/d3d8/DeviceLayer.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace d3d8::test {

// Released at the end of the scope.
template <class T>
struct Ref {
    T* p = nullptr;
    Ref() = default;
    explicit Ref(T* object) : p(object) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() { reset(); }
    void reset()
    {
        if (p)
            p->Release();
        p = nullptr;
    }
    T* operator->() const { return p; }
    T** out() { return &p; }
    explicit operator bool() const { return p != nullptr; }
};

inline D3DPRESENT_PARAMETERS PresentParameters(UINT width, UINT height, HWND window = nullptr)
{
    D3DPRESENT_PARAMETERS pp{};
    pp.BackBufferWidth = width;
    pp.BackBufferHeight = height;
    pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    pp.BackBufferCount = 1;
    pp.SwapEffect = D3DSWAPEFFECT_FLIP;
    pp.hDeviceWindow = window;
    pp.Windowed = TRUE;
    pp.EnableAutoDepthStencil = TRUE;
    pp.AutoDepthStencilFormat = D3DFMT_D24S8;
    return pp;
}

// An adapter and a device of the given back end; fails the test when either
// cannot be made.
struct TestDevice {
    Ref<IDirect3D8> d3d;
    Ref<IDirect3DDevice8> device;

    TestDevice(d3d8::Backend backend, UINT width, UINT height, HWND window = nullptr)
        : d3d(d3d8::CreateDirect3D(backend))
    {
        D3DPRESENT_PARAMETERS pp = PresentParameters(width, height, window);
        const HRESULT hr =
            d3d->CreateDevice(0, D3DDEVTYPE_HAL, window, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, device.out());
        EXPECT_EQ(hr, S_OK);
    }
    IDirect3DDevice8* operator->() const { return device.p; }
    IDirect3DDevice8* get() const { return device.p; }
};

// Vertex bytes written part by part.
struct VertexData {
    std::vector<BYTE> bytes;
    void F(float v)
    {
        const auto* b = reinterpret_cast<const BYTE*>(&v);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void C(D3DCOLOR c)
    {
        const auto* b = reinterpret_cast<const BYTE*>(&c);
        bytes.insert(bytes.end(), b, b + 4);
    }
    void Pos(float x, float y, float z) { F(x), F(y), F(z); }
    void Tex(float u, float v) { F(u), F(v); }
};

// Binds a new vertex buffer with the data as stream 0 (the device keeps it
// alive) and selects the format.
inline void BindVertices(IDirect3DDevice8* device, const VertexData& data, DWORD fvf, UINT stride)
{
    IDirect3DVertexBuffer8* vb = nullptr;
    ASSERT_EQ(
        device->CreateVertexBuffer(static_cast<UINT>(data.bytes.size()), D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &vb),
        S_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(vb->Lock(0, 0, &p, 0), S_OK);
    std::memcpy(p, data.bytes.data(), data.bytes.size());
    ASSERT_EQ(vb->Unlock(), S_OK);
    ASSERT_EQ(device->SetStreamSource(0, vb, stride), S_OK);
    ASSERT_EQ(device->SetVertexShader(fvf), S_OK);
    vb->Release();
}

inline void BindIndices(IDirect3DDevice8* device, const std::vector<WORD>& indices)
{
    IDirect3DIndexBuffer8* ib = nullptr;
    const UINT bytes = static_cast<UINT>(indices.size() * 2);
    ASSERT_EQ(device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &ib), S_OK);
    BYTE* p = nullptr;
    ASSERT_EQ(ib->Lock(0, bytes, &p, 0), S_OK);
    std::memcpy(p, indices.data(), bytes);
    ASSERT_EQ(ib->Unlock(), S_OK);
    ASSERT_EQ(device->SetIndices(ib, 0), S_OK);
    ib->Release();
}

// A texture of one colour per pixel given row by row (0xAARRGGBB).
inline IDirect3DTexture8* MakeTexture(IDirect3DDevice8* device, UINT width, UINT height,
                                      const std::vector<DWORD>& pixels, D3DFORMAT format = D3DFMT_A8R8G8B8,
                                      UINT levels = 1)
{
    IDirect3DTexture8* texture = nullptr;
    EXPECT_EQ(device->CreateTexture(width, height, levels, 0, format, D3DPOOL_MANAGED, &texture), S_OK);
    if (!texture)
        return nullptr;
    for (UINT level = 0; level < texture->GetLevelCount(); ++level) {
        D3DSURFACE_DESC desc{};
        texture->GetLevelDesc(level, &desc);
        D3DLOCKED_RECT locked{};
        EXPECT_EQ(texture->LockRect(level, &locked, nullptr, 0), S_OK);
        auto* out = static_cast<DWORD*>(locked.pBits);
        for (UINT y = 0; y < desc.Height; ++y)
            for (UINT x = 0; x < desc.Width; ++x) {
                // Lower levels take the colour of the matching top-level pixel.
                const UINT sx = x * (width / desc.Width), sy = y * (height / desc.Height);
                out[y * desc.Width + x] = pixels[sy * width + sx];
            }
        texture->UnlockRect(level);
    }
    return texture;
}

inline int Channel(std::uint32_t c, int shift)
{
    return static_cast<int>((c >> shift) & 0xFF);
}

// Colour channels (not alpha) within the tolerance.
inline ::testing::AssertionResult ColorNear(std::uint32_t actual, std::uint32_t expected, int tolerance = 3)
{
    for (int shift : {16, 8, 0})
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
            char text[96];
            std::snprintf(text, sizeof text, "got 0x%08X, expected 0x%08X (+-%d)", actual, expected, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    return ::testing::AssertionSuccess();
}

inline std::uint32_t ReadPixel(IDirect3DDevice8* device, int x, int y)
{
    d3d8::Picture picture;
    EXPECT_TRUE(d3d8::ReadBackBuffer(device, picture));
    return picture.Pixel(x, y);
}

// A screen-filling quad (two triangles, clockwise on screen) in clip space
// at depth z with one colour and texture coordinates 0..u1 / 0..v1.
inline VertexData ScreenQuad(float z, D3DCOLOR color, float u1 = 1.0f, float v1 = 1.0f, float x0 = -1.0f,
                             float y0 = -1.0f, float x1 = 1.0f, float y1 = 1.0f)
{
    VertexData d;
    auto vertex = [&](float x, float y, float u, float v) {
        d.Pos(x, y, z);
        d.C(color);
        d.Tex(u, v);
    };
    // top-left, top-right, bottom-right / top-left, bottom-right, bottom-left
    vertex(x0, y1, 0, 0);
    vertex(x1, y1, u1, 0);
    vertex(x1, y0, u1, v1);
    vertex(x0, y1, 0, 0);
    vertex(x1, y0, u1, v1);
    vertex(x0, y0, 0, v1);
    return d;
}
constexpr DWORD QuadFvf = D3DFVF_XYZ | D3DFVF_DIFFUSE | D3DFVF_TEX1;
constexpr UINT QuadStride = 24;

// Draws a quad of ScreenQuad inside its own scene.
inline void DrawQuad(IDirect3DDevice8* device, const VertexData& quad)
{
    BindVertices(device, quad, QuadFvf, QuadStride);
    ASSERT_EQ(device->BeginScene(), S_OK);
    ASSERT_EQ(device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, 2), S_OK);
    ASSERT_EQ(device->EndScene(), S_OK);
}

// Unlit, untextured, no culling, depth test LESSEQUAL: plain colour drawing.
inline void PlainStates(IDirect3DDevice8* device)
{
    device->SetRenderState(D3DRS_LIGHTING, FALSE);
    device->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_DIFFUSE);
    device->SetTextureStageState(0, D3DTSS_ALPHAOP, D3DTOP_SELECTARG1);
    device->SetTextureStageState(0, D3DTSS_ALPHAARG1, D3DTA_DIFFUSE);
}

inline DWORD FloatBits(float f)
{
    DWORD d;
    std::memcpy(&d, &f, 4);
    return d;
}

} // namespace d3d8::test
