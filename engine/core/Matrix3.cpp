/*
 * Implements a row-major 3x3 float matrix, where entry (row i, column j) is m[3i + j]. Rows are
 * contiguous and columns stride by 3. Arithmetic, transposed products and the adjugate-based
 * inverse return a fresh matrix, while the From* setters overwrite this one. Rotation conversions
 * rely on Math::ACos, atan2 and asin, and Slerp chains ToAxisAngle into FromAxisAngle. A vector on
 * the right is treated as a column and one on the left as a row.
 */
#include "engine/core/Matrix3.h"

#include "engine/core/Math.h"
#include "engine/core/PrintTree.h"

#include <cmath>
#include <cstring>

namespace Tnx {

namespace {

// The elementary rotations about x, y and z from a stored cosine and sine.
Matrix3 RotationX(float c, float s) { return {1, 0, 0, 0, c, -s, 0, s, c}; }
// RotationY has +s top right and -s bottom left, the mirror of the X and Z patterns. As a result,
// all three turn counterclockwise when seen from their positive axis.
Matrix3 RotationY(float c, float s) { return {c, 0, s, 0, 1, 0, -s, 0, c}; }
Matrix3 RotationZ(float c, float s) { return {c, -s, 0, s, c, 0, 0, 0, 1}; }

using Elementary = Matrix3 (*)(float, float);

// this = first(a1) * (second(a2) * third(a3)), sines and cosines as floats.
Matrix3 EulerProduct(Elementary first, float a1, Elementary second, float a2, Elementary third, float a3)
{
    const float c1 = std::cos(a1), s1 = std::sin(a1);
    const float c2 = std::cos(a2), s2 = std::sin(a2);
    const float c3 = std::cos(a3), s3 = std::sin(a3);
    // For FromEulerAnglesXYZ this gives Rx(x) * Ry(y) * Rz(z), so on a column vector the z turn
    // acts first and the x turn last.
    return first(c1, s1) * (second(c2, s2) * third(c3, s3));
}

} // namespace

// Reads nine floats in row-major order; entries must point at least that many.
Matrix3::Matrix3(const float* entries) { std::memcpy(m, entries, sizeof m); }

bool Matrix3::operator==(const Matrix3& o) const
{
    for (int i = 0; i < 9; ++i) {
        // The comparison is exact with no tolerance, so a matrix holding a NaN is unequal even to
        // itself.
        if (m[i] != o.m[i]) return false;
    }
    return true;
}

Matrix3 Matrix3::operator+(const Matrix3& o) const
{
    Matrix3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = m[i] + o.m[i];
    return r;
}

Matrix3 Matrix3::operator-(const Matrix3& o) const
{
    Matrix3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = m[i] - o.m[i];
    return r;
}

Matrix3 Matrix3::operator-() const
{
    Matrix3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = -m[i];
    return r;
}

Matrix3 Matrix3::operator*(float s) const
{
    Matrix3 r;
    for (int i = 0; i < 9; ++i) r.m[i] = m[i] * s;
    return r;
}

Matrix3 Matrix3::operator*(const Matrix3& o) const
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row i of this is dotted with column j of o, which is o.m[j], o.m[3 + j], o.m[6 + j].
            r.m[3 * i + j] = m[3 * i] * o.m[j] + m[3 * i + 1] * o.m[3 + j] + m[3 * i + 2] * o.m[6 + j];
        }
    }
    return r;
}

Vector3 Matrix3::operator*(const Vector3& v) const
{
    // Row i of m is dotted with v, treating v as a column.
    return {m[0] * v.x + m[1] * v.y + m[2] * v.z, m[3] * v.x + m[4] * v.y + m[5] * v.z,
            m[6] * v.x + m[7] * v.y + m[8] * v.z};
}

