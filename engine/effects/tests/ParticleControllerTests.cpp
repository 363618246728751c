/*
 * Exercises ParticleController and PointController: attaching one to a Particles or Polypoint
 * sizes its per-point arrays to the vertex count, and each Update moves the whole object
 * (translation, rotation, size adjust) and its active points by speed times the controller time of
 * that update. Set and Points build objects whose vertex i sits at (i, 0, 0). MoveEveryPoint
 * writes into arrays that only exist after attaching, so every test attaches first and fills
 * second. DriftController overrides both motion hooks and logs their calls, which shows the order
 * Update uses and which time each hook receives. The remaining tests check records: a save and
 * load round trip gives identical bytes, the 1.03 layout is read, and impossible point counts make
 * the load fail.
 */
#include "ControllerBytes.h"

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Particles.h"
#include "engine/core/Polypoint.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/ParticleController.h"
#include "engine/effects/PointController.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// n particles at (i, 0, 0) of size 1, normals (1, 0, 0) when asked for.
RefPointer<Particles> Set(int n, bool withNormals = false)
{
    // These arrays go to the Particles constructor and are not freed here; each vertex starts at
    // (i, 0, 0) with size 1, so a move along y or a size change shows up directly.
    auto* locations = new Vector3[static_cast<std::size_t>(n)];
    auto* sizes = new float[static_cast<std::size_t>(n)];
    // Without normals the pointer stays null, so the tests can check that the normals pointer is
    // still null after an update, meaning a missing array is never created.
    Vector3* normals = withNormals ? new Vector3[static_cast<std::size_t>(n)] : nullptr;
    for (int i = 0; i < n; ++i) {
        locations[i] = Vector3(static_cast<float>(i), 0, 0);
        sizes[i] = 1.0f;
        if (normals) normals[i] = Vector3::UNIT_X;
    }
    return RefPointer<Particles>(
        new Particles(n, locations, normals, nullptr, sizes, true, false, false, false, false));
}

// Same layout as Set, but builds a Polypoint with no size array, for the PointController tests.
RefPointer<Polypoint> Points(int n, bool withNormals = false)
{
    auto* vertices = new Vector3[static_cast<std::size_t>(n)];
    Vector3* normals = withNormals ? new Vector3[static_cast<std::size_t>(n)] : nullptr;
    for (int i = 0; i < n; ++i) {
        vertices[i] = Vector3(static_cast<float>(i), 0, 0);
        if (normals) normals[i] = Vector3::UNIT_X;
    }
    return RefPointer<Polypoint>(new Polypoint(n, vertices, normals, nullptr, nullptr));
}

// Every point moves with speed 1 along y, its normal turns about z at speed
// pi/2.
template <class C>
void MoveEveryPoint(C& controller)
{
    // GetPointQuantity is 0 until the controller is attached (or reallocated), so calling this
    // earlier writes nothing.
    for (int i = 0; i < controller.GetPointQuantity(); ++i) {
        controller.GetPointLinearSpeeds()[i] = 1.0f;
        controller.GetPointLinearAxes()[i] = Vector3::UNIT_Y;
        // A quarter turn per unit of controller time: at time 1 a normal of (1, 0, 0) turns about
        // z to (0, 1, 0).
        controller.GetPointAngularSpeeds()[i] = Math::HALF_PI;
    }
}

// The dust's way of deriving: no type record of its own, the point motion
// replaced; the system motion is logged too, to see the calls.
class DriftController : public ParticleController {
public:
    // Logs the time it is given, then runs the base motion unchanged, so the system speeds still
    // apply.
    void UpdateSystemMotion(float t) override
    {
        calls.push_back("system " + std::to_string(t));
        ParticleController::UpdateSystemMotion(t);
    }
    // Does not call the base, so the per-point speeds are ignored. Each call adds the same fixed
    // step to every vertex, active or not, whatever t is.
    void UpdatePointMotion(float t) override
    {
        calls.push_back("points " + std::to_string(t));
        // The cast result is used unchecked, so this controller may only be attached to a
        // Particles.
        auto* particles = GetObject()->CastTo<Particles>();
        for (int i = 0; i < particles->GetVertexQuantity(); ++i)
            particles->GetVertices()[i] += Vector3(0.01f, 0.01f, 0.03f);
    }
    // Hook calls in order, each with its time formatted by std::to_string.
    std::vector<std::string> calls;
};

} // namespace

