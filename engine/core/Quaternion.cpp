/*
 * Implements quaternion conversions to and from rotation matrices, axis-angle pairs and axis
 * triples. It also provides the product, inverse, exponential and logarithm that the interpolators
 * build on. Slerp and SlerpExtraSpins blend two quaternions along a great arc. Intermediate
 * computes the inner control points that Squad then blends with nested Slerps. Matrix entries are
 * indexed r[row][col], and vectors are rotated as r * v.
 */
#include "engine/core/Quaternion.h"

#include "engine/core/Math.h"
#include "engine/core/PrintTree.h"

#include <cmath>

namespace Tnx {

namespace {

// Below this angle, or this sine, the interpolation and logarithm formulas
// would divide by a vanishing sine.
constexpr float ANGLE_EPSILON = 0.001f;

} // namespace

void Quaternion::FromRotationMatrix(const Matrix3& r)
{
    // A positive trace means w is large enough to divide by. Then w = sqrt(trace + 1) / 2, and the
    // other components come from differences of the off-diagonal pairs. For the identity, the
    // trace is 3, giving w = 1 and x = y = z = 0.
    const float trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0.0f) {
        float root = std::sqrt(trace + 1.0f);
        w = 0.5f * root;
        root = 0.5f / root;
        x = (r[2][1] - r[1][2]) * root;
        y = (r[0][2] - r[2][0]) * root;
        z = (r[1][0] - r[0][1]) * root;
        return;
    }
    // The largest diagonal entry, ties keeping the lower index.
    static constexpr int next[3] = {1, 2, 0};
    int i = 0;
    if (r[1][1] > r[0][0]) i = 1;
    if (r[2][2] > r[i][i]) i = 2;
    const int j = next[i];
    const int k = next[j];
    float* v[3] = {&x, &y, &z};
    // Starting from the largest diagonal entry keeps the root away from zero; j and k are the next
    // two axes in cyclic order. For a half-turn about x (diagonal 1, -1, -1), i = 0 and x =
    // sqrt(4) / 2 = 1, while w, y and z come out 0.
    float root = std::sqrt(r[i][i] - r[j][j] - r[k][k] + 1.0f);
    *v[i] = 0.5f * root;
    root = 0.5f / root;
    w = (r[k][j] - r[j][k]) * root;
    *v[j] = (r[j][i] + r[i][j]) * root;
    *v[k] = (r[k][i] + r[i][k]) * root;
}

void Quaternion::ToRotationMatrix(Matrix3& r) const
{
    const float tx = 2.0f * x, ty = 2.0f * y, tz = 2.0f * z;
    const float twx = tx * w, twy = ty * w, twz = tz * w;
    const float txx = tx * x, txy = ty * x, txz = tz * x;
    const float tyy = ty * y, tyz = tz * y, tzz = tz * z;
    // This is the unit-quaternion formula; a quaternion that is not unit length gives a matrix
    // that is not a rotation.
    r = Matrix3(1.0f - (tyy + tzz), txy - twz, txz + twy,
                txy + twz, 1.0f - (txx + tzz), tyz - twx,
                txz - twy, tyz + twx, 1.0f - (txx + tyy));
}

void Quaternion::FromAxisAngle(float angle, const Vector3& axis)
{
    // The axis is used as given, so it must have unit length for the result to be a unit
    // quaternion.
    const float half = 0.5f * angle;
    const float sn = std::sin(half);
    w = std::cos(half);
    x = sn * axis.x;
    y = sn * axis.y;
    z = sn * axis.z;
}

void Quaternion::ToAxisAngle(float& angle, Vector3& axis) const
{
    const float s2 = x * x + y * y + z * z;
    if (s2 > 0.0f) {
        // The angle is twice the arccosine of w; the axis is the vector part divided by its
        // length.
        angle = 2.0f * Math::ACos(w);
        const float length = std::sqrt(s2);
        axis = Vector3(x / length, y / length, z / length);
    } else {
        // A pure scalar quaternion has no axis, so a zero angle about x is reported.
        angle = 0.0f;
        axis = Vector3::UNIT_X;
    }
}

void Quaternion::FromAxes(const Vector3 axes[3])
{
    Matrix3 r;
    for (int col = 0; col < 3; ++col) {
        // Each given axis becomes one column of the matrix.
        for (int row = 0; row < 3; ++row) r[row][col] = axes[col][row];
    }
    FromRotationMatrix(r);
}

void Quaternion::ToAxes(Vector3 axes[3]) const
{
    Matrix3 r;
    ToRotationMatrix(r);
    // The inverse of FromAxes: the matrix columns come back as the axes.
    for (int col = 0; col < 3; ++col) axes[col] = r.GetColumn(col);
}

