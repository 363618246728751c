#pragma once
// Shared helpers of the math-type tests: tolerant comparisons and seeded
// random matrices (drawn from the engine generator, so runs repeat).

#include "engine/core/Math.h"
#include "engine/core/Matrix3.h"
#include "engine/core/Vector3.h"

#include <gtest/gtest.h>

#include <cmath>

namespace Tnx::test {

inline testing::AssertionResult NearVector(const Vector3& a, const Vector3& b, float tolerance)
{
    for (int i = 0; i < 3; ++i) {
        if (!(std::fabs(a[i] - b[i]) <= tolerance)) {
            return testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x
                                               << ", " << b.y << ", " << b.z << ") component " << i;
        }
    }
    return testing::AssertionSuccess();
}

inline testing::AssertionResult NearMatrix(const Matrix3& a, const Matrix3& b, float tolerance)
{
    for (int i = 0; i < 9; ++i) {
        if (!(std::fabs(a.m[i] - b.m[i]) <= tolerance)) {
            testing::AssertionResult failure = testing::AssertionFailure();
            failure << "entry (" << i / 3 << ", " << i % 3 << "): " << a.m[i] << " vs " << b.m[i] << "\n";
            for (int r = 0; r < 3; ++r) {
                failure << "  [" << a[r][0] << " " << a[r][1] << " " << a[r][2] << "]   [" << b[r][0] << " "
                        << b[r][1] << " " << b[r][2] << "]\n";
            }
            return failure;
        }
    }
    return testing::AssertionSuccess();
}

// A unit axis and a rotation about it with an angle in (-pi, pi).
inline Matrix3 RandomRotation()
{
    Vector3 axis(Math::SymmetricRandom(), Math::SymmetricRandom(), Math::SymmetricRandom());
    if (axis.Unitize() == 0.0f) axis = Vector3::UNIT_Z;
    Matrix3 r;
    r.FromAxisAngle(axis, Math::PI * Math::SymmetricRandom());
    return r;
}

// Entries uniform in [-scale, scale].
inline Matrix3 RandomMatrix(float scale = 1.0f)
{
    Matrix3 a;
    for (float& entry : a.m) entry = scale * Math::SymmetricRandom();
    return a;
}

} // namespace Tnx::test
