/*
 * Checks Matrix3: its row-major layout and constants, products with their transposed variants and
 * self-assignment, exact comparison, inversion with a tolerance, axis-angle and six-order Euler
 * conversions including their degenerate branches, Slerp, Gram-Schmidt orthonormalization and the
 * PrintTree text. Random cases seed the engine generator through Math::UnitRandom before drawing
 * with the shared test helpers, so every run sees the same matrices. EULER_ORDERS pairs each Euler
 * builder with its extractor through member pointers, so one loop covers all six orders.
 */
#include "engine/core/Matrix3.h"

#include "MathTestSupport.h"
#include "engine/core/Math.h"
#include "engine/core/PrintTree.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>

using namespace Tnx;
using Tnx::test::NearMatrix;
using Tnx::test::NearVector;

namespace {

// With 10 in the corner the determinant is -3; the matrix of 1 to 9 would be singular.
const Matrix3 A(1, 2, 3, 4, 5, 6, 7, 8, 10);
const Matrix3 B(-2, 0.5f, 1, 3, -1, 2, 0.25f, 4, -3);

// Member pointers to one order's builder and extractor, called as (r.*from)(...) and (r.*to)(...).
struct EulerOrder {
    const char* name;
    void (Matrix3::*from)(float, float, float);
    bool (Matrix3::*to)(float&, float&, float&) const;
};
const EulerOrder EULER_ORDERS[] = {
    {"XYZ", &Matrix3::FromEulerAnglesXYZ, &Matrix3::ToEulerAnglesXYZ},
    {"XZY", &Matrix3::FromEulerAnglesXZY, &Matrix3::ToEulerAnglesXZY},
    {"YXZ", &Matrix3::FromEulerAnglesYXZ, &Matrix3::ToEulerAnglesYXZ},
    {"YZX", &Matrix3::FromEulerAnglesYZX, &Matrix3::ToEulerAnglesYZX},
    {"ZXY", &Matrix3::FromEulerAnglesZXY, &Matrix3::ToEulerAnglesZXY},
    {"ZYX", &Matrix3::FromEulerAnglesZYX, &Matrix3::ToEulerAnglesZYX},
};

// Wraps the in-place FromAxisAngle so rotations can be built and multiplied inside expressions.
Matrix3 AxisAngle(const Vector3& axis, float angle)
{
    Matrix3 r;
    r.FromAxisAngle(axis, angle);
    return r;
}

} // namespace

TEST(Matrix3Layout, RowMajorEntriesColumnsAndConstants)
{
    EXPECT_EQ(A[0][1], 2.0f);
    EXPECT_EQ(A[1][0], 4.0f);
    EXPECT_EQ(A.m[5], 6.0f);
    EXPECT_EQ(A.GetColumn(0), Vector3(1, 4, 7));
    EXPECT_EQ(A.GetColumn(2), Vector3(3, 6, 10));
    const float raw[9] = {1, 2, 3, 4, 5, 6, 7, 8, 10};
    EXPECT_EQ(Matrix3(raw), A);
    // The nine floats are the object's leading bytes, row by row, with nothing before them.
    EXPECT_EQ(std::memcmp(&A, raw, sizeof raw), 0);  // the stream's 36 bytes
    for (int i = 0; i < 9; ++i) {
        EXPECT_EQ(Matrix3::ZERO.m[i], 0.0f);
        // i % 4 == 0 selects indices 0, 4 and 8, the diagonal in row-major order.
        EXPECT_EQ(Matrix3::IDENTITY.m[i], i % 4 == 0 ? 1.0f : 0.0f);
    }
}

