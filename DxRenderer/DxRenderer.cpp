/*
 * Implements the engine renderer on a Direct3D 8 device. Construction creates the device, reads
 * its capabilities and sets default states; the destructor unbinds the stages, then releases
 * device textures, fonts, the device and the Direct3D object in that order. Each frame starts with
 * BeginScene, which detects a lost device (the fonts let go once) or resets one that is ready, and
 * ends with EndScene and Present. Each drawable's draw builds a fresh vertex buffer, and when
 * indexed a 16-bit index buffer, under its geometry's world transform. The multipass effects steer
 * that builder and the state setters through shared flags such as the active bump map and
 * m_drawingBumpMap.
 */
#include "DxRenderer/DxRenderer.h"

#include "DxRenderer/DeviceValues.h"
#include "DxRenderer/DxException.h"
#include "engine/core/Node.h"
#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/BumpMap.h"
#include "engine/effects/GlossMap.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "platform/user32/User32.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <iterator>

namespace Tnx {

TNX_IMPLEMENT_TYPE(DxRenderer, Renderer)

namespace {

// Names this unit in thrown exceptions and prefixes each debug line.
constexpr const char* UNIT = "TnxDxRenderer";
#define DX_CHECK(callName, expression) TNX_DX_CHECK(UNIT, callName, expression)

constexpr UINT SDK_VERSION = 220;
// Indices are 16 bits wide.
constexpr int MAX_INDEXED_VERTICES = 65536;

} // namespace

// Members are destroyed in reverse order, so the device font goes before the GDI font it was made
// from.
struct DxRenderer::LoadedFont {
    GdiFontPointer gdiFont;
    ComPointer<ID3DXFont> font;
};

// Frees the GDI font handle when its owning pointer lets go.
void DxRenderer::GdiFontDeleter::operator()(GdiFont* font) const
{
    DeleteObject(font);
}

// ---- Construction and destruction ------------------------------------------------

DxRenderer::DxRenderer(bool fullscreen, HWND window, int width, int height) : Renderer(width, height)
{
    // What is made here is held by members, so a failing step leaves nothing
    // behind.
    m_d3d = ComPointer<IDirect3D8>(Direct3DCreate8(SDK_VERSION));
    // Null means no Direct3D object could be made; the constructor throws before creating anything
    // else.
    if (!m_d3d)
        throw DxException(UNIT, __LINE__, "Direct3DCreate8", 0);

    D3DDISPLAYMODE mode{};
    DX_CHECK("GetAdapterDisplayMode", m_d3d->GetAdapterDisplayMode(D3DADAPTER_DEFAULT, &mode));

    m_present.BackBufferWidth = static_cast<UINT>(width);
    m_present.BackBufferHeight = static_cast<UINT>(height);
    // The back buffer takes the adapter's current display format, read just above.
    m_present.BackBufferFormat = mode.Format;
    m_present.BackBufferCount = 1;
    m_present.MultiSampleType = D3DMULTISAMPLE_NONE;
    m_present.SwapEffect = D3DSWAPEFFECT_FLIP;
    m_present.hDeviceWindow = window;
    m_present.Windowed = fullscreen ? FALSE : TRUE;
    m_present.EnableAutoDepthStencil = TRUE;
    // 24-bit depth and an 8-bit stencil, which holds the planar effects' marks 1..255.
    m_present.AutoDepthStencilFormat = D3DFMT_D24S8;
    m_present.Flags = 0;
    m_present.FullScreen_RefreshRateInHz = 0;
    // Zero leaves refresh rate and presentation interval to the device's defaults.
    m_present.FullScreen_PresentationInterval = 0;
    // The window's place now, so that a renderer made fullscreen has one to
    // go back to.
    platform::user32::GetWindowRect(window, &m_savedWindow);

    // A hardware device with software vertex processing, bound to the same window as the
    // presentation.
    DX_CHECK("CreateDevice", m_d3d->CreateDevice(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, window,
                                                 D3DCREATE_SOFTWARE_VERTEXPROCESSING, &m_present, m_device.Out()));

    // The default font needs the device, so it comes after CreateDevice.
    MakeFont(FontInfo(), m_defaultGdiFont, m_defaultFont);
    // Capabilities come before the default states because RestoreDefaultStates reads the texture
    // unit count they set.
    QueryDeviceCaps();
    RestoreDefaultStates();
}

DxRenderer::~DxRenderer()
{
    // Results are of no use here: the renderer goes whatever the device says.
    for (int unit = 0; unit < GetTextureUnitCount(); ++unit)
        m_device->SetTexture(static_cast<DWORD>(unit), nullptr);
    // Every stage was just unbound, so the remembered bindings are emptied to match.
    std::fill(std::begin(m_stageTextures), std::end(m_stageTextures), nullptr);
    // The device textures still held for engine textures go with the
    // renderer; their handles are emptied so nothing points at them.
    for (auto& [texture, deviceTexture] : m_deviceTextures) {
        // Only a handle still pointing at this renderer's device texture is cleared; a handle
        // another renderer set stays.
        if (texture->rendererHandle == deviceTexture)
            texture->rendererHandle = nullptr;
        deviceTexture->Release();
    }
    m_deviceTextures.clear();
    // The fonts were made on the device, so they are released before it, and the device before the
    // Direct3D object.
    m_defaultFont.Reset();
    m_defaultGdiFont.reset();
    m_fonts.clear();
    // A cursor this renderer hid is shown again.
    if (!m_cursorVisible)
        ShowCursor(true);
    m_device.Reset();
    m_d3d.Reset();
}

void DxRenderer::QueryDeviceCaps()
{
    D3DCAPS8 caps{};
    DX_CHECK("GetDeviceCaps", m_d3d->GetDeviceCaps(D3DADAPTER_DEFAULT, D3DDEVTYPE_HAL, &caps));
    // Example: MaxSimultaneousTextures 2 with DOTPRODUCT3 gives multitexture and bumpMap; with 1
    // unit both are false.
    const int units = static_cast<int>(caps.MaxSimultaneousTextures);
    SetTextureUnitCount(units);
    Capabilities c;
    c.multitexture = units > 1;
    c.clampToBorder = (caps.TextureAddressCaps & D3DPTADDRESSCAPS_BORDER) != 0;
    // Any reported texture operation counts as combine support.
    c.combine = caps.TextureOpCaps != 0;
    c.dotProduct = caps.TextureOpCaps != 0 && (caps.TextureOpCaps & D3DTEXOPCAPS_DOTPRODUCT3) != 0;
    c.addOperation = caps.TextureOpCaps != 0 && (caps.TextureOpCaps & D3DTEXOPCAPS_ADD) != 0;
    c.bumpMap = c.dotProduct && units > 1;
    const DWORD keepAndZero = D3DSTENCILCAPS_KEEP | D3DSTENCILCAPS_ZERO;
    // Planar shadows need the stencil keep and zero operations and blend operations; reflections
    // also need colour write masking.
    c.planarShadow = units > 0 && (caps.StencilCaps & keepAndZero) == keepAndZero &&
                     (caps.PrimitiveMiscCaps & D3DPMISCCAPS_BLENDOP) != 0;
    c.planarReflection = c.planarShadow && (caps.PrimitiveMiscCaps & D3DPMISCCAPS_COLORWRITEENABLE) != 0;
    SetCapabilities(c);
}

void DxRenderer::RestoreDefaultStates()
{
    Renderer::RestoreDefaultStates();
    DX_CHECK("SetRenderState", m_device->SetRenderState(D3DRS_ZENABLE, D3DZB_TRUE));
    // Stage indices run 0..count-1, so stage 4 exists only with five or more; disabling its colour
    // operation ends the stage cascade there.
    if (GetTextureUnitCount() >= 5) {
        DX_CHECK("SetTextureStageState", m_device->SetTextureStageState(4, D3DTSS_COLOROP, D3DTOP_DISABLE));
    }
}

// ---- Frames -------------------------------------------------------------------------

bool DxRenderer::BeginScene()
{
    const HRESULT level = m_device->TestCooperativeLevel();
    // A lost device skips the frame; the fonts let go only on the first BeginScene of each loss,
    // guarded by m_deviceLost.
    if (level == D3DERR_DEVICELOST) {
        if (!m_deviceLost) {
            m_deviceLost = true;
            OnDeviceLost();
        }
        return false;
    }
    // Ready to be reset: it is reset now and this frame is drawn.
    if (level == D3DERR_DEVICENOTRESET) {
        ResetDevice();
        m_deviceLost = false;
    }
    DX_CHECK("BeginScene", m_device->BeginScene());
    return true;
}

void DxRenderer::EndScene()
{
    DX_CHECK("EndScene", m_device->EndScene());
}

void DxRenderer::PresentBackBuffer()
{
    const HRESULT result = m_device->Present(nullptr, nullptr, nullptr, nullptr);
    // A lost device is handled by the next BeginScene.
    if (FAILED(result) && result != D3DERR_DEVICELOST)
        throw DxException(UNIT, __LINE__, "Present", result);
}

D3DCOLOR DxRenderer::DeviceColor(const ColorRGB& color)
{
    return dx::OpaqueColor(color);
}

void DxRenderer::ClearBackBuffer()
{
    // Only the colour target is cleared; the depth and stencil values passed are unused.
    DX_CHECK("Clear", m_device->Clear(0, nullptr, D3DCLEAR_TARGET, DeviceColor(GetBackgroundColor()), 1.0f, 0));
}

void DxRenderer::ClearDepthBuffer()
{
    // Depth goes to 1.0, the far end of the depth range.
    DX_CHECK("Clear", m_device->Clear(0, nullptr, D3DCLEAR_ZBUFFER, DeviceColor(GetBackgroundColor()), 1.0f, 0));
}

void DxRenderer::ClearAllBuffers()
{
    DX_CHECK("SetRenderState", m_device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu));
    // Stencil is cleared to 0, which the planar effects' marks 1..255 stand apart from.
    DX_CHECK("Clear", m_device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL,
                                      DeviceColor(GetBackgroundColor()), 1.0f, 0));
}

