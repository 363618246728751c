#pragma once
// The test double of every drawing test: a renderer that records each
// abstract slot it is called through, in call order, and can run a callback
// inside any of them (after recording).
//
// calls holds what happened: the setter names ("Alpha", "Cull", ...),
// "BeginScene", "EndScene", "ClearBackBuffer", "PresentBackBuffer",
// "ClearDepthBuffer", "ClearAllBuffers", "DrawText ...", "draw <name>" for a mesh (or a test
// geometry), "draw <Kind> <name>" for the screen polygon, point set, line and
// particle slots ("draw Particles sparks") and for the effect slots ("draw
// BumpMap bump"), "ReleaseTexture <name>" and "TextureDestroyed <name>"
// (unnamed objects are "?"). states holds, for each call, the state,
// drawable, effect node or texture it received (null for the others), so
// that an onCall callback can look at the drawable at the moment of the call.
//
// Header only, so that tests of any module can use it.

#include "engine/core/Particles.h"
#include "engine/core/Polyline.h"
#include "engine/core/Polypoint.h"
#include "engine/core/Renderer.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/BumpMap.h"
#include "engine/effects/GlossMap.h"
#include "engine/effects/PlanarReflection.h"
#include "engine/effects/PlanarShadow.h"
#include "engine/effects/ProjectedTexture.h"
#include "engine/effects/Texture.h"

#include <functional>
#include <string>
#include <vector>

namespace Tnx::test {

class RecordingRenderer : public Renderer {
    TNX_DECLARE_TYPE
public:
    explicit RecordingRenderer(int width = 640, int height = 480) : Renderer(width, height) {}

    bool BeginScene() override
    {
        Record("BeginScene");
        return beginSceneResult;
    }
    void EndScene() override { Record("EndScene"); }
    void ClearBackBuffer() override { Record("ClearBackBuffer"); }
    void PresentBackBuffer() override { Record("PresentBackBuffer"); }
    void ClearDepthBuffer() override { Record("ClearDepthBuffer"); }
    void ClearAllBuffers() override { Record("ClearAllBuffers"); }

    using Renderer::Draw;
    void Draw(TriMesh& mesh) override { RecordDraw(mesh); }
    void Draw(ScreenPolygon& polygon) override { RecordKind("ScreenPolygon", polygon); }
    void Draw(ProjectedTexture& effect) override { RecordKind("ProjectedTexture", effect); }
    void Draw(Polypoint& points) override { RecordKind("Polypoint", points); }
    void Draw(Polyline& line) override { RecordKind("Polyline", line); }
    void Draw(PlanarShadow& effect) override { RecordKind("PlanarShadow", effect); }
    void Draw(PlanarReflection& effect) override { RecordKind("PlanarReflection", effect); }
    void Draw(Particles& particles) override { RecordKind("Particles", particles); }
    void Draw(GlossMap& effect) override { RecordKind("GlossMap", effect); }
    void Draw(BumpMap& effect) override { RecordKind("BumpMap", effect); }

    // "DrawText x y r,g,b text" (colour components as whole percentages).
    void DrawTextDefault(int x, int y, const ColorRGB& color, const char* text) override
    {
        Record("DrawText " + std::to_string(x) + " " + std::to_string(y) + " " + Percent(color.r) + "," +
               Percent(color.g) + "," + Percent(color.b) + " " + (text ? text : ""));
    }

    void ReleaseTexture(Texture* texture) override { Record("ReleaseTexture " + NameOf(texture), texture); }
    void OnTextureDestroyed(Texture* texture) override { Record("TextureDestroyed " + NameOf(texture), texture); }

    void SetAlphaState(AlphaState* state) override { Record("Alpha", state); }
    void SetCullState(CullState* state) override { Record("Cull", state); }
    void SetDitherState(DitherState* state) override { Record("Dither", state); }
    void SetFogState(FogState* state) override { Record("Fog", state); }
    void SetLightState(LightState* state) override { Record("Light", state); }
    void SetMaterialState(MaterialState* state) override { Record("Material", state); }
    void SetPolygonOffsetState(PolygonOffsetState* state) override { Record("PolygonOffset", state); }
    void SetShadeState(ShadeState* state) override { Record("Shade", state); }
    void SetTextureState(TextureState* state) override { Record("Texture", state); }
    void SetVertexColorState(VertexColorState* state) override { Record("VertexColor", state); }
    void SetWireframeState(WireframeState* state) override { Record("Wireframe", state); }
    void SetZBufferState(ZBufferState* state) override { Record("ZBuffer", state); }

    // "draw <name>" for a drawable of the scene graph.
    void RecordDraw(Object& drawable) { Record("draw " + NameOf(&drawable), &drawable); }
    // "draw <Kind> <name>" for a drawable with a slot of its own.
    void RecordKind(const char* kind, Object& drawable)
    {
        Record(std::string("draw ") + kind + " " + NameOf(&drawable), &drawable);
    }

    // The calls that start with prefix, in order.
    std::vector<std::string> CallsStartingWith(const std::string& prefix) const
    {
        std::vector<std::string> matching;
        for (const std::string& call : calls) {
            if (call.compare(0, prefix.size(), prefix) == 0) matching.push_back(call);
        }
        return matching;
    }

    void Clear()
    {
        calls.clear();
        states.clear();
    }

    std::vector<std::string> calls;
    // What each call received (parallel to calls).
    std::vector<const void*> states;
    // Run inside every slot, after the call is recorded.
    std::function<void(const std::string& call)> onCall;
    bool beginSceneResult = true;

private:
    static std::string Percent(float value) { return std::to_string(static_cast<int>(value * 100.0f + 0.5f)); }

    static std::string NameOf(const Object* object) { return object && object->GetName() ? object->GetName() : "?"; }

    void Record(std::string what, const void* received = nullptr)
    {
        calls.push_back(what);
        states.push_back(received);
        if (onCall) onCall(what);
    }
};

inline const ::Tnx::TypeInfo RecordingRenderer::TYPE("RecordingRenderer", &Renderer::TYPE);
inline const ::Tnx::TypeInfo& RecordingRenderer::GetTypeInfo() const { return TYPE; }

} // namespace Tnx::test
