/*
 * Gives triangular Bezier patches their vertex and triangle counts at a subdivision level and
 * tessellates them through the shared midpoint routine, passing this patch's control indices.
 */
#include "engine/geometry/BezierTriangle.h"

#include "engine/geometry/BezierTessellation.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(BezierTriangle, BezierPatch)
TNX_IMPLEMENT_TYPE(BezierTriangle2, BezierTriangle)
TNX_IMPLEMENT_TYPE(BezierTriangle3, BezierTriangle)

int BezierTriangle::GetVerticesPerPatch(int level) const
{
    const int m = 1 << level;
    // Rows r = 0..m hold m + 1 - r vertices each, summing to (m+1)(m+2)/2; level 1 gives m = 2 and
    // 6 vertices.
    return (m + 1) * (m + 2) / 2;
}

// Each halving splits every triangle into four, so level L yields 4^L; level 2 gives 16.
int BezierTriangle::GetTrianglesPerPatch(int level) const { return 1 << (2 * level); }

void BezierTriangle::TessellateDegree(int degree, int level, const Vector3* controlPoints,
                                      const ColorRGB* controlColors, const Vector2* controlTextures,
                                      TriMesh& target, int& vertexStart, int& triangleStart) const
{
    bezier::TessellateTriangle(GetIndices(), degree, level, controlPoints, controlColors, controlTextures, target,
                               vertexStart, triangleStart);
}

std::unique_ptr<PrintTree> BezierTriangle::BuildPrintTree() const
{
    return WrapPrintTree(BezierTriangle::TYPE, BezierPatch::BuildPrintTree());
}

} // namespace Tnx
