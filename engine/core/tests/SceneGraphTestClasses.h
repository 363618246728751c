#pragma once
// Test doubles of the scene graph: a concrete drawable that records its
// draws and picks, and (RecordingRenderer.h) a renderer that records every
// slot it is called through.

#include "engine/core/tests/support/RecordingRenderer.h"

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

namespace Tnx::test {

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

} // namespace Tnx::test
