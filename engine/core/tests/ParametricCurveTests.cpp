#include "engine/core/ParametricCurve.h"

#include "MathTestSupport.h"
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

using namespace Tnx;
using Tnx::test::NearVector;

namespace {

// Midpoint distance between the curve and the chord: the variation measure
// of the test curves.
float MidpointVariation(const ParametricCurve& curve, float t0, float t1, const Vector3& p0, const Vector3& p1)
{
    return (curve.GetPosition(0.5f * (t0 + t1)) - (p0 + p1) * 0.5f).Length();
}

// (r cos t, r sin t, c t): speed sqrt(r^2 + c^2), curvature r / (r^2 + c^2),
// torsion c / (r^2 + c^2). c = 0 is a circle, r = 0 a straight line.
class Helix : public ParametricCurve {
public:
    Helix(float r, float c, float tMin, float tMax) : ParametricCurve(tMin, tMax), m_r(r), m_c(c) {}

    Vector3 GetPosition(float t) const override { return {m_r * std::cos(t), m_r * std::sin(t), m_c * t}; }
    Vector3 GetFirstDerivative(float t) const override { return {-m_r * std::sin(t), m_r * std::cos(t), m_c}; }
    Vector3 GetSecondDerivative(float t) const override { return {-m_r * std::cos(t), -m_r * std::sin(t), 0}; }
    Vector3 GetThirdDerivative(float t) const override { return {m_r * std::sin(t), -m_r * std::cos(t), 0}; }
    float GetLength(float t0, float t1) const override { return Speed() * (t1 - t0); }
    float GetTime(float length, int, float) const override { return m_tMin + length / Speed(); }
    float GetVariation(float t0, float t1, const Vector3& p0, const Vector3& p1) const override
    {
        return MidpointVariation(*this, t0, t1, p0, p1);
    }

    float Speed() const { return std::sqrt(m_r * m_r + m_c * m_c); }

private:
    float m_r, m_c;
};

// (t, max(0, t - 1)^2, 0) on [0, 2]: straight on the first half, bent on the
// second. Only positions and variation are meaningful.
class Bend : public ParametricCurve {
public:
    Bend() : ParametricCurve(0, 2) {}

    Vector3 GetPosition(float t) const override
    {
        const float u = t > 1 ? t - 1 : 0;
        return {t, u * u, 0};
    }
    Vector3 GetFirstDerivative(float) const override { return {}; }
    Vector3 GetSecondDerivative(float) const override { return {}; }
    Vector3 GetThirdDerivative(float) const override { return {}; }
    float GetLength(float, float) const override { return 0; }
    float GetTime(float, int, float) const override { return 0; }
    float GetVariation(float t0, float t1, const Vector3& p0, const Vector3& p1) const override
    {
        return MidpointVariation(*this, t0, t1, p0, p1);
    }
};

} // namespace