Vector3 operator*(const Vector3& v, const Matrix3& a)
{
    // v is dotted with column j of a, treating v as a row; the result equals a.Transpose() * v.
    return {v.x * a.m[0] + v.y * a.m[3] + v.z * a.m[6], v.x * a.m[1] + v.y * a.m[4] + v.z * a.m[7],
            v.x * a.m[2] + v.y * a.m[5] + v.z * a.m[8]};
}

Matrix3 Matrix3::TransposeMultiply(const Matrix3& o) const
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Column i of this is dotted with column j of o, giving transpose(this) * o without
            // building the transpose. For a rotation R, R.TransposeMultiply(R) is the identity up
            // to rounding.
            r.m[3 * i + j] = m[i] * o.m[j] + m[3 + i] * o.m[3 + j] + m[6 + i] * o.m[6 + j];
        }
    }
    return r;
}

Matrix3 Matrix3::MultiplyTranspose(const Matrix3& o) const
{
    Matrix3 r;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Row i of this is dotted with row j of o, giving this * transpose(o).
            r.m[3 * i + j] = m[3 * i] * o.m[3 * j] + m[3 * i + 1] * o.m[3 * j + 1] + m[3 * i + 2] * o.m[3 * j + 2];
        }
    }
    return r;
}

// Swaps entries across the diagonal; for a rotation this is its inverse.
Matrix3 Matrix3::Transpose() const { return {m[0], m[3], m[6], m[1], m[4], m[7], m[2], m[5], m[8]}; }

bool Matrix3::Inverse(Matrix3& out, float tolerance) const
{
    const float (&a)[9] = m;
    // adj is the adjugate (the transposed cofactors), so this * adj = det * I.
    Matrix3 adj(a[4] * a[8] - a[5] * a[7], a[2] * a[7] - a[1] * a[8], a[1] * a[5] - a[2] * a[4],
                a[5] * a[6] - a[3] * a[8], a[0] * a[8] - a[2] * a[6], a[2] * a[3] - a[0] * a[5],
                a[3] * a[7] - a[4] * a[6], a[1] * a[6] - a[0] * a[7], a[0] * a[4] - a[1] * a[3]);
    // Expands along row 0, whose cofactors sit in column 0 of adj.
    const float det = a[0] * adj.m[0] + a[1] * adj.m[3] + a[2] * adj.m[6];
    // When this fails, out holds the unscaled adjugate rather than an inverse. A tolerance of 0
    // rejects only an exact zero determinant.
    if (std::fabs(det) <= tolerance) {
        out = adj;
        return false;
    }
    // Example: diag(2, 4, 8) has adj diag(32, 16, 8) and det 2 * 32 = 64, giving diag(0.5, 0.25,
    // 0.125).
    out = adj * (1.0f / det);
    return true;
}

Matrix3 Matrix3::Inverse(float tolerance) const
{
    Matrix3 out;
    // This overload hands back ZERO instead of the adjugate when the test fails.
    return Inverse(out, tolerance) ? out : ZERO;
}

float Matrix3::Determinant() const
{
    // Uses the same row-0 cofactor expansion as Inverse without storing the adjugate.
    return m[0] * (m[4] * m[8] - m[5] * m[7]) + m[1] * (m[5] * m[6] - m[3] * m[8]) +
           m[2] * (m[3] * m[7] - m[4] * m[6]);
}

void Matrix3::FromAxisAngle(const Vector3& axis, float angle)
{
    // Builds the Rodrigues form cos * I + (1 - cos) * a a^T + sin * [a]x. The axis is not
    // normalized here, so it must already be unit length.
    const float cs = std::cos(angle);
    const float sn = std::sin(angle);
    const float k = 1.0f - cs;
    const float x = axis.x, y = axis.y, z = axis.z;
    *this = Matrix3(cs + k * x * x, k * x * y - sn * z, k * x * z + sn * y,
                    k * x * y + sn * z, cs + k * y * y, k * y * z - sn * x,
                    k * x * z - sn * y, k * y * z + sn * x, cs + k * z * z);
}

