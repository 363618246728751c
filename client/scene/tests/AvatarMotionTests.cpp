// The avatars' motion on avatars built in the test: the speed profile, the
// lean, the remote avatar's heading and arrival, the wall probes, ground
// following with the bob, and the shadow's ground probe.

#include "client/scene/Avatar.h"
#include "client/scene/tests/SceneTestSupport.h"

#include "engine/core/FactoryRegistry.h"
#include "engine/core/Math.h"
#include "platform/crt/Random.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace korvanth::client::test {
namespace {

using Tnx::Matrix3;
using Tnx::RefPointer;
using Tnx::Vector2;
using Tnx::Vector3;

// The expected headings below are in these engine constants.
constexpr float PI = Tnx::Math::PI;
constexpr float HALF_PI = Tnx::Math::HALF_PI;

// The avatars with their shadow made as a load makes it.
template <class Base>
class WithShadow : public Base {
public:
    using Base::Base;
    using Base::CreateShadow;
};

// A node whose picks are recorded (origin and direction of each ray).
class RecordingNode : public Tnx::Node {
public:
    struct Ray {
        Vector3 origin;
        Vector3 direction;
    };
    // Each ray is recorded, then the pick is passed on unchanged, so the results are what a plain
    // Node returns.
    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override
    {
        rays.push_back({origin, direction});
        Tnx::Node::Pick(origin, direction, results);
    }
    std::vector<Ray> rays;
};

// An avatar with a body (8 wide, 50 high) standing on its origin.
template <class A>
RefPointer<A> MakeAvatar(const float* clock)
{
    // The box spans x and y from -4 to 4 and z from 0 to 50, and is named as the avatar's mesh so
    // the avatar finds it.
    RefPointer<A> avatar(new A(clock));
    avatar->AttachChild(MakeBox(Avatar::MESH_NAME, Vector3(-4, -4, 0), Vector3(4, 4, 50)).get());
    return avatar;
}

// Heading about z, lean about x, no roll: the rotation a walking avatar should carry.
Matrix3 EulerZXY(float z, float x)
{
    Matrix3 m;
    m.FromEulerAnglesZXY(z, x, 0.0f);
    return m;
}

// All nine entries must be finite.
bool IsFinite(const Matrix3& m)
{
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c) {
            if (!std::isfinite(m[r][c]))
                return false;
        }
    }
    return true;
}

bool IsFinite(const Vector3& v)
{
    return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z);
}

TEST(Avatar, TypesAreTheirOwnAndNoneIsInTheFactory)
{
    const float clock = 0.0f;
    RefPointer<Avatar> local(new LocalAvatar(&clock));
    RefPointer<Avatar> remote(new RemoteAvatar(&clock));
    EXPECT_STREQ(local->GetTypeInfo().GetName(), "TnxLocalAvatar");
    EXPECT_STREQ(remote->GetTypeInfo().GetName(), "TnxRemoteAvatar");
    EXPECT_STREQ(Avatar::TYPE.GetName(), "TnxAvatar");
    EXPECT_TRUE(local->IsKindOf(Avatar::TYPE));
    EXPECT_TRUE(remote->IsKindOf(Tnx::Node::TYPE));
    EXPECT_STREQ(local->GetName(), "local_avatar");
    for (const char* name : {"TnxAvatar", "TnxLocalAvatar", "TnxRemoteAvatar"})
        EXPECT_EQ(Tnx::FactoryRegistry::Instance().Find(name), nullptr) << name;

    // As constructed: no speed, no heading, no shadow, not moving.
    EXPECT_FALSE(local->IsMoving());
    EXPECT_EQ(local->GetHeading(), 0.0f);
    EXPECT_EQ(local->GetShadowNode(), nullptr);
    // The child count stays at 1 afterwards, so the call added nothing.
    local->ShowShadow(true); // nothing without a shadow
    EXPECT_EQ(local->GetQuantity(), 1);
}

