/*
 * Gives the vertex and triangle counts of tensor-product patches and hands their tessellation to
 * the shared tensor tessellator, with the same level along u and v.
 */
#include "engine/geometry/BezierRectangle.h"

#include "engine/geometry/BezierTessellation.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(BezierRectangle, BezierPatch)
TNX_IMPLEMENT_TYPE(BezierRectangle2, BezierRectangle)
TNX_IMPLEMENT_TYPE(BezierRectangle3, BezierRectangle)

int BezierRectangle::GetVerticesPerPatch(int level) const
{
    // At level 2, n = 4, so the grid is 5 by 5 with 25 vertices.
    const int n = 1 << level;
    return (n + 1) * (n + 1);
}

// Two triangles per grid cell: 2 << 2L is 2 times 4^L, which is 32 at level 2.
int BezierRectangle::GetTrianglesPerPatch(int level) const { return 2 << (2 * level); }

void BezierRectangle::TessellateDegree(int degree, int level, const Vector3* controlPoints,
                                       const ColorRGB* controlColors, const Vector2* controlTextures,
                                       TriMesh& target, int& vertexStart, int& triangleStart) const
{
    // The net is square, with the same degree along u and v.
    const bezier::TensorNet net{GetIndices(), degree, degree};
    bezier::TessellateTensor(net, level, level, controlPoints, controlColors, controlTextures, target, vertexStart,
                             triangleStart);
}

std::unique_ptr<PrintTree> BezierRectangle::BuildPrintTree() const
{
    // Named with this class's type so the header is the rectangle's. A concrete class wraps this
    // again under its own header.
    return WrapPrintTree(BezierRectangle::TYPE, BezierPatch::BuildPrintTree());
}

} // namespace Tnx