// ---- Lost device, reset and the fullscreen toggle -------------------------------------

bool DxRenderer::IsWindowed() const
{
    return m_present.Windowed != FALSE;
}

void DxRenderer::OnDeviceLost()
{
    // D3DX fonts must release their device resources before Reset and recreate them after it,
    // hence the pairing with ResetDevice.
    m_defaultFont->OnLostDevice();
    for (auto& [id, loaded] : m_fonts)
        loaded->font->OnLostDevice();
}

void DxRenderer::ResetDevice()
{
    // m_present holds any change ToggleFullscreen made before calling this.
    DX_CHECK("Reset", m_device->Reset(&m_present));
    // A reset device holds no texture.
    std::fill(std::begin(m_stageTextures), std::end(m_stageTextures), nullptr);
    m_defaultFont->OnResetDevice();
    for (auto& [id, loaded] : m_fonts)
        loaded->font->OnResetDevice();
    // Reset clears the device's states, so the defaults are set again and the camera is sent
    // again.
    RestoreDefaultStates();
    if (Camera* camera = GetCamera())
        camera->Refresh();
}

void DxRenderer::ToggleFullscreen(int& width, int& height)
{
    const bool wasWindowed = IsWindowed();
    m_present.Windowed = wasWindowed ? FALSE : TRUE;
    // Only the windowed place is saved, so returning from fullscreen goes back to where the window
    // was.
    if (wasWindowed)
        platform::user32::GetWindowRect(m_present.hDeviceWindow, &m_savedWindow);
    m_present.FullScreen_RefreshRateInHz = 0;
    // The fonts let go before the reset, as D3DX needs.
    OnDeviceLost();
    ResetDevice();
    // Back in a window: moved to the saved corner, size kept, frame redrawn and shown.
    if (IsWindowed()) {
        platform::user32::SetWindowPos(m_present.hDeviceWindow, nullptr, m_savedWindow.left, m_savedWindow.top, 0, 0,
                                       platform::user32::SWP_NOSIZE | platform::user32::SWP_NOZORDER |
                                           platform::user32::SWP_FRAMECHANGED | platform::user32::SWP_SHOWWINDOW);
    }
    // Right and bottom lie just outside the rectangle.
    width = m_savedWindow.right - m_savedWindow.left;
    // Both come from the saved rectangle in either direction: left 100, right 740, top 50, bottom
    // 530 give 640 by 480.
    height = m_savedWindow.bottom - m_savedWindow.top;
}