void Matrix3::ToAxisAngle(Vector3& axis, float& angle) const
{
    // A rotation's trace is 1 + 2 cos(angle); the identity has trace 3, giving cosine 1 and angle
    // 0.
    const float cosine = (m[0] + m[4] + m[8] - 1.0f) * 0.5f;
    angle = Math::ACos(cosine);
    // A zero angle has no defined axis, so UNIT_X is returned.
    if (angle <= 0.0f) {
        axis = Vector3::UNIT_X;
        return;
    }
    if (angle < Math::PI) {
        // R - R^T equals 2 sin(angle) times the cross matrix of the axis, so these differences are
        // the axis scaled by 2 sin(angle).
        axis = Vector3(m[7] - m[5], m[2] - m[6], m[3] - m[1]);
        // Within rounding of a half turn the trace can miss -1 by a unit in
        // the last place while the antisymmetric part is mere noise; the
        // diagonal then holds the axis, as for an exact half turn.
        if (axis.Unitize(1e-6f) > 0.0f || angle <= Math::HALF_PI) return;
    }
    // A half turn: the antisymmetric part vanishes, the diagonal holds it.
    if (m[0] >= m[4] && m[0] >= m[8]) {
        // For a half turn R = 2 a a^T - I, so m[0] - m[4] - m[8] + 1 = 4x^2 and off-diagonal m[1]
        // = 2xy. Branching on the largest diagonal keeps the root and the divisor away from zero.
        axis.x = std::sqrt(m[0] - m[4] - m[8] + 1.0f) * 0.5f;
        axis.y = m[1] / (2.0f * axis.x);
        axis.z = m[2] / (2.0f * axis.x);
    } else if (m[4] > m[0] && m[4] >= m[8]) {
        axis.y = std::sqrt(m[4] - m[0] - m[8] + 1.0f) * 0.5f;
        axis.x = m[1] / (2.0f * axis.y);
        axis.z = m[5] / (2.0f * axis.y);
    } else {
        // Example: a half turn about z is diag(-1, -1, 1), which reaches this branch and gives z =
        // sqrt(4) * 0.5 = 1 with x = y = 0.
        axis.z = std::sqrt(m[8] - m[0] - m[4] + 1.0f) * 0.5f;
        axis.x = m[2] / (2.0f * axis.z);
        axis.y = m[5] / (2.0f * axis.z);
    }
}

void Matrix3::FromEulerAnglesXYZ(float xAngle, float yAngle, float zAngle)
{
    *this = EulerProduct(RotationX, xAngle, RotationY, yAngle, RotationZ, zAngle);
}

void Matrix3::FromEulerAnglesXZY(float xAngle, float zAngle, float yAngle)
{
    *this = EulerProduct(RotationX, xAngle, RotationZ, zAngle, RotationY, yAngle);
}

void Matrix3::FromEulerAnglesYXZ(float yAngle, float xAngle, float zAngle)
{
    *this = EulerProduct(RotationY, yAngle, RotationX, xAngle, RotationZ, zAngle);
}

void Matrix3::FromEulerAnglesYZX(float yAngle, float zAngle, float xAngle)
{
    *this = EulerProduct(RotationY, yAngle, RotationZ, zAngle, RotationX, xAngle);
}

void Matrix3::FromEulerAnglesZXY(float zAngle, float xAngle, float yAngle)
{
    *this = EulerProduct(RotationZ, zAngle, RotationX, xAngle, RotationY, yAngle);
}

void Matrix3::FromEulerAnglesZYX(float zAngle, float yAngle, float xAngle)
{
    *this = EulerProduct(RotationZ, zAngle, RotationY, yAngle, RotationX, xAngle);
}

// Each extraction tests one entry e: strictly inside (-1, 1) the angles are
// unique; at either edge the middle angle is +-pi/2, the first angle carries
// the combined rotation and the third is 0.

