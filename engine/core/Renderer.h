#pragma once
// The abstract renderer: owns the drawing surface's size and the current
// camera, applies a drawable's twelve effective render states through one
// setter per state type, and draws a scene by culling it against the camera.
// A concrete renderer implements the setters (and the draw operations).

#include "engine/core/Camera.h"
#include "engine/core/ColorRGB.h"
#include "engine/core/Object.h"

namespace Tnx {

class RenderState;
class AlphaState;
class CullState;
class DitherState;
class FogState;
class MaterialState;
class PolygonOffsetState;
class ShadeState;
class VertexColorState;
class WireframeState;
class ZBufferState;
class Spatial;

class Renderer : public Object {
    TNX_DECLARE_TYPE
public:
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

    // Takes a reference to the new camera (null allowed) and returns the
    // previous one.
    RefPointer<Camera> SetCamera(Camera* camera);
    Camera* GetCamera() const { return m_camera.get(); }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    const ColorRGB& GetBackgroundColor() const { return m_background; }
    virtual void SetBackgroundColor(const ColorRGB& color) { m_background = color; }

    // Culls and draws the scene against the camera; nothing without a camera.
    virtual void DrawScene(Spatial* scene);

    // A drawable's twelve effective states (indexed by state type) through
    // the setters, in state-type order: alpha, dither, cull, fog, light,
    // material, polygon offset, shade, texture, vertex colour, wireframe,
    // z-buffer. The alpha and texture setters are skipped while overridden;
    // nothing happens while states are suspended.
    void SetStates(const RefPointer<RenderState>* states);
    // The default states through the setters in setter order (cull before
    // dither), with the same overrides and suspension.
    virtual void RestoreDefaultStates();

    // The setters, in this (alphabetical) order. The light and texture
    // setters receive the light and texture states (null until those exist).
    virtual void SetAlphaState(AlphaState* state) = 0;
    virtual void SetCullState(CullState* state) = 0;
    virtual void SetDitherState(DitherState* state) = 0;
    virtual void SetFogState(FogState* state) = 0;
    virtual void SetLightState(RenderState* state) = 0;
    virtual void SetMaterialState(MaterialState* state) = 0;
    virtual void SetPolygonOffsetState(PolygonOffsetState* state) = 0;
    virtual void SetShadeState(ShadeState* state) = 0;
    virtual void SetTextureState(RenderState* state) = 0;
    virtual void SetVertexColorState(VertexColorState* state) = 0;
    virtual void SetWireframeState(WireframeState* state) = 0;
    virtual void SetZBufferState(ZBufferState* state) = 0;

    bool GetStatesSuspended() const { return m_statesSuspended; }
    void SetStatesSuspended(bool suspended) { m_statesSuspended = suspended; }
    bool GetAlphaStateOverride() const { return m_alphaStateOverride; }
    void SetAlphaStateOverride(bool overridden) { m_alphaStateOverride = overridden; }
    bool GetTextureStateOverride() const { return m_textureStateOverride; }
    void SetTextureStateOverride(bool overridden) { m_textureStateOverride = overridden; }

protected:
    Renderer(int width, int height);

    int m_x = 0;
    int m_y = 0;
    int m_width;
    int m_height;
    int m_quantity;
    ColorRGB m_background = ColorRGB(1.0f, 1.0f, 1.0f);
    RefPointer<Camera> m_camera;
    bool m_statesSuspended = false;
    bool m_alphaStateOverride = false;
    bool m_textureStateOverride = false;

private:
    // Applies one state through its setter (state type order or not).
    void ApplyState(int type, RenderState* state);
};

} // namespace Tnx