// Speed rises 0.03 ws a frame up to 0.98 ws and falls 0.02 ws a frame to 0; with ws = 4, frame 10
// gives 1.2, and frame 33 would give 0.99 ws but is capped at 3.92.
TEST(Avatar, TheSpeedGrowsToNinetyEightPercentAndFallsToRestMovingTheSameWay)
{
    float clock = 0.0f;
    RefPointer<LocalAvatar> avatar = MakeAvatar<LocalAvatar>(&clock);
    const float ws = 4.0f;
    avatar->walkForward = true;
    for (int frame = 1; frame <= 40; ++frame) {
        const Vector3 before = avatar->localTranslate;
        // The lean is a static shared by all avatars and read before the update, because the
        // step's horizontal length is speed * cos(lean) under the lean this frame walks with.
        const float lean = Avatar::GetLean(); // the rotation this frame walks with
        avatar->Update(nullptr, 0.04f, ws);
        const float expected = std::min(0.03f * static_cast<float>(frame), 0.98f) * ws;
        ASSERT_NEAR(avatar->GetSpeed(), expected, 1e-5f) << "frame " << frame;
        const Vector3 step = avatar->localTranslate - before;
        EXPECT_NEAR(Vector2(step.x, step.y).Length(), avatar->GetSpeed() * std::cos(lean), 1e-4f);
        EXPECT_LT(step.y, 0.0f) << "the way it faces (-y at heading 0)";
    }
    EXPECT_NEAR(avatar->GetSpeed(), 0.98f * ws, 1e-5f);

    avatar->walkForward = false;
    for (int frame = 1; frame <= 49; ++frame) {
        const Vector3 before = avatar->localTranslate;
        avatar->Update(nullptr, 0.04f, ws);
        // 0.98 - 0.02 * 49 = 0, so at frame 49 the speed is 0 and no coasting is checked for that
        // frame.
        ASSERT_NEAR(avatar->GetSpeed(), std::max(0.98f - 0.02f * static_cast<float>(frame), 0.0f) * ws, 1e-5f)
            << "frame " << frame;
        if (frame < 49) {
            EXPECT_LT(avatar->localTranslate.y, before.y) << "coasting on, frame " << frame;
        }
    }
    // The float sums may leave a crumb of speed for one more frame.
    avatar->Update(nullptr, 0.04f, ws);
    EXPECT_FALSE(avatar->IsMoving()) << "at rest";
    EXPECT_EQ(avatar->GetWalkDirection(), -1.0f) << "the direction stays";

    // Backward walks the other way; the turn keys turn by the turn step.
    avatar->walkBackward = true;
    avatar->turnLeft = true;
    const float heading = avatar->GetHeading();
    const Vector3 before = avatar->localTranslate;
    avatar->Update(nullptr, 0.04f, ws);
    EXPECT_EQ(avatar->GetWalkDirection(), 1.0f);
    EXPECT_GT(avatar->localTranslate.y, before.y);
    EXPECT_FLOAT_EQ(avatar->GetHeading(), heading + 0.04f);
    avatar->turnRight = true;
    avatar->Update(nullptr, 0.04f, ws);
    EXPECT_FLOAT_EQ(avatar->GetHeading(), heading + 0.04f) << "left and right cancel";
}

TEST(Avatar, TheLeanSmoothsTowardAQuarterRadianAtFullSpeedAndSurvivesAZeroStep)
{
    float clock = 0.0f;
    RefPointer<LocalAvatar> avatar = MakeAvatar<LocalAvatar>(&clock);
    avatar->SetHeading(0.7f);
    avatar->walkForward = true;
    const float ws = 5.0f;
    // The lean is a static, so this starts from whatever earlier avatars left and follows the same
    // filter step by step.
    float lean = Avatar::GetLean();
    for (int frame = 0; frame < 60; ++frame) {
        avatar->Update(nullptr, 0.0f, ws);
        // lean' = 0.1 * (9 lean + 0.25 * speed / ws); e.g. from 0 at speed 0.03 ws, lean' =
        // 0.00075. At a steady 0.98 ws it settles at 0.245, above 0.2.
        lean = 0.1f * (9.0f * lean + 0.25f * (avatar->GetSpeed() / ws));
        ASSERT_NEAR(Avatar::GetLean(), lean, 1e-6f) << "frame " << frame;
    }
    EXPECT_GT(Avatar::GetLean(), 0.2f);
    const Matrix3 expected = EulerZXY(0.7f, Avatar::GetLean());
    for (int r = 0; r < 3; ++r) {
        for (int c = 0; c < 3; ++c)
            EXPECT_FLOAT_EQ(avatar->localRotate[r][c], expected[r][c]);
    }
    // Facing (sin h, -cos h) at heading h.
    const Vector3 before = avatar->localTranslate;
    // With heading 0.7 the step's direction is about (0.644, -0.765).
    avatar->Update(nullptr, 0.0f, ws);
    Vector2 way(avatar->localTranslate.x - before.x, avatar->localTranslate.y - before.y);
    way.Unitize();
    EXPECT_NEAR(way.x, std::sin(0.7f), 1e-5f);
    EXPECT_NEAR(way.y, -std::cos(0.7f), 1e-5f);

    // A frame of no length (and the walk step of 0 a load sets): nothing
    // divides by it.
    avatar->walkForward = false;
    avatar->SetWalkStep(0.0f);
    for (int frame = 0; frame < 3; ++frame)
        avatar->Update(nullptr, 0.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(Avatar::GetLean()));
    EXPECT_TRUE(IsFinite(avatar->localRotate));
    EXPECT_TRUE(IsFinite(avatar->localTranslate));
    EXPECT_TRUE(IsFinite(avatar->worldBound.center));

    // A remote avatar with a step of 0 stays at x = 0 however far its target is.
    RefPointer<RemoteAvatar> remote = MakeAvatar<RemoteAvatar>(&clock);
    remote->SetTarget(Vector2(100, 0));
    remote->Update(nullptr, 0.0f, 0.0f);
    EXPECT_TRUE(std::isfinite(RemoteAvatar::GetLean()));
    EXPECT_TRUE(IsFinite(remote->localRotate));
    EXPECT_EQ(remote->localTranslate.x, 0.0f) << "a step of 0 goes nowhere";
}

