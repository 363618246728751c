/*
 * Checks the comparison, division, normalisation, basis-building and arithmetic rules of Vector3,
 * Vector2 and ColorRGB, mostly as tables of cases run in a loop. Vector ordering compares the raw
 * float bit patterns from the last component to the first. A per-class static COMPARE_TOLERANCE,
 * set through ToleranceScope, makes components that lie within the tolerance count as equal.
 * Division by zero is expected to yield the largest float in every component. Colour equality is
 * expected to stay exact whatever tolerance the vectors use.
 */
#include "engine/core/ColorRGB.h"
#include "engine/core/Vector2.h"
#include "engine/core/Vector3.h"

#include <gtest/gtest.h>

#include <bit>
#include <cfloat>
#include <cmath>
#include <limits>

using Tnx::ColorRGB;
using Tnx::Vector2;
using Tnx::Vector3;

namespace {

// Sets a comparison tolerance for one scope.
template <class V>
struct ToleranceScope {
    // COMPARE_TOLERANCE is a static of V, so it changes comparisons for every instance of that
    // class. The destructor sets it back to 0 (exact mode) rather than to the earlier value, so
    // scopes should not be nested.
    explicit ToleranceScope(float t) { V::COMPARE_TOLERANCE = t; }
    ~ToleranceScope() { V::COMPARE_TOLERANCE = 0.0f; }
};

// Comparing bit patterns lets EXPECT_EQ tell -0.0 from +0.0 and also works when a value is NaN,
// where float == would fail.
std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

} // namespace

// Each case lists the expected result of all six operators. A difference equal to the tolerance
// counts as equal: at tolerance 0.5, z values 1 and 1.5 snap together, while 1 and 1.6 do not, so
// z decides.
TEST(Vector3Compare, OrderingFollowsBitPatternsZThenYThenX)
{
    struct Case {
        Vector3 a, b;
        float tolerance;
        bool eq, lt, le, gt, ge;
    };
    const Case cases[] = {
        // x compared last; -1.0 (0xBF800000) sorts after 1.0 (0x3F800000).
        {{-1, 0, 0}, {1, 0, 0}, 0, false, false, false, true, true},
        // z decides first.
        {{0, 0, 5}, {9, 9, 4}, 0, false, false, false, true, true},
        {{9, 9, 4}, {0, 0, 5}, 0, false, true, true, false, false},
        // y before x.
        {{5, 1, 0}, {1, 2, 0}, 0, false, true, true, false, false},
        // -0.0 equals +0.0 numerically but sorts after it.
        {{0, 0, -0.0f}, {0, 0, 0}, 0, true, false, false, true, true},
        // Equal vectors.
        {{1, 2, 3}, {1, 2, 3}, 0, true, false, true, false, true},
        // Tolerance 0.5: every pair snaps together.
        {{1, 1, 1}, {1.4f, 0.6f, 1.5f}, 0.5f, true, false, true, false, true},
        // Tolerance 0.5: z differs by more and decides.
        {{1, 1, 1}, {1.4f, 0.6f, 1.6f}, 0.5f, false, true, true, false, false},
        // Exact mode: a tiny difference is a difference.
        {{1, 1, 1}, {1, 1, std::nextafter(1.0f, 2.0f)}, 0, false, true, true, false, false},
    };
    for (const Case& c : cases) {
        // Declared inside the loop so that each case gets its own tolerance and the next iteration
        // starts from exact mode.
        ToleranceScope<Vector3> scope(c.tolerance);
        SCOPED_TRACE(testing::Message() << "(" << c.a.x << "," << c.a.y << "," << c.a.z << ") vs ("
                                        << c.b.x << "," << c.b.y << "," << c.b.z << ") t=" << c.tolerance);
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, !c.eq);
        EXPECT_EQ(c.a < c.b, c.lt);
        EXPECT_EQ(c.a <= c.b, c.le);
        EXPECT_EQ(c.a > c.b, c.gt);
        EXPECT_EQ(c.a >= c.b, c.ge);
    }
}

// The ordering works on bit patterns, so a NaN still compares as equal-ordered with itself (<=
// true, < false), while == and != follow the float NaN rule.
TEST(Vector3Compare, NaNIsUnequalInExactModeButOrdered)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const Vector3 a(nan, 0, 0);
    EXPECT_FALSE(a == a);
    EXPECT_TRUE(a != a);
    EXPECT_TRUE(a <= a);  // identical bit patterns
    EXPECT_FALSE(a < a);
}

