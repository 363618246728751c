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

class BezierRectangle2 : public BezierRectangle {
    TNX_DECLARE_TYPE
public:
    static constexpr int DEGREE = 2;
    static constexpr int INDEX_QUANTITY = 9;

    BezierRectangle2() = default;
    // Takes the 9 indices (allocated with new[]).
    explicit BezierRectangle2(std::int32_t* indices) : BezierRectangle(DEGREE, INDEX_QUANTITY, indices) {}

    std::unique_ptr<PrintTree> BuildPrintTree() const override;
    void Tessellate(int level, const Vector3* controlPoints, const ColorRGB* controlColors,
                    const Vector2* controlTextures, TriMesh& target, int& vertexStart, int& triangleStart) override
    {
        TessellateDegree(DEGREE, level, controlPoints, controlColors, controlTextures, target, vertexStart,
                         triangleStart);
    }

protected:
    int GetClassDegree() const override { return DEGREE; }
    int GetClassIndexQuantity() const override { return INDEX_QUANTITY; }
};

class BezierRectangle3 : public BezierRectangle {
    TNX_DECLARE_TYPE
public:
    static constexpr int DEGREE = 3;
    static constexpr int INDEX_QUANTITY = 16;

    BezierRectangle3() = default;
    // Takes the 16 indices (allocated with new[]).
    explicit BezierRectangle3(std::int32_t* indices) : BezierRectangle(DEGREE, INDEX_QUANTITY, indices) {}

    std::unique_ptr<PrintTree> BuildPrintTree() const override;
    void Tessellate(int level, const Vector3* controlPoints, const ColorRGB* controlColors,
                    const Vector2* controlTextures, TriMesh& target, int& vertexStart, int& triangleStart) override
    {
        TessellateDegree(DEGREE, level, controlPoints, controlColors, controlTextures, target, vertexStart,
                         triangleStart);
    }

protected:
    int GetClassDegree() const override { return DEGREE; }
    int GetClassIndexQuantity() const override { return INDEX_QUANTITY; }
};

} // namespace Tnx
