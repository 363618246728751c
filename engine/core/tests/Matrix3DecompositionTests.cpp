#include "engine/core/Matrix3.h"

#include "MathTestSupport.h"
#include "engine/core/Math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using Tnx::test::NearMatrix;
using Tnx::test::NearVector;

namespace {

Matrix3 Diagonal(const Vector3& d) { return {d.x, 0, 0, 0, d.y, 0, 0, 0, d.z}; }

Matrix3 FromColumns(const Vector3 v[3])
{
    return {v[0].x, v[1].x, v[2].x, v[0].y, v[1].y, v[2].y, v[0].z, v[1].z, v[2].z};
}

bool AllFinite(const Matrix3& a)
{
    for (float e : a.m) {
        if (!std::isfinite(e)) return false;
    }
    return true;
}

Matrix3 RandomSymmetric()
{
    const Matrix3 a = Tnx::test::RandomMatrix();
    return (a + a.Transpose()) * 0.5f;
}

// Checks that this = L diag(S) R has L, R orthogonal and S >= 0, and
// returns how far L diag(S) R is from the matrix, relative to its largest
// entry.
float CheckSingularValueDecomposition(const Matrix3& m)
{
    Matrix3 left, right;
    Vector3 s;
    m.SingularValueDecompose(left, s, right);
    EXPECT_TRUE(AllFinite(left) && AllFinite(right) && std::isfinite(s.x) && std::isfinite(s.y) && std::isfinite(s.z));
    EXPECT_TRUE(s.x >= 0 && s.y >= 0 && s.z >= 0) << s.x << " " << s.y << " " << s.z;
    EXPECT_TRUE(NearMatrix(left.TransposeMultiply(left), Matrix3::IDENTITY, 1e-5f));
    EXPECT_TRUE(NearMatrix(right.MultiplyTranspose(right), Matrix3::IDENTITY, 1e-5f));
    Matrix3 composed;
    composed.SingularValueCompose(left, s, right);
    float scale = 1.0f, error = 0.0f;
    for (int i = 0; i < 9; ++i) {
        scale = std::fmax(scale, std::fabs(m.m[i]));
        error = std::fmax(error, std::fabs(composed.m[i] - m.m[i]));
    }
    return error / scale;
}

} // namespace

TEST(Matrix3Eigen, DiagonalMatricesKeepTheirOrder)
{
    float values[3];
    Vector3 vectors[3];
    Matrix3::IDENTITY.EigenDecomposition(values, vectors);
    EXPECT_EQ(values[0], 1.0f);
    EXPECT_EQ(values[1], 1.0f);
    EXPECT_EQ(values[2], 1.0f);
    EXPECT_EQ(vectors[0], Vector3::UNIT_X);
    EXPECT_EQ(vectors[1], Vector3::UNIT_Y);
    EXPECT_EQ(vectors[2], Vector3::UNIT_Z);

    Diagonal({3, 1, 2}).EigenDecomposition(values, vectors);
    EXPECT_EQ(values[0], 3.0f);
    EXPECT_EQ(values[1], 1.0f);
    EXPECT_EQ(values[2], 2.0f);
}

TEST(Matrix3Eigen, SymmetricMatricesReassembleFromARightHandedFrame)
{
    // A fixed case through the reduction branch (|m02| >= 1e-6), then random
    // ones.
    const Matrix3 fixed(2, 1, 1, 1, 3, 0.5f, 1, 0.5f, -1);
    Math::UnitRandom(53.0f);
    for (int i = 0; i < 300; ++i) {
        const Matrix3 m = i == 0 ? fixed : RandomSymmetric();
        float values[3];
        Vector3 vectors[3];
        m.EigenDecomposition(values, vectors);
        const Matrix3 v = FromColumns(vectors);
        EXPECT_NEAR(v.Determinant(), 1.0f, 1e-5f) << i;
        EXPECT_TRUE(NearMatrix(v.TransposeMultiply(v), Matrix3::IDENTITY, 1e-5f)) << i;
        EXPECT_TRUE(NearMatrix(v * Diagonal({values[0], values[1], values[2]}).MultiplyTranspose(v), m, 1e-5f)) << i;
        for (int k = 0; k < 3; ++k) {
            EXPECT_TRUE(NearVector(m * vectors[k], vectors[k] * values[k], 1e-5f)) << i << " vector " << k;
        }
    }
}

