#pragma once
// Tensor-product Bezier patches of degree 2 and 3: entry j (d+1) + i of the
// index list is the control point b(i, j), i along u and j along v. At level
// L the grid has (2^L + 1)^2 vertices, vertex (row j, column i) at
// j (2^L + 1) + i for (u, v) = (i, j) / 2^L, and 2 4^L triangles.

#include "engine/geometry/BezierPatch.h"

namespace Tnx {

class BezierRectangle : public BezierPatch {
    TNX_DECLARE_TYPE
public:
    std::unique_ptr<PrintTree> BuildPrintTree() const override;
    int GetType() const override { return PT_RECTANGLE; }
    int GetVerticesPerPatch(int level) const override;
    int GetTrianglesPerPatch(int level) const override;

protected:
    BezierRectangle() = default;
    BezierRectangle(int degree, int indexQuantity, std::int32_t* indices) : BezierPatch(degree, indexQuantity, indices) {}
    void TessellateDegree(int degree, int level, const Vector3* controlPoints, const ColorRGB* controlColors,
                          const Vector2* controlTextures, TriMesh& target, int& vertexStart, int& triangleStart) const;
};

class BezierRectangle2 : public BezierPatchOf<BezierRectangle, 2, 9> {
    TNX_DECLARE_TYPE
public:
    BezierRectangle2() = default;
    explicit BezierRectangle2(std::int32_t* indices) : BezierPatchOf(indices) {}
};

class BezierRectangle3 : public BezierPatchOf<BezierRectangle, 3, 16> {
    TNX_DECLARE_TYPE
public:
    BezierRectangle3() = default;
    explicit BezierRectangle3(std::int32_t* indices) : BezierPatchOf(indices) {}
};

} // namespace Tnx
