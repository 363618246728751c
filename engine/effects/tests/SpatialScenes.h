#pragma once
// Pieces of the BSP and portal tests: named meshes whose bounds are chosen
// for the culling they should meet, square portal openings, and a viewer
// (a recording renderer with a camera) that lists what a draw drew.

#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordingRenderer.h"

#include "engine/core/Camera.h"
#include "engine/core/TriMesh.h"

#include <string>
#include <vector>

namespace Tnx::test {

// One triangle; its bound is the box centre of the corners with the
// farthest corner's distance as radius.
inline RefPointer<TriMesh> Triangle(const char* name, const Vector3& a, const Vector3& b, const Vector3& c)
{
    RefPointer<TriMesh> mesh(
        new TriMesh(3, Array<Vector3>({a, b, c}), nullptr, nullptr, nullptr, 1, Array<std::int32_t>({0, 1, 2})));
    mesh->SetName(name);
    return mesh;
}

// A mesh whose bound is the sphere of the radius around centre.
inline RefPointer<TriMesh> SmallMesh(const char* name, const Vector3& centre, float radius)
{
    return Triangle(name, centre - Vector3(radius, 0, 0), centre + Vector3(radius, 0, 0), centre);
}

// The square of half-size half around (x, y) at depth z, ordered so that it
// faces -z (toward a viewer at the origin looking down +z), or +z.
inline std::vector<Vector3> Square(float half, float z, bool facingMinusZ = true, float x = 0.0f, float y = 0.0f)
{
    std::vector<Vector3> corners = {
        {x - half, y - half, z}, {x - half, y + half, z}, {x + half, y + half, z}, {x + half, y - half, z}};
    if (!facingMinusZ) std::swap(corners[1], corners[3]);
    return corners;
}

// A recording renderer whose camera stands at the origin looking down +z
// (left +x, up +y) with the default side planes, near 1 and the given far.
struct Viewer {
    explicit Viewer(float farDistance = 1000.0f) : camera(new Camera)
    {
        camera->SetFrustum(1.0f, farDistance, -0.5f, 0.5f, 0.5f, -0.5f);
        camera->Refresh();
        renderer.SetCamera(camera);
    }
    // The names of the drawables drawn, in order.
    std::vector<std::string> Drawn() const
    {
        std::vector<std::string> names;
        for (const std::string& call : renderer.CallsStartingWith("draw ")) names.push_back(call.substr(5));
        return names;
    }

    RecordingRenderer renderer;
    Camera* camera; // held by the renderer
};

} // namespace Tnx::test