TEST(ParametricCurveGeometry, CurvatureTorsionAndFrameOfHelices)
{
    struct Case {
        const char* name;
        float r, c, curvature, torsion;
    };
    const Case cases[] = {
        {"circle of radius 2", 2, 0, 0.5f, 0},
        {"helix", 2, 1, 0.4f, 0.2f},
        {"left-handed helix", 1, -1, 0.5f, -0.5f},
        {"straight line", 0, 3, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Helix curve(c.r, c.c, 0, 6);
        for (float t : {0.0f, 0.7f, 2.5f, 5.9f}) {
            EXPECT_NEAR(curve.GetCurvature(t), c.curvature, 1e-6f);
            EXPECT_NEAR(curve.GetTorsion(t), c.torsion, 1e-6f);
            EXPECT_NEAR(curve.GetSpeed(t), curve.Speed(), 1e-6f);

            Vector3 position, tangent, normal, binormal;
            curve.GetFrame(t, position, tangent, normal, binormal);
            EXPECT_EQ(position, curve.GetPosition(t));
            EXPECT_EQ(tangent, curve.GetTangent(t));
            EXPECT_EQ(normal, curve.GetNormal(t));
            EXPECT_EQ(binormal, tangent.Cross(normal));
            EXPECT_TRUE(NearVector(curve.GetBinormal(t), binormal, 1e-6f));
            EXPECT_NEAR(tangent.Length(), 1.0f, 1e-6f);
            if (c.r == 0) {
                // No bending: the normal direction is zero and stays so.
                EXPECT_EQ(normal, Vector3::ZERO);
                continue;
            }
            // The normal points to the axis; the frame is orthonormal.
            EXPECT_TRUE(NearVector(normal, Vector3(-std::cos(t), -std::sin(t), 0), 1e-6f));
            EXPECT_NEAR(tangent.Dot(normal), 0.0f, 1e-6f);
            EXPECT_NEAR(binormal.Length(), 1.0f, 1e-6f);
        }
    }
    // A curve that stops: zero speed gives zero curvature and torsion.
    const Helix still(0, 0, 0, 1);
    EXPECT_EQ(still.GetCurvature(0.5f), 0.0f);
    EXPECT_EQ(still.GetTorsion(0.5f), 0.0f);
    EXPECT_EQ(still.GetTangent(0.5f), Vector3::ZERO);
}

TEST(ParametricCurveSubdivision, ByTimeAndByLength)
{
    const Helix curve(1, 0.5f, 1, 5);
    EXPECT_EQ(curve.GetMinTime(), 1.0f);
    EXPECT_EQ(curve.GetMaxTime(), 5.0f);
    EXPECT_NEAR(curve.GetTotalLength(), 4 * curve.Speed(), 1e-6f);

    const auto byTime = curve.SubdivideByTime(5);
    ASSERT_EQ(byTime.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(byTime[i], curve.GetPosition(1.0f + static_cast<float>(i))) << i;
    EXPECT_EQ(byTime.back(), curve.GetPosition(5));

    // Even speed: equal arc lengths are equal parameter steps.
    const auto byLength = curve.SubdivideByLength(5);
    ASSERT_EQ(byLength.size(), 5u);
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(NearVector(byLength[i], byTime[i], 2e-6f)) << i;

    // One point is the start; none for no count (no division by zero).
    for (const auto& one : {curve.SubdivideByTime(1), curve.SubdivideByLength(1)}) {
        ASSERT_EQ(one.size(), 1u);
        EXPECT_EQ(one[0], curve.GetPosition(1));
    }
    EXPECT_TRUE(curve.SubdivideByTime(0).empty());
    EXPECT_TRUE(curve.SubdivideByLength(-4).empty());
}

TEST(ParametricCurveSubdivision, ByVariationKeepsCurveOrder)
{
    // The straight half is kept whole, the bent half split once.
    const Bend bend;
    const auto points = bend.SubdivideByVariation(0.1f, 5);
    ASSERT_EQ(points.size(), 4u);
    EXPECT_EQ(points[0], Vector3(0, 0, 0));
    EXPECT_EQ(points[1], Vector3(1, 0, 0));
    EXPECT_EQ(points[2], Vector3(1.5f, 0.25f, 0));
    EXPECT_EQ(points[3], Vector3(2, 1, 0));

    // Level 0: the two ends only.
    const auto ends = bend.SubdivideByVariation(0.1f, 0);
    ASSERT_EQ(ends.size(), 2u);
    EXPECT_EQ(ends[1], Vector3(2, 1, 0));

    // An even circle splits evenly down to the level limit: 2^3 pieces.
    const Helix circle(1, 0, 0, Math::TWO_PI);
    const auto even = circle.SubdivideByVariation(0.0f, 3);
    ASSERT_EQ(even.size(), 9u);
    for (int i = 0; i < 9; ++i) {
        EXPECT_TRUE(NearVector(even[i], circle.GetPosition(Math::TWO_PI * static_cast<float>(i) / 8.0f), 1e-6f)) << i;
    }
}
