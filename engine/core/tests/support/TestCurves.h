/*
 * Gives the test suite two constant-speed curves whose arc length is linear in t, so length and
 * inverse length have closed forms and need no numeric integration. Each curve computes its
 * position and all three derivatives analytically. Both curves report zero variation and ignore
 * the extra GetTime arguments.
 */
#pragma once
// Medial curves with closed-form length and inverse length, for tube tests
// and the round-trip generators.

#include "engine/core/ParametricCurve.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace Tnx::test {

// origin + t direction, t in [0, 1].
class LineCurve : public ParametricCurve {
public:
    LineCurve(const Vector3& origin, const Vector3& direction)
        : ParametricCurve(0.0f, 1.0f), m_origin(origin), m_direction(direction)
    {
    }
    Vector3 GetPosition(float t) const override { return m_origin + t * m_direction; }
    Vector3 GetFirstDerivative(float) const override { return m_direction; }
    Vector3 GetSecondDerivative(float) const override { return Vector3::ZERO; }
    Vector3 GetThirdDerivative(float) const override { return Vector3::ZERO; }
    // The speed is |direction| at every t: direction (3,4,0) gives length 5(t1 - t0).
    float GetLength(float t0, float t1) const override { return (t1 - t0) * m_direction.Length(); }
    float GetTime(float length, int, float) const override
    {
        const float speed = m_direction.Length();
        // The arc length starts at t = 0, so t = length / speed, clamped to [0, 1]. With speed 5,
        // a length of 2.5 gives t = 0.5. A zero direction gives t = 0 and avoids dividing by zero.
        return speed > 0.0f ? std::clamp(length / speed, 0.0f, 1.0f) : 0.0f;
    }
    float GetVariation(float, float, const Vector3&, const Vector3&) const override { return 0.0f; }

private:
    Vector3 m_origin;
    Vector3 m_direction;
};

// The circle of the given radius about the z axis, t in [0, 2 pi]; with a
// rise it becomes a helix that climbs rise per turn.
class HelixCurve : public ParametricCurve {
public:
    explicit HelixCurve(float radius, float rise = 0.0f)
        : ParametricCurve(0.0f, 2.0f * std::numbers::pi_v<float>), m_radius(radius),
          m_climb(rise / (2.0f * std::numbers::pi_v<float>))
    {
    }
    Vector3 GetPosition(float t) const override
    {
        return {m_radius * std::cos(t), m_radius * std::sin(t), m_climb * t};
    }
    Vector3 GetFirstDerivative(float t) const override
    {
        return {-m_radius * std::sin(t), m_radius * std::cos(t), m_climb};
    }
    Vector3 GetSecondDerivative(float t) const override
    {
        return {-m_radius * std::cos(t), -m_radius * std::sin(t), 0.0f};
    }
    Vector3 GetThirdDerivative(float t) const override
    {
        return {m_radius * std::sin(t), -m_radius * std::cos(t), 0.0f};
    }
    float GetLength(float t0, float t1) const override { return (t1 - t0) * Speed(); }
    float GetTime(float length, int, float) const override
    {
        // t starts at 0, so length / speed is already the time. It is clamped to the curve's own
        // range, and a zero speed returns the start.
        return Speed() > 0.0f ? std::clamp(length / Speed(), m_tMin, m_tMax) : m_tMin;
    }
    float GetVariation(float, float, const Vector3&, const Vector3&) const override { return 0.0f; }

private:
    // The derivative has the constant length sqrt(r² + c²). Radius 3 with climb 4 gives speed 5,
    // so the length is linear in t.
    float Speed() const { return std::sqrt(m_radius * m_radius + m_climb * m_climb); }
    float m_radius;
    float m_climb;
};

} // namespace Tnx::test