// Each Update moves the set by speed times the time passed, not by the time since the last update:
// times 1, 2 and 3 at speed 1 give 1 + 2 + 3 = 6 along x.
TEST(ParticleController, MotionAccumulatesTheControllerTimeOfEachUpdate)
{
    RefPointer<Particles> particles = Set(3);
    particles->SetSizeAdjust(0.5f);
    RefPointer<ParticleController> controller(new ParticleController);
    particles->AttachController(controller.get());
    controller->SetMaxTime(10.0f);
    controller->SetSystemLinearSpeed(1.0f);
    controller->SetSystemLinearAxis(Vector3::UNIT_X);
    // After time 1 the size adjust is 0.5 + (-1) * 1 = -0.5, which is clamped to 0.
    controller->SetSystemSizeChange(-1.0f);
    // Point 0's size becomes 1 + (-2) * 1 = -1; per-point sizes are not clamped.
    controller->GetPointSizeChanges()[0] = -2.0f;

    EXPECT_FALSE(controller->Update(1.0f));
    EXPECT_EQ(particles->GetSizeAdjust(), 0.0f); // 0.5 - 1, clamped
    EXPECT_EQ(particles->GetSizes()[0], -1.0f); // individual sizes are not
    controller->Update(2.0f);
    controller->Update(3.0f);
    EXPECT_TRUE(Near(particles->localTranslate, {6, 0, 0}));

    // The same through the scene graph, the set under a node.
    RefPointer<Node> parent(new Node);
    RefPointer<Particles> child = Set(1);
    parent->AttachChild(child.get());
    RefPointer<ParticleController> again(new ParticleController);
    child->AttachController(again.get());
    again->SetMaxTime(10.0f);
    again->SetSystemLinearSpeed(1.0f);
    again->SetSystemLinearAxis(Vector3::UNIT_X);
    // UpdateWorld hands the same times to the child's controller, and the parent adds no
    // transform, so the world translation also sums to 6.
    for (float time : {1.0f, 2.0f, 3.0f}) parent->UpdateWorld(time, true);
    EXPECT_TRUE(Near(child->worldTranslate, {6, 0, 0}));
}

// The turn for this update is multiplied on the left of the existing local rotation, not on the
// right.
TEST(ParticleController, TheSystemTurnIsMultipliedInFront)
{
    RefPointer<Particles> particles = Set(1);
    particles->localRotate.FromAxisAngle(Vector3::UNIT_X, Math::HALF_PI);
    const Matrix3 before = particles->localRotate;
    RefPointer<ParticleController> controller(new ParticleController);
    particles->AttachController(controller.get());
    controller->SetMaxTime(10.0f);
    // The angular axis is left at its default, unit z.
    controller->SetSystemAngularSpeed(Math::HALF_PI); // axis z by default
    controller->Update(1.0f);
    Matrix3 turn;
    turn.FromAxisAngle(Vector3::UNIT_Z, Math::HALF_PI);
    const Matrix3 expected = turn * before;
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) EXPECT_NEAR(particles->localRotate[r][c], expected[r][c], 1e-6f) << r << c;
    }
}

// Attaching sizes the arrays and fills them with defaults: unit z axes and zero speeds and size
// changes.
TEST(ParticleController, AttachingSizesTheArraysAndReallocateResets)
{
    RefPointer<Particles> particles = Set(8);
    RefPointer<ParticleController> controller(new ParticleController);
    EXPECT_EQ(controller->GetSystemLinearAxis(), Vector3::UNIT_Z);
    EXPECT_EQ(controller->GetSystemAngularAxis(), Vector3::UNIT_Z);
    EXPECT_EQ(controller->GetPointQuantity(), 0);
    particles->AttachController(controller.get());
    ASSERT_EQ(controller->GetPointQuantity(), 8);
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(controller->GetPointLinearAxes()[i], Vector3::UNIT_Z);
        EXPECT_EQ(controller->GetPointAngularAxes()[i], Vector3::UNIT_Z);
        EXPECT_EQ(controller->GetPointLinearSpeeds()[i], 0.0f);
        EXPECT_EQ(controller->GetPointSizeChanges()[i], 0.0f);
    }
    controller->SetSystemLinearSpeed(3.0f);
    controller->SetSystemAngularAxis(Vector3::UNIT_X);
    controller->SetSystemSizeChange(2.0f);
    // Reallocate(0) frees the point arrays and also resets the system speed, axes and size change
    // to their defaults.
    controller->Reallocate(0);
    EXPECT_EQ(controller->GetPointQuantity(), 0);
    EXPECT_EQ(controller->GetPointLinearSpeeds(), nullptr);
    EXPECT_EQ(controller->GetPointSizeChanges(), nullptr);
    EXPECT_EQ(controller->GetSystemLinearSpeed(), 0.0f);
    EXPECT_EQ(controller->GetSystemAngularAxis(), Vector3::UNIT_Z);
    EXPECT_EQ(controller->GetSystemSizeChange(), 0.0f);

    // Detaching empties them; a node (not a geometry) gives none.
    controller->Reallocate(8);
    particles->DetachController(controller.get());
    EXPECT_EQ(controller->GetPointQuantity(), 0);
    RefPointer<Node> node(new Node);
    RefPointer<ParticleController> onNode(new ParticleController);
    node->AttachController(onNode.get());
    EXPECT_EQ(onNode->GetPointQuantity(), 0);
}

