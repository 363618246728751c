#pragma once
// The abstract renderer: owns the drawing surface's position, size and
// background and the current camera, and declares everything the scene graph
// and the client ask of a graphics back end: scene begin and end, clears and
// present, fonts and text, one draw operation per drawable and effect kind,
// one setter per render-state type, and texture release. It also carries the
// flags through which multi-pass effects steer the setters, the device's
// capability flags and a small texture-unit allocator.
//
// Every renderer in existence is on one process-wide list, so that a dying
// texture can tell each of them (OnTextureDestroyed): a renderer that keeps a
// device texture in the texture's handle frees it there, and nothing is lost
// when textures are replaced while the program runs.

#include "engine/core/Camera.h"
#include "engine/core/ColorRGB.h"
#include "engine/core/Object.h"

namespace Tnx {

class RenderState;
class AlphaState;
class CullState;
class DitherState;
class FogState;
class LightState;
class MaterialState;
class PolygonOffsetState;
class ShadeState;
class TextureState;
class VertexColorState;
class WireframeState;
class ZBufferState;
class Texture;
class Spatial;
class TriMesh;
class ScreenPolygon;
class ProjectedTexture;
class Polypoint;
class Polyline;
class PlanarShadow;
class PlanarReflection;
class Particles;
class GlossMap;
class BumpMap;
class FontInfo;

class Renderer : public Object {
    TNX_DECLARE_TYPE
public:
    static constexpr int MAX_TEXTURE_UNITS = 4;

    // Lighting modes the bump and gloss map passes set for the light setter.
    enum LightingMode : int { LM_NORMAL = 0, LM_OFF = 1, LM_NO_AMBIENT_DIFFUSE = 2, LM_NO_SPECULAR = 3 };

    // Takes the renderer off the renderer list.
    ~Renderer() override;

    // Renderers are never streamed.
    void Load(SceneStream& stream, ObjectLink& link) override;
    void Link(SceneStream& stream, ObjectLink& link) override;
    bool Register(SceneStream& stream) const override;
    void Save(SceneStream& stream) const override;
    std::unique_ptr<PrintTree> BuildPrintTree() const override;
    int GetMemorySize() const override;
    int GetStreamSize() const override;
    Object* FindByName(const char* name) override;
    void FindAllByName(const char* name, std::vector<Object*>& found) override;

    // ---- Surface ---------------------------------------------------------
    // Only when both are >= 0.
    virtual void Move(int x, int y);
    // Only when both are > 0; the camera is told the new size.
    virtual void Resize(int width, int height);
    // Width right - left, height bottom - top; only when both are > 0.
    virtual void SetRectangle(int left, int top, int right, int bottom);

    // ---- Frames ----------------------------------------------------------
    // False skips the frame.
    virtual bool BeginScene() { return true; }
    virtual void EndScene() {}
    virtual void ShowCursor(bool) {}
    virtual void ToggleFullscreen(int& /*width*/, int& /*height*/) {}
    virtual bool LoadFont(const FontInfo&) { return false; }
    virtual void UnloadFont(const FontInfo&) {}
    virtual void SetBackgroundColor(const ColorRGB& color) { m_background = color; }
    virtual void ClearBackBuffer() = 0;
    virtual void PresentBackBuffer() = 0;
    virtual void ClearDepthBuffer() = 0;
    virtual void ClearAllBuffers() = 0;

    // ---- Drawing (the drawable has applied its states first) --------------
    virtual void Draw(TriMesh&) {}
    // The polygon's mesh (GetMesh) as a fan of n - 2 triangles, its vertices
    // taken as normalised screen coordinates; called only with a mesh.
    virtual void Draw(ScreenPolygon&) {}
    virtual void Draw(ProjectedTexture&) {}
    // Every vertex as a point, whatever the active quantity.
    virtual void Draw(Polypoint&) {}
    // Segments (i - 1, i), and (n - 1, 0) when the line is closed.
    virtual void Draw(Polyline&) {}
    virtual void Draw(PlanarShadow&) {}
    virtual void Draw(PlanarReflection&) {}
    // The set's quad mesh (GetQuadMesh, null only for a set never built),
    // all its triangles, under the quad mesh's own (identity) world
    // transform: the corners are world positions.
    virtual void Draw(Particles&) {}
    virtual void Draw(GlossMap&) {}
    virtual void Draw(BumpMap&) {}
    virtual void DrawTextWithFont(int /*x*/, int /*y*/, const FontInfo&, const char* /*text*/) {}
    virtual void DrawTextDefault(int /*x*/, int /*y*/, const ColorRGB& /*color*/, const char* /*text*/) {}
    // Culls and draws the scene against the camera; nothing without a camera.
    virtual void DrawScene(Spatial* scene);
    // The polygon's Draw with this renderer (its mesh's states, then the
    // screen-polygon slot); nothing for null.
    void DrawScreenPolygon(ScreenPolygon* polygon);

    // ---- Textures ----------------------------------------------------------
    // Frees what the renderer keeps for the texture (its device texture).
    virtual void ReleaseTexture(Texture*) {}
    // The texture is being destroyed; called on every renderer, newest
    // first, while the texture and its image are still whole.
    virtual void OnTextureDestroyed(Texture*) {}
    // ReleaseTexture for every texture of the texture states attached to the
    // scene's objects (not the drawables' effective states), children in
    // slot order.
    void ReleaseTextures(Spatial* scene);
    // OnTextureDestroyed on every live renderer, newest first.
    static void NotifyTextureDestroyed(Texture* texture);

