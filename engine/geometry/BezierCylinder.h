#pragma once
// Ruled Bezier patches of degree 2 and 3: the curve A at v = 0 (index
// entries 0..d) and the curve B at v = 1 (entries d+1..2d+1), joined by
// straight lines. Along u they follow the mesh's level L, across v their own
// cylinder level K: (2^K + 1)(2^L + 1) vertices, vertex (row j, column i) at
// j (2^L + 1) + i for (u, v) = (i / 2^L, j / 2^K), and 2 2^K 2^L triangles.

#include "engine/geometry/BezierPatch.h"

namespace Tnx {

class BezierCylinder : public Streamed<BezierCylinder, BezierPatch> {
    TNX_DECLARE_TYPE
public:
    template <class Self, class V>
    static void Fields(Self& s, V& v)
    {
        v.Field("cyln level =", s.m_cylinderLevel);
        v.Check([&s] { return s.m_cylinderLevel >= 0 && s.m_cylinderLevel <= MAX_LEVEL; },
                "a cylinder patch's level is out of range");
    }

    int GetMemorySize() const override;

    // The level K across the patch (0 unless a file says otherwise).
    int GetCylinderLevel() const { return m_cylinderLevel; }

    int GetType() const override { return PT_CYLINDER; }
    int GetVerticesPerPatch(int level) const override;
    int GetTrianglesPerPatch(int level) const override;

protected:
    BezierCylinder() = default;
    BezierCylinder(int degree, int indexQuantity, std::int32_t* indices) : Streamed(degree, indexQuantity, indices) {}
    void TessellateDegree(int degree, int level, const Vector3* controlPoints, const ColorRGB* controlColors,
                          const Vector2* controlTextures, TriMesh& target, int& vertexStart, int& triangleStart) const;

private:
    std::int32_t m_cylinderLevel = 0;
};

class BezierCylinder2 : public BezierPatchOf<BezierCylinder, 2, 6> {
    TNX_DECLARE_TYPE
public:
    BezierCylinder2() = default;
    explicit BezierCylinder2(std::int32_t* indices) : BezierPatchOf(indices) {}
};

class BezierCylinder3 : public BezierPatchOf<BezierCylinder, 3, 8> {
    TNX_DECLARE_TYPE
public:
    BezierCylinder3() = default;
    explicit BezierCylinder3(std::int32_t* indices) : BezierPatchOf(indices) {}
};

} // namespace Tnx
