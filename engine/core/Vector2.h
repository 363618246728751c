/*
 * Value type of two floats, 8 bytes and trivially copyable as the static_assert demands, so float
 * pairs can be read as arrays of it. Arithmetic mirrors Vector3: division by zero yields FLT_MAX
 * components, and Unitize leaves short vectors untouched and returns 0. UnitPerp and
 * Orthonormalize build on Unitize, and the ordering reuses the detail helpers from Vector3.h.
 */
#pragma once
// Two-component single-precision vector (texture coordinates, screen points).
// Same comparison rules as Vector3 with a tolerance of its own; the bit-pattern
// order compares y, then x.

#include "engine/core/Vector3.h"

namespace Tnx {

class Vector2 {
public:
    float x = 0.0f;
    float y = 0.0f;

    constexpr Vector2() = default;
    constexpr Vector2(float fx, float fy) : x(fx), y(fy) {}
    explicit Vector2(const float* p) : x(p[0]), y(p[1]) {}

    // Shared by every Vector2. With 0, equality is exact; with t = 0.01, (1, 2) == (1.005, 2)
    // holds because each component may differ by up to t.
    static inline float COMPARE_TOLERANCE = 0.0f;
    static const Vector2 ZERO;
    static const Vector2 UNIT_X;
    static const Vector2 UNIT_Y;

    float& operator[](int i) { return i == 0 ? x : y; }
    float operator[](int i) const { return i == 0 ? x : y; }

    bool operator==(const Vector2& v) const
    {
        const float t = COMPARE_TOLERANCE;
        if (t != 0.0f) return std::fabs(x - v.x) <= t && std::fabs(y - v.y) <= t;
        return x == v.x && y == v.y;
    }
    bool operator!=(const Vector2& v) const { return !(*this == v); }
    bool operator<(const Vector2& v) const { return CompareBits(v) < 0; }
    bool operator<=(const Vector2& v) const { return CompareBits(v) <= 0; }
    bool operator>(const Vector2& v) const { return CompareBits(v) > 0; }
    bool operator>=(const Vector2& v) const { return CompareBits(v) >= 0; }

    Vector2 operator+(const Vector2& v) const { return {x + v.x, y + v.y}; }
    Vector2 operator-(const Vector2& v) const { return {x - v.x, y - v.y}; }
    Vector2 operator-() const { return {-x, -y}; }
    Vector2 operator*(float s) const { return {x * s, y * s}; }
    Vector2 operator/(float s) const
    {
        // A zero divisor returns FLT_MAX in both components instead of dividing; otherwise one
        // reciprocal replaces two divisions.
        if (s == 0.0f) return {FLT_MAX, FLT_MAX};
        const float inv = 1.0f / s;
        return {x * inv, y * inv};
    }
    Vector2& operator+=(const Vector2& v) { x += v.x; y += v.y; return *this; }
    Vector2& operator-=(const Vector2& v) { x -= v.x; y -= v.y; return *this; }
    Vector2& operator*=(float s) { x *= s; y *= s; return *this; }
    Vector2& operator/=(float s) { return *this = *this / s; }

    float Dot(const Vector2& v) const { return x * v.x + y * v.y; }
    float Length() const { return std::sqrt(x * x + y * y); }
    // A clockwise quarter turn keeps the length: (1, 0) gives (0, -1).
    Vector2 Perp() const { return {y, -x}; }
    Vector2 UnitPerp() const
    {
        Vector2 p = Perp();
        p.Unitize(1e-6f);
        return p;
    }
    // (3, 4) becomes (0.6, 0.8) and 5 is returned. (1e-7, 0) is left as it is and 0 comes back, so
    // callers can tell from the result that no scaling happened.
    float Unitize(float tolerance = 1e-6f)
    {
        const float len = Length();
        if (len > tolerance) {
            const float inv = 1.0f / len;
            x *= inv;
            y *= inv;
            return len;
        }
        return 0.0f;
    }
    // Gram-Schmidt on v[0], v[1], in place.
    static void Orthonormalize(Vector2 v[2])
    {
        v[0].Unitize(1e-6f);
        const float d = v[0].Dot(v[1]);
        // Subtracts the projection of v[1] onto v[0], which is unit length unless v[0] was shorter
        // than the tolerance.
        v[1] -= v[0] * d;
        v[1].Unitize(1e-6f);
    }

private:
    int CompareBits(const Vector2& v) const
    {
        const float t = COMPARE_TOLERANCE;
        // Each component of r is v's, replaced by this one's when within a positive tolerance, so
        // near-equal components compare as 0 and the next component decides.
        const Vector2 r(detail::SnapToLeft(x, v.x, t), detail::SnapToLeft(y, v.y, t));
        if (int c = detail::CompareFloatBits(y, r.y)) return c;
        return detail::CompareFloatBits(x, r.x);
    }
};

inline constexpr Vector2 Vector2::ZERO{0.0f, 0.0f};
inline constexpr Vector2 Vector2::UNIT_X{1.0f, 0.0f};
inline constexpr Vector2 Vector2::UNIT_Y{0.0f, 1.0f};

inline Vector2 operator*(float s, const Vector2& v) { return v * s; }

static_assert(sizeof(Vector2) == 8 && std::is_trivially_copyable_v<Vector2>);

} // namespace Tnx
