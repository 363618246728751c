#include "engine/core/Quaternion.h"

#include "MathTestSupport.h"
#include "engine/core/Math.h"
#include "engine/core/PrintTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

using namespace Tnx;
using Tnx::test::NearMatrix;
using Tnx::test::NearVector;

namespace {

testing::AssertionResult NearQuaternion(const Quaternion& a, const Quaternion& b, float tolerance)
{
    const float d[4] = {a.w - b.w, a.x - b.x, a.y - b.y, a.z - b.z};
    for (float e : d) {
        if (!(std::fabs(e) <= tolerance)) {
            return testing::AssertionFailure() << "(" << a.w << ", " << a.x << ", " << a.y << ", " << a.z
                                               << ") vs (" << b.w << ", " << b.x << ", " << b.y << ", " << b.z
                                               << ")";
        }
    }
    return testing::AssertionSuccess();
}

// Exact comparison (+0 and -0 equal); the type has no == of its own.
testing::AssertionResult Same(const Quaternion& a, const Quaternion& b) { return NearQuaternion(a, b, 0.0f); }

Quaternion FromMatrix(const Matrix3& r)
{
    Quaternion q;
    q.FromRotationMatrix(r);
    return q;
}

Matrix3 ToMatrix(const Quaternion& q)
{
    Matrix3 r;
    q.ToRotationMatrix(r);
    return r;
}

Quaternion AxisAngle(float angle, const Vector3& axis)
{
    Quaternion q;
    q.FromAxisAngle(angle, axis);
    return q;
}

Quaternion RandomUnit()
{
    Vector3 axis(Math::SymmetricRandom(), Math::SymmetricRandom(), Math::SymmetricRandom());
    if (axis.Unitize() == 0.0f) axis = Vector3::UNIT_Y;
    return AxisAngle(Math::PI * Math::SymmetricRandom(), axis);
}

} // namespace

TEST(QuaternionLayout, ComponentOrderAndConstants)
{
    const Quaternion q(1, 2, 3, 4);
    const float raw[4] = {1, 2, 3, 4};
    EXPECT_EQ(std::memcmp(&q, raw, sizeof raw), 0);  // w, x, y, z as streamed
    EXPECT_TRUE(Same(Quaternion::IDENTITY, Quaternion(1, 0, 0, 0)));
    EXPECT_EQ(Quaternion::IDENTITY.SquaredNorm(), 1.0f);
    EXPECT_EQ(Quaternion::ZERO.SquaredNorm(), 0.0f);
    EXPECT_EQ(FormatEntry("q =", Quaternion(0.70710678f, 0, -0.25f, 1)),
              "q = (w: 0.707, x: 0.000, y: -0.250, z: 1.000)");
}

TEST(QuaternionConversion, MatrixToQuaternionTakesEachBranch)
{
    struct Case {
        const char* name;
        Matrix3 r;
        Quaternion q;
    };
    const float h = std::sqrt(0.5f);
    const Case cases[] = {
        {"identity (trace > 0)", Matrix3::IDENTITY, {1, 0, 0, 0}},
        {"quarter turn about z (trace > 0)", Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1), {h, 0, 0, h}},
        {"half turn about x (i = 0)", Matrix3(1, 0, 0, 0, -1, 0, 0, 0, -1), {0, 1, 0, 0}},
        {"half turn about y (i = 1)", Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1), {0, 0, 1, 0}},
        {"half turn about z (i = 2)", Matrix3(-1, 0, 0, 0, -1, 0, 0, 0, 1), {0, 0, 0, 1}},
        // Trace -1 with a tie between m00 and m11: the lower index wins.
        {"half turn about (1, 1, 0)/sqrt 2 (tie)", Matrix3(0, 1, 0, 1, 0, 0, 0, 0, -1), {0, h, h, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(NearQuaternion(FromMatrix(c.r), c.q, 1e-7f));
        EXPECT_TRUE(NearMatrix(ToMatrix(c.q), c.r, 2e-7f));
    }
}

