#pragma once
// The engine's renderer on the 3D device layer: one device drawing into one
// window (or offscreen when there is none), its frames, clears, lost-device
// handling and fonts; the geometry submission of the drawables; the render
// states translated into device states; the texture stages and the device
// textures of the engine's textures.
//
// Every failing device call throws a DxException naming the source unit of
// the call. Device textures live in the engine textures' renderer handles;
// the renderer also keeps its own list of them and frees each exactly once:
// when the texture is released through ReleaseTexture, when the texture is
// destroyed, or when the renderer goes first. A handle some other renderer
// made is never touched.

#include "DxRenderer/ComPointer.h"
#include "DxRenderer/FontInfo.h"
#include "engine/core/Renderer.h"
#include "platform/d3d8/D3D8.h"
#include "platform/d3dx8/D3DX8.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace Tnx {

class Geometry;
class Image;

class DxRenderer : public Renderer {
    TNX_DECLARE_TYPE
public:
    // The window is the toolkit window to draw into (a wxGLCanvas), or null
    // to draw offscreen. The back buffer is width x height.
    DxRenderer(bool fullscreen, HWND window, int width, int height);
    ~DxRenderer() override;

    // ---- Surface and frames -------------------------------------------------
    // The back buffer keeps its size whatever the window does.
    void Resize(int, int) override {}
    // False while the device is lost (the frame is skipped).
    bool BeginScene() override;
    void EndScene() override;
    void ShowCursor(bool visible) override;
    // Switches between windowed and fullscreen drawing and reports the size
    // the window had.
    void ToggleFullscreen(int& width, int& height) override;
    void ClearBackBuffer() override;
    void PresentBackBuffer() override;
    void ClearDepthBuffer() override;
    void ClearAllBuffers() override;

    // ---- Fonts and text -------------------------------------------------------
    // Loads the font under the description's id, replacing one loaded there.
    bool LoadFont(const FontInfo& info) override;
    void UnloadFont(const FontInfo& info) override;
    // Text whose top-left corner is the back-buffer pixel (x, y); nothing for
    // a font id that was never loaded.
    void DrawTextWithFont(int x, int y, const FontInfo& info, const char* text) override;
    void DrawTextDefault(int x, int y, const ColorRGB& color, const char* text) override;

    // ---- Drawing -------------------------------------------------------------------
    using Renderer::Draw;
    // Each draws nothing when it has nothing to draw (no vertices, no
    // triangle, fewer than two line ends or three polygon corners), and an
    // indexed drawable of more than 65,536 vertices (16-bit indices) is not
    // drawn, with one debug line naming it.
    // The mesh's triangles.
    void Draw(TriMesh& mesh) override;
    // The polygon's mesh as a fan in normalised screen coordinates (x and y
    // 0..1 from the bottom left), under an identity world, an orthographic
    // projection and a view looking down -z; view and projection are put
    // back afterwards.
    void Draw(ScreenPolygon& polygon) override;
    // Every vertex as a point, whatever the active quantity. Points and lines
    // get neither light vectors nor the bump map's texture state: the active
    // bump map is set aside for the draw (and put back, also when it throws).
    void Draw(Polypoint& points) override;
    // Segments (i - 1, i), and (n - 1, 0) when the line is closed.
    void Draw(Polyline& line) override;
    // The set's quad mesh, all its triangles, under the quad mesh's own
    // world transform (the identity: its corners are world positions).
    void Draw(Particles& particles) override;