TEST(ParticleController, OnlyActiveParticlesMoveAndNormalsTurnWhenPresent)
{
    for (bool withNormals : {true, false}) {
        SCOPED_TRACE(withNormals);
        RefPointer<Particles> particles = Set(5, withNormals);
        // Only vertices 0 and 1 are active; at time 1 they move 1 along y and vertices 2 to 4 stay
        // put.
        particles->SetActiveQuantity(2);
        RefPointer<ParticleController> controller(new ParticleController);
        particles->AttachController(controller.get());
        controller->SetMaxTime(10.0f);
        MoveEveryPoint(*controller);
        controller->Update(1.0f);
        for (int i = 0; i < 5; ++i) {
            const float y = i < 2 ? 1.0f : 0.0f;
            EXPECT_TRUE(Near(particles->GetVertices()[i], {static_cast<float>(i), y, 0})) << i;
        }
        if (withNormals) {
            EXPECT_TRUE(Near(particles->GetNormals()[0], {0, 1, 0}));
            // Normal 3 belongs to an inactive point and keeps its start value.
            EXPECT_TRUE(Near(particles->GetNormals()[3], {1, 0, 0}));
        } else {
            EXPECT_EQ(particles->GetNormals(), nullptr);
        }
    }
}

TEST(ParticleController, ActiveQuantitiesBeyondTheArraysAndOtherObjectsAreHarmless)
{
    // Under ASan: the arrays are shorter than the set and its active count.
    RefPointer<Particles> particles = Set(6, true);
    RefPointer<ParticleController> controller(new ParticleController);
    particles->AttachController(controller.get());
    // With 2 array entries, 6 vertices and an active count of 100, only the first 2 points move.
    controller->Reallocate(2);
    MoveEveryPoint(*controller);
    particles->SetActiveQuantity(100);
    controller->SetMaxTime(10.0f);
    controller->Update(1.0f);
    // Vertex 1 lies within the arrays and moved; vertex 2 lies beyond them and did not.
    EXPECT_TRUE(Near(particles->GetVertices()[1], {1, 1, 0}));
    EXPECT_TRUE(Near(particles->GetVertices()[2], {2, 0, 0}));
    // A negative active count moves nothing: vertex 1 keeps the position from the first update.
    particles->SetActiveQuantity(-3);
    controller->Update(1.0f);
    EXPECT_TRUE(Near(particles->GetVertices()[1], {1, 1, 0}));

    // Inactive, and on a state instead of a set: nothing changes.
    controller->SetActive(false);
    controller->SetSystemLinearSpeed(5.0f);
    controller->Update(1.0f);
    // The earlier updates had zero system speed, and the inactive controller ignored the speed of
    // 5.
    EXPECT_EQ(particles->localTranslate, Vector3::ZERO);
    RefPointer<MaterialState> material(new MaterialState);
    RefPointer<ParticleController> elsewhere(new ParticleController);
    material->AttachController(elsewhere.get());
    EXPECT_FALSE(elsewhere->Update(1.0f));
}

