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

// Prints the failing call's name and its HRESULT in hex to stderr and returns whether the call
// succeeded, so callers can chain several calls with || and &&.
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
    // The 122 bytes ahead of the pixels are the 14-byte file header plus a 108-byte info header;
    // each row is 8 × 3 = 24 bytes, already a multiple of four, so rows need no padding.
    std::vector<BYTE> file(122 + stride * size, 0);
    auto put32 = [&](std::size_t at, std::uint32_t value) {
        for (int i = 0; i < 4; ++i)
            file[at + i] = static_cast<BYTE>(value >> (8 * i));
    };
    file[0] = 'B';
    file[1] = 'M';
    // Little-endian header fields: file size at 2, pixel offset at 10, info header size at 14,
    // width at 18, and at 22 a negative height marking rows stored top-down; 26 holds one plane
    // and 28 the 24 bits per pixel.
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
            // Squares alternate by the parity of x + y, so (0,0) is light and (1,0) dark; each
            // pixel's bytes go blue, green, red.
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
        // Each face adds 4 vertices and 6 indices, so the cube has 24 vertices and 36 indices (12
        // triangles), well inside the 16-bit WORD range.
        const WORD base = static_cast<WORD>(vertices.size());
        for (const auto& c : corners) {
            Vertex v{};
            // A corner is the face centre plus c times the two axes: the front face's (-1,-1)
            // corner is (0,0,1) - (1,0,0) - (0,1,0) = (-1,-1,1), so the cube spans -1 to 1 on each
            // axis.
            v.x = face[0][0] + c[0] * face[1][0] + c[1] * face[2][0];
            v.y = face[0][1] + c[0] * face[1][1] + c[1] * face[2][1];
            v.z = face[0][2] + c[0] * face[1][2] + c[1] * face[2][2];
            v.nx = face[0][0], v.ny = face[0][1], v.nz = face[0][2];
            // Texture v runs downward: corner (-1,-1) gets (u,v) = (0,1) and (1,1) gets (1,0), one
            // whole checker per face.
            v.u = (c[0] + 1) * 0.5f;
            v.v = (1 - c[1]) * 0.5f;
            vertices.push_back(v);
        }
        for (WORD i : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<WORD>(base + i));
    }
}

// The demo's objects, created step by step and released together.
class CubeDemo {
public:
    // Releases the objects in the reverse of their creation, with the D3DX font before the GDI
    // font it was made from; the null checks let a demo that stopped part-way be destroyed.
    ~CubeDemo()
    {
        if (m_ib)
            m_ib->Release();
        if (m_vb)
            m_vb->Release();
        if (m_font)
            m_font->Release();
        if (m_gdiFont)
            DeleteObject(m_gdiFont);
        if (m_texture)
            m_texture->Release();
        if (m_device)
            m_device->Release();
        if (m_d3d)
            m_d3d->Release();
    }

    // An offscreen device of Width x Height with a depth buffer.
    bool CreateDevice()
    {
        m_d3d = d3d8::CreateDirect3D(d3d8::Backend::Gl);
        // No window is passed; WriteFrame takes each frame from the back buffer after Present, and
        // the automatic D24S8 surface serves the depth test that SetUpScene enables.
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferWidth = Width;
        pp.BackBufferHeight = Height;
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_FLIP;
        pp.Windowed = TRUE;
        pp.EnableAutoDepthStencil = TRUE;
        pp.AutoDepthStencilFormat = D3DFMT_D24S8;
        return Check(
            m_d3d->CreateDevice(0, D3DDEVTYPE_HAL, nullptr, D3DCREATE_SOFTWARE_VERTEXPROCESSING, &pp, &m_device),
            "CreateDevice");
    }

    // The checker texture, loaded as the renderer loads pictures, and the
    // font of the frame label.
    bool CreateTextureAndFont()
    {
        const std::vector<BYTE> bitmap = CheckerBitmap();
        // Sizes and mip count 0 take the picture's own size and a full mip chain, which the linear
        // mip filter set in SetUpScene uses.
        bool ok = Check(D3DXCreateTextureFromFileInMemoryEx(m_device, bitmap.data(), static_cast<UINT>(bitmap.size()),
                                                            0, 0, 0, 0, D3DFMT_R8G8B8, D3DPOOL_MANAGED, D3DX_DEFAULT,
                                                            D3DX_DEFAULT, 0, nullptr, nullptr, &m_texture),
                        "D3DXCreateTextureFromFileInMemoryEx");
        m_gdiFont = CreateFontA(18, 0, 0, 0, FW_BOLD, FALSE, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                                CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, "Arial");
        // The GDI font is created even when the texture failed; only the D3DX font is skipped
        // then, and the destructor frees whatever exists.
        ok = ok && m_gdiFont && Check(D3DXCreateFont(m_device, m_gdiFont, &m_font), "D3DXCreateFont");
        return ok;
    }

