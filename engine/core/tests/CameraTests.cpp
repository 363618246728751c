/*
 * Tests a camera's culling planes, culling queries, pick rays and stream records. ExpectPlane
 * compares a plane field by field within a tolerance. Save turns an object into the bytes a
 * SceneStream writes for it. Each test builds its own camera, so the plane mask starts at the
 * all-on default 0xFFFFFFFF. The culling expectations depend on that start, because the sphere
 * form of IsCulled clears mask bits as it runs.
 */
#include "engine/core/tests/support/ByteWriter.h"

#include "engine/core/Camera.h"
#include "engine/core/SceneStream.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using Tnx::test::ByteWriter;

namespace {

// The tolerance of 1e-6 allows for the expected values being rounded decimals of square roots and
// tangents.
void ExpectPlane(const Plane& plane, const Vector3& normal, float constant)
{
    EXPECT_NEAR(plane.normal.x, normal.x, 1e-6f);
    EXPECT_NEAR(plane.normal.y, normal.y, 1e-6f);
    EXPECT_NEAR(plane.normal.z, normal.z, 1e-6f);
    EXPECT_NEAR(plane.constant, constant, 1e-6f);
}

// Saves the object as the only top-level record. A failed save is reported with the stream's last
// error, but the test still goes on with whatever bytes were written.
std::vector<std::uint8_t> Save(Object* object)
{
    SceneStream stream;
    stream.InsertTopLevel(object);
    std::vector<std::uint8_t> bytes;
    EXPECT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
    return bytes;
}

} // namespace

TEST(CameraPlanes, DefaultsAndFrustumChangesWaitForTheFrame)
{
    RefPointer<Camera> camera = new Camera;
    ASSERT_EQ(camera->GetPlaneQuantity(), 6);
    EXPECT_EQ(camera->GetPlaneState(), 0xFFFFFFFFu);
    // a and b are (2, 0, 1) scaled to unit length: b is 1/sqrt(5) and a is twice that, so a*a +
    // b*b = 1. Together with the near plane (z >= 1) and the far plane (-z >= -2, so z <= 2), the
    // defaults describe a frustum that looks down +z from the origin.
    const float a = 0.8944272f, b = 0.4472136f;
    ExpectPlane(camera->GetPlane(Camera::LEFT_PLANE), {a, 0, b}, 0);
    ExpectPlane(camera->GetPlane(Camera::RIGHT_PLANE), {-a, 0, b}, 0);
    ExpectPlane(camera->GetPlane(Camera::BOTTOM_PLANE), {0, a, b}, 0);
    ExpectPlane(camera->GetPlane(Camera::TOP_PLANE), {0, -a, b}, 0);
    ExpectPlane(camera->GetPlane(Camera::FAR_PLANE), {0, 0, -1}, -2);
    ExpectPlane(camera->GetPlane(Camera::NEAR_PLANE), {0, 0, 1}, 1);

    // Field of view 60 degrees, aspect 1.333, near 1. Top is tan(30 degrees) = 0.5773503 at the
    // near distance, and right is top times aspect = 0.769608. Bottom and left mirror them.
    camera->SetPerspective(60.0f, 1.333f, 1.0f, 100.0f);
    float n, f, l, r, t, bottom;
    camera->GetFrustum(n, f, l, r, t, bottom);
    EXPECT_NEAR(t, 0.5773503f, 1e-6f);
    EXPECT_NEAR(bottom, -0.5773503f, 1e-6f);
    EXPECT_NEAR(r, 0.769608f, 1e-5f);
    EXPECT_NEAR(l, -0.769608f, 1e-5f);
    EXPECT_EQ(f, 100.0f);
    // The world planes keep the old frustum until the frame changes.
    ExpectPlane(camera->GetPlane(Camera::FAR_PLANE), {0, 0, -1}, -2);
    ExpectPlane(camera->GetPlane(Camera::LEFT_PLANE), {a, 0, b}, 0);
    // Refresh recomputes the world planes from the current frustum and frame, so the far constant
    // becomes -100 (z <= 100).
    camera->Refresh();
    ExpectPlane(camera->GetPlane(Camera::FAR_PLANE), {0, 0, -1}, -100);
    // The left plane's normal is (1, 0, 0.769608), the near distance against the right extent,
    // divided by len so it has unit length.
    const float len = std::sqrt(1.0f + 0.769608f * 0.769608f);
    ExpectPlane(camera->GetPlane(Camera::LEFT_PLANE), {1.0f / len, 0, 0.769608f / len}, 0);

    // A moved frame: constants follow the location.
    camera->SetFrame({0, 0, 5}, Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z);
    // SetFrame updates the planes at once, with no Refresh. Each constant is the normal dotted
    // with a point on the plane. The near plane gains the location's z of 5, giving 1 + 5 = 6, and
    // the far plane gives -(100 + 5).
    ExpectPlane(camera->GetPlane(Camera::NEAR_PLANE), {0, 0, 1}, 6);
    ExpectPlane(camera->GetPlane(Camera::FAR_PLANE), {0, 0, -1}, -105);
    EXPECT_NEAR(camera->GetPlane(Camera::LEFT_PLANE).constant, 5.0f * 0.769608f / len, 1e-5f);
}