void DxRenderer::ShowCursor(bool visible)
{
    // The system call is made only on a change, so repeated calls with the same value don't stack
    // the system's display count.
    if (visible == m_cursorVisible)
        return;
    m_cursorVisible = visible;
    platform::user32::ShowCursor(visible ? TRUE : FALSE);
}

// ---- Fonts and text ---------------------------------------------------------------------

void DxRenderer::MakeFont(const FontInfo& info, GdiFontPointer& gdiFont, ComPointer<ID3DXFont>& font)
{
    // Width 0 lets GDI pick the width from the height; bold and italic map to the weight and the
    // italic flag.
    gdiFont.reset(CreateFontA(info.GetHeight(), 0, 0, 0, info.IsBold() ? FW_BOLD : FW_NORMAL,
                              info.IsItalic() ? TRUE : FALSE, 0, 0, DEFAULT_CHARSET, OUT_DEFAULT_PRECIS,
                              CLIP_DEFAULT_PRECIS, ANTIALIASED_QUALITY, VARIABLE_PITCH, info.GetFace().c_str()));
    if (!gdiFont)
        throw DxException(UNIT, __LINE__, "CreateFont", 0);
    // A throw here leaves the GDI font with its owner, which frees it.
    DX_CHECK("D3DXCreateFont", D3DXCreateFont(m_device.Get(), gdiFont.get(), font.Out()));
}