    // ---- Effects ---------------------------------------------------------------------
    // Each draws its subtrees in several passes, steering the state setters
    // and the vertex builder through the renderer's flags, and leaves the
    // flags as it found them (a DxException from a pass leaves them as they
    // were at the failing call). Without the device capability, or with a
    // member missing, the subtrees are drawn once, plainly.
    //
    // Bump map: pass 1 with lighting off, the bump map active (the vertex
    // builder computes its light vectors into the colours and applies its
    // texture state) and the geometries' texture states skipped; pass 2 with
    // their own states, multiplied onto pass 1 by the effect's alpha state.
    // A bump map met inside another's passes (either of them) is drawn
    // plainly within them.
    void Draw(BumpMap& effect) override;
    // Gloss map: pass 1 with the lights' specular parts only; pass 2
    // without them, with the gloss texture in its reserved unit, added onto
    // pass 1 weighted by the frame (the effect's alpha state). The unit is
    // free afterwards, also when it was reserved before.
    void Draw(GlossMap& effect) override;
    // Projected texture: the texture in the highest free unit, its
    // coordinates the camera-space positions taken through the inverse view
    // into the projector's view and frustum.
    void Draw(ProjectedTexture& effect) override;
    // Planar reflection: the plane's visible pixels get the effect's
    // stencil value and the far depth; the caster mirrored in the plane is
    // drawn there only, clipped to the plane's front side; the plane is
    // blended over it by the reflectance; then the caster itself.
    void Draw(PlanarReflection& effect) override;
    // Planar shadow: the caster, then the plane's visible pixels marked with
    // the effect's stencil value, then the caster flattened onto the plane
    // along the light, darkening each marked pixel once. No shadow when the
    // caster's centre lies behind the plane.
    void Draw(PlanarShadow& effect) override;

    // ---- Textures --------------------------------------------------------------------
    void ReleaseTexture(Texture* texture) override;
    void OnTextureDestroyed(Texture* texture) override;

    // ---- States ----------------------------------------------------------------------
    // The base's default states, then depth testing on and, on devices with
    // five or more stages, stage 4 disabled.
    void RestoreDefaultStates() override;
    // A null state stands for the default state of its type.
    void SetAlphaState(AlphaState* state) override;
    void SetCullState(CullState* state) override;
    void SetDitherState(DitherState* state) override;
    void SetFogState(FogState* state) override;
    void SetLightState(LightState* state) override;
    void SetMaterialState(MaterialState* state) override;
    void SetPolygonOffsetState(PolygonOffsetState*) override {}
    void SetShadeState(ShadeState* state) override;
    void SetTextureState(TextureState* state) override;
    void SetVertexColorState(VertexColorState*) override {}
    void SetWireframeState(WireframeState* state) override;
    void SetZBufferState(ZBufferState* state) override;

    // ---- The renderer's own operations -------------------------------------------------
    virtual bool IsWindowed() const;
    // The fonts let go of their device resources.
    virtual void OnDeviceLost();
    // Resets the device with the stored parameters, brings the fonts back,
    // restores the default states and sends the camera again.
    virtual void ResetDevice();
    // A device texture of the image, or null for an image it cannot hold (a
    // pixel type other than RGB888 and RGBA8888, no size, no pixels).
    virtual IDirect3DTexture8* CreateTexture(Image& image);

    IDirect3DDevice8* GetDevice() const { return m_device.Get(); }
    // The in-memory bitmap file CreateTexture hands to the texture loader;
    // empty for an image it does not accept.
    static std::vector<std::uint8_t> BuildBitmap(const Image& image);
    // The device's 32-bit colour of a colour: 0xFF000000 | r8 << 16 | g8 << 8 | b8.
    static D3DCOLOR DeviceColor(const ColorRGB& color);

protected:
    void QueryDeviceCaps();

    // Geometry submission.
    void SetWorldTransform(Geometry& geometry);
    void BuildVertexBuffer(Geometry& geometry);
    void DrawIndexedGeometry(Geometry& geometry, D3DPRIMITIVETYPE type, int indexCount, const std::int32_t* indices,
                             int primitiveCount);
    // False (and one debug line per drawable) when vertexQuantity vertices
    // cannot be drawn with 16-bit indices.
    bool IsIndexable(const Object& drawable, int vertexQuantity);