// Vector2 uses the same bit-pattern ordering over y then x, so -1.0 sorts after 1.0 here too.
TEST(Vector2Compare, OrderingComparesYThenX)
{
    struct Case {
        Vector2 a, b;
        float tolerance;
        bool eq, lt, gt;
    };
    const Case cases[] = {
        {{-1, 0}, {1, 0}, 0, false, false, true},
        {{9, 1}, {0, 2}, 0, false, true, false},
        {{0, -0.0f}, {0, 0}, 0, true, false, true},
        {{1, 1}, {1.4f, 0.6f}, 0.5f, true, false, false},
        {{1, 1}, {1.4f, 1.6f}, 0.5f, false, true, false},
    };
    for (const Case& c : cases) {
        ToleranceScope<Vector2> scope(c.tolerance);
        SCOPED_TRACE(testing::Message() << c.a.x << "," << c.a.y << " vs " << c.b.x << "," << c.b.y);
        EXPECT_EQ(c.a == c.b, c.eq);
        EXPECT_EQ(c.a != c.b, !c.eq);
        EXPECT_EQ(c.a < c.b, c.lt);
        EXPECT_EQ(c.a > c.b, c.gt);
        // The ordering is total, so <= must be the negation of > and >= the negation of <.
        EXPECT_EQ(c.a <= c.b, !c.gt);
        EXPECT_EQ(c.a >= c.b, !c.lt);
    }
}

// Setting Vector3's tolerance to 1 must leave Vector2 exact: 0 and 0.5 snap together only for
// Vector3.
TEST(Vector2Compare, TolerancesAreSeparatePerClass)
{
    ToleranceScope<Vector3> scope(1.0f);
    EXPECT_TRUE(Vector3(0, 0, 0) == Vector3(0.5f, 0, 0));
    EXPECT_FALSE(Vector2(0, 0) == Vector2(0.5f, 0));
}

TEST(VectorDivision, ZeroDivisorGivesLargestFloatEverywhere)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // Both signed zeros are tried, since a plain reciprocal would give +inf for one and -inf for
    // the other.
    for (float zero : {0.0f, -0.0f}) {
        SCOPED_TRACE(zero);
        // A zero numerator and a NaN component still give the largest float, so the zero-divisor
        // result does not depend on the numerator.
        for (const Vector3& v : {Vector3(1, 2, 3), Vector3(0, 0, 0), Vector3(nan, -1, 0)}) {
            Vector3 q = v / zero;
            Vector3 r = v;
            r /= zero;
            for (int i = 0; i < 3; ++i) {
                EXPECT_EQ(Bits(q[i]), 0x7F7FFFFFu);
                EXPECT_EQ(Bits(r[i]), 0x7F7FFFFFu);
            }
        }
        Vector2 w = Vector2(1, 2) / zero;
        Vector2 w2(0, 0);
        w2 /= zero;
        EXPECT_EQ(Bits(w.x), 0x7F7FFFFFu);
        EXPECT_EQ(Bits(w.y), 0x7F7FFFFFu);
        EXPECT_EQ(Bits(w2.x), 0x7F7FFFFFu);
    }
    // Otherwise the reciprocal is applied: a NaN divisor spreads NaN.
    const Vector3 n = Vector3(1, 2, 3) / nan;
    EXPECT_TRUE(std::isnan(n.x) && std::isnan(n.y) && std::isnan(n.z));
    // A divisor of 2 has the exact reciprocal 0.5, so the quotient can be compared exactly.
    EXPECT_EQ(Vector3(2, 4, 8) / 2.0f, Vector3(1, 2, 4));
}

