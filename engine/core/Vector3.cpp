/*
 * Out-of-line Gram-Schmidt and frame construction for Vector3, both relying on Unitize with a 1e-6
 * tolerance.
 */
#include "engine/core/Vector3.h"

namespace Tnx {

void Vector3::Orthonormalize(Vector3 v[3])
{
    v[0].Unitize(1e-6f);

    const float d0 = v[0].Dot(v[1]);
    v[1] -= v[0] * d0;
    v[1].Unitize(1e-6f);

    const float dp = v[0].Dot(v[2]);
    const float dq = v[1].Dot(v[2]);
    v[2] -= v[0] * dp + v[1] * dq;
    v[2].Unitize(1e-6f);
}

void Vector3::GenerateOrthonormalBasis(Vector3& u, Vector3& v, Vector3& w, bool wIsUnit)
{
    if (!wIsUnit) w.Unitize(1e-6f);

    // Pairing z with the larger of |x| and |y| keeps len at least sqrt(1/2) for a unit w. For
    // example, w = (0, 0, 1) gives u = (-1, 0, 0) and v = (0, -1, 0).
    if (std::fabs(w.y) > std::fabs(w.x)) {
        const float len = std::sqrt(w.y * w.y + w.z * w.z);
        u = Vector3(0.0f, w.z, -w.y) / len;
    } else {
        const float len = std::sqrt(w.x * w.x + w.z * w.z);
        u = Vector3(-w.z, 0.0f, w.x) / len;
    }
    v = w.Cross(u);
}

} // namespace Tnx