    // Camera, light, material and the texture stage that modulates the
    // texture with the lit colour.
    void SetUpScene()
    {
        // Camera: right-handed look-at and perspective with their z terms
        // negated, as the renderer's camera sends them.
        D3DXMATRIX projection, view;
        // The near plane at distance 1 is 1 unit wide and tall, about a 53° field of view, and the
        // camera at (0, 2.5, 6) looks at the origin.
        D3DXMatrixPerspectiveOffCenterRH(&projection, -0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 50.0f);
        // Negating row 2 multiplies the projection by diag(1,1,-1,1) from the left.
        for (int c = 0; c < 4; ++c)
            projection(2, c) = -projection(2, c);
        const D3DXVECTOR3 eye(0.0f, 2.5f, 6.0f), at(0, 0, 0), up(0, 1, 0);
        D3DXMatrixLookAtRH(&view, &eye, &at, &up);
        // Negating column 2 multiplies the view by the same diagonal from the right, so the two
        // cancel in view × projection and the image equals that of the unchanged right-handed
        // pair.
        for (int r = 0; r < 4; ++r)
            view(r, 2) = -view(r, 2);
        m_device->SetTransform(D3DTS_PROJECTION, &projection);
        m_device->SetTransform(D3DTS_VIEW, &view);
        m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE);
        // Triangles that appear clockwise are culled; the faces are wound anticlockwise seen from
        // outside, so the faces turned away from the camera are dropped.
        m_device->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW);
        m_device->SetRenderState(D3DRS_AMBIENT, 0xFF303030);
        D3DMATERIAL8 material{};
        material.Diffuse = {1, 1, 1, 1};
        material.Ambient = {1, 1, 1, 1};
        m_device->SetMaterial(&material);
        D3DLIGHT8 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 1};
        light.Direction = {-0.4f, -0.6f, -0.7f};
        m_device->SetLight(0, &light);
        m_device->LightEnable(0, TRUE);
        m_device->SetTexture(0, m_texture);
        // The lit diffuse colour times the texel gives the shaded checker.
        m_device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
        m_device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
        m_device->SetTextureStageState(0, D3DTSS_MAGFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_MINFILTER, D3DTEXF_LINEAR);
        m_device->SetTextureStageState(0, D3DTSS_MIPFILTER, D3DTEXF_LINEAR);
    }

    // The cube's vertices and indices in buffers, set as the device's
    // stream.
    bool UploadCube()
    {
        std::vector<Vertex> vertices;
        std::vector<WORD> indices;
        CubeGeometry(vertices, indices);
        // Counts for DrawIndexedPrimitive: 24 vertices and 36 / 3 = 12 triangles.
        m_vertexCount = static_cast<UINT>(vertices.size());
        m_triangleCount = static_cast<UINT>(indices.size() / 3);
        // The flags must match Vertex's field order: position, normal, one texture coordinate
        // pair, 32 bytes a vertex, which is also the stride given to SetStreamSource.
        const DWORD fvf = D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_TEX1;
        const UINT vbBytes = static_cast<UINT>(vertices.size() * sizeof(Vertex));
        const UINT ibBytes = static_cast<UINT>(indices.size() * sizeof(WORD));
        BYTE* p = nullptr;
        // A lock at offset 0 with size 0 takes the whole buffer in Direct3D 8; the index lock
        // names its size instead.
        if (!Check(m_device->CreateVertexBuffer(vbBytes, D3DUSAGE_WRITEONLY, fvf, D3DPOOL_MANAGED, &m_vb),
                   "CreateVertexBuffer") ||
            !Check(m_vb->Lock(0, 0, &p, 0), "Lock"))
            return false;
        std::memcpy(p, vertices.data(), vbBytes);
        m_vb->Unlock();
        if (!Check(m_device->CreateIndexBuffer(ibBytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, &m_ib),
                   "CreateIndexBuffer") ||
            !Check(m_ib->Lock(0, ibBytes, &p, 0), "Lock"))
            return false;
        std::memcpy(p, indices.data(), ibBytes);
        m_ib->Unlock();
        // The stream, indices and vertex format stay bound for every later DrawFrame, which only
        // changes the world matrix.
        m_device->SetStreamSource(0, m_vb, sizeof(Vertex));
        m_device->SetIndices(m_ib, 0);
        m_device->SetVertexShader(fvf);
        return true;
    }

    // Frame `frame` of `frames`: the cube turned by its share of a full
    // turn, with its label, presented.
    bool DrawFrame(int frame, int frames)
    {
        // Frame k of n turns by 2π·k/n: with 8 frames, frame 2 is a quarter turn, and the last
        // stops one step short of a full turn, so the frames loop without repeating the first.
        const float angle = 6.2831853f * static_cast<float>(frame) / static_cast<float>(frames);
        const float c = std::cos(angle), s = std::sin(angle);
        // Rotation about y, scale 0.9 (the engine's rotation transposed into rows).
        const D3DXMATRIX world(0.9f * c, 0, -0.9f * s, 0, 0, 0.9f, 0, 0, 0.9f * s, 0, 0.9f * c, 0, 0, 0, 0, 1);
        m_device->SetTransform(D3DTS_WORLD, &world);
        // The clear colour is opaque dark blue and depth 1.0 is the far plane, so the cube passes
        // the depth test on the fresh buffer.
        if (!Check(
                m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL, 0xFF102040, 1.0f, 0),
                "Clear") ||
            !Check(m_device->BeginScene(), "BeginScene") ||
            !Check(m_device->DrawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, m_vertexCount, 0, m_triangleCount),
                   "DrawIndexedPrimitive"))
            return false;
        char label[32];
        std::snprintf(label, sizeof label, "Frame %d", frame + 1);
        // The first call, with DT_CALCRECT, only grows the empty rectangle at (8,8) to fit the
        // text; the second draws into it.
        RECT rect{8, 8, 8, 8};
        m_font->Begin();
        m_font->DrawTextA(label, -1, &rect, DT_CALCRECT | DT_BOTTOM, 0xFFFFFFFF);
        m_font->DrawTextA(label, -1, &rect, DT_BOTTOM, 0xFFFFFFFF);
        m_font->End();
        return Check(m_device->EndScene(), "EndScene") &&
               Check(m_device->Present(nullptr, nullptr, nullptr, nullptr), "Present");
    }

    // The presented frame as folder/cube-NN.png.
    bool WriteFrame(int frame, const std::string& folder)
    {
        d3d8::Picture picture;
        char name[32];
        // Names count from 0 while the label counts from 1: frame 7 gives cube-07.png, and counts
        // past 100 give three digits, as in cube-359.png.
        std::snprintf(name, sizeof name, "cube-%02d.png", frame);
        const std::string path = folder + "\\" + name;
        if (!d3d8::ReadBackBuffer(m_device, picture) || !d3d8::WritePng(picture, path)) {
            std::fprintf(stderr, "cubedemo: cannot write %s\n", platform::paths::ToNative(path).c_str());
            return false;
        }
        return true;
    }

