/*
 * Implements the shared motion. ResetMotion sizes four parallel arrays. MoveSystem moves the whole
 * object, and MovePoints moves vertices and normals in place, both scaled by the time passed in.
 */
#include "engine/effects/PointMotion.h"

#include "engine/core/Matrix3.h"

#include <algorithm>

namespace Tnx {

void PointMotion::ResetMotion(int n)
{
    m_systemLinearSpeed = 0.0f;
    m_systemAngularSpeed = 0.0f;
    m_systemLinearAxis = Vector3::UNIT_Z;
    m_systemAngularAxis = Vector3::UNIT_Z;
    m_pointQuantity = std::max(n, 0);
    m_linearSpeeds.reset();
    m_angularSpeeds.reset();
    m_linearAxes.reset();
    m_angularAxes.reset();
    // The arrays are already freed, so n below 1 leaves them all null with quantity 0; make_unique
    // value-initializes the speeds to 0.
    if (n < 1) return;
    const auto count = static_cast<std::size_t>(n);
    m_linearSpeeds = std::make_unique<float[]>(count);
    m_angularSpeeds = std::make_unique<float[]>(count);
    m_linearAxes = std::make_unique<Vector3[]>(count);
    m_angularAxes = std::make_unique<Vector3[]>(count);
    std::fill_n(m_linearAxes.get(), count, Vector3::UNIT_Z);
    std::fill_n(m_angularAxes.get(), count, Vector3::UNIT_Z);
}

void PointMotion::MoveSystem(Spatial& object, float t) const
{
    // Speed 2 at time 3 moves 6 units along the axis from the current translation.
    object.localTranslate += (t * m_systemLinearSpeed) * m_systemLinearAxis;
    Matrix3 turn;
    turn.FromAxisAngle(m_systemAngularAxis, t * m_systemAngularSpeed);
    object.localRotate = turn * object.localRotate;
}

void PointMotion::MovePoints(Geometry& geometry, int n, float t) const
{
    Vector3* vertices = geometry.GetVertices();
    if (!vertices || !m_linearSpeeds) return;
    // For n 10, quantity 8 and 5 vertices, count is 5.
    const int count = std::clamp(n, 0, std::min(m_pointQuantity, std::max(geometry.GetVertexQuantity(), 0)));
    for (int i = 0; i < count; ++i) vertices[i] += (t * m_linearSpeeds[i]) * m_linearAxes[i];
    Vector3* normals = geometry.GetNormals();
    // Vertices have already moved when normals are absent.
    if (!normals) return;
    Matrix3 turn;
    for (int i = 0; i < count; ++i) {
        turn.FromAxisAngle(m_angularAxes[i], t * m_angularSpeeds[i]);
        normals[i] = turn * normals[i];
        normals[i].Unitize(1e-6f);
    }
}

} // namespace Tnx