bool Matrix3::ToEulerAnglesXYZ(float& xAngle, float& yAngle, float& zAngle) const
{
    // For Rx * Ry * Rz the top row is (cos y cos z, -cos y sin z, sin y), so e = sin y and asin
    // keeps y within [-pi/2, pi/2].
    const float e = m[2];
    zAngle = 0.0f;
    // Also catches rounding past 1, where asin would give NaN; false marks the split as not
    // unique.
    if (e >= 1.0f) {
        // At y = pi/2, m[3] and m[4] are sin and cos of x + z, so x = 0.3 and z = 0.2 come back as
        // x = 0.5, z = 0.
        xAngle = std::atan2(m[3], m[4]);
        yAngle = Math::HALF_PI;
        return false;
    }
    if (e <= -1.0f) {
        // At y = -pi/2 they are sin and cos of z - x, so negating the atan2 returns x - z.
        xAngle = -std::atan2(m[3], m[4]);
        yAngle = -Math::HALF_PI;
        return false;
    }
    xAngle = std::atan2(-m[5], m[8]);
    yAngle = std::asin(e);
    zAngle = std::atan2(-m[1], m[0]);
    return true;
}

bool Matrix3::ToEulerAnglesXZY(float& xAngle, float& zAngle, float& yAngle) const
{
    // For Rx * Rz * Ry, m[1] = -sin z, hence asin(-e) and z = -pi/2 when e reaches 1.
    const float e = m[1];
    yAngle = 0.0f;
    if (e >= 1.0f) {
        xAngle = std::atan2(-m[6], m[8]);
        zAngle = -Math::HALF_PI;
        return false;
    }
    if (e <= -1.0f) {
        xAngle = std::atan2(m[6], m[8]);
        zAngle = Math::HALF_PI;
        return false;
    }
    xAngle = std::atan2(m[7], m[4]);
    zAngle = std::asin(-e);
    yAngle = std::atan2(m[2], m[0]);
    return true;
}

bool Matrix3::ToEulerAnglesYXZ(float& yAngle, float& xAngle, float& zAngle) const
{
    // For Ry * Rx * Rz, m[5] = -sin x, so the sign is flipped as in the XZY case.
    const float e = m[5];
    zAngle = 0.0f;
    if (e >= 1.0f) {
        yAngle = std::atan2(-m[1], m[0]);
        xAngle = -Math::HALF_PI;
        return false;
    }
    if (e <= -1.0f) {
        yAngle = std::atan2(m[1], m[0]);
        xAngle = Math::HALF_PI;
        return false;
    }
    yAngle = std::atan2(m[2], m[8]);
    xAngle = std::asin(-e);
    zAngle = std::atan2(m[3], m[4]);
    return true;
}

bool Matrix3::ToEulerAnglesYZX(float& yAngle, float& zAngle, float& xAngle) const
{
    // For Ry * Rz * Rx, m[3] = sin z, with no sign flip.
    const float e = m[3];
    xAngle = 0.0f;
    if (e >= 1.0f) {
        yAngle = std::atan2(m[7], m[8]);
        zAngle = Math::HALF_PI;
        return false;
    }
    if (e <= -1.0f) {
        yAngle = -std::atan2(m[7], m[8]);
        zAngle = -Math::HALF_PI;
        return false;
    }
    yAngle = std::atan2(-m[6], m[0]);
    zAngle = std::asin(e);
    xAngle = std::atan2(-m[5], m[4]);
    return true;
}

bool Matrix3::ToEulerAnglesZXY(float& zAngle, float& xAngle, float& yAngle) const
{
    // For Rz * Rx * Ry, m[7] = sin x, with no sign flip.
    const float e = m[7];
    yAngle = 0.0f;
    if (e >= 1.0f) {
        zAngle = std::atan2(m[2], m[0]);
        xAngle = Math::HALF_PI;
        return false;
    }
    if (e <= -1.0f) {
        zAngle = -std::atan2(m[2], m[0]);
        xAngle = -Math::HALF_PI;
        return false;
    }
    zAngle = std::atan2(-m[1], m[4]);
    xAngle = std::asin(e);
    yAngle = std::atan2(-m[6], m[8]);
    return true;
}