bool DxRenderer::LoadFont(const FontInfo& info)
{
    auto loaded = std::make_unique<LoadedFont>();
    // A throw from MakeFont frees the local LoadedFont and leaves m_fonts as it was.
    MakeFont(info, loaded->gdiFont, loaded->font);
    // A font loaded earlier under the id goes now.
    m_fonts[info.GetID()] = std::move(loaded);
    // Failures throw, so this only returns true.
    return true;
}

void DxRenderer::UnloadFont(const FontInfo& info)
{
    // Erasing frees the device font, then its GDI font; an unknown id does nothing.
    m_fonts.erase(info.GetID());
}

void DxRenderer::DrawTextWith(ID3DXFont& font, int x, int y, D3DCOLOR color, const char* text)
{
    // The rectangle starts empty at (x, y); the DT_CALCRECT pass grows it to the text's size
    // without drawing, and the second pass draws into it.
    RECT rect{x, y, x, y};
    font.Begin();
    // End comes whatever happens to the drawing.
    struct Ender {
        ID3DXFont& font;
        ~Ender() { font.End(); }
    } ender{font};
    const INT measured = font.DrawTextA(text, -1, &rect, DT_CALCRECT | DT_BOTTOM, color);
    // A negative result is treated as a device failure.
    if (measured < 0)
        throw DxException(UNIT, __LINE__, "DrawTextA", measured);
    const INT drawn = font.DrawTextA(text, -1, &rect, DT_BOTTOM, color);
    if (drawn < 0)
        throw DxException(UNIT, __LINE__, "DrawTextA", drawn);
}

void DxRenderer::DrawTextDefault(int x, int y, const ColorRGB& color, const char* text)
{
    DrawTextWith(*m_defaultFont.Get(), x, y, DeviceColor(color), text);
}

void DxRenderer::DrawTextWithFont(int x, int y, const FontInfo& info, const char* text)
{
    auto found = m_fonts.find(info.GetID());
    if (found == m_fonts.end())
        return;
    // Held for the duration, whatever the drawing does to the map.
    ComPointer<ID3DXFont> font = ComPointer<ID3DXFont>::Share(found->second->font.Get());
    DrawTextWith(*font.Get(), x, y, DeviceColor(info.GetColor()), text);
}

// ---- Geometry submission ------------------------------------------------------------------

void DxRenderer::SetWorldTransform(Geometry& geometry)
{
    // The engine applies its matrices to column vectors, the device to row
    // vectors: the upper block is s times the transpose of the rotation.
    const Matrix3& r = geometry.worldRotate;
    const float s = geometry.worldScale;
    const Vector3& t = geometry.worldTranslate;
    D3DMATRIX world{};
    // Example: s = 2 and r[0][1] = 1 give world.m[1][0] = 2.
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column)
            world.m[row][column] = s * r[column][row];
    }
    // Translation goes in the fourth row, as row vectors need.
    world.m[3][0] = t.x;
    world.m[3][1] = t.y;
    world.m[3][2] = t.z;
    world.m[3][3] = 1.0f;
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_WORLD, &world));
}

