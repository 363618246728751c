/*
 * Counts and builds the vertices and triangles of ruled Bezier patches, using cylinder level K
 * across v and mesh level L along u; tessellation passes the index net to the tensor routine as
 * degree d by 1.
 */
#include "engine/geometry/BezierCylinder.h"

#include "engine/geometry/BezierTessellation.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(BezierCylinder, BezierPatch)
TNX_IMPLEMENT_TYPE(BezierCylinder2, BezierCylinder)
TNX_IMPLEMENT_TYPE(BezierCylinder3, BezierCylinder)

int BezierCylinder::GetVerticesPerPatch(int level) const { return ((1 << m_cylinderLevel) + 1) * ((1 << level) + 1); }

// 2 << (K + L) equals 2·2^K·2^L; K = 1 and L = 2 give 16 triangles over 3 by 5 vertices.
int BezierCylinder::GetTrianglesPerPatch(int level) const { return 2 << (m_cylinderLevel + level); }

void BezierCylinder::TessellateDegree(int degree, int level, const Vector3* controlPoints,
                                      const ColorRGB* controlColors, const Vector2* controlTextures,
                                      TriMesh& target, int& vertexStart, int& triangleStart) const
{
    // P(u, v) = (1 - v) A(u) + v B(u): a tensor patch of degree 1 along v.
    const bezier::TensorNet net{GetIndices(), degree, 1};
    bezier::TessellateTensor(net, level, m_cylinderLevel, controlPoints, controlColors, controlTextures, target,
                             vertexStart, triangleStart);
}

// Adds the 4 bytes of the cylinder level.
int BezierCylinder::GetMemorySize() const { return BezierPatch::GetMemorySize() + 4; }

} // namespace Tnx