TEST(CameraPlanes, AddingAndRemovingUserPlanesStopsAtTheLimits)
{
    RefPointer<Camera> camera = new Camera;
    // Removal stops at six: only user planes beyond the frustum's are taken away.
    camera->RemoveCullingPlane();
    EXPECT_EQ(camera->GetPlaneQuantity(), 6) << "frustum planes are never removed";
    // The mask is set to the six frustum bits first, so the later check can show that adding
    // planes leaves it unchanged.
    camera->SetPlaneState(0x3F);
    // Thirty additions against a limit of 32. The six frustum planes plus 26 user planes fit, so
    // constants 0 through 25 are kept and additions 26 through 29 are dropped.
    for (int i = 0; i < 30; ++i) camera->AddCullingPlane(Plane({1, 0, 0}, static_cast<float>(i)));
    EXPECT_EQ(camera->GetPlaneQuantity(), 32);
    EXPECT_EQ(camera->GetPlane(31).constant, 25.0f);
    EXPECT_EQ(camera->GetPlaneState(), 0x3Fu) << "adding leaves the mask alone";
    camera->RemoveCullingPlane();
    EXPECT_EQ(camera->GetPlaneQuantity(), 31);
}

TEST(CameraCulling, BoundsAgainstTheActivePlanes)
{
    const struct {
        const char* what;
        BoundingSphere bound;
        bool culled;
        // maskAfter lists the planes IsCulled switched off: one bit is cleared for each plane the
        // whole sphere lies inside. The straddling sphere of radius 2 just reaches z = 2, so only
        // the far bit goes. The sphere inside all six clears the low six bits (0xFFFFFFC0). The
        // right-plane case keeps bits 0 and 1 and loses bits 2 to 5 (~0x3C).
        std::uint32_t maskAfter;
    } cases[] = {
        {"origin, radius 0.5: behind the near plane", {{0, 0, 0}, 0.5f}, true, 0xFFFFFFFFu},
        {"origin, radius 2: straddles", {{0, 0, 0}, 2.0f}, false, 0xFFFFFFFFu & ~(1u << Camera::FAR_PLANE)},
        {"inside all six", {{0, 0, 1.5f}, 0.1f}, false, 0xFFFFFFC0u},
        // Planes run from the last down; those passed before the culling one
        // are switched off already (the caller restores the mask).
        {"beyond the far plane", {{0, 0, 3}, 0.5f}, true, ~(1u << Camera::NEAR_PLANE)},
        {"outside the right plane", {{5, 0, 1.5f}, 0.5f}, true, ~0x3Cu},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RefPointer<Camera> camera = new Camera;
        // IsCulled runs before the mask is read, because that call is what changes it.
        EXPECT_EQ(camera->IsCulled(c.bound), c.culled);
        EXPECT_EQ(camera->GetPlaneState(), c.maskAfter);
    }

    // A bound inside every plane switches them all off: the next call tests
    // nothing.
    RefPointer<Camera> camera = new Camera;
    // The seventh plane takes bit 6, so a sphere inside all seven planes leaves ~0x7F.
    camera->AddCullingPlane(Plane({1, 0, 0}, -10));  // keeps x >= -10
    EXPECT_FALSE(camera->IsCulled(BoundingSphere({0, 0, 1.5f}, 0.1f)));
    EXPECT_EQ(camera->GetPlaneState(), ~0x7Fu);
    // With bits 0 to 6 cleared no plane is tested, so even a sphere outside both the frustum and
    // the user plane is not culled.
    EXPECT_FALSE(camera->IsCulled(BoundingSphere({-20, 0, -50}, 1)));
    // Frustum planes off, the user plane on: only it culls.
    camera->SetPlaneState(~0x3Fu);
    // The sphere at x = 20 lies inside x >= -10, so it passes, and the call clears bit 6.
    EXPECT_FALSE(camera->IsCulled(BoundingSphere({20, 0, -50}, 1)));
    // The mask is set again because the call before switched the user plane's bit off. Without
    // this reset the next sphere would go untested.
    camera->SetPlaneState(~0x3Fu);
    // Centred at x = -20 with radius 1, the sphere lies wholly on the outer side of x >= -10.
    EXPECT_TRUE(camera->IsCulled(BoundingSphere({-20, 0, 1.5f}, 1)));
}

