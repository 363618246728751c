#include "engine/geometry/Frustum.h"

#include <cmath>

namespace Tnx {

Frustum::Frustum() { Update(); }

void Frustum::Update()
{
    m_dRatio = dMax / dMin;
    m_mTwoLF = -2.0f * lBound * dMax;
    m_mTwoUF = -2.0f * uBound * dMax;
}

void Frustum::ComputeVertices(Vector3 vertices[8]) const
{
    const Vector3 ds = dVector * dMin;
    const Vector3 ls = lVector * lBound;
    const Vector3 us = uVector * uBound;
    vertices[0] = ds - ls - us;
    vertices[1] = ds - ls + us;
    vertices[2] = ds + ls + us;
    vertices[3] = ds + ls - us;
    for (int k = 0; k < 4; ++k) {
        vertices[4 + k] = origin + vertices[k] * m_dRatio;
        vertices[k] += origin;
    }
}

namespace {

// The box and the frustum in the frustum's frame: the box centre relative to
// the apex and the box axes, each as (L, U, D) components.
struct FrustumFrame {
    Vector3 q;
    Vector3 a[3];
    float e[3];
};

// Radius of the box's projection onto m (given in the frustum frame).
float BoxRadius(const FrustumFrame& f, const Vector3& m)
{
    return f.e[0] * std::fabs(m.Dot(f.a[0])) + f.e[1] * std::fabs(m.Dot(f.a[1])) + f.e[2] * std::fabs(m.Dot(f.a[2]));
}

// Strict: touching intervals do not separate.
bool Separated(float centre, float radius, float fMin, float fMax)
{
    return centre + radius < fMin || centre - radius > fMax;
}

// A general axis: the frustum's projection runs over p0 -+ p1, widened by
// the depth ratio on the side away from zero.
bool SeparatedAlong(const FrustumFrame& f, const Frustum& frustum, const Vector3& m)
{
    const float p0 = frustum.dMin * m.z;
    const float p1 = frustum.lBound * std::fabs(m.x) + frustum.uBound * std::fabs(m.y);
    float fMin = p0 - p1;
    float fMax = p0 + p1;
    if (fMin < 0.0f) fMin *= frustum.GetDRatio();
    if (fMax > 0.0f) fMax *= frustum.GetDRatio();
    return Separated(m.Dot(f.q), BoxRadius(f, m), fMin, fMax);
}

int FindSeparatingAxis(const OrientedBox& box, const Frustum& frustum)
{
    FrustumFrame f;
    const Vector3 diff = box.center - frustum.origin;
    f.q = Vector3(diff.Dot(frustum.lVector), diff.Dot(frustum.uVector), diff.Dot(frustum.dVector));
    for (int i = 0; i < 3; ++i) {
        const Vector3& axis = box.axis[i];
        f.a[i] = Vector3(axis.Dot(frustum.lVector), axis.Dot(frustum.uVector), axis.Dot(frustum.dVector));
        f.e[i] = box.extent[i];
    }
    const float n = frustum.dMin;
    const float l = frustum.lBound;
    const float u = frustum.uBound;

    // 1: the view direction, against the near and far distances.
    const Vector3 d(0.0f, 0.0f, 1.0f);
    if (Separated(f.q.z, BoxRadius(f, d), frustum.dMin, frustum.dMax)) return 1;

    // 2-5: the side-plane normals; the frustum spans [-2 bound dMax, 0].
    const Vector3 sides[4] = {{n, 0.0f, -l}, {-n, 0.0f, -l}, {0.0f, n, -u}, {0.0f, -n, -u}};
    for (int k = 0; k < 4; ++k) {
        const float fMin = k < 2 ? frustum.GetMTwoLF() : frustum.GetMTwoUF();
        if (Separated(sides[k].Dot(f.q), BoxRadius(f, sides[k]), fMin, 0.0f)) return 2 + k;
    }

    // 6-8: the box axes.
    for (int i = 0; i < 3; ++i) {
        if (SeparatedAlong(f, frustum, f.a[i])) return 6 + i;
    }
    // 9-11: L x A_i; 12-14: U x A_i.
    for (int i = 0; i < 3; ++i) {
        if (SeparatedAlong(f, frustum, Vector3(0.0f, -f.a[i].z, f.a[i].y))) return 9 + i;
    }
    for (int i = 0; i < 3; ++i) {
        if (SeparatedAlong(f, frustum, Vector3(f.a[i].z, 0.0f, -f.a[i].x))) return 12 + i;
    }
    // 15-26: the four edges from the apex crossed with A_i.
    const Vector3 edges[4] = {{l, u, n}, {l, -u, n}, {-l, u, n}, {-l, -u, n}};
    for (int k = 0; k < 4; ++k) {
        for (int i = 0; i < 3; ++i) {
            if (SeparatedAlong(f, frustum, edges[k].Cross(f.a[i]))) return 15 + 3 * k + i;
        }
    }
    return 0;
}

} // namespace

bool TestBoxFrustum(const OrientedBox& box, const Frustum& frustum, int& separatingAxis)
{
    separatingAxis = FindSeparatingAxis(box, frustum);
    return separatingAxis == 0;
}

bool TestBoxFrustum(const OrientedBox& box, const Frustum& frustum)
{
    int separatingAxis = 0;
    return TestBoxFrustum(box, frustum, separatingAxis);
}

} // namespace Tnx
