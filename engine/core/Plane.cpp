/*
 * Builds a plane through three points, classifies points by the sign of their offset from it, and
 * rescales a plane so its normal has unit length.
 */
#include "engine/core/Plane.h"

namespace Tnx {

Plane::Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2)
    : normal((p1 - p0).UnitCross(p2 - p0)), constant(normal.Dot(p0))
{
}

int Plane::ClassifyPoint(const Vector3& point) const
{
    const float d = normal.Dot(point) - constant;
    if (d > 0.0f) return 1;
    if (d < 0.0f) return 2;
    return 0;
}

void Plane::Normalize()
{
    const float inv = 1.0f / normal.Length();
    normal = Vector3(normal.x * inv, normal.y * inv, normal.z * inv);
    constant *= inv;
}

} // namespace Tnx