TEST(ParticleController, RecordsKeepTheirArraysAndTheOldLayoutsFourBytes)
{
    RefPointer<Particles> particles = Set(3);
    RefPointer<ParticleController> controller(new ParticleController);
    particles->AttachController(controller.get());
    controller->SetSystemLinearSpeed(2.0f);
    controller->SetSystemLinearAxis(Vector3::UNIT_Y);
    controller->SetSystemSizeChange(0.25f);
    MoveEveryPoint(*controller);
    controller->GetPointSizeChanges()[2] = 7.0f;
    // The record holds 40 bytes of system fields (two speeds, two axes, the count and the size
    // change) plus 36 bytes per point: two speeds, two axes and a size change.
    EXPECT_EQ(SavedBody(controller.get()).size(), CONTROLLER_FIELDS + 40 + 36 * 3);

    // Saved with its set, loaded: Link keeps what Load read.
    const std::vector<std::uint8_t> bytes = SaveRecords(particles.get());
    // The controller is saved with its set, and the load restores both objects and the link
    // between them.
    RefPointer<Particles> loaded = LoadRecords<Particles>(bytes);
    ASSERT_TRUE(loaded);
    auto* copy = loaded->GetControllers()->CastTo<ParticleController>();
    ASSERT_TRUE(copy);
    EXPECT_EQ(copy->GetObject(), loaded.get());
    EXPECT_EQ(copy->GetSystemLinearSpeed(), 2.0f);
    EXPECT_EQ(copy->GetSystemLinearAxis(), Vector3::UNIT_Y);
    EXPECT_EQ(copy->GetSystemSizeChange(), 0.25f);
    ASSERT_EQ(copy->GetPointQuantity(), 3);
    EXPECT_EQ(copy->GetPointLinearAxes()[1], Vector3::UNIT_Y);
    EXPECT_EQ(copy->GetPointSizeChanges()[2], 7.0f);
    // The reloaded set saves to the same bytes it was loaded from.
    EXPECT_EQ(SaveRecords(loaded.get()), bytes);

    // Layout 1.03 holds 4 more bytes after the system size change.
    auto oldRecord = [](bool extra) {
        ByteWriter file;
        file.TopLevel();
        ControllerHead(file, "TnxParticleController", 1, 0);
        // Two system speeds, two system axes, a count of 1, then that point's two speeds and two
        // axes.
        file.F32(2).F32(0).Vec3({0, 1, 0}).Vec3({0, 0, 1}).I32(1).F32(1).F32(0).Vec3({1, 0, 0}).Vec3({0, 0, 1});
        file.F32(0.5f);
        // Only the 1.03 layout has this word after the system size change; the loader skips it and
        // never keeps it.
        if (extra) file.U32(0xDEADBEEF);
        file.F32(3);
        return file.bytes;
    };
    RefPointer<ParticleController> old = LoadRecords<ParticleController>(oldRecord(true), StreamVersion(1, 3));
    ASSERT_TRUE(old);
    EXPECT_EQ(old->GetSystemSizeChange(), 0.5f);
    EXPECT_EQ(old->GetPointSizeChanges()[0], 3.0f);
    // Saving writes the current layout, which matches the record without the extra word.
    EXPECT_EQ(SaveRecords(old.get()), oldRecord(false)); // saved in the current layout
    // Read as 1.04, a record that has the extra word fails to load, and one without it loads.
    EXPECT_FALSE(LoadRecords<ParticleController>(oldRecord(true), StreamVersion(1, 4)));
    EXPECT_TRUE(LoadRecords<ParticleController>(oldRecord(false), StreamVersion(1, 4)));
}

TEST(ParticleController, ImpossiblePointCountsFailTheLoad)
{
    for (std::int32_t n : {-1, 1000}) {
        SCOPED_TRACE(n);
        ByteWriter file;
        file.TopLevel();
        // A count of -1 or of 1000 (which would need 36000 bytes of point data, with only 8 bytes
        // following) fails the load and leaves no object.
        ControllerHead(file, "TnxParticleController", 1, 0).F32(0).F32(0).Vec3({0, 0, 1}).Vec3({0, 0, 1}).I32(n);
        file.F32(0).F32(0);
        SceneStream stream;
        EXPECT_FALSE(stream.LoadBuffer(file.bytes.data(), file.bytes.size(), 0));
        EXPECT_EQ(stream.GetObjectCount(), 0);
    }
}

