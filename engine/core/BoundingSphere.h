#pragma once
// The bound of every spatial: a centre and a radius. Radius 0 at the origin
// is the empty bound; Merge treats it like any other sphere, so merging it in
// stretches a bound to reach the origin (conservative, never too small).
// Streamed as 16 bytes: centre x, y, z, then the radius.

#include "engine/core/Matrix3.h"
#include "engine/core/Plane.h"
#include "engine/core/Vector3.h"

#include <type_traits>

namespace Tnx {

class BoundingSphere {
public:
    Vector3 center;
    float radius = 0.0f;

    constexpr BoundingSphere() = default;
    constexpr BoundingSphere(const Vector3& c, float r) : center(c), radius(r) {}

    // Grows this sphere to enclose other as well: to a copy of other when
    // other contains it, unchanged when it contains other, else to the sphere
    // touching both from outside.
    void Merge(const BoundingSphere& other);
    // Centre scale * (rotate * centre) + translate, radius scale * radius.
    BoundingSphere TransformBy(const Matrix3& rotate, const Vector3& translate, float scale) const;
    // Centre of the points' axis-aligned box, radius to the farthest point
    // (encloses all, not the smallest such sphere). No points: the empty bound.
    void ComputeFromPoints(int count, const Vector3* points);
    // 1 wholly on the positive side, 2 wholly on the negative side (touching
    // from there counts, and so does a point sphere on the plane), 0 across.
    int ClassifyAgainstPlane(const Plane& plane) const;
    // Whether the ray from origin along the unit direction meets the sphere;
    // true whenever the origin is inside.
    bool IntersectsRay(const Vector3& origin, const Vector3& direction) const;
};

static_assert(sizeof(BoundingSphere) == 16 && std::is_trivially_copyable_v<BoundingSphere>);

} // namespace Tnx