TEST(Matrix3Arithmetic, ProductsFollowTheColumnVectorConvention)
{
    const Vector3 v(1, -2, 3);
    // Row i of A dot v, and v dot column j.
    EXPECT_EQ(A * v, Vector3(1 - 4 + 9, 4 - 10 + 18, 7 - 16 + 30));
    EXPECT_EQ(v * A, Vector3(1 - 8 + 21, 2 - 10 + 24, 3 - 12 + 30));
    // A vector on the left multiplies like the transpose on the right.
    EXPECT_EQ(v * A, A.Transpose() * v);

    const Matrix3 ab = A * B;
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            // Exact equality requires each entry to be summed in this term order.
            EXPECT_EQ(ab[i][j], A[i][0] * B[0][j] + A[i][1] * B[1][j] + A[i][2] * B[2][j]);
        }
    }
    EXPECT_EQ(A.TransposeMultiply(B), A.Transpose() * B);
    EXPECT_EQ(A.MultiplyTranspose(B), A * B.Transpose());
    EXPECT_EQ(A.Transpose().Transpose(), A);

    // A product assigned to one of its own operands.
    Matrix3 c = A;
    // These pass only if each product is formed from the operands' old entries; in the last case c
    // is both operands.
    c = c * B;
    EXPECT_EQ(c, ab);
    c = B;
    c = A * c;
    EXPECT_EQ(c, ab);
    c = A;
    c = c.TransposeMultiply(c);
    EXPECT_EQ(c, A.Transpose() * A);

    EXPECT_EQ(A + B - B, A);
    EXPECT_EQ(-A + A, Matrix3::ZERO);
    // Doubling is exact in float, so scalar products must match the sum bit for bit from either
    // side.
    EXPECT_EQ(2.0f * A, A + A);
    EXPECT_EQ(A * 2.0f, A + A);

    Matrix3 outer;
    outer.OuterProduct(Vector3(1, 2, 3), Vector3(4, 5, 6));
    // Entry (i, j) is u_i * v_j: row 1 is 2 * (4, 5, 6).
    EXPECT_EQ(outer, Matrix3(4, 5, 6, 8, 10, 12, 12, 15, 18));
}

TEST(Matrix3Arithmetic, ComparisonIsExact)
{
    Matrix3 c = A;
    EXPECT_TRUE(c == A);
    EXPECT_FALSE(c != A);
    // One unit in the last place is enough to make the matrices unequal.
    c[2][2] = std::nextafter(10.0f, 11.0f);
    EXPECT_FALSE(c == A);
    EXPECT_TRUE(c != A);
    Matrix3 z = Matrix3::ZERO;
    z[1][1] = -0.0f;
    // -0.0f equals 0.0f, so comparison is by float value, not by bytes.
    EXPECT_EQ(z, Matrix3::ZERO);
}

TEST(Matrix3Inverse, SingularMatricesLeaveTheAdjugateOrGiveZero)
{
    const Matrix3 singular(1, 2, 3, 2, 4, 6, 0, 0, 1);
    // Starting from the identity shows the failing call still overwrites out.
    Matrix3 out = Matrix3::IDENTITY;
    EXPECT_FALSE(singular.Inverse(out, 1e-6f));
    // Transposed cofactors.
    EXPECT_EQ(out, Matrix3(4, -2, 0, -2, 1, 0, 0, 0, 0));
    EXPECT_EQ(singular.Inverse(1e-6f), Matrix3::ZERO);
    EXPECT_EQ(singular.Determinant(), 0.0f);

    // The tolerance is inclusive: |det| = 2 with tolerance 2 counts as singular.
    const Matrix3 d(1, 0, 0, 0, 2, 0, 0, 0, 1);
    EXPECT_FALSE(d.Inverse(out, 2.0f));
    EXPECT_TRUE(d.Inverse(out, 1.9f));
}