void DxRenderer::BuildVertexBuffer(Geometry& geometry)
{
    const int quantity = geometry.GetVertexQuantity();
    const Vector3* normals = geometry.GetNormals();
    const ColorRGB* colors = geometry.GetColors();

    // ---- Bump-map branch ---------------------------------------------------
    // While a bump map is drawn (its first pass), it computes its light
    // vectors into the colours of a mesh that has them, the bump coordinates
    // become the only set, and its texture state replaces the geometry's
    // (which SetStates skipped) once the buffer is bound.
    BumpMap* bumpMap = GetActiveBumpMap();
    // Light vectors are only computed for a TriMesh with colours, since they are written into the
    // colours.
    if (bumpMap && colors) {
        if (auto* mesh = geometry.CastTo<TriMesh>())
            bumpMap->ComputeLightVectors(*mesh);
    }
    const Vector2* bumpCoordinates = bumpMap ? geometry.GetTextures(Geometry::BUMP_UNIT) : nullptr;

    // Sets 0..k-1: up to the highest reserved unit (4 down to 0) or the
    // highest unit the geometry has coordinates for, whichever is higher;
    // one set of bump coordinates in the bump-map pass.
    int reserved = -1;
    // This scan starts at MAX_TEXTURE_UNITS itself, one past the geometry's last coordinate unit,
    // since that stage can be reserved too.
    for (int unit = MAX_TEXTURE_UNITS; unit >= 0; --unit) {
        if (IsTextureUnitUsed(unit)) {
            reserved = unit;
            break;
        }
    }
    int withCoordinates = -1;
    for (int unit = MAX_TEXTURE_UNITS - 1; unit >= 0; --unit) {
        if (geometry.GetTextures(unit)) {
            withCoordinates = unit;
            break;
        }
    }
    // Example: unit 2 reserved and coordinates for unit 0 only give 3 sets, sets 1 and 2
    // zero-filled; with bump coordinates there is 1.
    const int sets = bumpCoordinates ? 1 : std::max(reserved, withCoordinates) + 1;

    // The FVF fixes the order within a vertex: position, normal, diffuse colour, then the
    // coordinate sets. Example: normals, colours and 2 sets give 12 + 12 + 4 + 16 = 44 bytes.
    DWORD fvf = D3DFVF_XYZ;
    UINT stride = 12;
    if (normals) {
        fvf |= D3DFVF_NORMAL;
        stride += 12;
    }
    if (colors) {
        fvf |= D3DFVF_DIFFUSE;
        stride += 4;
    }
    fvf |= static_cast<DWORD>(sets) << D3DFVF_TEXCOUNT_SHIFT;
    stride += 8 * static_cast<UINT>(sets);

    // A new managed buffer is made for every draw; the managed pool keeps it across a device
    // reset.
    ComPointer<IDirect3DVertexBuffer8> buffer;
    DX_CHECK("CreateVertexBuffer",
             m_device->CreateVertexBuffer(static_cast<UINT>(quantity) * stride, D3DUSAGE_WRITEONLY, fvf,
                                          D3DPOOL_MANAGED, buffer.Out()));
    BYTE* bytes = nullptr;
    // Offset and size 0 lock the whole buffer.
    DX_CHECK("Lock", buffer->Lock(0, 0, &bytes, 0));
    const Vector3* vertices = geometry.GetVertices();
    for (int i = 0; i < quantity; ++i) {
        BYTE* vertex = bytes + static_cast<std::size_t>(i) * stride;
        const float position[3] = {vertices[i].x, vertices[i].y, vertices[i].z};
        std::memcpy(vertex, position, 12);
        vertex += 12;
        if (normals) {
            const float normal[3] = {normals[i].x, normals[i].y, normals[i].z};
            std::memcpy(vertex, normal, 12);
            vertex += 12;
        }
        if (colors) {
            const D3DCOLOR color = DeviceColor(colors[i]);
            std::memcpy(vertex, &color, 4);
            vertex += 4;
        }
        for (int set = 0; set < sets; ++set) {
            // A set without coordinates is zero-filled.
            const Vector2* coordinates =
                bumpCoordinates ? bumpCoordinates : (set < MAX_TEXTURE_UNITS ? geometry.GetTextures(set) : nullptr);
            const float uv[2] = {coordinates ? coordinates[i].x : 0.0f, coordinates ? coordinates[i].y : 0.0f};
            std::memcpy(vertex, uv, 8);
            vertex += 8;
        }
    }
    DX_CHECK("Unlock", buffer->Unlock());
    DX_CHECK("SetStreamSource", m_device->SetStreamSource(0, buffer.Get(), stride));
    // Direct3D 8 takes an FVF code in place of a vertex shader handle for fixed-function drawing.
    DX_CHECK("SetVertexShader", m_device->SetVertexShader(fvf));
    if (bumpMap)
        SetTextureState(bumpMap->GetTextureState());
    // The device keeps the buffer while it is bound; the renderer's
    // reference goes with the scope.
}