TEST(QuaternionConversion, RoundTripsAgreeWithMatricesAndAxisAngles)
{
    Math::UnitRandom(31.0f);
    for (int i = 0; i < 200; ++i) {
        const Quaternion p = RandomUnit();
        const Quaternion q = RandomUnit();
        const Matrix3 r = ToMatrix(p);
        // Matrix -> quaternion gives p or -p (the same rotation).
        const Quaternion back = FromMatrix(r);
        EXPECT_TRUE(NearQuaternion(back.Dot(p) < 0 ? -back : back, p, 2e-6f)) << i;
        // Products compose like matrices, q applied first.
        EXPECT_TRUE(NearMatrix(ToMatrix(p * q), r * ToMatrix(q), 2e-6f)) << i;
        const Vector3 v(Math::SymmetricRandom(), Math::SymmetricRandom(), Math::SymmetricRandom());
        EXPECT_EQ(p.Rotate(v), r * v) << i;
        // Axes: the columns of the rotation.
        Vector3 axes[3];
        p.ToAxes(axes);
        for (int c = 0; c < 3; ++c) EXPECT_EQ(axes[c], r.GetColumn(c));
        Quaternion fromAxes;
        fromAxes.FromAxes(axes);
        EXPECT_TRUE(Same(fromAxes, back));
        // Axis and angle back again (angle in [0, 2 pi]). Next to the
        // identity the arc cosine of w near 1 limits the angle to about
        // the square root of float precision.
        float angle;
        Vector3 axis;
        p.ToAxisAngle(angle, axis);
        EXPECT_TRUE(NearQuaternion(AxisAngle(angle, axis), p, std::fabs(p.w) < 0.99f ? 2e-6f : 3e-4f)) << i;
    }

    float angle = -1;
    Vector3 axis;
    Quaternion::IDENTITY.ToAxisAngle(angle, axis);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::UNIT_X);
    Quaternion(-1, 0, 0, 1e-10f).ToAxisAngle(angle, axis);  // w <= -1: a full turn
    EXPECT_EQ(angle, 2.0f * Math::PI);
    EXPECT_EQ(axis, Vector3::UNIT_Z);
    // No normalisation: the zero quaternion maps to the identity.
    EXPECT_EQ(ToMatrix(Quaternion::ZERO), Matrix3::IDENTITY);
}

TEST(QuaternionAlgebra, ProductInverseConjugateExpAndLog)
{
    // Hamilton product: i j = k, j i = -k.
    const Quaternion i(0, 1, 0, 0), j(0, 0, 1, 0), k(0, 0, 0, 1);
    EXPECT_TRUE(Same(i * j, k));
    EXPECT_TRUE(Same(j * i, -k));
    EXPECT_TRUE(Same(i * i, Quaternion(-1, 0, 0, 0)));
    EXPECT_TRUE(Same(Quaternion(1, 2, 3, 4) + Quaternion(1, 1, 1, 1), Quaternion(2, 3, 4, 5)));
    EXPECT_TRUE(Same(Quaternion(1, 2, 3, 4) - Quaternion(1, 1, 1, 1), Quaternion(0, 1, 2, 3)));
    EXPECT_TRUE(Same(2.0f * Quaternion(1, 2, 3, 4), Quaternion(2, 4, 6, 8)));
    EXPECT_EQ(Quaternion(1, 2, 3, 4).Dot(Quaternion(1, 1, 1, 1)), 10.0f);
    EXPECT_EQ(Quaternion(1, 2, 3, 4).SquaredNorm(), 30.0f);

    EXPECT_TRUE(Same(Quaternion(2, 0, 0, 0).Inverse(), Quaternion(0.5f, 0, 0, 0)));
    EXPECT_TRUE(Same(Quaternion(0, 0, 2, 0).Inverse(), Quaternion(0, 0, -0.5f, 0)));
    EXPECT_TRUE(Same(Quaternion::ZERO.Inverse(), Quaternion::ZERO));
    EXPECT_TRUE(Same(Quaternion(1, 2, 3, 4).Conjugate(), Quaternion(1, -2, -3, -4)));
    const Quaternion p(1, 2, 3, 4);
    EXPECT_TRUE(NearQuaternion(p * p.Inverse(), Quaternion::IDENTITY, 1e-7f));

    EXPECT_TRUE(Same(Quaternion::IDENTITY.Log(), Quaternion::ZERO));
    EXPECT_TRUE(Same(Quaternion::ZERO.Exp(), Quaternion::IDENTITY));
    // exp(0, a u) = (cos a, sin a u) and back.
    const Quaternion pure(0, 0, 0.6f, 0.8f);
    EXPECT_TRUE(NearQuaternion(pure.Exp(), Quaternion(std::cos(1.0f), 0, 0.6f * std::sin(1.0f), 0.8f * std::sin(1.0f)),
                               1e-7f));
    EXPECT_TRUE(NearQuaternion(pure.Exp().Log(), pure, 1e-6f));
    // Below the 0.001 sine threshold the vector part is copied unchanged.
    EXPECT_EQ(Quaternion(0, 1e-4f, 0, 0).Exp().x, 1e-4f);
    EXPECT_TRUE(Same(Quaternion(0.9999999f, 3e-4f, 0, 0).Log(), Quaternion(0, 3e-4f, 0, 0)));
    EXPECT_TRUE(Same(Quaternion(-1, 0.5f, 0, 0).Log(), Quaternion(0, 0.5f, 0, 0)));
}