TEST(RemoteAvatar, FacesItsTarget)
{
    const float clock = 0.0f;
    struct Case {
        const char* what;
        Vector2 target;
        float heading;
    } cases[] = {
        {"due -y", Vector2(3, -50), 0.0f},
        {"due +x", Vector2(53, 0), HALF_PI},
        {"due +y", Vector2(3, 50), PI},
        {"due -x", Vector2(-47, 0), -HALF_PI},
    };
    // From (3, 0): a target 50 away along -y gives heading 0, +x gives pi / 2, +y gives pi and -x
    // gives -pi / 2, which matches facing (sin h, -cos h). SetTarget sets the rotation at once.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPointer<RemoteAvatar> avatar = MakeAvatar<RemoteAvatar>(&clock);
        avatar->localTranslate = Vector3(3, 0, 7);
        avatar->SetTarget(c.target);
        EXPECT_EQ(avatar->GetTarget(), c.target);
        EXPECT_FLOAT_EQ(avatar->GetHeading(), c.heading);
        Matrix3 rotation;
        rotation.FromAxisAngle(Vector3::UNIT_Z, avatar->GetHeading());
        EXPECT_EQ(avatar->localRotate, rotation);
    }

    // A target that is not finite changes nothing.
    RefPointer<RemoteAvatar> avatar = MakeAvatar<RemoteAvatar>(&clock);
    avatar->SetTarget(Vector2(50, 0));
    const Matrix3 rotation = avatar->localRotate;
    // NaN or infinite targets are ignored: the target, heading and rotation keep the values from
    // (50, 0).
    for (const Vector2& bad : {Vector2(NAN, 0), Vector2(0, INFINITY), Vector2(-INFINITY, NAN)}) {
        avatar->SetTarget(bad);
        EXPECT_EQ(avatar->GetTarget(), Vector2(50, 0));
        EXPECT_FLOAT_EQ(avatar->GetHeading(), HALF_PI);
        EXPECT_EQ(avatar->localRotate, rotation);
    }
    avatar->Update(nullptr, 0.0f, 4.0f);
    EXPECT_TRUE(IsFinite(avatar->localTranslate));
    // The next update walks a full step of 4 toward (50, 0), so x goes from 0 to 4.
    EXPECT_EQ(avatar->localTranslate.x, 4.0f);
}