TEST(ParticleController, SubclassReplacesThePointMotionAndKeepsTheRest)
{
    RefPointer<Particles> particles = Set(4);
    RefPointer<DriftController> drift(new DriftController);
    // The subclass shares ParticleController's type info, so it has no type of its own and is
    // saved as a particle controller.
    EXPECT_EQ(&drift->GetTypeInfo(), &ParticleController::TYPE);
    EXPECT_EQ(drift->GetSystemLinearSpeed(), 0.0f);
    particles->AttachController(drift.get());
    EXPECT_EQ(drift->GetPointQuantity(), 4);

    drift->SetMaxTime(10.0f);
    // With phase 1, Update(2) runs the hooks at controller time 3; the inactive Update(3) logs
    // nothing; UpdateWorld(20) gives 21, which is clamped to the max time of 10.
    drift->SetPhase(1.0f);
    EXPECT_FALSE(drift->Update(2.0f));
    drift->SetActive(false);
    drift->Update(3.0f);
    drift->SetActive(true);
    particles->UpdateWorld(20.0f, true); // through the scene graph, clamped
    const std::vector<std::string> expected = {"system 3.000000", "points 3.000000", "system 10.000000",
                                               "points 10.000000"};
    EXPECT_EQ(drift->calls, expected);
    // Vertex 3 starts at (3, 0, 0), and the two point-motion calls each add (0.01, 0.01, 0.03).
    EXPECT_TRUE(Near(particles->GetVertices()[3], {3.02f, 0.02f, 0.06f}));
    // The system motion kept its zero speeds: nothing moved the set.
    EXPECT_EQ(particles->localTranslate, Vector3::ZERO);
    // The inherited stream operations write a particle controller.
    EXPECT_EQ(SavedBody(drift.get()).size(), CONTROLLER_FIELDS + 40 + 36 * 4);
    particles->DetachController(drift.get());
    EXPECT_EQ(drift->GetPointQuantity(), 0);
}

TEST(PointController, MovesTheActivePointsOfAPolypoint)
{
    RefPointer<Polypoint> points = Points(4, true);
    // Three of the four points are active, so vertex 3 never moves.
    points->SetActiveQuantity(3);
    RefPointer<PointController> controller(new PointController);
    points->AttachController(controller.get());
    ASSERT_EQ(controller->GetPointQuantity(), 4);
    controller->SetMaxTime(10.0f);
    controller->SetSystemLinearSpeed(1.0f);
    controller->SetSystemLinearAxis(Vector3::UNIT_X);
    MoveEveryPoint(*controller);
    for (float time : {1.0f, 2.0f}) EXPECT_FALSE(controller->Update(time));
    // The system translation is 1 + 2 = 3, and vertex 2 moves 1 + 2 = 3 along y.
    EXPECT_TRUE(Near(points->localTranslate, {3, 0, 0}));
    EXPECT_TRUE(Near(points->GetVertices()[2], {2, 3, 0}));
    EXPECT_TRUE(Near(points->GetVertices()[3], {3, 0, 0}));
    // A quarter turn, then a half turn about z: (1,0,0) ends at (0,-1,0).
    EXPECT_TRUE(Near(points->GetNormals()[0], {0, -1, 0}));

    // With no size changes the record shrinks by 4 bytes: 36 bytes of system fields and 32 bytes
    // per point.
    EXPECT_EQ(SavedBody(controller.get()).size(), CONTROLLER_FIELDS + 36 + 32 * 4);
    const std::vector<std::uint8_t> bytes = SaveRecords(points.get());
    RefPointer<Polypoint> loadedPoints = LoadRecords<Polypoint>(bytes);
    ASSERT_TRUE(loadedPoints);
    auto* loaded = loadedPoints->GetControllers()->CastTo<PointController>();
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->GetPointLinearSpeeds()[3], 1.0f);
    EXPECT_EQ(SaveRecords(loadedPoints.get()), bytes);

    // On a particle set (not a polypoint) it does nothing.
    RefPointer<Particles> particles = Set(2);
    // On a Particles the PointController leaves the vertices untouched, even with speeds set.
    RefPointer<PointController> elsewhere(new PointController);
    particles->AttachController(elsewhere.get());
    MoveEveryPoint(*elsewhere);
    elsewhere->SetMaxTime(10.0f);
    elsewhere->Update(1.0f);
    EXPECT_TRUE(Near(particles->GetVertices()[1], {1, 0, 0}));
}
