/*
 * Tests for BoundingSphere merging, building, transforming, plane and ray classification, and
 * memory layout and printed form. The tests also cover Plane construction and normalisation.
 * Expected values are exact where the arithmetic is exact and carry tolerances only where square
 * roots or random inputs make rounding unavoidable.
 */
#include "engine/core/BoundingSphere.h"

#include "MathTestSupport.h"
#include "engine/core/Plane.h"
#include "engine/core/PrintTree.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>

using namespace Tnx;
using Tnx::test::NearVector;

TEST(BoundingSphereMerge, ContainedDisjointAndCoincidentSpheres)
{
    struct Case {
        const char* name;
        BoundingSphere a, b, merged;
    };
    // The expected merges fit a radius of (d + r0 + r1) / 2, with the centre moved (R - r0) / d
    // toward the other sphere. In "disjoint", d = 4 gives R = 3 and a centre at 0 + 2/4 * 4 = 2.
    // In "overlapping", d = 2 gives R = 2.5 and y = 1.5 / 2 * 2 = 1.5.
    const Case cases[] = {
        {"other contains this (same centre)", {{0, 0, 0}, 1}, {{0, 0, 0}, 2}, {{0, 0, 0}, 2}},
        {"this contains other (same centre)", {{0, 0, 0}, 2}, {{0, 0, 0}, 1}, {{0, 0, 0}, 2}},
        {"other contains this (offset)", {{1, 0, 0}, 1}, {{0, 0, 0}, 3}, {{0, 0, 0}, 3}},
        {"this contains other (offset)", {{0, 0, 0}, 3}, {{1, 1, 0}, 1}, {{0, 0, 0}, 3}},
        {"equal spheres stay", {{5, 5, 5}, 1}, {{5, 5, 5}, 1}, {{5, 5, 5}, 1}},
        {"disjoint", {{0, 0, 0}, 1}, {{4, 0, 0}, 1}, {{2, 0, 0}, 3}},
        {"overlapping, unequal", {{0, 0, 0}, 1}, {{0, 2, 0}, 2}, {{0, 1.5f, 0}, 2.5f}},
        // The empty bound is an ordinary point sphere at the origin.
        {"empty bound merged in", {{4, 0, 0}, 1}, {{0, 0, 0}, 0}, {{2.5f, 0, 0}, 2.5f}},
        {"merged into the empty bound", {{0, 0, 0}, 0}, {{0, 0, 6}, 2}, {{0, 0, 4}, 4}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BoundingSphere s = c.a;
        s.Merge(c.b);
        EXPECT_EQ(s.center, c.merged.center);
        EXPECT_EQ(s.radius, c.merged.radius);
    }

    // Centres closer than 1e-6 (but the radii too close to contain): the
    // centre stays, only the radius grows.
    BoundingSphere s({0, 0, 0}, 1);
    // With d = 1e-7 and equal radii, neither sphere contains the other, yet the centre must not
    // move and the radius may grow by less than 1e-6.
    s.Merge(BoundingSphere({1e-7f, 0, 0}, 1));
    EXPECT_EQ(s.center, Vector3(0, 0, 0));
    EXPECT_NEAR(s.radius, 1.0f, 1e-6f);
}

TEST(BoundingSphereMerge, ResultEnclosesBothSpheres)
{
    Math::UnitRandom(41.0f);
    for (int i = 0; i < 500; ++i) {
        const BoundingSphere a({4 * Math::SymmetricRandom(), 4 * Math::SymmetricRandom(), 4 * Math::SymmetricRandom()},
                               2 * Math::UnitRandom());
        const BoundingSphere b({4 * Math::SymmetricRandom(), 4 * Math::SymmetricRandom(), 4 * Math::SymmetricRandom()},
                               2 * Math::UnitRandom());
        BoundingSphere m = a;
        m.Merge(b);
        for (const BoundingSphere& part : {a, b}) {
            // The enclosure check allows a relative and an absolute slack of 1e-5 for float
            // rounding. Streaming i names the failing iteration.
            EXPECT_LE((part.center - m.center).Length() + part.radius, m.radius * (1 + 1e-5f) + 1e-5f) << i;
        }
    }
}

TEST(BoundingSphereBuild, FromPointsAndTransformed)
{
    // The sphere starts non-empty to show that ComputeFromPoints replaces the old values rather
    // than growing them.
    BoundingSphere s({9, 9, 9}, 9);
    const Vector3 two[] = {{0, 0, 0}, {2, 0, 0}};
    s.ComputeFromPoints(2, two);
    EXPECT_EQ(s.center, Vector3(1, 0, 0));
    EXPECT_EQ(s.radius, 1.0f);

    s.ComputeFromPoints(0, two);
    EXPECT_EQ(s.center, Vector3::ZERO);
    EXPECT_EQ(s.radius, 0.0f);
    s = BoundingSphere({1, 1, 1}, 1);
    // A negative count is treated like zero; only the radius is checked here.
    s.ComputeFromPoints(-3, two);
    EXPECT_EQ(s.radius, 0.0f);

    // The box centre, not the smallest sphere: a right triangle's corner
    // points give the box centre and the farthest corner.
    const Vector3 triangle[] = {{0, 0, 0}, {4, 0, 0}, {0, 2, 0}, {1, 1, -2}};
    // The box spans (0, 0, -2) to (4, 2, 0), so its centre is (2, 1, -1). Three corners lie at
    // squared distance 4 + 1 + 1 = 6 and (1, 1, -2) at 2, which gives sqrt(6).
    s.ComputeFromPoints(4, triangle);
    EXPECT_EQ(s.center, Vector3(2, 1, -1));
    EXPECT_EQ(s.radius, std::sqrt(6.0f));
    for (const Vector3& p : triangle) EXPECT_LE((p - s.center).Length(), s.radius);

    // Rotation, then scale, then translation.
    const BoundingSphere local({1, 0, 0}, 2);
    const Matrix3 quarter(0, -1, 0, 1, 0, 0, 0, 0, 1);  // about z
    // (1, 0, 0) turns to (0, 1, 0), is scaled to (0, 3, 0) and then shifted to (10, 3, 0). The
    // radius is 2 * 3 = 6.
    const BoundingSphere world = local.TransformBy(quarter, Vector3(10, 0, 0), 3);
    EXPECT_EQ(world.center, Vector3(10, 3, 0));
    EXPECT_EQ(world.radius, 6.0f);
}

TEST(BoundingSphereClassify, AgainstPlanesAndRays)
{
    struct PlaneCase {
        BoundingSphere s;
        Plane plane;
        int side;
    };
    // Side codes are 1 positive, 2 negative and 0 straddling, with d = normal·centre - constant.
    // In the fourth row, (0, 0, -1)·(0, 0, 5) + 3 = -2, which is at most -1, so the code is 2.
    const PlaneCase planes[] = {
        {{{0, 0, 5}, 1}, {{0, 0, 1}, 4}, 1},   // d = 1 >= r: touching from the positive side
        {{{0, 0, 5}, 1}, {{0, 0, 1}, 6}, 2},   // d = -1 <= -r
        {{{0, 0, 5}, 1}, {{0, 0, 1}, 5}, 0},   // across
        {{{0, 0, 5}, 1}, {{0, 0, -1}, -3}, 2}, // the other orientation
        {{{0, 0, 0}, 0}, {{0, 0, 1}, 0}, 2},   // a point on the plane counts as negative
        {{{0, 0, 1}, 0}, {{0, 0, 1}, 0}, 1},
    };
    for (const PlaneCase& c : planes) {
        EXPECT_EQ(c.s.ClassifyAgainstPlane(c.plane), c.side)
            << "centre z " << c.s.center.z << " r " << c.s.radius << " constant " << c.plane.constant;
    }

    struct RayCase {
        Vector3 origin, direction;
        bool hit;
    };
    const BoundingSphere unit({0, 0, 0}, 1);
    // The expectations fit a0 = |origin - centre|² - r² and a1 = direction·(origin - centre). An
    // origin inside (a0 ≤ 0) always hits. Otherwise a1 ≥ 0 misses, and a hit needs a1² ≥ a0. In
    // the last row, a1 = -1.8 and a0 = 8, so 3.24 < 8 is a miss.
    const RayCase rays[] = {
        {{0, 0, -5}, {0, 0, 1}, true},
        {{0, 0, -5}, {0, 0, -1}, false},           // pointing away
        {{0, 0, 0}, {0, 1, 0}, true},              // from the centre, any direction
        {{0, 0, 0}, {0, -1, 0}, true},
        {{0, 0.5f, 0}, {1, 0, 0}, true},           // from inside
        {{0, 1, -5}, {0, 0, 1}, true},             // grazing: a1^2 = a0
        {{0, 1.01f, -5}, {0, 0, 1}, false},        // passing beside
        {{3, 0, 0}, {-0.6f, 0.8f, 0}, false},      // toward it but missing
    };
    for (const RayCase& c : rays) {
        EXPECT_EQ(unit.IntersectsRay(c.origin, c.direction), c.hit)
            << "origin (" << c.origin.x << ", " << c.origin.y << ", " << c.origin.z << ")";
    }
}

TEST(BoundingSphereLayout, StreamBytesAndPrintTreeText)
{
    const BoundingSphere s({1, 2, 3}, 4);
    const float raw[4] = {1, 2, 3, 4};
    // The object must be exactly four packed floats in the order centre x, y, z, then radius.
    EXPECT_EQ(std::memcmp(&s, raw, sizeof raw), 0);
    EXPECT_EQ(FormatEntry("world bound =", s), "world bound = (x: 1.000000, y: 2.000000, z: 3.000000, r: 4.000000)");
    // ±FLT_MAX, which Vector3 division by zero produces, prints as ±INFINITY, and NaN prints as
    // NAN.
    EXPECT_EQ(FormatEntry("b =", BoundingSphere({FLT_MAX, -FLT_MAX, 0.5f}, NAN)),
              "b = (x: INFINITY, y: -INFINITY, z: 0.500000, r: NAN)");
}

TEST(PlaneGeometry, ThroughThreePointsClassifyAndNormalize)
{
    // The normal is the unitised (p1 - p0) × (p2 - p0) and the constant is normal·p0: (1, 0, 0) ×
    // (0, 1, 0) = (0, 0, 1) and 0.
    const Plane xy(Vector3(0, 0, 0), Vector3(1, 0, 0), Vector3(0, 1, 0));
    EXPECT_EQ(xy.normal, Vector3(0, 0, 1));
    EXPECT_EQ(xy.constant, 0.0f);
    EXPECT_EQ(xy.ClassifyPoint(Vector3(0, 0, 1)), 1);
    EXPECT_EQ(xy.ClassifyPoint(Vector3(0, 0, -1)), 2);
    EXPECT_EQ(xy.ClassifyPoint(Vector3(5, -7, 0)), 0);
    EXPECT_EQ(xy.ClassifyPoint(Vector3(0, 0, 1e-30f)), 1);  // only exactly 0 is on the plane

    // Counter-clockwise seen from the positive side; the constant from p0.
    const Plane raised(Vector3(0, 0, 3), Vector3(0, 2, 3), Vector3(2, 0, 3));
    // (0, 2, 0) × (2, 0, 0) = (0, 0, -4) unitises to (0, 0, -1). The constant is (0, 0, -1)·(0, 0,
    // 3) = -3, and the origin scores 0 + 3 > 0, so it is on the positive side.
    EXPECT_EQ(raised.normal, Vector3(0, 0, -1));
    EXPECT_EQ(raised.constant, -3.0f);
    EXPECT_EQ(raised.ClassifyPoint(Vector3(0, 0, 0)), 1);

    const Plane slanted(Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
    // (-1, 1, 0) × (-1, 0, 1) = (1, 1, 1), and the constant is normal·(1, 0, 0) = 1/sqrt(3).
    EXPECT_TRUE(NearVector(slanted.normal, Vector3(1, 1, 1) / std::sqrt(3.0f), 1e-7f));
    EXPECT_NEAR(slanted.constant, 1.0f / std::sqrt(3.0f), 1e-7f);

    // Collinear points: the cross product is too short to scale and stays zero.
    const Plane line(Vector3(0, 0, 0), Vector3(1, 1, 1), Vector3(2, 2, 2));
    EXPECT_EQ(line.normal, Vector3::ZERO);

    Plane p(Vector3(0, 3, 4), 10);
    // Both parts are divided by the normal length 5: (0, 3, 4) becomes (0, 0.6, 0.8) and 10
    // becomes 2.
    p.Normalize();
    EXPECT_TRUE(NearVector(p.normal, Vector3(0, 0.6f, 0.8f), 1e-7f));
    EXPECT_NEAR(p.constant, 2.0f, 1e-6f);
}