TEST(CameraCulling, PointSetsWithAndWithoutTheNearPlane)
{
    RefPointer<Camera> camera = new Camera;
    const Vector3 behind[] = {{0, 0, 0.5f}, {0.01f, 0, 0.9f}};
    // The point form culls when every point is outside one active plane. Both points have z below
    // 1, which puts them outside the near plane.
    EXPECT_TRUE(camera->IsCulled(2, behind, false));
    EXPECT_FALSE(camera->IsCulled(2, behind, true)) << "only the near plane had them outside";
    const Vector3 straddling[] = {{0, 0, 0.5f}, {0, 0, 1.5f}};
    EXPECT_FALSE(camera->IsCulled(2, straddling, false));
    EXPECT_TRUE(camera->IsCulled(0, nullptr, false)) << "no points are all outside the first plane";
    // The point form leaves the mask as it found it, unlike the sphere form.
    EXPECT_EQ(camera->GetPlaneState(), 0xFFFFFFFFu);
}

TEST(CameraPickRay, ThroughPixelsOfTheViewport)
{
    RefPointer<Camera> camera = new Camera;
    // Only the location moves; the axes and the default frustum stay as they were.
    camera->SetLocation({1, 2, 3});
    Vector3 origin, direction;
    // For pixel (0, 0) of a 100 by 100 window, the direction is UNIT_Z + 0.49 UNIT_X + 0.49
    // UNIT_Y, made unit length. The ray's origin is the camera location.
    ASSERT_TRUE(camera->ComputePickRay(0, 0, 100, 100, origin, direction));
    EXPECT_EQ(origin, Vector3(1, 2, 3));
    Vector3 expected = Vector3::UNIT_Z + Vector3::UNIT_X * 0.49f + Vector3::UNIT_Y * 0.49f;
    expected.Unitize();
    EXPECT_NEAR(direction.x, expected.x, 1e-5f);
    EXPECT_NEAR(direction.y, expected.y, 1e-5f);
    EXPECT_NEAR(direction.z, expected.z, 1e-5f);
    // The last column maps to px = 0: the frustum's left value along L.
    ASSERT_TRUE(camera->ComputePickRay(99, 99, 100, 100, origin, direction));
    EXPECT_LT(direction.x, 0.0f);
    EXPECT_LT(direction.y, 0.0f);

    // A viewport left edge of 0.995 leaves pixel column 0 outside it, so no ray is made.
    camera->SetViewport(0.995f, 1, 1, 0);
    EXPECT_FALSE(camera->ComputePickRay(0, 0, 100, 100, origin, direction));
    // With the full viewport back, the next two failures come only from the window size: zero
    // width, then negative height.
    camera->SetViewport(0, 1, 1, 0);
    EXPECT_FALSE(camera->ComputePickRay(0, 0, 0, 100, origin, direction)) << "an empty window gives no ray";
    EXPECT_FALSE(camera->ComputePickRay(0, 0, 100, -1, origin, direction));
}