TEST(Matrix3Eigen, TridiagonalFormAndQLIterationReassemble)
{
    const Matrix3 m(2, 1, 1, 1, 3, 0.5f, 1, 0.5f, -1);
    Matrix3 q = m;
    float d[3], e[3];
    q.Tridiagonalize(d, e);
    EXPECT_EQ(e[2], 0.0f);
    const Matrix3 t(d[0], e[0], 0, e[0], d[1], e[1], 0, e[1], d[2]);
    EXPECT_TRUE(NearMatrix(q * t.MultiplyTranspose(q), m, 1e-6f));
    EXPECT_TRUE(q.QLIterate(d, e));
    EXPECT_TRUE(NearMatrix(q * Diagonal({d[0], d[1], d[2]}).MultiplyTranspose(q), m, 1e-5f));

    // |m02| below 1e-6: already tridiagonal, the reduction is the identity.
    Matrix3 small(1, 2, 1e-7f, 2, 5, 3, 1e-7f, 3, 4);
    small.Tridiagonalize(d, e);
    EXPECT_EQ(small, Matrix3::IDENTITY);
    EXPECT_EQ(d[0], 1.0f);
    EXPECT_EQ(d[1], 5.0f);
    EXPECT_EQ(d[2], 4.0f);
    EXPECT_EQ(e[0], 2.0f);
    EXPECT_EQ(e[1], 3.0f);
}

TEST(Matrix3SingularValues, DiagonalCaseFactorsExactly)
{
    const Matrix3 m = Diagonal({2, -3, 4});
    Matrix3 left, right;
    Vector3 s;
    m.SingularValueDecompose(left, s, right);
    EXPECT_EQ(s, Vector3(2, 3, 4));
    EXPECT_EQ(left, Diagonal({-1, -1, 1}));
    EXPECT_EQ(right, Diagonal({-1, 1, 1}));
    Matrix3 composed;
    composed.SingularValueCompose(left, s, right);
    EXPECT_EQ(composed, m);
}