TEST(QuaternionSlerp, InterpolatesWithoutShortestPathCorrection)
{
    const Quaternion identity = Quaternion::IDENTITY;
    const Quaternion z(0, 0, 0, 1);
    // p = q: the angle is 0 and p comes back.
    EXPECT_TRUE(Same(Quaternion::Slerp(0.3f, z, z), z));
    EXPECT_TRUE(NearQuaternion(Quaternion::Slerp(0.5f, identity, z), Quaternion(0.7071068f, 0, 0, 0.7071068f), 1e-7f));
    EXPECT_TRUE(NearQuaternion(Quaternion::Slerp(0.0f, identity, z), identity, 1e-7f));
    EXPECT_TRUE(NearQuaternion(Quaternion::Slerp(1.0f, identity, z), z, 1e-7f));
    // Below 0.001 rad apart the start is returned as it is.
    const Quaternion near(std::cos(0.0004f), 0, 0, std::sin(0.0004f));
    EXPECT_TRUE(Same(Quaternion::Slerp(0.9f, identity, near), identity));

    // Opposite signs (the same rotation): the long way round, through zero.
    const Quaternion minus(-1, 0, 0, 0);
    EXPECT_TRUE(Same(Quaternion::Slerp(0.5f, identity, minus), Quaternion::ZERO));
    EXPECT_TRUE(Same(Quaternion::Slerp(0.0f, identity, minus), identity));

    // Keys with a negative dot product take the longer arc: at t = 0.5 the
    // result lies on the far side, not between the two rotations.
    const Quaternion q = AxisAngle(0.5f, Vector3::UNIT_X);
    const Quaternion negated = -q;
    const Quaternion mid = Quaternion::Slerp(0.5f, identity, negated);
    const float half = 0.5f * (Math::PI - 0.25f);
    EXPECT_TRUE(NearQuaternion(mid, Quaternion(std::cos(half), -std::sin(half), 0, 0), 1e-6f));

    // Extra spins: zero spins is Slerp; each spin adds a half turn of phase
    // (-b at the end for one, b for two), staying on the unit great circle.
    const Quaternion a = AxisAngle(0.4f, Vector3::UNIT_Y), b = AxisAngle(1.2f, Vector3::UNIT_Y);
    EXPECT_TRUE(NearQuaternion(Quaternion::SlerpExtraSpins(0.3f, a, b, 0), Quaternion::Slerp(0.3f, a, b), 1e-7f));
    EXPECT_TRUE(NearQuaternion(Quaternion::SlerpExtraSpins(0.0f, a, b, 1), a, 1e-6f));
    EXPECT_TRUE(NearQuaternion(Quaternion::SlerpExtraSpins(1.0f, a, b, 1), -b, 2e-6f));
    EXPECT_TRUE(NearQuaternion(Quaternion::SlerpExtraSpins(1.0f, a, b, 2), b, 2e-6f));
    EXPECT_NEAR(Quaternion::SlerpExtraSpins(0.3f, a, b, 1).SquaredNorm(), 1.0f, 1e-6f);
    EXPECT_TRUE(Same(Quaternion::SlerpExtraSpins(0.3f, b, b, 3), b));
}

TEST(QuaternionSpline, IntermediateAndSquadPassThroughTheKeys)
{
    const Quaternion q0 = AxisAngle(0.2f, Vector3::UNIT_Z);
    const Quaternion q1 = AxisAngle(0.7f, Vector3::UNIT_Z);
    const Quaternion q2 = AxisAngle(1.0f, Vector3::UNIT_Z);
    Quaternion a, b;
    Quaternion::Intermediate(q0, q1, q2, a, b);
    // About one axis everything stays about that axis: e = 0.25 (0.25 - 0.15)
    // half angles, so a turns 2 e further than q1 and b 2 e less.
    const float e = 0.25f * (0.25f - 0.15f);
    EXPECT_TRUE(NearQuaternion(a, AxisAngle(0.7f + 2.0f * e, Vector3::UNIT_Z), 1e-6f));
    EXPECT_TRUE(NearQuaternion(b, AxisAngle(0.7f - 2.0f * e, Vector3::UNIT_Z), 1e-6f));

    // Squad meets its end keys.
    Quaternion a0, b0, a1, b1;
    Quaternion::Intermediate(q0, q0, q1, a0, b0);
    Quaternion::Intermediate(q0, q1, q2, a1, b1);
    EXPECT_TRUE(NearQuaternion(Quaternion::Squad(0.0f, q0, a0, b1, q1), q0, 1e-6f));
    EXPECT_TRUE(NearQuaternion(Quaternion::Squad(1.0f, q0, a0, b1, q1), q1, 1e-6f));
    // Squad = Slerp(2t(1 - t), Slerp(t, q0, q1), Slerp(t, a, b)).
    const float t = 0.3f;
    EXPECT_TRUE(Same(Quaternion::Squad(t, q0, a0, b1, q1),
                     Quaternion::Slerp(2.0f * t * (1.0f - t), Quaternion::Slerp(t, q0, q1),
                                       Quaternion::Slerp(t, a0, b1))));
}