TEST(CameraStream, RoundTripKeepsTheFilesPlanes)
{
    RefPointer<Camera> camera = new Camera;
    camera->SetName("eye");
    // Near 2, far 50, left and right -1 and 1, top and bottom 0.75 and -0.75, as the print tree
    // reads them back.
    camera->SetFrustum(2, 50, -1, 1, 0.75f, -0.75f);
    camera->SetViewport(0.1f, 0.9f, 0.8f, 0.2f);
    camera->SetFrame({1, 2, 3}, Vector3::UNIT_X, Vector3::UNIT_Y, Vector3::UNIT_Z);
    // A seventh plane, so the record carries a user plane as well as the six frustum planes.
    camera->AddCullingPlane(Plane({0, 1, 0}, 4));
    const std::vector<std::uint8_t> bytes = Save(camera);
    // The camera's fixed fields take 92 bytes: 10 floats (40), four three-float vectors (48) and
    // the 4-byte plane count. Each plane then adds 16 bytes, a normal and a constant, times 7.
    EXPECT_EQ(camera->GetStreamSize(), camera->Object::GetStreamSize() + 92 + 16 * 7);

    SceneStream stream;
    ASSERT_TRUE(stream.LoadBuffer(bytes.data(), bytes.size(), 0)) << stream.GetLastError();
    auto* loaded = stream.GetObjectAt(0)->CastTo<Camera>();
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(loaded->GetPlaneQuantity(), 7);
    for (int i = 0; i < 7; ++i) {
        // The comparison is exact: the loaded planes must match the saved values bit for bit, the
        // user plane included.
        EXPECT_EQ(loaded->GetPlane(i).normal, camera->GetPlane(i).normal) << i;
        EXPECT_EQ(loaded->GetPlane(i).constant, camera->GetPlane(i).constant) << i;
    }
    EXPECT_EQ(loaded->GetFrustumNear(), 2.0f);
    EXPECT_EQ(loaded->GetLocation(), Vector3(1, 2, 3));
    // Saving the loaded camera must give the same bytes, so nothing is lost or reordered on load.
    EXPECT_EQ(Save(loaded), bytes);

    // The print tree's strings show six decimals at fixed positions: frustum at 1, viewport at 2,
    // location at 3 and direction at 6.
    const std::unique_ptr<PrintTree> tree = loaded->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(1), "frustum = n: 2.000000, f:50.000000, l:-1.000000, r:1.000000, t:0.750000, b:-0.750000");
    EXPECT_EQ(*tree->GetString(2), "viewport = l: 0.100000, r:0.900000, t:0.800000, b:0.200000");
    EXPECT_EQ(*tree->GetString(3), "location = (x: 1.000000, y: 2.000000, z: 3.000000)");
    EXPECT_EQ(*tree->GetString(6), "direction vec = (x: 0.000000, y: 0.000000, z: 1.000000)");
}

TEST(CameraStream, PlaneCountsOutsideSixToThirtyTwoAreRejected)
{
    // 5 and 33 lie just outside the limits, and -1 and 0 are also out of range; all four must
    // fail. 6 and 32, the limits themselves, must load.
    for (std::int32_t quantity : {5, 33, -1, 0, 6, 32}) {
        SCOPED_TRACE(quantity);
        ByteWriter w;
        // A hand-built camera record: the type name, the base object fields, then the camera's own
        // fields in stream order.
        w.TopLevel().Str("TnxCamera").ObjectFields(1);
        for (int i = 0; i < 10; ++i) w.F32(1);
        for (int i = 0; i < 4; ++i) w.Vec3({0, 0, 1});
        w.I32(quantity);
        // Writes as many planes as the count says. A negative count writes none, so the record
        // ends right after the count.
        for (int i = 0; i < std::max(quantity, 0); ++i) w.Vec3({1, 0, 0}).F32(static_cast<float>(i));
        SceneStream stream;
        const bool loaded = stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0);
        EXPECT_EQ(loaded, quantity >= 6 && quantity <= 32) << stream.GetLastError();
        if (loaded) {
            EXPECT_EQ(stream.GetObjectAt(0)->CastTo<Camera>()->GetPlaneQuantity(), quantity);
        }
    }
}