TEST(RemoteAvatar, ArrivesExactlyOnTargetsWithinOneStep)
{
    const float clock = 0.0f;
    // A fixed seed keeps the 100 random directions the same on every run.
    platform::crt::Srand(4711);
    const float ws = 4.0f;
    int arrivals = 0;
    for (int i = 0; i < 100; ++i) {
        const float angle = Tnx::Math::UnitRandom() * Tnx::Math::TWO_PI;
        const Vector2 from(200.0f * Tnx::Math::SymmetricRandom(), 200.0f * Tnx::Math::SymmetricRandom());
        for (const float share : {0.3f, 0.6f, 0.99f}) {
            RefPointer<RemoteAvatar> avatar = MakeAvatar<RemoteAvatar>(&clock);
            avatar->localTranslate = Vector3(from.x, from.y, 0);
            const Vector2 target = from + Vector2(std::cos(angle), std::sin(angle)) * (share * ws);
            avatar->SetTarget(target);
            avatar->Update(nullptr, 0.0f, ws);
            // Exact equality: within one step the avatar is placed on the target, not stepped
            // toward it, so no rounding creeps in.
            ASSERT_EQ(Vector2(avatar->localTranslate.x, avatar->localTranslate.y), target)
                << "direction " << i << ", " << share << " of a step";
            ++arrivals;
        }
    }
    EXPECT_EQ(arrivals, 300);

    // Farther away it steps by the walk step, leaning forward.
    RefPointer<RemoteAvatar> walker = MakeAvatar<RemoteAvatar>(&clock);
    walker->SetTarget(Vector2(0, -100));
    const float lean = RemoteAvatar::GetLean();
    walker->Update(nullptr, 0.0f, ws);
    EXPECT_FLOAT_EQ(walker->localTranslate.y, -ws);
    // A full step counts as speed / ws = 1 in the lean filter, so the lean moves by 0.1 * (9 lean
    // + 0.25).
    EXPECT_FLOAT_EQ(RemoteAvatar::GetLean(), 0.1f * (9.0f * lean + 0.25f));
    EXPECT_TRUE(walker->IsMoving());

    // Within 0.0001 it is put on the target, its rotation and lean as they
    // were.
    RefPointer<RemoteAvatar> near = MakeAvatar<RemoteAvatar>(&clock);
    near->localTranslate = Vector3(10, 10, 0);
    // 0.00005 is under the 0.0001 snap distance: the avatar is placed on the target with rotation
    // and lean untouched.
    near->SetTarget(Vector2(10.00005f, 10));
    const Matrix3 rotation = near->localRotate;
    const float leanBefore = RemoteAvatar::GetLean();
    near->Update(nullptr, 0.0f, ws);
    EXPECT_EQ(near->localTranslate.x, 10.00005f);
    EXPECT_EQ(near->localTranslate.y, 10.0f);
    EXPECT_EQ(near->localRotate, rotation);
    EXPECT_EQ(RemoteAvatar::GetLean(), leanBefore);
}

