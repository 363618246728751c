#pragma once
// Scenes of the effect tests: floors, quads and groups in front of the
// camera of AttachCamera, the drawn meshes told apart by their first
// vertex, and the renderer's flags in one comparable record.

#include "DxRenderer/tests/support/RendererTestSupport.h"

#include "engine/effects/BumpMap.h"
#include "engine/effects/GlossMap.h"
#include "engine/effects/Light.h"
#include "engine/effects/PlanarReflection.h"
#include "engine/effects/PlanarShadow.h"
#include "engine/effects/ProjectedTexture.h"

#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

namespace Tnx::test {

// A horizontal square at height y from (x0, z0) to (x1, z1), facing +y
// (its first triangle gives the normal (0, 1, 0)), with normals +y and
// texture coordinates.
inline RefPointer<TriMesh> MakeFloor(float x0, float z0, float x1, float z1, float y, const char* name = nullptr)
{
    MeshParts parts;
    parts.normals.assign(4, Vector3(0.0f, 1.0f, 0.0f));
    parts.texture[0] = {Vector2(0.0f, 0.0f), Vector2(1.0f, 0.0f), Vector2(1.0f, 1.0f), Vector2(0.0f, 1.0f)};
    return MakeMesh({Vector3(x0, y, z1), Vector3(x1, y, z1), Vector3(x1, y, z0), Vector3(x0, y, z0)},
                    {0, 1, 2, 0, 2, 3}, parts, name);
}

// A node holding the spatials.
inline RefPointer<Node> Group(std::initializer_list<Spatial*> children, const char* name = nullptr)
{
    RefPointer<Node> node = new Node;
    for (Spatial* child : children)
        node->AttachChild(child);
    if (name)
        node->SetName(name);
    return node;
}

inline RefPointer<DirectionalLight> DirectionalLightAlong(const Vector3& direction)
{
    RefPointer<DirectionalLight> light = new DirectionalLight;
    light->direction = direction;
    return light;
}

// The x of the first vertex of each recorded draw (the meshes of a test
// start at different x).
inline std::vector<float> FirstVertexX(const d3d8::Recorder& recorder)
{
    std::vector<float> xs;
    for (const d3d8::DrawSnapshot& draw : recorder.Draws()) {
        float x = 0.0f;
        if (draw.vertices.size() >= 4)
            std::memcpy(&x, draw.vertices.data(), 4);
        xs.push_back(x);
    }
    return xs;
}

// The renderer's flags, comparable as a whole.
struct Flags {
    int lightingMode;
    bool alphaOverride, textureOverride, suspended, reversedCull, inReflection;
    BumpMap* activeBumpMap;
    int unitMask;

    static Flags Of(const Renderer& renderer)
    {
        return {renderer.GetLightingMode(),    renderer.GetAlphaStateOverride(), renderer.GetTextureStateOverride(),
                renderer.GetStatesSuspended(), renderer.GetReverseCullFace(),    renderer.GetDrawingReflection(),
                renderer.GetActiveBumpMap(),   renderer.GetTextureUnitMask()};
    }
    bool operator==(const Flags& other) const
    {
        return std::tie(lightingMode, alphaOverride, textureOverride, suspended, reversedCull, inReflection,
                        activeBumpMap, unitMask) == std::tie(other.lightingMode, other.alphaOverride,
                                                             other.textureOverride, other.suspended, other.reversedCull,
                                                             other.inReflection, other.activeBumpMap, other.unitMask);
    }
};

} // namespace Tnx::test