void DxRenderer::DrawIndexedGeometry(Geometry& geometry, D3DPRIMITIVETYPE type, int indexCount,
                                     const std::int32_t* indices, int primitiveCount)
{
    SetWorldTransform(geometry);
    BuildVertexBuffer(geometry);
    const UINT bytes = static_cast<UINT>(indexCount) * 2;
    ComPointer<IDirect3DIndexBuffer8> buffer;
    DX_CHECK("CreateIndexBuffer",
             m_device->CreateIndexBuffer(bytes, D3DUSAGE_WRITEONLY, D3DFMT_INDEX16, D3DPOOL_MANAGED, buffer.Out()));
    BYTE* data = nullptr;
    DX_CHECK("Lock", buffer->Lock(0, bytes, &data, 0));
    for (int i = 0; i < indexCount; ++i) {
        // Only the low 16 bits are kept; IsIndexable holds vertex counts at or below 65536, so
        // each index 0..65535 fits, e.g. 65535 becomes 0xFFFF.
        const WORD index = static_cast<WORD>(static_cast<std::uint32_t>(indices[i]) & 0xFFFFu);
        std::memcpy(data + static_cast<std::size_t>(i) * 2, &index, 2);
    }
    DX_CHECK("Unlock", buffer->Unlock());
    DX_CHECK("SetIndices", m_device->SetIndices(buffer.Get(), 0));
    // Every vertex of the buffer may be referenced, from index 0.
    DX_CHECK("DrawIndexedPrimitive",
             m_device->DrawIndexedPrimitive(type, 0, static_cast<UINT>(geometry.GetVertexQuantity()), 0,
                                            static_cast<UINT>(primitiveCount)));
}

bool DxRenderer::IsIndexable(const Object& drawable, int vertexQuantity)
{
    // 65536 vertices still fit: their indices end at 65535.
    if (vertexQuantity <= MAX_INDEXED_VERTICES)
        return true;
    // insert reports true only the first time an id is seen, so each drawable is named once.
    if (m_reportedObjects.insert(drawable.GetID()).second) {
        const char* name = drawable.GetName();
        Debug(std::string(drawable.GetTypeInfo().GetName()) + " \"" + (name ? name : "") + "\" has " +
              std::to_string(vertexQuantity) + " vertices, more than 16-bit indices reach (65536); it is not drawn");
    }
    return false;
}

namespace {

// An empty mesh draws nothing: the device refuses empty buffers and draws
// of no primitive.
bool HasTriangles(const TriMesh& mesh)
{
    return mesh.GetVertexQuantity() > 0 && mesh.GetVertices() && mesh.GetTriangleQuantity() > 0 &&
           mesh.GetConnectivity();
}

} // namespace

void DxRenderer::Draw(TriMesh& mesh)
{
    if (!HasTriangles(mesh) || !IsIndexable(mesh, mesh.GetVertexQuantity()))
        return;
    const int triangles = mesh.GetTriangleQuantity();
    // Three indices per triangle: 10 triangles give 30 indices.
    DrawIndexedGeometry(mesh, D3DPT_TRIANGLELIST, 3 * triangles, mesh.GetConnectivity(), triangles);
}

void DxRenderer::Draw(Particles& particles)
{
    TriMesh* quads = particles.GetQuadMesh();
    if (particles.GetVertexQuantity() <= 0 || !quads || !HasTriangles(*quads))
        return;
    // The count checked is the quad mesh's, while the report names the particle set.
    if (!IsIndexable(particles, quads->GetVertexQuantity()))
        return;
    const int triangles = quads->GetTriangleQuantity();
    DrawIndexedGeometry(*quads, D3DPT_TRIANGLELIST, 3 * triangles, quads->GetConnectivity(), triangles);
}

namespace {

// Sets the renderer's active bump map aside while it lives.
class BumpMapAside {
public:
    explicit BumpMapAside(Renderer& renderer) : m_renderer(renderer), m_saved(renderer.GetActiveBumpMap())
    {
        // The bump map is cleared for the scope and put back by the destructor, also on a throw.
        renderer.SetActiveBumpMap(nullptr);
    }
    ~BumpMapAside() { m_renderer.SetActiveBumpMap(m_saved); }
    BumpMapAside(const BumpMapAside&) = delete;
    BumpMapAside& operator=(const BumpMapAside&) = delete;

private:
    Renderer& m_renderer;
    BumpMap* m_saved;
};

} // namespace

void DxRenderer::Draw(Polyline& line)
{
    const int n = line.GetVertexQuantity();
    if (n < 2 || !line.GetVertices() || !IsIndexable(line, n))
        return;
    std::vector<std::int32_t> pairs;
    // At most n pairs: n - 1 segments plus the closing one, 2n indices.
    pairs.reserve(2 * static_cast<std::size_t>(n));
    for (int i = 1; i < n; ++i)
        pairs.insert(pairs.end(), {i - 1, i});
    // Example: n = 4 gives (0,1), (1,2), (2,3), and closed adds (3,0): 4 segments, 8 indices.
    if (line.GetClosed())
        pairs.insert(pairs.end(), {n - 1, 0});
    const int segments = static_cast<int>(pairs.size() / 2);
    // Set aside before DrawIndexedGeometry, whose vertex builder reads the active bump map.
    BumpMapAside aside(*this);
    DrawIndexedGeometry(line, D3DPT_LINELIST, 2 * segments, pairs.data(), segments);
}