Quaternion Quaternion::operator*(const Quaternion& q) const
{
    // The Hamilton product is not commutative, so p * q and q * p generally differ.
    return {w * q.w - x * q.x - y * q.y - z * q.z, w * q.x + x * q.w + y * q.z - z * q.y,
            w * q.y + y * q.w + z * q.x - x * q.z, w * q.z + z * q.w + x * q.y - y * q.x};
}

Quaternion Quaternion::Inverse() const
{
    const float n = SquaredNorm();
    // The inverse is the conjugate divided by the squared norm; a zero quaternion returns ZERO
    // instead of dividing by zero.
    if (n > 0.0f) {
        const float inv = 1.0f / n;
        return {w * inv, -x * inv, -y * inv, -z * inv};
    }
    return ZERO;
}

Quaternion Quaternion::Exp() const
{
    const float a = std::sqrt(x * x + y * y + z * z);
    const float sn = std::sin(a);
    // exp(0, v) = (cos a, sin a * v / a) with a = |v|. When sin a falls below ANGLE_EPSILON, the
    // vector part is kept unscaled, since sin a / a is close to 1 near a = 0.
    Quaternion result(std::cos(a), x, y, z);
    if (std::fabs(sn) >= ANGLE_EPSILON) {
        const float k = sn / a;
        result.x = k * x;
        result.y = k * y;
        result.z = k * z;
    }
    return result;
}

Quaternion Quaternion::Log() const
{
    Quaternion result(0.0f, x, y, z);
    // An angle is taken only when |w| < 1. At |w| >= 1, or when the sine is tiny, the result is
    // just (0, x, y, z).
    if (std::fabs(w) < 1.0f) {
        const float a = Math::ACos(w);
        const float sn = std::sin(a);
        if (std::fabs(sn) >= ANGLE_EPSILON) {
            const float k = a / sn;
            result.x = k * x;
            result.y = k * y;
            result.z = k * z;
        }
    }
    return result;
}

Vector3 Quaternion::Rotate(const Vector3& v) const
{
    Matrix3 r;
    ToRotationMatrix(r);
    return r * v;
}

Quaternion Quaternion::Slerp(float t, const Quaternion& p, const Quaternion& q)
{
    return SlerpExtraSpins(t, p, q, 0);
}

Quaternion Quaternion::SlerpExtraSpins(float t, const Quaternion& p, const Quaternion& q, int spins)
{
    const float cs = p.Dot(q);
    const float a = Math::ACos(cs);
    // Nearly equal quaternions return p, which avoids dividing by sin a close to 0.
    if (std::fabs(a) < ANGLE_EPSILON) return p;
    // No shortest-path flip: a negative dot product takes the longer arc.
    const float phase = Math::PI * static_cast<float>(spins) * t;
    const float inv = 1.0f / std::sin(a);
    return p * (std::sin((1.0f - t) * a - phase) * inv) + q * (std::sin(t * a + phase) * inv);
}

void Quaternion::Intermediate(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, Quaternion& a,
                              Quaternion& b)
{
    // These are the relative rotations into and out of q1, taken to their logarithms; a quarter of
    // their difference sets how far each control point leans away from q1. The conjugate equals
    // the inverse only for unit inputs.
    const Quaternion log0 = (q0.Conjugate() * q1).Log();
    const Quaternion log1 = (q1.Conjugate() * q2).Log();
    const Quaternion e = (log0 - log1) * 0.25f;
    a = q1 * e.Exp();
    b = q1 * (-e).Exp();
}

Quaternion Quaternion::Squad(float t, const Quaternion& q0, const Quaternion& a0, const Quaternion& a1,
                             const Quaternion& q1)
{
    // The inner weight 2t(1 - t) is 0 at t = 0 and t = 1, so the curve passes exactly through q0
    // and q1; it peaks at 0.5 when t = 0.5.
    const float s = 2.0f * t * (1.0f - t);
    return Slerp(s, Slerp(t, q0, q1), Slerp(t, a0, a1));
}

std::string FormatEntry(const char* label, const Quaternion& value)
{
    // Prints three decimals only, unlike the other vector formatters, and has no special words for
    // NaN or infinity.
    return CopyText(label) + ' ' +
           FormatText("(w: %.3f, x: %.3f, y: %.3f, z: %.3f)", static_cast<double>(value.w),
                      static_cast<double>(value.x), static_cast<double>(value.y), static_cast<double>(value.z));
}

} // namespace Tnx
