#pragma once
// The plane the planar effects take from their flat receiving mesh: its
// first triangle's first vertex and unit normal (the side from which the
// triangle runs counter-clockwise), in the mesh's model space.

#include "engine/core/TriMesh.h"
#include "engine/core/Vector3.h"

namespace Tnx {

// Zero normal and point for a null mesh or one without triangles.
inline void PlaneOfFirstTriangle(const TriMesh* mesh, Vector3& normal, Vector3& point)
{
    normal = Vector3::ZERO;
    point = Vector3::ZERO;
    if (!mesh || mesh->GetTriangleQuantity() <= 0 || !mesh->GetConnectivity() || !mesh->GetVertices()) return;
    Vector3 p0;
    Vector3 p1;
    Vector3 p2;
    mesh->GetTriangleVertices(0, p0, p1, p2);
    point = p0;
    normal = (p1 - p0).UnitCross(p2 - p0);
}

} // namespace Tnx