void DxRenderer::Draw(Polypoint& points)
{
    const int n = points.GetVertexQuantity();
    if (n <= 0 || !points.GetVertices())
        return;
    BumpMapAside aside(*this);
    SetWorldTransform(points);
    BuildVertexBuffer(points);
    // Drawn without an index buffer, so no 16-bit limit applies.
    DX_CHECK("DrawPrimitive", m_device->DrawPrimitive(D3DPT_POINTLIST, 0, static_cast<UINT>(n)));
}

void DxRenderer::Draw(ScreenPolygon& polygon)
{
    TriMesh* mesh = polygon.GetMesh();
    if (!mesh || mesh->GetVertexQuantity() < 3 || !mesh->GetVertices())
        return;
    // View and projection are saved to be put back; the world is left at the identity.
    D3DMATRIX savedView;
    D3DMATRIX savedProjection;
    DX_CHECK("GetTransform", m_device->GetTransform(D3DTS_VIEW, &savedView));
    DX_CHECK("GetTransform", m_device->GetTransform(D3DTS_PROJECTION, &savedProjection));
    D3DXMATRIX identity;
    D3DXMatrixIdentity(&identity);
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_WORLD, &identity));
    // x and y 0..1 from the bottom left; depth 1 - z.
    D3DXMATRIX projection;
    // Example: a corner at z = 0.25 gets depth 0.75.
    D3DXMatrixOrthoOffCenterRH(&projection, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 eye(0.0f, 0.0f, 1.0f);
    const D3DXVECTOR3 at(0.0f, 0.0f, 0.0f);
    const D3DXVECTOR3 up(0.0f, 1.0f, 0.0f);
    D3DXMATRIX view;
    D3DXMatrixLookAtRH(&view, &eye, &at, &up);
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_VIEW, &view));
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_PROJECTION, &projection));
    BuildVertexBuffer(*mesh);
    DX_CHECK("DrawPrimitive",
             m_device->DrawPrimitive(D3DPT_TRIANGLEFAN, 0, static_cast<UINT>(mesh->GetVertexQuantity() - 2)));
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_VIEW, &savedView));
    DX_CHECK("SetTransform", m_device->SetTransform(D3DTS_PROJECTION, &savedProjection));
}

// ---- Multipass effects ------------------------------------------------------------------------

void DxRenderer::Draw(BumpMap& effect)
{
    Node* objects = effect.GetObjects();
    if (!objects)
        return;
    AlphaState* alpha = effect.GetAlphaState();
    // Drawn plainly: without the capability, inside another bump map's
    // passes, or with a member the passes need missing.
    if (!GetCapabilities().bumpMap || GetActiveBumpMap() || m_drawingBumpMap || !effect.GetLight() ||
        !effect.GetTextureState() || !alpha) {
        // Capability, nesting (an active bump map or its passes running) and members are all
        // checked before any flag changes.
        DrawScene(objects);
        return;
    }
    // Set before the passes so a bump map met inside either is drawn plainly; PassesEnd clears it
    // on any exit, a throw included.
    m_drawingBumpMap = true;
    struct PassesEnd {
        bool& drawing;
        ~PassesEnd() { drawing = false; }
    } passesEnd{m_drawingBumpMap};
    const int savedMode = GetLightingMode();
    // Pass 1: the light vectors dotted with the normal map, unlit.
    SetActiveBumpMap(&effect);
    SetLightingMode(LM_OFF);
    // The override keeps the geometries' own texture states out of pass 1, leaving the bump map's,
    // which the vertex builder applies.
    SetTextureStateOverride(true);
    DrawScene(objects);
    SetTextureStateOverride(false);
    // Cleared before pass 2 so the vertex builder neither computes light vectors nor applies the
    // bump map's texture state.
    SetActiveBumpMap(nullptr);
    // Pass 2: the objects' own rendering multiplied onto pass 1.
    SetAlphaStateOverride(true);
    // Blending is switched on the effect's alpha state object itself, then off again and re-sent
    // at the end so the device matches it.
    alpha->blendEnabled = true;
    SetAlphaState(alpha);
    DrawScene(objects);
    SetAlphaStateOverride(false);
    alpha->blendEnabled = false;
    SetAlphaState(alpha);
    SetLightingMode(savedMode);
}

