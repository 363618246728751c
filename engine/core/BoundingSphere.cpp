/*
 * Implements the sphere bound's merging, transforming, fitting to points, plane test and ray test,
 * each working only on the centre and radius it is given.
 */
#include "engine/core/BoundingSphere.h"

#include "engine/core/PrintTree.h"

#include <cmath>

namespace Tnx {

void BoundingSphere::Merge(const BoundingSphere& other)
{
    const Vector3 d = center - other.center;
    const float s = d.SquaredLength();
    const float dr = other.radius - radius;
    const float dr2 = dr * dr;
    // The distance between centres is at most the radius difference, so one sphere holds the
    // other; with dr >= 0 this sphere lies inside other.
    if (dr2 >= s) {
        if (dr >= 0.0f) *this = other;
        return;
    }
    const float length = std::sqrt(s);
    // The new centre lies on the line between the centres; e.g. (0,0,0) r 1 with (4,0,0) r 1 gives
    // d = (-4,0,0), length 4, centre (2,0,0) and radius 3. Nearly equal centres keep this centre.
    if (length > 1e-6f) center = other.center + d * ((length - dr) / (2.0f * length));
    radius = 0.5f * (length + radius + other.radius);
}

BoundingSphere BoundingSphere::TransformBy(const Matrix3& rotate, const Vector3& translate, float scale) const
{
    return {(rotate * center) * scale + translate, scale * radius};
}

void BoundingSphere::ComputeFromPoints(int count, const Vector3* points)
{
    if (count <= 0 || !points) {
        *this = BoundingSphere();
        return;
    }
    Vector3 low = points[0], high = points[0];
    for (int i = 1; i < count; ++i) {
        const Vector3& p = points[i];
        // The else is enough: low and high both start at the first point, so no coordinate can
        // pass both of them.
        if (p.x < low.x) low.x = p.x;
        else if (p.x > high.x) high.x = p.x;
        if (p.y < low.y) low.y = p.y;
        else if (p.y > high.y) high.y = p.y;
        if (p.z < low.z) low.z = p.z;
        else if (p.z > high.z) high.z = p.z;
    }
    center = (low + high) * 0.5f;
    float farthest = 0.0f;
    for (int i = 0; i < count; ++i) {
        const float s = (points[i] - center).SquaredLength();
        if (s > farthest) farthest = s;
    }
    radius = std::sqrt(farthest);
}

int BoundingSphere::ClassifyAgainstPlane(const Plane& plane) const
{
    const float d = plane.normal.Dot(center) - plane.constant;
    if (d <= -radius) return 2;
    if (d >= radius) return 1;
    return 0;
}

bool BoundingSphere::IntersectsRay(const Vector3& origin, const Vector3& direction) const
{
    const Vector3 w = origin - center;
    const float a0 = w.Dot(w) - radius * radius;
    if (a0 <= 0.0f) return true;
    const float a1 = direction.Dot(w);
    // Outside and heading away means a miss; otherwise, with a unit direction, the discriminant is
    // a1 squared minus a0.
    if (a1 >= 0.0f) return false;
    return a1 * a1 >= a0;
}

std::string FormatEntry(const char* label, const BoundingSphere& value)
{
    return CopyText(label) + ' ' + "(x: " + FloatText(value.center.x) + ", y: " + FloatText(value.center.y) +
           ", z: " + FloatText(value.center.z) + ", r: " + FloatText(value.radius) + ")";
}

} // namespace Tnx
