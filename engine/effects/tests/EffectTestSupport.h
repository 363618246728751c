#pragma once
// Helpers of the effect-node tests: a recording renderer with a camera,
// small named meshes in front of it, and effect nodes of every kind built
// over them.

#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/core/tests/support/RecordingRenderer.h"
#include "engine/effects/BumpMap.h"
#include "engine/effects/GlossMap.h"
#include "engine/effects/Light.h"
#include "engine/effects/PlanarReflection.h"
#include "engine/effects/PlanarShadow.h"
#include "engine/effects/ProjectedTexture.h"

#include <string>
#include <vector>

namespace Tnx::test {

// A camera at the origin looking along +z, seeing what lies at z = 1..100.
inline RefPointer<Camera> WideCamera()
{
    RefPointer<Camera> camera = new Camera;
    camera->SetFrustum(1, 100, -1, 1, 1, -1);
    camera->Refresh();
    return camera;
}

// A recording renderer that sees the meshes of MeshAt.
struct SeeingRenderer : RecordingRenderer {
    SeeingRenderer() { SetCamera(WideCamera().get()); }
    // The draw calls only ("draw <name>", "draw <Kind> <name>").
    std::vector<std::string> Draws() const { return CallsStartingWith("draw "); }
};

// A triangle around (x, 0, z) with normals, colours and unit-0 coordinates,
// world-updated.
inline RefPointer<TriMesh> MeshAt(const char* name, float x = 0.0f, float z = 5.0f)
{
    auto* vertices = new Vector3[3]{{x - 0.1f, 0, z}, {x + 0.1f, 0, z}, {x, 0.1f, z}};
    auto* normals = new Vector3[3]{{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    auto* colors = new ColorRGB[3]{{1, 1, 1}, {1, 1, 1}, {1, 1, 1}};
    auto* uv = new Vector2[3]{{0, 0}, {1, 0}, {0.5f, 1}};
    RefPointer<TriMesh> mesh = new TriMesh(3, vertices, normals, colors, uv, 1, new std::int32_t[3]{0, 1, 2});
    mesh->SetName(name);
    mesh->UpdateWorld(0.0f, true);
    return mesh;
}

// A node holding one mesh of that name, world-updated.
inline RefPointer<Node> GroupOf(const char* name, const char* meshName, float x = 0.0f)
{
    RefPointer<Node> node = new Node;
    node->SetName(name);
    node->AttachChild(MeshAt(meshName, x).get());
    node->UpdateWorld(0.0f, true);
    return node;
}

inline RefPointer<DirectionalLight> Directional(const Vector3& direction)
{
    RefPointer<DirectionalLight> light = new DirectionalLight;
    light->direction = direction;
    return light;
}

// The kinds of effect node.
enum class EffectKind { Bump, Gloss, Reflection, Shadow, Projected };

inline const char* KindName(EffectKind kind)
{
    switch (kind) {
    case EffectKind::Bump: return "BumpMap";
    case EffectKind::Gloss: return "GlossMap";
    case EffectKind::Reflection: return "PlanarReflection";
    case EffectKind::Shadow: return "PlanarShadow";
    case EffectKind::Projected: return "ProjectedTexture";
    }
    return "?";
}

inline bool IsPlanar(EffectKind kind) { return kind == EffectKind::Reflection || kind == EffectKind::Shadow; }

// A complete effect of the kind (it reaches its renderer slot when drawn):
// over objects (the caster), with plane for the planar kinds.
inline RefPointer<Node> MakeEffect(EffectKind kind, Node* objects, TriMesh* plane)
{
    switch (kind) {
    case EffectKind::Bump: return new BumpMap(objects, new Texture, Directional(Vector3(0, 0, 1)).get(), false);
    case EffectKind::Gloss: return new GlossMap(objects, new Texture, 1);
    case EffectKind::Reflection: return new PlanarReflection(objects, plane, 0.5f);
    case EffectKind::Shadow: return new PlanarShadow(objects, plane, Directional(Vector3(0, -1, 0)).get());
    case EffectKind::Projected: return new ProjectedTexture(objects, new Camera, new Texture);
    }
    return nullptr;
}

} // namespace Tnx::test
