#pragma once
// A box of half-size 1 at the origin for renderer tests and benchmarks: 24
// vertices with face normals and texture coordinates (0, 0 at each face's
// top-left), 12 triangles counter-clockwise seen from outside.

#include "engine/core/TriMesh.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace Tnx::test {

struct BoxData {
    std::vector<Vector3> positions;
    std::vector<Vector3> normals;
    std::vector<Vector2> uvs;
    std::vector<std::int32_t> indices;
};

inline BoxData MakeBoxData()
{
    BoxData box;
    const Vector3 axes[3] = {Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z};
    for (int axis = 0; axis < 3; ++axis) {
        for (float sign : {1.0f, -1.0f}) {
            const Vector3 n = axes[axis] * sign;
            const Vector3 u = axes[(axis + 1) % 3] * sign;
            const Vector3 v = n.Cross(u);
            const auto base = static_cast<std::int32_t>(box.positions.size());
            for (auto [a, b] : {std::pair{-1.0f, -1.0f}, {1.0f, -1.0f}, {1.0f, 1.0f}, {-1.0f, 1.0f}}) {
                box.positions.push_back(n + u * a + v * b);
                box.normals.push_back(n);
                box.uvs.emplace_back(0.5f + 0.5f * a, 0.5f - 0.5f * b);
            }
            // u x v = n: counter-clockwise seen from outside.
            box.indices.insert(box.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
        }
    }
    return box;
}

inline RefPointer<TriMesh> MakeBoxMesh(const char* name = nullptr)
{
    const BoxData box = MakeBoxData();
    auto copy = [](const auto& values) {
        auto* array = new typename std::decay_t<decltype(values)>::value_type[values.size()];
        std::copy(values.begin(), values.end(), array);
        return array;
    };
    RefPointer<TriMesh> mesh =
        new TriMesh(static_cast<int>(box.positions.size()), copy(box.positions), copy(box.normals), nullptr,
                    copy(box.uvs), static_cast<int>(box.indices.size() / 3), copy(box.indices));
    if (name)
        mesh->SetName(name);
    return mesh;
}

} // namespace Tnx::test