TEST(Matrix3SingularValues, FactorsReassembleTheMatrix)
{
    struct Case {
        const char* name;
        Matrix3 m;
    };
    // Hand-made matrices whose bidiagonal form ends in each closed-form
    // finish, including those with a zero divisor, and rank-deficient ones.
    const Case cases[] = {
        {"upper block", Matrix3(1, 1, 0, 0, 1, 0, 0, 0, 1)},
        {"upper block with zero b00", Matrix3(0, 1, 0, 0, 1, 0, 0, 0, 1)},
        {"upper block with zero b11", Matrix3(1, 1, 0, 0, 0, 0, 0, 0, 1)},
        {"lower block", Matrix3(2, 0, 0, 0, 1, 1, 0, 0, 1)},
        {"lower block with zero b22", Matrix3(1, 0, 0, 0, 1, 1, 0, 0, 0)},
        {"lower block with zero b11", Matrix3(1, 0, 0, 0, 0, 1, 0, 0, 1)},
        {"zero b00 with both couplings", Matrix3(0, 1, 0, 0, 1, 1, 0, 0, 1)},
        {"zero b11 with both couplings", Matrix3(1, 1, 0, 0, 0, 1, 0, 0, 1)},
        {"zero b22 with both couplings", Matrix3(1, 1, 0, 0, 1, 1, 0, 0, 0)},
        {"zero", Matrix3::ZERO},
        {"rank one", Matrix3(1, 2, 3, 2, 4, 6, 3, 6, 9)},
        {"zero row", Matrix3(1, 2, 3, 0, 0, 0, 4, 5, 6)},
        {"full", Matrix3(1, 2, 3, 4, 5, 6, 7, 8, 10)},
        {"rotation", Matrix3(0, -1, 0, 1, 0, 0, 0, 0, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_LE(CheckSingularValueDecomposition(c.m), 1e-4f);
    }

    // Random matrices, full rank and rank two. An entry counts as negligible
    // below 1e-4 of its neighbours, so results carry errors of that order.
    // The sweep's shift converges only linearly: a few matrices in a
    // thousand are still coupled after 32 sweeps and take B's diagonal as
    // their singular values, off by up to a few percent.
    Math::UnitRandom(59.0f);
    int loose = 0;
    for (int i = 0; i < 300; ++i) {
        SCOPED_TRACE(i);
        Matrix3 singular = Tnx::test::RandomMatrix();
        for (int row = 0; row < 3; ++row) singular[row][2] = singular[row][0] + singular[row][1];
        for (const Matrix3& m : {Tnx::test::RandomMatrix(), singular}) {
            const float error = CheckSingularValueDecomposition(m);
            EXPECT_LE(error, 0.1f);
            if (error > 1e-3f) ++loose;
        }
    }
    EXPECT_LE(loose, 3);
}

TEST(Matrix3QDU, RotationsAndGeneralMatrices)
{
    Math::UnitRandom(61.0f);
    for (int i = 0; i < 100; ++i) {
        const Matrix3 r = Tnx::test::RandomRotation();
        Matrix3 q;
        Vector3 d, u;
        r.QDUDecompose(q, d, u);
        EXPECT_TRUE(NearMatrix(q, r, 2e-6f)) << i;
        EXPECT_TRUE(NearVector(d, Vector3(1, 1, 1), 2e-6f)) << i;
        EXPECT_TRUE(NearVector(u, Vector3(0, 0, 0), 2e-6f)) << i;

        const Matrix3 m = Tnx::test::RandomMatrix();
        if (std::fabs(m.Determinant()) < 0.05f) continue;
        m.QDUDecompose(q, d, u);
        EXPECT_NEAR(q.Determinant(), 1.0f, 1e-5f) << i;
        const Matrix3 unit(1, u.x, u.y, 0, 1, u.z, 0, 0, 1);
        EXPECT_TRUE(NearMatrix(q * Diagonal(d) * unit, m, 1e-4f)) << i;
    }

    // A reflection: Gram-Schmidt gives det -1, so Q is negated and D carries
    // the signs.
    Matrix3 q;
    Vector3 d, u;
    Diagonal({1, 1, -1}).QDUDecompose(q, d, u);
    EXPECT_EQ(q, Diagonal({-1, -1, 1}));
    EXPECT_EQ(d, Vector3(-1, -1, -1));
    EXPECT_EQ(u, Vector3(0, 0, 0));
}

TEST(Matrix3SpectralNorm, CubicRootAndNorm)
{
    // The start point decides the root: (x-1)(x-2)(x-3) starts at 1 and ends
    // there at once.
    EXPECT_EQ(Matrix3::CubicRoot(Vector3(-6, 11, -6)), 1.0f);
    // p(1) < 0 starts above every root and descends to the largest.
    EXPECT_NEAR(Matrix3::CubicRoot(Vector3(-24, 26, -9)), 4.0f, 1e-5f);  // roots 2, 3, 4
    // A triple root takes the shortcut -c2 / 3.
    EXPECT_EQ(Matrix3::CubicRoot(Vector3(-8, 12, -6)), 2.0f);

    EXPECT_EQ(Matrix3::ZERO.SpectralNorm(), 0.0f);
    EXPECT_NEAR(Diagonal({3, 1, 2}).SpectralNorm(), 3.0f, 1e-5f);
    EXPECT_NEAR(Diagonal({0.5f, -7, 2}).SpectralNorm(), 7.0f, 1e-4f);
    EXPECT_NEAR(Matrix3(0, 0, 0, 0, 0, 0, 0, 0, 1e-20f).SpectralNorm(), 1e-20f, 1e-25f);

    // Always one of the singular values (not necessarily the largest).
    Math::UnitRandom(67.0f);
    for (int i = 0; i < 200; ++i) {
        const Matrix3 m = Tnx::test::RandomMatrix();
        Matrix3 left, right;
        Vector3 s;
        m.SingularValueDecompose(left, s, right);
        const float norm = m.SpectralNorm();
        const float nearest = std::fmin(std::fabs(norm - s.x), std::fmin(std::fabs(norm - s.y), std::fabs(norm - s.z)));
        EXPECT_LE(nearest, 1e-3f) << i << ": " << norm << " vs " << s.x << " " << s.y << " " << s.z;
    }
}
