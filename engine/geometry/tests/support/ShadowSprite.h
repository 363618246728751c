#pragma once
// The avatar shadow as the client builds it: one quadratic rectangle over a
// 3 x 3 net, white, texture coordinates in steps of 0.5, normals wanted.

#include "engine/geometry/tests/support/BezierOracle.h"

#include "engine/geometry/BezierMesh.h"
#include "engine/geometry/BezierRectangle.h"

namespace Tnx::test {

inline RefPointer<BezierMesh> MakeShadowSprite(float height, int level)
{
    auto* points = new Vector3[9];
    auto* colors = new ColorRGB[9];
    auto* textures = new Vector2[9];
    const float z[3] = {-4.0f, 0.0f, 12.0f};
    for (int j = 0; j < 3; ++j) {
        for (int i = 0; i < 3; ++i) {
            const int k = 3 * j + i;
            points[k] = Vector3(-4.0f + 4.0f * static_cast<float>(j), k == 4 ? height + 7.5f : height - 2.5f, z[i]);
            colors[k] = ColorRGB(1.0f, 1.0f, 1.0f);
            textures[k] = Vector2(0.5f * static_cast<float>(i), 0.5f * static_cast<float>(j));
        }
    }
    std::vector<RefPointer<BezierPatch>> patches;
    patches.emplace_back(new BezierRectangle2(Indices(0, 9)));
    RefPointer<BezierMesh> mesh(new BezierMesh(9, points, true, colors, textures, std::move(patches)));
    mesh->SetName("shadow");
    mesh->SetTessellationLevel(level);
    return mesh;
}

} // namespace Tnx::test
