#pragma once
// Three-component single-precision vector: positions, directions, normals.
//
// Equality and ordering go through the class-wide COMPARE_TOLERANCE (0 unless
// someone sets it; a negative value would make every pair unequal, so never
// set one). Ordering compares the raw bit patterns of z, then y, then x: a
// total order, not the numeric one (every negative value sorts after every
// non-negative one, and -0.0 after +0.0).

#include <bit>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <type_traits>

namespace Tnx {

class Vector3 {
public:
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;

    constexpr Vector3() = default;
    constexpr Vector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
    // From three consecutive floats.
    explicit Vector3(const float* p) : x(p[0]), y(p[1]), z(p[2]) {}

    static inline float COMPARE_TOLERANCE = 0.0f;
    static const Vector3 ZERO;
    static const Vector3 UNIT_X;
    static const Vector3 UNIT_Y;
    static const Vector3 UNIT_Z;

    float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
    float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }

    bool operator==(const Vector3& v) const;
    bool operator!=(const Vector3& v) const { return !(*this == v); }
    bool operator<(const Vector3& v) const { return CompareBits(v) < 0; }
    bool operator<=(const Vector3& v) const { return CompareBits(v) <= 0; }
    bool operator>(const Vector3& v) const { return CompareBits(v) > 0; }
    bool operator>=(const Vector3& v) const { return CompareBits(v) >= 0; }

    Vector3 operator+(const Vector3& v) const { return {x + v.x, y + v.y, z + v.z}; }
    Vector3 operator-(const Vector3& v) const { return {x - v.x, y - v.y, z - v.z}; }
    Vector3 operator-() const { return {-x, -y, -z}; }
    Vector3 operator*(float s) const { return {x * s, y * s, z * s}; }
    Vector3 operator/(float s) const;
    Vector3& operator+=(const Vector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
    Vector3& operator-=(const Vector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
    Vector3& operator*=(float s) { x *= s; y *= s; z *= s; return *this; }
    Vector3& operator/=(float s) { return *this = *this / s; }

    float SquaredLength() const { return x * x + y * y + z * z; }
    float Length() const { return std::sqrt(SquaredLength()); }
    float Dot(const Vector3& v) const { return x * v.x + y * v.y + z * v.z; }
    Vector3 Cross(const Vector3& v) const
    {
        return {y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x};
    }
    Vector3 UnitCross(const Vector3& v) const;

    // Scales to unit length and returns the former length when that is above
    // tolerance; otherwise leaves the vector alone and returns 0.
    float Unitize(float tolerance = 1e-6f);

    // Gram-Schmidt on v[0], v[1], v[2], in place.
    static void Orthonormalize(Vector3 v[3]);
    // u, v from w so that (u, v, w) is a right-handed orthonormal frame.
    static void GenerateOrthonormalBasis(Vector3& u, Vector3& v, Vector3& w, bool wIsUnit);

private:
    // <0, 0, >0 by the bit-pattern order (tolerance snapping applied).
    int CompareBits(const Vector3& v) const;
};

inline constexpr Vector3 Vector3::ZERO{0.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::UNIT_X{1.0f, 0.0f, 0.0f};
inline constexpr Vector3 Vector3::UNIT_Y{0.0f, 1.0f, 0.0f};
inline constexpr Vector3 Vector3::UNIT_Z{0.0f, 0.0f, 1.0f};

inline Vector3 operator*(float s, const Vector3& v) { return v * s; }

static_assert(sizeof(Vector3) == 12 && std::is_trivially_copyable_v<Vector3>);

namespace detail {
// Orders two floats by their bit patterns read as unsigned integers.
inline int CompareFloatBits(float a, float b)
{
    const std::uint32_t ua = std::bit_cast<std::uint32_t>(a);
    const std::uint32_t ub = std::bit_cast<std::uint32_t>(b);
    return ua < ub ? -1 : (ua > ub ? 1 : 0);
}
// The right-hand component, replaced by the left one when they lie within a
// positive tolerance of each other.
inline float SnapToLeft(float left, float right, float tolerance)
{
    return (tolerance > 0.0f && std::fabs(left - right) <= tolerance) ? left : right;
}
} // namespace detail

inline bool Vector3::operator==(const Vector3& v) const
{
    const float t = COMPARE_TOLERANCE;
    if (t != 0.0f) {
        return std::fabs(x - v.x) <= t && std::fabs(y - v.y) <= t && std::fabs(z - v.z) <= t;
    }
    return x == v.x && y == v.y && z == v.z;
}

inline int Vector3::CompareBits(const Vector3& v) const
{
    const float t = COMPARE_TOLERANCE;
    const Vector3 r(detail::SnapToLeft(x, v.x, t), detail::SnapToLeft(y, v.y, t),
                    detail::SnapToLeft(z, v.z, t));
    if (int c = detail::CompareFloatBits(z, r.z)) return c;
    if (int c = detail::CompareFloatBits(y, r.y)) return c;
    return detail::CompareFloatBits(x, r.x);
}

inline Vector3 Vector3::operator/(float s) const
{
    if (s == 0.0f) return {FLT_MAX, FLT_MAX, FLT_MAX};
    const float inv = 1.0f / s;
    return {x * inv, y * inv, z * inv};
}

inline float Vector3::Unitize(float tolerance)
{
    const float len = Length();
    if (len > tolerance) {
        const float inv = 1.0f / len;
        x *= inv;
        y *= inv;
        z *= inv;
        return len;
    }
    return 0.0f;
}

inline Vector3 Vector3::UnitCross(const Vector3& v) const
{
    Vector3 c = Cross(v);
    c.Unitize(1e-6f);
    return c;
}

} // namespace Tnx