    // Steps the planar effects share; device failures are thrown from unit.
    // Where a planar effect draws: its plane mesh's world plane, with normal
    // n (the world rotation applied to the model-space normal), point q (the
    // model-space point moved into the world) and the device plane through
    // q with normal n.
    struct PlanarTarget {
        Vector3 normal;
        Vector3 point;
        D3DXPLANE plane{};
    };
    // False, and the effect is to be drawn plainly, when its stencil value
    // cannot mark pixels apart from the cleared buffer (outside 1..255), or
    // there is no plane to mirror in or flatten onto (n without length, n or
    // q not finite).
    static bool FindPlanarTarget(int stencil, const TriMesh& plane, const Vector3& normal, const Vector3& point,
                                 PlanarTarget& target);
    // Stencil test on with the effect's value as reference and the given
    // comparison and pass operation (fail and depth-fail keep).
    void SetStencil(const char* unit, DWORD function, int reference, DWORD passOperation);
    // The plane's effective states, once the render-state pass has set them.
    void ApplyPlaneStates(TriMesh& plane);

    // One texture stage operation, for colour or for alpha.
    struct StageOp {
        DWORD op = D3DTOP_SELECTARG1;
        int argumentCount = 1;
        DWORD argument1 = D3DTA_CURRENT;
        DWORD argument2 = 0;
        DWORD argument0 = 0;
        StageOp() = default;
        explicit StageOp(DWORD argument) : argument1(argument) {}
        StageOp(DWORD operation, DWORD first, DWORD second)
            : op(operation), argumentCount(2), argument1(first), argument2(second)
        {
        }
        StageOp(DWORD operation, DWORD zeroth, DWORD first, DWORD second)
            : op(operation), argumentCount(3), argument1(first), argument2(second), argument0(zeroth)
        {
        }
    };
    void SetStagePassThrough(int stage);
    // The stage operation of one combine function at one scale with its
    // three arguments; false (out untouched) when the device cannot do it.
    bool MakeCombineOp(StageOp& out, int function, int scale, DWORD first, DWORD second, DWORD third) const;

    // value when it lies in 0..count-1; otherwise fallback, with one debug
    // line per state type and field.
    int CheckedEnum(int value, int count, int fallback, const char* type, const char* field);

private:
    struct LoadedFont;
    struct GdiFontDeleter {
        void operator()(GdiFont* font) const;
    };
    using GdiFontPointer = std::unique_ptr<GdiFont, GdiFontDeleter>;

    // A GDI font and its device font from a description; throws on failure.
    void MakeFont(const FontInfo& info, GdiFontPointer& gdiFont, ComPointer<ID3DXFont>& font);
    void DrawTextWith(ID3DXFont& font, int x, int y, D3DCOLOR color, const char* text);
    void ApplyTextureUnit(int unit, Texture& texture, IDirect3DTexture8* deviceTexture);
    // SetTexture on a stage, remembering what the stage holds.
    void BindTexture(int stage, IDirect3DTexture8* deviceTexture);
    // The device texture this renderer made for the texture (made now when
    // needed), or null when the unit must be left alone.
    IDirect3DTexture8* DeviceTextureOf(Texture& texture);
    void ForgetDeviceTexture(Texture& texture);
    void Debug(const std::string& line);

    ComPointer<IDirect3D8> m_d3d;
    ComPointer<IDirect3DDevice8> m_device;
    D3DPRESENT_PARAMETERS m_present{};
    bool m_deviceLost = false;
    bool m_cursorVisible = true;
    RECT m_savedWindow{0, 0, 0, 0};
    GdiFontPointer m_defaultGdiFont;
    ComPointer<ID3DXFont> m_defaultFont;
    std::map<int, std::unique_ptr<LoadedFont>> m_fonts;
    // The device textures this renderer made, by engine texture, and what
    // each stage holds of them (a device texture is unbound when it goes, so
    // it lives exactly as long as its engine texture).
    std::map<Texture*, IDirect3DTexture8*> m_deviceTextures;
    IDirect3DTexture8* m_stageTextures[D3DMAXTEXTURESTAGES] = {};
    // What has had its one debug line already (object IDs, state fields).
    std::set<std::uint32_t> m_reportedObjects;
    std::set<std::string> m_reportedFields;
    // While a bump map's passes run (the active bump map is set in the first
    // only).
    bool m_drawingBumpMap = false;
};

} // namespace Tnx
