#pragma once
// The plane normal . X = constant. Its positive side is where normal . X
// exceeds the constant; three points given counter-clockwise as seen from the
// positive side define it. The camera's culling planes, portal and BSP planes
// and the planes of the planar effects use this layout.

#include "engine/core/Vector3.h"

#include <type_traits>

namespace Tnx {

class Plane {
public:
    Vector3 normal;
    float constant = 0.0f;

    constexpr Plane() = default;
    constexpr Plane(const Vector3& n, float c) : normal(n), constant(c) {}
    // Normal = unit cross product of (p1 - p0) and (p2 - p0) (left unscaled
    // when shorter than 1e-6), constant = normal . p0.
    Plane(const Vector3& p0, const Vector3& p1, const Vector3& p2);

    // 1 on the positive side, 2 on the negative side, 0 exactly on the plane.
    int ClassifyPoint(const Vector3& point) const;
    // Scales normal and constant so that the normal has unit length (a zero
    // normal gives infinities or NaN).
    void Normalize();
};

static_assert(sizeof(Plane) == 16 && std::is_trivially_copyable_v<Plane>);

} // namespace Tnx
