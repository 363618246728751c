#pragma once
// Rotation as a quaternion (w, x, y, z), w the scalar part; the rotation by
// angle a about the unit axis u is (cos(a/2), sin(a/2) u). Stored and streamed
// in the order w, x, y, z. Nothing normalises implicitly.
//
// Slerp takes no shortest path: keys whose dot product is negative are
// interpolated the long way round, and keyframe content relies on that.

#include "engine/core/Matrix3.h"
#include "engine/core/Vector3.h"

#include <type_traits>

namespace Tnx {

class Quaternion {
public:
    float w = 0.0f;
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Quaternion() = default;
    constexpr Quaternion(float fw, float fx, float fy, float fz) : w(fw), x(fx), y(fy), z(fz) {}

    static const Quaternion ZERO;
    static const Quaternion IDENTITY;

    void FromRotationMatrix(const Matrix3& rotation);
    // Exact for unit quaternions; no normalisation.
    void ToRotationMatrix(Matrix3& rotation) const;
    // The axis is used as given (unit length expected).
    void FromAxisAngle(float angle, const Vector3& axis);
    // Angle 0 about (1, 0, 0) when the vector part is zero.
    void ToAxisAngle(float& angle, Vector3& axis) const;
    // The three vectors are the columns of the rotation.
    void FromAxes(const Vector3 axes[3]);
    void ToAxes(Vector3 axes[3]) const;

    Quaternion operator+(const Quaternion& q) const { return {w + q.w, x + q.x, y + q.y, z + q.z}; }
    Quaternion operator-(const Quaternion& q) const { return {w - q.w, x - q.x, y - q.y, z - q.z}; }
    Quaternion operator-() const { return {-w, -x, -y, -z}; }
    Quaternion operator*(float s) const { return {w * s, x * s, y * s, z * s}; }
    // Hamilton product: p * q applies q first.
    Quaternion operator*(const Quaternion& q) const;

    float Dot(const Quaternion& q) const { return w * q.w + x * q.x + y * q.y + z * q.z; }
    float SquaredNorm() const { return w * w + x * x + y * y + z * z; }
    // ZERO for the zero quaternion.
    Quaternion Inverse() const;
    Quaternion Conjugate() const { return {w, -x, -y, -z}; }
    // Of a pure quaternion (0, a u): (cos a, sin a u). w is ignored.
    Quaternion Exp() const;
    // Of a unit quaternion (cos a, sin a u): (0, a u).
    Quaternion Log() const;

    Vector3 Rotate(const Vector3& v) const;

    static Quaternion Slerp(float t, const Quaternion& p, const Quaternion& q);
    // Slerp whose phase runs on by pi * spins * t, adding whole turns.
    static Quaternion SlerpExtraSpins(float t, const Quaternion& p, const Quaternion& q, int spins);
    // Inner control points a, b for q1 of the spline through q0, q1, q2.
    static void Intermediate(const Quaternion& q0, const Quaternion& q1, const Quaternion& q2, Quaternion& a,
                             Quaternion& b);
    static Quaternion Squad(float t, const Quaternion& q0, const Quaternion& a0, const Quaternion& a1,
                            const Quaternion& q1);
};

inline constexpr Quaternion Quaternion::ZERO{0.0f, 0.0f, 0.0f, 0.0f};
inline constexpr Quaternion Quaternion::IDENTITY{1.0f, 0.0f, 0.0f, 0.0f};

inline Quaternion operator*(float s, const Quaternion& q) { return q * s; }

static_assert(sizeof(Quaternion) == 16 && std::is_trivially_copyable_v<Quaternion>);

} // namespace Tnx