TEST(VectorUnitize, ShortVectorsAreLeftAloneAndReportZero)
{
    struct Case {
        Vector3 v;
        float tolerance;
        float expectedLength;
        Vector3 expected;
    };
    // Unitize returns the length and scales the vector only when the length is strictly above the
    // tolerance. Otherwise it returns 0 and leaves the vector as it was: {0,2,0} at tolerance 2
    // has length 2, which is not above it.
    const Case cases[] = {
        {{0, 0, 0}, 1e-6f, 0.0f, {0, 0, 0}},
        {{3, 0, 4}, 1e-6f, 5.0f, {0.6f, 0, 0.8f}},
        {{1e-7f, 0, 0}, 1e-6f, 0.0f, {1e-7f, 0, 0}},
        // Length equal to the tolerance is not above it.
        {{0, 2, 0}, 2.0f, 0.0f, {0, 2, 0}},
    };
    for (const Case& c : cases) {
        Vector3 v = c.v;
        EXPECT_FLOAT_EQ(v.Unitize(c.tolerance), c.expectedLength);
        EXPECT_NEAR(v.x, c.expected.x, 1e-6);
        EXPECT_NEAR(v.y, c.expected.y, 1e-6);
        EXPECT_NEAR(v.z, c.expected.z, 1e-6);
    }
    Vector2 p(3, 4);
    EXPECT_FLOAT_EQ(p.Unitize(), 5.0f);
    EXPECT_NEAR(p.x, 0.6f, 1e-6);
    Vector2 zero;
    EXPECT_EQ(zero.Unitize(), 0.0f);
    // Perp maps (x, y) to (y, -x). UnitPerp of (0, 5) is therefore (5, 0) scaled to (1, 0).
    EXPECT_EQ(Vector2(3, 4).Perp(), Vector2(4, -3));
    const Vector2 up = Vector2(0, 5).UnitPerp();
    EXPECT_NEAR(up.x, 1.0f, 1e-6);
    EXPECT_NEAR(up.y, 0.0f, 1e-6);
}

TEST(VectorUnitize, UnitCrossAndOrthonormalize)
{
    const Vector3 c = Vector3(2, 0, 0).UnitCross(Vector3(0, 3, 0));
    EXPECT_NEAR(c.z, 1.0f, 1e-6);
    // Parallel vectors: the zero cross product passes through unchanged.
    EXPECT_EQ(Vector3(1, 0, 0).UnitCross(Vector3(2, 0, 0)), Vector3::ZERO);

    Vector3 v[3] = {{2, 0, 0}, {1, 3, 0}, {1, 1, 5}};
    // Each vector has the projections on the earlier ones removed and is then unitized. (2,0,0)
    // becomes (1,0,0), (1,3,0) becomes (0,1,0) and (1,1,5) becomes (0,0,1), which is why v[1].y
    // and v[2].z are 1.
    Vector3::Orthonormalize(v);
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(v[i].Length(), 1.0f, 1e-6);
        for (int j = i + 1; j < 3; ++j) EXPECT_NEAR(v[i].Dot(v[j]), 0.0f, 1e-6);
    }
    EXPECT_NEAR(v[1].y, 1.0f, 1e-6);
    EXPECT_NEAR(v[2].z, 1.0f, 1e-6);

    Vector2 w[2] = {{0, 2}, {3, 1}};
    // (0,2) becomes (0,1). (3,1) minus its projection on it is (3,0), which unitizes to (1,0).
    Vector2::Orthonormalize(w);
    EXPECT_NEAR(w[0].y, 1.0f, 1e-6);
    EXPECT_NEAR(w[1].x, 1.0f, 1e-6);
    EXPECT_NEAR(w[1].y, 0.0f, 1e-6);
}

TEST(VectorBasis, GenerateOrthonormalBasisBranchAndHandedness)
{
    struct Case {
        Vector3 w;
        bool wIsUnit;
        bool yBranch;  // |w.y| > |w.x|
    };
    const Case cases[] = {
        {{0, 0, 1}, true, false},   // |y| == |x|: second branch
        {{0, 1, 0}, true, true},
        {{1, 0, 0}, true, false},
        {{1, 2, 3}, false, true},
        {{-4, 1, 0.5f}, false, false},
        {{0.5f, -0.5f, 0.7f}, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w.x << "," << c.w.y << "," << c.w.z);
        Vector3 u, v, w = c.w;
        // The u component along the larger of |w.x| and |w.y| is zeroed: u.x when |w.y| > |w.x|,
        // else u.y, with ties taking the second branch. When wIsUnit is false, w itself is
        // expected to come back unitized.
        Vector3::GenerateOrthonormalBasis(u, v, w, c.wIsUnit);
        if (c.yBranch) EXPECT_EQ(u.x, 0.0f);
        else EXPECT_EQ(u.y, 0.0f);
        EXPECT_NEAR(u.Length(), 1.0f, 1e-6);
        EXPECT_NEAR(v.Length(), 1.0f, 1e-6);
        EXPECT_NEAR(w.Length(), 1.0f, 1e-6);
        EXPECT_NEAR(u.Dot(v), 0.0f, 1e-6);
        EXPECT_NEAR(u.Dot(w), 0.0f, 1e-6);
        EXPECT_NEAR(v.Dot(w), 0.0f, 1e-6);
        // Right-handed: u x v = w.
        const Vector3 uv = u.Cross(v);
        EXPECT_NEAR(uv.x, w.x, 1e-5);
        EXPECT_NEAR(uv.y, w.y, 1e-5);
        EXPECT_NEAR(uv.z, w.z, 1e-5);
    }
    Vector3 u, v, w(0, 0, 1);
    Vector3::GenerateOrthonormalBasis(u, v, w, true);
    // For w = (0,0,1), u = (-1,0,0) and v = (0,-1,0), and their cross product is (0,0,1), so the
    // basis is right-handed.
    EXPECT_EQ(u, Vector3(-1, 0, 0));
    EXPECT_EQ(v, Vector3(0, -1, 0));
}