TEST(Matrix3Inverse, RegularMatricesInvert)
{
    const Matrix3 diagonal(2, 0, 0, 0, 4, 0, 0, 0, 8);
    Matrix3 out;
    EXPECT_TRUE(diagonal.Inverse(out));
    // Powers of two invert exactly, so equality is exact.
    EXPECT_EQ(out, Matrix3(0.5f, 0, 0, 0, 0.25f, 0, 0, 0, 0.125f));
    EXPECT_EQ(diagonal.Determinant(), 64.0f);
    EXPECT_EQ(A.Determinant(), -3.0f);

    Math::UnitRandom(17.0f);
    for (int i = 0; i < 200; ++i) {
        const Matrix3 m = Tnx::test::RandomMatrix();
        // Near-singular draws are skipped because their inverses amplify rounding past the
        // tolerance.
        if (std::fabs(m.Determinant()) < 0.05f) continue;
        const Matrix3 inverse = m.Inverse();
        EXPECT_TRUE(NearMatrix(m * inverse, Matrix3::IDENTITY, 2e-4f)) << i;
        EXPECT_TRUE(NearMatrix(inverse * m, Matrix3::IDENTITY, 2e-4f)) << i;
    }
}

TEST(Matrix3AxisAngle, KnownRotations)
{
    // A quarter turn about z sends x to y, so column 0 is (0, 1, 0).
    EXPECT_TRUE(NearMatrix(AxisAngle(Vector3::UNIT_Z, Math::HALF_PI), Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1), 1e-7f));

    Vector3 axis;
    float angle = -1;
    Matrix3::IDENTITY.ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::UNIT_X);

    // Half turn about y: the diagonal branch with m11 the largest entry.
    Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1).ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, Math::PI);
    EXPECT_EQ(axis, Vector3::UNIT_Y);
}

TEST(Matrix3AxisAngle, RoundTripsOverAnglesAndAxes)
{
    // (1, 2, 2) / 3 is unit length, since 1 + 4 + 4 = 9; (0.6, 0, -0.8) is unit as 0.36 + 0.64 =
    // 1.
    const Vector3 skew = Vector3(1, 2, 2) / 3.0f;
    const Vector3 axes[] = {Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z, skew, -skew,
                            Vector3(0.6f, 0, -0.8f)};
    struct Case {
        float angle, angleTolerance, axisTolerance;
    };
    // At both ends the angle comes from an arc cosine of a value next to +-1,
    // so it is only good to a few 1e-4 there. A half turn whose trace misses
    // -1 by rounding still takes its axis from the diagonal.
    const Case cases[] = {
        {1e-3f, 4e-4f, 2e-3f}, {0.5f, 1e-5f, 1e-6f}, {Math::HALF_PI, 1e-5f, 1e-6f},
        {3.0f, 1e-4f, 1e-5f}, {Math::PI, 4e-4f, 2e-6f},
    };
    for (const Vector3& a : axes) {
        for (const Case& c : cases) {
            SCOPED_TRACE(testing::Message() << "axis (" << a.x << ", " << a.y << ", " << a.z << ") angle "
                                            << c.angle);
            Vector3 axis;
            float angle;
            AxisAngle(a, c.angle).ToAxisAngle(axis, angle);
            EXPECT_NEAR(angle, c.angle, c.angleTolerance);
            // A half turn about -a is the half turn about a; the diagonal
            // branch reports the axis whose largest component is positive.
            const bool flipped = c.angle == Math::PI && (a.x + a.y + a.z < 0.0f || a == Vector3(0.6f, 0, -0.8f));
            EXPECT_TRUE(NearVector(axis, flipped ? -a : a, c.axisTolerance));
        }
    }
    // Angle 0 about any axis reports the x axis.
    Vector3 axis;
    float angle;
    AxisAngle(skew, 0.0f).ToAxisAngle(axis, angle);
    EXPECT_EQ(angle, 0.0f);
    EXPECT_EQ(axis, Vector3::UNIT_X);
}