    // ---- States ------------------------------------------------------------
    // A drawable's twelve effective states (indexed by state type) through
    // the setters, in state-type order: alpha, dither, cull, fog, light,
    // material, polygon offset, shade, texture, vertex colour, wireframe,
    // z-buffer. The alpha and texture setters are skipped while overridden;
    // nothing happens while states are suspended.
    void SetStates(const RefPointer<RenderState>* states);
    // The default states through the setters in setter order (cull before
    // dither), with the same overrides and suspension.
    virtual void RestoreDefaultStates();

    // The setters, in this (alphabetical) order. The light state a drawable
    // passes is packed from slot 0.
    virtual void SetAlphaState(AlphaState* state) = 0;
    virtual void SetCullState(CullState* state) = 0;
    virtual void SetDitherState(DitherState* state) = 0;
    virtual void SetFogState(FogState* state) = 0;
    virtual void SetLightState(LightState* state) = 0;
    virtual void SetMaterialState(MaterialState* state) = 0;
    virtual void SetPolygonOffsetState(PolygonOffsetState* state) = 0;
    virtual void SetShadeState(ShadeState* state) = 0;
    virtual void SetTextureState(TextureState* state) = 0;
    virtual void SetVertexColorState(VertexColorState* state) = 0;
    virtual void SetWireframeState(WireframeState* state) = 0;
    virtual void SetZBufferState(ZBufferState* state) = 0;

    // ---- Texture units -------------------------------------------------------
    // A unit >= 0 is taken when below 4 and free; a negative unit takes the
    // highest free one from min(unit count - 1, 3) down. -1 when none.
    int AllocateTextureUnit(int unit);
    // False and no change for units outside 0..31.
    bool IsTextureUnitUsed(int unit) const;
    void ReleaseTextureUnit(int unit);
    int GetTextureUnitMask() const { return m_textureUnitMask; }
    int GetTextureUnitCount() const { return m_textureUnitCount; }
    void SetTextureUnitCount(int count) { m_textureUnitCount = count; }

    // ---- Camera and surface ----------------------------------------------------
    // Takes a reference to the new camera (null allowed) and returns the
    // previous one.
    RefPointer<Camera> SetCamera(Camera* camera);
    Camera* GetCamera() const { return m_camera.get(); }

    int GetX() const { return m_x; }
    int GetY() const { return m_y; }
    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    int GetQuantity() const { return m_quantity; }
    const ColorRGB& GetBackgroundColor() const { return m_background; }

    // ---- Flags -------------------------------------------------------------------
    bool GetStatesSuspended() const { return m_statesSuspended; }
    void SetStatesSuspended(bool suspended) { m_statesSuspended = suspended; }
    bool GetAlphaStateOverride() const { return m_alphaStateOverride; }
    void SetAlphaStateOverride(bool overridden) { m_alphaStateOverride = overridden; }
    bool GetTextureStateOverride() const { return m_textureStateOverride; }
    void SetTextureStateOverride(bool overridden) { m_textureStateOverride = overridden; }
    // The cull setter swaps the winding while set (planar reflection pass).
    bool GetReverseCullFace() const { return m_reverseCullFace; }
    void SetReverseCullFace(bool reversed) { m_reverseCullFace = reversed; }
    bool GetDrawingReflection() const { return m_drawingReflection; }
    void SetDrawingReflection(bool drawing) { m_drawingReflection = drawing; }
    int GetLightingMode() const { return m_lightingMode; }
    void SetLightingMode(int mode) { m_lightingMode = mode; }
    BumpMap* GetActiveBumpMap() const { return m_activeBumpMap; }
    void SetActiveBumpMap(BumpMap* bumpMap) { m_activeBumpMap = bumpMap; }

    // Device capabilities, set by the concrete renderer.
    struct Capabilities {
        bool multitexture = false;
        bool planarReflection = false;
        bool planarShadow = false;
        bool clampToBorder = false;
        bool addOperation = false;
        bool combine = false;
        bool dotProduct = false;
        bool bumpMap = false;
    };
    const Capabilities& GetCapabilities() const { return m_capabilities; }
    void SetCapabilities(const Capabilities& capabilities) { m_capabilities = capabilities; }

protected:
    // White background, no camera, every flag clear; the renderer goes to the
    // front of the renderer list.
    Renderer(int width, int height);

    int m_x = 0;
    int m_y = 0;
    int m_width;
    int m_height;
    int m_quantity;
    ColorRGB m_background = ColorRGB(1.0f, 1.0f, 1.0f);
    RefPointer<Camera> m_camera;
    Capabilities m_capabilities;
    bool m_statesSuspended = false;
    bool m_reverseCullFace = false;
    bool m_drawingReflection = false;
    bool m_alphaStateOverride = false;
    bool m_textureStateOverride = false;
    int m_lightingMode = LM_NORMAL;
    BumpMap* m_activeBumpMap = nullptr;
    int m_textureUnitMask = 0;
    int m_textureUnitCount = 0;

private:
    // Applies one state through its setter (state type order or not).
    void ApplyState(int type, RenderState* state);
    void SetSize(int width, int height);

    // The renderer list, newest first. A plain constant-initialised pointer:
    // textures destroyed during the program's exit still find a valid list.
    static inline Renderer* s_first = nullptr;
    Renderer* m_next = nullptr;
};

} // namespace Tnx