bool Matrix3::ToEulerAnglesZYX(float& zAngle, float& yAngle, float& xAngle) const
{
    // For Rz * Ry * Rx the bottom row is (-sin y, cos y sin x, cos y cos x), so e at or beyond 1
    // means y = -pi/2.
    const float e = m[6];
    xAngle = 0.0f;
    if (e >= 1.0f) {
        zAngle = std::atan2(-m[1], -m[2]);
        yAngle = -Math::HALF_PI;
        return false;
    }
    if (e <= -1.0f) {
        zAngle = -std::atan2(m[1], m[2]);
        yAngle = Math::HALF_PI;
        return false;
    }
    zAngle = std::atan2(m[3], m[0]);
    yAngle = std::asin(-e);
    xAngle = std::atan2(m[7], m[8]);
    return true;
}

Matrix3 Matrix3::Slerp(float t, const Matrix3& r0, const Matrix3& r1)
{
    Vector3 axis;
    float angle;
    // r0^T * r1 is the relative rotation from r0 to r1; its angle is scaled by t and applied on
    // the right of r0. t = 0 gives r0 exactly, and t = 1 gives r1 up to rounding.
    r0.TransposeMultiply(r1).ToAxisAngle(axis, angle);
    Matrix3 step;
    step.FromAxisAngle(axis, t * angle);
    // The angle lies in 0..pi, so the interpolation never goes the long way round.
    return r0 * step;
}

void Matrix3::Orthonormalize()
{
    // Column j is (m[j], m[3 + j], m[6 + j]).
    const auto column = [this](int j) { return Vector3(m[j], m[3 + j], m[6 + j]); };
    const auto set = [this](int j, const Vector3& v) {
        m[j] = v.x;
        m[3 + j] = v.y;
        m[6 + j] = v.z;
    };
    // Plain division: a zero column gives infinities or NaN, as documented.
    const auto divide = [](const Vector3& v, float len) { return Vector3(v.x / len, v.y / len, v.z / len); };

    Vector3 c0 = column(0), c1 = column(1), c2 = column(2);
    // Gram-Schmidt on the columns: c0 keeps its direction, c1 loses its c0 component, then c2
    // loses both.
    c0 = divide(c0, c0.Length());
    c1 -= c0 * c0.Dot(c1);
    c1 = divide(c1, c1.Length());
    // Both projections come from the original c2 before it is changed, so the last column is
    // handled in the classical rather than the modified way.
    const float d1 = c1.Dot(c2);
    const float d0 = c0.Dot(c2);
    c2 -= c1 * d1 + c0 * d0;
    c2 = divide(c2, c2.Length());
    set(0, c0);
    set(1, c1);
    set(2, c2);
}

void Matrix3::OuterProduct(const Vector3& u, const Vector3& v)
{
    for (int i = 0; i < 3; ++i) {
        // Entry (i, j) is u[i] * v[j], the column u times the row v; u = v = (1, 0, 0) leaves a
        // single 1 in m[0].
        for (int j = 0; j < 3; ++j) m[3 * i + j] = u[i] * v[j];
    }
}

std::string FormatEntry(const char* label, const Matrix3& value)
{
    const auto d = [&](int i) { return static_cast<double>(value.m[i]); };
    // Prints the columns, not the rows, by reading entries at stride 3, to three decimals.
    return CopyText(label) + ' ' +
           FormatText("[c0:(%.3f,%.3f,%.3f),c1:(%.3f,%.3f,%.3f),c2:(%.3f,%.3f,%.3f)", d(0), d(3), d(6), d(1),
                      d(4), d(7), d(2), d(5), d(8));
}

} // namespace Tnx