void DxRenderer::Draw(GlossMap& effect)
{
    Node* objects = effect.GetObjects();
    if (!objects)
        return;
    TextureState* gloss = effect.GetTextureState();
    AlphaState* alpha = effect.GetAlphaState();
    const int unit = effect.GetTextureUnit();
    // A unit outside 0..3 would reserve any free unit, for good.
    if (!gloss || !alpha || !GlossMap::IsUsableUnit(unit)) {
        DrawScene(objects);
        return;
    }
    const int savedMode = GetLightingMode();
    // Pass 1: the highlights alone.
    SetLightingMode(LM_NO_AMBIENT_DIFFUSE);
    DrawScene(objects);
    // Pass 2: the rest, with the gloss texture kept in its reserved unit,
    // added onto the highlights weighted by its alpha.
    alpha->blendEnabled = true;
    SetAlphaState(alpha);
    // The unit is reserved before the gloss state is applied and stays so through pass 2.
    AllocateTextureUnit(unit);
    SetTextureState(gloss);
    SetLightingMode(LM_NO_SPECULAR);
    // Turned on after SetAlphaState, so the effect's blend stays while the objects' own alpha
    // states are met.
    SetAlphaStateOverride(true);
    DrawScene(objects);
    SetAlphaStateOverride(false);
    SetLightingMode(savedMode);
    // Released whether or not it was reserved before this call.
    ReleaseTextureUnit(unit);
    alpha->blendEnabled = false;
    SetAlphaState(alpha);
}

// ---- Planar effects: shared steps ----------------------------------------------------------

bool DxRenderer::FindPlanarTarget(int stencil, const TriMesh& plane, const Vector3& normal, const Vector3& point,
                                  PlanarTarget& target)
{
    if (!dx::IsStencilMark(stencil))
        return false;
    // A direction: rotated only, since a uniform scale keeps its direction and translation does
    // not apply.
    const Vector3 n = plane.worldRotate * normal;
    const Vector3 q = plane.worldTranslate + plane.worldScale * (plane.worldRotate * point);
    auto finite = [](const Vector3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); };
    if (!finite(n) || !finite(q) || n.SquaredLength() == 0.0f)
        return false;
    target.normal = n;
    target.point = q;
    const D3DXVECTOR3 devicePoint(q.x, q.y, q.z);
    const D3DXVECTOR3 deviceNormal(n.x, n.y, n.z);
    // The plane (a, b, c, d) is n with d = -n·q: n = (0, 1, 0) and q = (0, 2, 0) give (0, 1, 0,
    // -2).
    D3DXPlaneFromPointNormal(&target.plane, &devicePoint, &deviceNormal);
    return true;
}

void DxRenderer::SetStencil(const char* unit, DWORD function, int reference, DWORD passOperation)
{
    IDirect3DDevice8* device = m_device.Get();
    // Thrown failures name the caller's unit, not this one.
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILENABLE, TRUE));
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILFUNC, function));
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILREF, static_cast<DWORD>(reference)));
    // All mask bits are read and written, so the full value 1..255 is compared and stored.
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILMASK, 0xFFFFFFFFu));
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILFAIL, D3DSTENCILOP_KEEP));
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILZFAIL, D3DSTENCILOP_KEEP));
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILPASS, passOperation));
    TNX_DX_CHECK(unit, "SetRenderState", device->SetRenderState(D3DRS_STENCILWRITEMASK, 0xFFFFFFFFu));
}

void DxRenderer::ApplyPlaneStates(TriMesh& plane)
{
    // Before the render-state pass reaches the plane its states are empty.
    if (plane.GetStates()[RenderState::ALPHA])
        SetStates(plane.GetStates());
}

// ---- Debug output ---------------------------------------------------------------------------

int DxRenderer::CheckedEnum(int value, int count, int fallback, const char* type, const char* field)
{
    // Example: value 7 with count 3 returns the fallback and, the first time for that type and
    // field, writes one debug line.
    if (value >= 0 && value < count)
        return value;
    const std::string key = std::string(type) + "." + field;
    if (m_reportedFields.insert(key).second) {
        Debug(std::string(type) + " " + field + " " + std::to_string(value) +
              " is not a known value; the default is used");
    }
    return fallback;
}

void DxRenderer::Debug(const std::string& line)
{
    // Each line is prefixed with the unit name and ends with a newline.
    platform::win32::OutputDebugString(std::string(UNIT) + ": " + line + "\n");
}

} // namespace Tnx