TEST(LocalAvatar, ProbesStopAtTheFirstWallAndTurningGoesOn)
{
    float clock = 0.0f;
    const float ws = 4.0f;
    const float heading = 0.3f;
    const float turn = 0.02f;
    // The turn key turns first: the probes look from the new heading.
    const float probing = heading + turn;
    struct Case {
        const char* what;
        bool wall;
    } cases[] = {{"no wall: all three probes", false}, {"a wall 5 ahead of the first probe", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RefPointer<RecordingNode> parent(new RecordingNode);
        RefPointer<LocalAvatar> avatar = MakeAvatar<LocalAvatar>(&clock);
        parent->AttachChild(avatar.get());
        avatar->SetHeading(heading);
        avatar->walkForward = true;
        avatar->turnLeft = true;
        // The first frame's speed is 0.03 ws: the first probe starts 20 +
        // 0.03 ws ahead along (sin h, -cos h).
        const Vector2 ahead(std::sin(probing), -std::cos(probing));
        if (c.wall) {
            const float face = 20.0f + 0.03f * ws + 5.0f;
            RefPointer<Tnx::Node> wall(new Tnx::Node);
            wall->AttachChild(MakeBox("wall", Vector3(-50, -face - 20, 0), Vector3(50, -face, 100)).get());
            Matrix3 facing;
            facing.FromAxisAngle(Vector3::UNIT_Z, probing);
            wall->localRotate = facing;
            parent->AttachChild(wall.get());
        }
        parent->UpdateWorld(0.0f, true);

        avatar->Update(nullptr, turn, ws);
        // The probes point along the facing and turned by +0.6283185 and -0.7853982 radians; the
        // direction angle is heading - pi / 2 + offset, so offset 0 gives (sin h, -cos h).
        const float angles[3] = {0.0f, 0.6283185f, -0.7853982f};
        // With the wall only the first probe runs, since probing stops at the first hit; without
        // it all three run.
        ASSERT_EQ(parent->rays.size(), c.wall ? 1u : 3u);
        for (std::size_t k = 0; k < parent->rays.size(); ++k) {
            SCOPED_TRACE(k);
            const float a = probing - HALF_PI + angles[k];
            const Vector3 d(std::cos(a), std::sin(a), 0.0f);
            EXPECT_NEAR(parent->rays[k].direction.x, d.x, 1e-6f);
            EXPECT_NEAR(parent->rays[k].direction.y, d.y, 1e-6f);
            EXPECT_EQ(parent->rays[k].direction.z, 0.0f);
            // Each probe starts 20 + 0.12 along its own direction, 35 above the avatar's origin.
            const Vector3 origin = d * (0.03f * ws + 20.0f) + Vector3(0, 0, 35);
            EXPECT_NEAR((parent->rays[k].origin - origin).Length(), 0.0f, 1e-4f);
        }
        EXPECT_NEAR(parent->rays[0].direction.x, ahead.x, 1e-6f);
        EXPECT_NEAR(parent->rays[0].direction.y, ahead.y, 1e-6f);
        if (c.wall) {
            // A hit cancels the walk for the frame: speed 0 and no movement, while the turn has
            // already been applied.
            EXPECT_EQ(avatar->GetSpeed(), 0.0f);
            EXPECT_FALSE(avatar->IsMoving());
            EXPECT_EQ(Vector2(avatar->localTranslate.x, avatar->localTranslate.y), Vector2(0, 0));
        } else {
            EXPECT_NEAR(avatar->GetSpeed(), 0.03f * ws, 1e-6f);
        }
        EXPECT_FLOAT_EQ(avatar->GetHeading(), probing) << "turning keeps working";
    }

    // Without a parent there is nothing to probe: the avatar walks on.
    RefPointer<LocalAvatar> alone = MakeAvatar<LocalAvatar>(&clock);
    alone->walkForward = true;
    // Without a parent there is no scene to pick, so no wall is reported and the avatar moves.
    EXPECT_FALSE(alone->ProbeWall(0.0f));
    alone->Update(nullptr, 0.0f, ws);
    EXPECT_TRUE(alone->IsMoving());
}

// The client's layout: the scene model and the avatar side by side under
// the opaque-objects node.
struct Scene {
    // The ground model's children go under a RecordingNode, so every pick against the model is
    // recorded; the shadow is made as a load makes it, and world and render states are updated
    // once.
    explicit Scene(const float* clock)
    {
        opaque = new Tnx::Node;
        model = new RecordingNode;
        RefPointer<Tnx::Node> ground = MakeGroundModel();
        for (int i = 0; i < ground->GetQuantity(); ++i)
            model->AttachChild(ground->GetChild(i));
        opaque->AttachChild(model.get());
        avatar = MakeAvatar<WithShadow<LocalAvatar>>(clock);
        avatar->CreateShadow();
        opaque->AttachChild(avatar.get());
        opaque->UpdateWorld(0.0f, true);
        opaque->UpdateRenderStates();
    }
    RefPointer<Tnx::Node> opaque;
    RefPointer<RecordingNode> model;
    RefPointer<WithShadow<LocalAvatar>> avatar;
};

TEST(LocalAvatar, WalkingIntoTheWallStopsBeforeIt)
{
    float clock = 0.0f;
    Scene scene(&clock);
    scene.avatar->walkForward = true;
    // 400 frames of walk step 5 with no turn key held would pass the north wall; the avatar must
    // stop in front of it instead.
    for (int frame = 0; frame < 400; ++frame) {
        clock += 0.02f;
        scene.avatar->Update(scene.model.get(), 0.05f, 5.0f);
    }
    EXPECT_FALSE(scene.avatar->IsMoving()) << "stopped at the wall";
    EXPECT_GT(scene.avatar->localTranslate.y, GroundLayout::WALL_NORTH_Y);
    EXPECT_LT(scene.avatar->localTranslate.y, GroundLayout::WALL_NORTH_Y + 40.0f);
}

// The ground probes among the model's picks (the wall probes reach it
// through the opaque-objects node too).
int DownwardRays(const RecordingNode& model)
{
    // Wall probes are horizontal, so only rays along exactly -z, the ground and shadow probes, are
    // counted.
    int count = 0;
    for (const RecordingNode::Ray& ray : model.rays)
        count += ray.direction == -Vector3::UNIT_Z ? 1 : 0;
    return count;
}

TEST(Avatar, FollowsTheGroundWithTheBobAndKeepsItsShadowOnTheLowestSurface)
{
    float clock = 0.0f;
    Scene scene(&clock);
    Avatar& avatar = *scene.avatar;
    ASSERT_NE(avatar.GetShadowNode(), nullptr);
    EXPECT_EQ(avatar.GetChild(1), avatar.GetShadowNode()) << "the shadow is the second child";

    struct Case {
        const char* what;
        Vector2 at;
        float clock;
        float ground; // nearest surface
        float lowest; // farthest surface
    } cases[] = {
        {"on the ground", Vector2(0, 0), 0.0f, 0.0f, 0.0f},
        {"on the ground, bobbing", Vector2(-30, 20), 1.3f, 0.0f, 0.0f},
        {"on the step", Vector2(150, 0), 2.1f, GroundLayout::STEP_TOP, 0.0f},
        {"on the step, bobbing down", Vector2(150, 50), 4.4f, GroundLayout::STEP_TOP, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        avatar.localTranslate = Vector3(c.at.x, c.at.y, 0);
        clock = c.clock;
        scene.model->rays.clear();
        avatar.Update(scene.model.get(), 0.0f, 4.0f);
        // Height is the nearest surface plus 2 sin(clock); e.g. clock 1.3 on the ground gives 2 *
        // 0.9636 = 1.927.
        const float height = c.ground + 2.0f * std::sin(c.clock);
        EXPECT_FLOAT_EQ(avatar.localTranslate.z, height);
        // The shadow's local z is lowest - height + 30, which holds it 30 above the farthest
        // surface whatever the avatar stands on; on the step that is the ground below it.
        EXPECT_FLOAT_EQ(avatar.GetShadowNode()->localTranslate.z, c.lowest - height + 30.0f);
        EXPECT_EQ(avatar.worldTranslate, avatar.localTranslate) << "world updated";
        EXPECT_EQ(DownwardRays(*scene.model), 2) << "the ground and the shadow's probe";
    }

    // Hidden, the shadow is not probed for; shown again, it is.
    avatar.ShowShadow(false);
    EXPECT_TRUE(avatar.GetShadowNode()->forceCull);
    scene.model->rays.clear();
    avatar.Update(scene.model.get(), 0.0f, 4.0f);
    EXPECT_EQ(DownwardRays(*scene.model), 1);
    avatar.ShowShadow(true);
    EXPECT_FALSE(avatar.GetShadowNode()->forceCull);
    scene.model->rays.clear();
    avatar.Update(scene.model.get(), 0.0f, 4.0f);
    EXPECT_EQ(DownwardRays(*scene.model), 2);
}

TEST(Avatar, OverNothingTheHeightStaysWithinTheBobOfTheLastGround)
{
    float clock = 0.5f;
    Scene scene(&clock);
    Avatar& avatar = *scene.avatar;
    avatar.localTranslate = Vector3(150, 0, 0);
    avatar.Update(scene.model.get(), 0.0f, 4.0f);
    // Standing on the step at clock 0.5 the height is STEP_TOP + 2 sin(0.5).
    EXPECT_FLOAT_EQ(avatar.localTranslate.z, GroundLayout::STEP_TOP + 2.0f * std::sin(clock));

    avatar.localTranslate.x = 5000.0f; // far beyond the ground's edge
    // Far past the ground's edge no surface is hit, so every frame stays within the bob of the
    // last ground found, STEP_TOP.
    for (int frame = 0; frame < 1000; ++frame) {
        clock += 0.05f;
        avatar.Update(scene.model.get(), 0.0f, 4.0f);
        ASSERT_NEAR(avatar.localTranslate.z, GroundLayout::STEP_TOP, 2.0f + 1e-4f) << "frame " << frame;
    }
    EXPECT_FLOAT_EQ(avatar.localTranslate.z, GroundLayout::STEP_TOP + 2.0f * std::sin(clock));

    // An avatar that never had ground below keeps the height it had.
    RefPointer<LocalAvatar> floating = MakeAvatar<LocalAvatar>(&clock);
    floating->localTranslate = Vector3(0, 0, 40);
    for (int frame = 0; frame < 1000; ++frame) {
        clock += 0.05f;
        // With no model and never any ground below, the height bobs around the 40 it started at.
        floating->Update(nullptr, 0.0f, 4.0f);
        ASSERT_NEAR(floating->localTranslate.z, 40.0f, 2.0f + 1e-4f) << "frame " << frame;
    }
}

} // namespace
} // namespace korvanth::client::test
