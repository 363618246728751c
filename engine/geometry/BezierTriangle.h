#pragma once
// Triangular Bezier patches of degree 2 and 3 over u, v >= 0, u + v <= 1: the
// index list holds the net b(i, j) row by row, j = 0 first. At level L
// (m = 2^L) row r (v = r/m) holds columns t = 0..m - r (u = t/m), numbered
// row by row from r (2m + 3 - r)/2; (m+1)(m+2)/2 vertices and 4^L triangles.

#include "engine/geometry/BezierPatch.h"

namespace Tnx {

class BezierTriangle : public BezierPatch {
    TNX_DECLARE_TYPE
public:
    std::unique_ptr<PrintTree> BuildPrintTree() const override;
    int GetType() const override { return PT_TRIANGLE; }
    int GetVerticesPerPatch(int level) const override;
    int GetTrianglesPerPatch(int level) const override;

protected:
    BezierTriangle() = default;
    BezierTriangle(int degree, int indexQuantity, std::int32_t* indices) : BezierPatch(degree, indexQuantity, indices) {}
    void TessellateDegree(int degree, int level, const Vector3* controlPoints, const ColorRGB* controlColors,
                          const Vector2* controlTextures, TriMesh& target, int& vertexStart, int& triangleStart) const;
};

class BezierTriangle2 : public BezierPatchOf<BezierTriangle, 2, 6> {
    TNX_DECLARE_TYPE
public:
    BezierTriangle2() = default;
    explicit BezierTriangle2(std::int32_t* indices) : BezierPatchOf(indices) {}
};

class BezierTriangle3 : public BezierPatchOf<BezierTriangle, 3, 10> {
    TNX_DECLARE_TYPE
public:
    BezierTriangle3() = default;
    explicit BezierTriangle3(std::int32_t* indices) : BezierPatchOf(indices) {}
};

} // namespace Tnx