TEST(Matrix3Euler, UniqueAnglesRoundTripInAllSixOrders)
{
    // Middle angles stay clear of plus or minus HALF_PI, so each triple is unique and the
    // extractor returns true.
    const float angles[][3] = {{0.3f, 0.5f, 0.2f}, {-2.0f, -1.2f, 2.9f}, {1.0f, 0.0f, -0.4f}};
    for (const EulerOrder& o : EULER_ORDERS) {
        for (const auto& a : angles) {
            SCOPED_TRACE(testing::Message() << o.name << " (" << a[0] << ", " << a[1] << ", " << a[2] << ")");
            Matrix3 r;
            (r.*o.from)(a[0], a[1], a[2]);
            // Presetting 9 shows the extractor writes all three outputs.
            float b0 = 9, b1 = 9, b2 = 9;
            EXPECT_TRUE((r.*o.to)(b0, b1, b2));
            EXPECT_NEAR(b0, a[0], 2e-6f);
            EXPECT_NEAR(b1, a[1], 2e-6f);
            EXPECT_NEAR(b2, a[2], 2e-6f);
        }
    }

    // The order names the factors from the left: XYZ is Rx * Ry * Rz.
    Matrix3 xyz, zyx;
    xyz.FromEulerAnglesXYZ(0.3f, 0.5f, 0.2f);
    // ZYX takes its angles in its own factor order, so z = 0.2 comes first.
    zyx.FromEulerAnglesZYX(0.2f, 0.5f, 0.3f);
    EXPECT_TRUE(NearMatrix(xyz, AxisAngle(Vector3::UNIT_X, 0.3f) * AxisAngle(Vector3::UNIT_Y, 0.5f) *
                                    AxisAngle(Vector3::UNIT_Z, 0.2f),
                           1e-6f));
    EXPECT_TRUE(NearMatrix(zyx, AxisAngle(Vector3::UNIT_Z, 0.2f) * AxisAngle(Vector3::UNIT_Y, 0.5f) *
                                    AxisAngle(Vector3::UNIT_X, 0.3f),
                           1e-6f));
}

TEST(Matrix3Euler, GimbalEdgesReportSharedAnglesThatRebuildTheMatrix)
{
    for (const EulerOrder& o : EULER_ORDERS) {
        for (float middle : {Math::HALF_PI, -Math::HALF_PI}) {
            SCOPED_TRACE(testing::Message() << o.name << " middle " << middle);
            Matrix3 r;
            (r.*o.from)(0.3f, middle, 0.2f);
            float b0 = 9, b1 = 9, b2 = 9;
            // On the edge the extractor returns false, keeps the middle angle exactly, zeroes the
            // last and folds the lost rotation into the first, so rebuilding still matches.
            EXPECT_FALSE((r.*o.to)(b0, b1, b2));
            EXPECT_EQ(b1, middle);
            EXPECT_EQ(b2, 0.0f);
            Matrix3 rebuilt;
            (rebuilt.*o.from)(b0, b1, b2);
            EXPECT_TRUE(NearMatrix(rebuilt, r, 1e-6f));
        }
    }

    // The documented case: the first angle takes the sum 0.3 + 0.2.
    Matrix3 r;
    r.FromEulerAnglesXYZ(0.3f, Math::HALF_PI, 0.2f);
    // For XYZ this entry is sin y, and at HALF_PI it rounds to exactly 1, putting the matrix on
    // the edge.
    EXPECT_EQ(r[0][2], 1.0f);
    float x, y, z;
    EXPECT_FALSE(r.ToEulerAnglesXYZ(x, y, z));
    EXPECT_NEAR(x, 0.5f, 1e-6f);
    EXPECT_EQ(y, Math::HALF_PI);
    EXPECT_EQ(z, 0.0f);
}

