#include "engine/geometry/BezierCylinder.h"

#include "engine/core/SceneStream.h"
#include "engine/geometry/BezierTessellation.h"

namespace Tnx {

TNX_IMPLEMENT_TYPE(BezierCylinder, BezierPatch)
TNX_IMPLEMENT_TYPE(BezierCylinder2, BezierCylinder)
TNX_IMPLEMENT_TYPE(BezierCylinder3, BezierCylinder)

int BezierCylinder::GetVerticesPerPatch(int level) const { return ((1 << m_cylinderLevel) + 1) * ((1 << level) + 1); }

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

void BezierCylinder::Load(SceneStream& stream, ObjectLink& link)
{
    BezierPatch::Load(stream, link);
    const std::int32_t level = stream.ReadInt();
    if (stream.HasFailed()) return;
    if (level < 0 || level > MAX_LEVEL) {
        stream.Fail("a cylinder patch's level is out of range");
        return;
    }
    m_cylinderLevel = level;
}

void BezierCylinder::Save(SceneStream& stream) const
{
    BezierPatch::Save(stream);
    stream.WriteInt(m_cylinderLevel);
}

int BezierCylinder::GetMemorySize() const { return BezierPatch::GetMemorySize() + 4; }

int BezierCylinder::GetStreamSize() const { return BezierPatch::GetStreamSize() + 4; }

std::unique_ptr<PrintTree> BezierCylinder::BuildPrintTree() const
{
    auto tree = std::make_unique<PrintTree>(2, 0, 1, 0);
    tree->SetString(0, FormatHeader(BezierCylinder::TYPE, GetName()));
    tree->SetString(1, FormatEntry("cyln level =", m_cylinderLevel));
    tree->SetChild(0, BezierPatch::BuildPrintTree());
    return tree;
}

} // namespace Tnx
