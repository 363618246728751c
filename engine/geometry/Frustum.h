#pragma once
// A symmetric view frustum (apex, three orthonormal axes, the half-sizes of
// the near rectangle and the near and far distances) and an exact
// separating-axis test of an oriented box against it. The solid is
//   origin + t (dMin D + l L + u U),  1 <= t <= dMax / dMin, |l| <= lBound, |u| <= uBound.
// The test reports no intersection only when one of 26 candidate axes
// separates the two solids, so a box that touches the frustum counts as
// seen. The terrain's block pass uses it to cull blocks.

#include "engine/core/Vector3.h"

namespace Tnx {

class Frustum {
public:
    // Apex at the origin looking along +z (L = x, U = y), near 1, far 2,
    // bounds 1.
    Frustum();

    // Recomputes the derived values; call it after changing the bounds.
    void Update();

    // Near corners 0..3 at (-L,-U), (-L,+U), (+L,+U), (+L,-U); far corner
    // 4 + k is corner k pushed away from the apex by dMax / dMin.
    void ComputeVertices(Vector3 vertices[8]) const;

    float GetDRatio() const { return m_dRatio; }
    float GetMTwoLF() const { return m_mTwoLF; }
    float GetMTwoUF() const { return m_mTwoUF; }

    Vector3 origin = Vector3::ZERO;
    Vector3 lVector = Vector3::UNIT_X;
    Vector3 uVector = Vector3::UNIT_Y;
    Vector3 dVector = Vector3::UNIT_Z;
    float lBound = 1.0f;
    float uBound = 1.0f;
    float dMin = 1.0f;
    float dMax = 2.0f;

private:
    float m_dRatio = 2.0f; // dMax / dMin
    float m_mTwoLF = -4.0f; // -2 lBound dMax
    float m_mTwoUF = -4.0f; // -2 uBound dMax
};

// A box with centre, three orthonormal axes and the half-lengths along them.
struct OrientedBox {
    Vector3 center = Vector3::ZERO;
    Vector3 axis[3] = {Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z};
    float extent[3] = {0.0f, 0.0f, 0.0f};
};

// True when the solids intersect or touch.
bool TestBoxFrustum(const OrientedBox& box, const Frustum& frustum);

// The same test, also naming the axis that separated: 1 for D; 2, 3 for the
// L side planes and 4, 5 for the U side planes; 6-8 for the box axes; 9-11
// for L x A_i; 12-14 for U x A_i; 15-26 for the four frustum edges crossed
// with A_0..A_2 (edge-major). 0 when nothing separates (the result is true).
bool TestBoxFrustum(const OrientedBox& box, const Frustum& frustum, int& separatingAxis);

} // namespace Tnx