TEST(Matrix3Slerp, RunsFromTheStartRotationToTheEndRotation)
{
    const Matrix3 r0 = AxisAngle(Vector3::UNIT_Z, 0.2f);
    const Matrix3 r1 = AxisAngle(Vector3::UNIT_Z, 1.0f);
    EXPECT_TRUE(NearMatrix(Matrix3::Slerp(0.0f, r0, r1), r0, 1e-6f));
    EXPECT_TRUE(NearMatrix(Matrix3::Slerp(1.0f, r0, r1), r1, 2e-6f));
    // The midpoint of 0.2 and 1.0 about the same axis is 0.6.
    EXPECT_TRUE(NearMatrix(Matrix3::Slerp(0.5f, r0, r1), AxisAngle(Vector3::UNIT_Z, 0.6f), 2e-6f));

    Math::UnitRandom(5.0f);
    for (int i = 0; i < 50; ++i) {
        const Matrix3 a = Tnx::test::RandomRotation();
        const Matrix3 b = Tnx::test::RandomRotation();
        // Equal ends stay put for every t.
        EXPECT_TRUE(NearMatrix(Matrix3::Slerp(0.5f, a, a), a, 1e-6f)) << i;
        EXPECT_TRUE(NearMatrix(Matrix3::Slerp(0.0f, a, b), a, 1e-6f)) << i;
        // The far end of a random pair is held only to 1e-3, looser than the start.
        EXPECT_TRUE(NearMatrix(Matrix3::Slerp(1.0f, a, b), b, 1e-3f)) << i;
        // Halfway: the same relative rotation takes a to the middle and the
        // middle to b.
        const Matrix3 mid = Matrix3::Slerp(0.5f, a, b);
        // With D = a^T * mid, mid equals a * D; the check mid * D == b means b is reached by two
        // equal steps D from a.
        EXPECT_TRUE(NearMatrix(mid * a.TransposeMultiply(mid), b, 1e-3f)) << i;
    }
}

TEST(Matrix3Orthonormalize, ColumnsBecomeARightHandedOrthonormalFrame)
{
    Math::UnitRandom(23.0f);
    for (int i = 0; i < 100; ++i) {
        const Matrix3 rotation = Tnx::test::RandomRotation();
        // Noise of at most 0.05 per entry keeps the matrix near a rotation.
        Matrix3 m = rotation + Tnx::test::RandomMatrix(0.05f);
        const Vector3 firstDirection = m.GetColumn(0) / m.GetColumn(0).Length();
        m.Orthonormalize();
        EXPECT_TRUE(NearMatrix(m.MultiplyTranspose(m), Matrix3::IDENTITY, 1e-6f)) << i;
        EXPECT_TRUE(NearMatrix(m.TransposeMultiply(m), Matrix3::IDENTITY, 1e-6f)) << i;
        EXPECT_NEAR(m.Determinant(), 1.0f, 1e-6f) << i;
        EXPECT_TRUE(NearVector(m.GetColumn(0), firstDirection, 1e-6f)) << i;
    }

    // Gram-Schmidt keeps the first column's direction and the plane of the
    // first two.
    Matrix3 m(2, 1, 0, 0, 1, 0, 0, 0, 3);
    m.Orthonormalize();
    // Column 0 (2, 0, 0) becomes x; column 1 (1, 1, 0) loses its x part and becomes y; column 2
    // (0, 0, 3) becomes z.
    EXPECT_EQ(m, Matrix3::IDENTITY);

    // No tolerance: a zero column turns into NaN.
    Matrix3 degenerate(0, 1, 0, 0, 0, 1, 0, 0, 0);
    degenerate.Orthonormalize();
    EXPECT_TRUE(std::isnan(degenerate[0][0]));
}

TEST(Matrix3PrintTree, ColumnsWithThreeDecimalsAndNoClosingBracket)
{
    EXPECT_EQ(FormatEntry("rotate =", A),
              "rotate = [c0:(1.000,4.000,7.000),c1:(2.000,5.000,8.000),c2:(3.000,6.000,10.000)");
    // -0.0004 keeps its sign as -0.000, and 1.23456 rounds to 1.235.
    EXPECT_EQ(FormatEntry("m =", Matrix3(-0.0004f, 0, 0, 0, 1.23456f, 0, 0, 0, -2)),
              "m = [c0:(-0.000,0.000,0.000),c1:(0.000,1.235,0.000),c2:(0.000,0.000,-2.000)");
}
