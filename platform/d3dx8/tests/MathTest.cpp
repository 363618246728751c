// Matrix and plane helpers against hand-computed results.

#include "platform/d3dx8/D3DX8.h"

#include <gtest/gtest.h>

namespace {

::testing::AssertionResult MatrixNear(const D3DXMATRIX& actual, const D3DXMATRIX& expected, float tolerance = 1e-5f)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            if (std::abs(actual(r, c) - expected(r, c)) > tolerance)
                return ::testing::AssertionFailure() << "entry (" << r << ", " << c << ") is " << actual(r, c)
                                                     << ", expected " << expected(r, c);
    return ::testing::AssertionSuccess();
}

D3DXVECTOR4 Transform(float x, float y, float z, float w, const D3DXMATRIX& m)
{
    const float v[4] = {x, y, z, w};
    float out[4] = {};
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c] += v[r] * m(r, c);
    return D3DXVECTOR4{out[0], out[1], out[2], out[3]};
}

} // namespace

TEST(D3DXMath, ProjectionAndViewBuildersMatchHandComputedMatrices)
{
    D3DXMATRIX m;
    // The engine camera's default frustum: near 1, far 2, +-0.5.
    D3DXMatrixPerspectiveOffCenterRH(&m, -0.5f, 0.5f, -0.5f, 0.5f, 1.0f, 2.0f);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -2, -1, 0, 0, -2, 0)));
    // An off-centre volume puts its centre into the third row.
    D3DXMatrixPerspectiveOffCenterRH(&m, 0.0f, 2.0f, -1.0f, 3.0f, 1.0f, 3.0f);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(1, 0, 0, 0, 0, 0.5f, 0, 0, 1, 0.5f, -1.5f, -1, 0, 0, -1.5f, 0)));

    // The screen polygon's projection: the unit square, depths 0..1.
    D3DXMatrixOrthoOffCenterRH(&m, 0.0f, 1.0f, 0.0f, 1.0f, 0.0f, 1.0f);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, -1, 0, -1, -1, 0, 1)));

    const D3DXVECTOR3 up(0, 1, 0);
    D3DXVECTOR3 eye(0, 0, 1), at(0, 0, 0);
    D3DXMatrixLookAtRH(&m, &eye, &at, &up);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, -1, 1)));
    // From the origin along +z: x and z turn round.
    eye = D3DXVECTOR3(0, 0, 0);
    at = D3DXVECTOR3(0, 0, 1);
    D3DXMatrixLookAtRH(&m, &eye, &at, &up);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1)));
    // A translated eye: the point looked at lies on the view axis.
    eye = D3DXVECTOR3(3, 4, 5);
    at = D3DXVECTOR3(3, 4, 0);
    D3DXMatrixLookAtRH(&m, &eye, &at, &up);
    const D3DXVECTOR4 p = Transform(3, 4, 0, 1, m);
    EXPECT_NEAR(p.x, 0.0f, 1e-6f);
    EXPECT_NEAR(p.y, 0.0f, 1e-6f);
    EXPECT_NEAR(p.z, -5.0f, 1e-6f);
}

TEST(D3DXMath, MultiplyAppliesTheFirstMatrixFirstAndInverseUndoesIt)
{
    const D3DXMATRIX translate(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1);
    const D3DXMATRIX scale(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 1);
    D3DXMATRIX m;
    D3DXMatrixMultiply(&m, &translate, &scale);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 2, 4, 6, 1)));
    D3DXMATRIX inverse;
    float det = 0.0f;
    ASSERT_EQ(D3DXMatrixInverse(&inverse, &det, &m), &inverse);
    EXPECT_FLOAT_EQ(det, 8.0f);
    EXPECT_TRUE(MatrixNear(inverse, D3DXMATRIX(0.5f, 0, 0, 0, 0, 0.5f, 0, 0, 0, 0, 0.5f, 0, -1, -2, -3, 1)));
    D3DXMATRIX product;
    D3DXMatrixMultiply(&product, &m, &inverse);
    D3DXMATRIX identity;
    EXPECT_TRUE(MatrixNear(product, *D3DXMatrixIdentity(&identity)));
    // Multiplying into one of the inputs is allowed.
    D3DXMATRIX a = translate;
    D3DXMatrixMultiply(&a, &a, &scale);
    EXPECT_TRUE(MatrixNear(a, m));

    // A singular matrix has no inverse and leaves the output alone.
    const D3DXMATRIX flat(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1);
    D3DXMATRIX untouched(9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9, 9);
    EXPECT_EQ(D3DXMatrixInverse(&untouched, &det, &flat), nullptr);
    EXPECT_EQ(untouched(0, 0), 9.0f);
    EXPECT_EQ(det, 0.0f);
}

TEST(D3DXMath, PlaneReflectionAndShadow)
{
    D3DXPLANE plane;
    const D3DXVECTOR3 point(1, 2, 3), normal(0, 1, 0);
    D3DXPlaneFromPointNormal(&plane, &point, &normal);
    EXPECT_EQ(plane.a, 0.0f);
    EXPECT_EQ(plane.b, 1.0f);
    EXPECT_EQ(plane.c, 0.0f);
    EXPECT_EQ(plane.d, -2.0f);

    D3DXMATRIX m;
    const D3DXPLANE ground{0, 1, 0, 0};
    D3DXMatrixReflect(&m, &ground);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    // The plane y = 1 given unnormalised: 3 mirrors to -1.
    const D3DXPLANE raised{0, 2, 0, -2};
    D3DXMatrixReflect(&m, &raised);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(1, 0, 0, 0, 0, -1, 0, 0, 0, 0, 1, 0, 0, 2, 0, 1)));
    EXPECT_NEAR(Transform(0, 3, 0, 1, m).y, -1.0f, 1e-6f);

    // A light straight above (direction, w = 0) flattens y away.
    const D3DXVECTOR4 sun{0, 1, 0, 0};
    D3DXMatrixShadow(&m, &sun, &ground);
    EXPECT_TRUE(MatrixNear(m, D3DXMATRIX(1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1)));
    // A point light at height 10: (1, 5, 0) falls on (2, 0, 0).
    const D3DXVECTOR4 lamp{0, 10, 0, 1};
    D3DXMatrixShadow(&m, &lamp, &ground);
    const D3DXVECTOR4 s = Transform(1, 5, 0, 1, m);
    EXPECT_NEAR(s.x / s.w, 2.0f, 1e-5f);
    EXPECT_NEAR(s.y / s.w, 0.0f, 1e-5f);
    EXPECT_NEAR(s.z / s.w, 0.0f, 1e-5f);
}
