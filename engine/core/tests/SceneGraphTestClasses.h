#pragma once
// Test doubles of the scene graph: a concrete drawable that records its
// draws and picks, and a renderer that records every state setter call.

#include "engine/core/Geometry.h"
#include "engine/core/Renderer.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/DitherState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/PolygonOffsetState.h"
#include "engine/effects/ShadeState.h"
#include "engine/effects/VertexColorState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"

#include <string>
#include <vector>

namespace Tnx::Test {

class RecordingRenderer : public Renderer {
    TNX_DECLARE_TYPE
public:
    RecordingRenderer(int width = 640, int height = 480) : Renderer(width, height) {}

    void SetAlphaState(AlphaState* state) override { Record("Alpha", state); }
    void SetCullState(CullState* state) override { Record("Cull", state); }
    void SetDitherState(DitherState* state) override { Record("Dither", state); }
    void SetFogState(FogState* state) override { Record("Fog", state); }
    void SetLightState(RenderState* state) override { Record("Light", state); }
    void SetMaterialState(MaterialState* state) override { Record("Material", state); }
    void SetPolygonOffsetState(PolygonOffsetState* state) override
    {
        Record("PolygonOffset", state);
    }
    void SetShadeState(ShadeState* state) override { Record("Shade", state); }
    void SetTextureState(RenderState* state) override { Record("Texture", state); }
    void SetVertexColorState(VertexColorState* state) override
    {
        Record("VertexColor", state);
    }
    void SetWireframeState(WireframeState* state) override { Record("Wireframe", state); }
    void SetZBufferState(ZBufferState* state) override { Record("ZBuffer", state); }

    // Setter names ("Alpha", "Cull", ...) and draws ("draw <name>") in call order.
    std::vector<std::string> calls;
    // The state each setter received, in call order.
    std::vector<const void*> states;

private:
    void Record(const char* what, const RenderState* state)
    {
        calls.emplace_back(what);
        states.push_back(state);
    }
};

// A drawable of its own class: records "draw <name>" with a recording
// renderer and reports one pick per call.
class TestGeometry : public Geometry {
    TNX_DECLARE_TYPE
public:
    TestGeometry() = default;
    TestGeometry(int vertexQuantity, Vector3* vertices, Vector3* normals = nullptr, ColorRGB* colors = nullptr,
                 Vector2* texture0 = nullptr, Vector2* texture1 = nullptr, Vector2* texture2 = nullptr,
                 Vector2* texture3 = nullptr, Vector2* textureBump = nullptr)
        : Geometry(vertexQuantity, vertices, normals, colors, texture0, texture1, texture2, texture3, textureBump)
    {
    }

    void Draw(Renderer& renderer) override;
    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override;

    int draws = 0;
    int picks = 0;
};

// A geometry with vertices at the given points (bound computed).
TestGeometry* MakeTestGeometry(const std::vector<Vector3>& points, const char* name = nullptr);

void RegisterSceneGraphTestClasses();

} // namespace Tnx::Test