private:
    IDirect3D8* m_d3d = nullptr;
    IDirect3DDevice8* m_device = nullptr;
    IDirect3DTexture8* m_texture = nullptr;
    HFONT m_gdiFont = nullptr;
    ID3DXFont* m_font = nullptr;
    IDirect3DVertexBuffer8* m_vb = nullptr;
    IDirect3DIndexBuffer8* m_ib = nullptr;
    UINT m_vertexCount = 0;
    UINT m_triangleCount = 0;
};

// The output folder (internal form) and the frame count from the command
// line; false, having said why, when the count is out of range.
bool ReadArguments(int argc, char** argv, std::string& folder, int& frames)
{
    folder = platform::paths::ToInternal(argc > 1 ? argv[1] : ".");
    // atoi gives 0 for text that is not a number, so such a count fails the range check below.
    frames = argc > 2 ? std::atoi(argv[2]) : 8;
    if (frames < 1 || frames > 360) {
        std::fprintf(stderr, "cubedemo: the frame count must lie between 1 and 360\n");
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    std::string folder;
    int frames = 0;
    // Exit code 2 is for bad arguments, 1 for any failure while rendering.
    if (!ReadArguments(argc, argv, folder, frames))
        return 2;
    int written = 0;
    bool ok = false;
    {
        // The block ends the demo's lifetime, releasing every device object, before the result is
        // reported.
        CubeDemo demo;
        if (!demo.CreateDevice())
            return 1;
        ok = demo.CreateTextureAndFont();
        demo.SetUpScene();
        ok = ok && demo.UploadCube();
        // Frames stop at the first failure, so on success written equals frames.
        for (int frame = 0; ok && frame < frames; ++frame) {
            ok = demo.DrawFrame(frame, frames) && demo.WriteFrame(frame, folder);
            written += ok ? 1 : 0;
        }
    }
    if (!ok)
        return 1;
    std::printf("cubedemo: wrote %d frames\n", written);
    return 0;
}