TEST(VectorArithmetic, ConstantsAndOperators)
{
    // static_assert requires these unit constants to be usable at compile time.
    static_assert(Vector3::UNIT_Y.y == 1.0f && Vector2::UNIT_X.x == 1.0f);
    EXPECT_EQ(Vector3(1, 2, 3) + Vector3(1, 1, 1), Vector3(2, 3, 4));
    EXPECT_EQ(Vector3(1, 2, 3) - Vector3(1, 1, 1), Vector3(0, 1, 2));
    EXPECT_EQ(-Vector3(1, 2, 3), Vector3(-1, -2, -3));
    EXPECT_EQ(2.0f * Vector3(1, 2, 3), Vector3(1, 2, 3) * 2.0f);
    // 1·4 + 2·5 + 3·6 = 32. Below, (1,2,2) squared gives 1 + 4 + 4 = 9.
    EXPECT_EQ(Vector3(1, 2, 3).Dot(Vector3(4, 5, 6)), 32.0f);
    EXPECT_EQ(Vector3::UNIT_X.Cross(Vector3::UNIT_Y), Vector3::UNIT_Z);
    EXPECT_EQ(Vector3(1, 2, 2).SquaredLength(), 9.0f);
    const float p[3] = {7, 8, 9};
    EXPECT_EQ(Vector3(p), Vector3(7, 8, 9));
    // The Vector2 array constructor reads only the first two floats.
    EXPECT_EQ(Vector2(p), Vector2(7, 8));
}

TEST(ColorRGBRules, ClampScaleByMaxAndArithmetic)
{
    ColorRGB c(-0.5f, 1.5f, std::numeric_limits<float>::quiet_NaN());
    // Clamp limits each channel to [0, 1], and a NaN channel becomes 0.
    c.Clamp();
    EXPECT_EQ(c, ColorRGB(0, 1, 0));

    struct Case {
        ColorRGB in, out;
    };
    const Case scale[] = {
        {{2, 1, 0.5f}, {1, 0.5f, 0.25f}},
        {{0.9f, 0.2f, 0.1f}, {0.9f, 0.2f, 0.1f}},
        {{0.5f, 4, 1}, {0.125f, 1, 0.25f}},
        {{1, 1, 1}, {1, 1, 1}},  // max exactly 1: unchanged
    };
    // ScaleByMax divides all channels by the largest one only when that channel exceeds 1:
    // (0.5,4,1)/4 = (0.125,1,0.25).
    for (const Case& s : scale) {
        ColorRGB k = s.in;
        k.ScaleByMax();
        EXPECT_EQ(k, s.out);
    }
    EXPECT_EQ(ColorRGB(1, 2, 3) * ColorRGB(2, 2, 2), ColorRGB(2, 4, 6));
    EXPECT_EQ(0.5f * ColorRGB(1, 2, 3), ColorRGB(0.5f, 1, 1.5f));
    // Colour division is done per channel with plain float rules: 1/0 is infinite, 0/0 is NaN and
    // 1/2 is 0.5.
    const ColorRGB q = ColorRGB(1, 0, 1) / ColorRGB(0, 0, 2);
    EXPECT_TRUE(std::isinf(q.r));
    EXPECT_TRUE(std::isnan(q.g));
    EXPECT_EQ(q.b, 0.5f);
    // Colours compare exactly, even with a vector tolerance set.
    ToleranceScope<Vector3> scope(1.0f);
    // The Vector3 tolerance of 1 set just above must not reach ColorRGB, so a 1e-6 difference
    // still counts.
    EXPECT_NE(ColorRGB(0, 0, 0), ColorRGB(0, 0, 1e-6f));
    EXPECT_EQ(ColorRGB::WHITE, ColorRGB(1, 1, 1));
}
