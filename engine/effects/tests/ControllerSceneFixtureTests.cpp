// The controller scene that scenetool's tests read
// (tools/scenetool/tests/data/controllers/controllers.tnx): under one node,
// a node keyed per set and one keyed with shared times, a morphing mesh, a
// particle set and a point set in motion, a mesh skinned to two named bones,
// and a two-joint chain reaching for a target. The saved bytes must not
// change unnoticed; with KORVANTH_WRITE_FIXTURES set the test writes the file
// instead. The loaded file then animates in the world update.

#include "ControllerBytes.h"

#include "engine/core/Math.h"
#include "engine/core/Node.h"
#include "engine/core/Particles.h"
#include "engine/core/Polypoint.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/IKController.h"
#include "engine/effects/KeyframeController.h"
#include "engine/effects/MorphController.h"
#include "engine/effects/ParticleController.h"
#include "engine/effects/PointController.h"
#include "engine/effects/SkinController.h"
#include "engine/geometry/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <stdexcept>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Path relative to the source tree; MatchSceneFixture takes it as is, while the second test joins
// it to KORVANTH_SOURCE_DIR.
constexpr const char* FIXTURE = "tools/scenetool/tests/data/controllers/controllers.tnx";

// Corners of the face triangle, and also morph target 0.
const Vector3 FACE_BASE[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
// Morph target 1. With weight 0.5 at time 0.5, each vertex lands at base plus half the offset,
// e.g. vertex 2 at (0, 1, -2).
const Vector3 FACE_OFFSET[] = {{0, 0, 2}, {0, 0, 0}, {0, 0, -4}};

// Sets the name and hands the same pointer back, so an object can be made and named in one
// expression.
template <class T>
T* Named(T* object, const char* name)
{
    object->SetName(name);
    return object;
}

// Builds a one-triangle mesh (indices 0, 1, 2) from three copied corners, with every normal +Z.
RefPointer<TriMesh> Triangle(const char* name, const Vector3* corners)
{
    auto* vertices = new Vector3[3];
    std::copy_n(corners, 3, vertices);
    auto* normals = new Vector3[3];
    std::fill_n(normals, 3, Vector3::UNIT_Z);
    return Named(new TriMesh(3, vertices, normals, nullptr, nullptr, 1, Array<std::int32_t>({0, 1, 2})), name);
}

Node* Place(Node* node, const Vector3& translate)
{
    node->localTranslate = translate;
    return node;
}

RefPointer<Node> BuildScene()
{
    RefPointer<Node> root(Named(new Node(10, 1), "root"));

    Node* walker = Named(new Node, "walker");
    auto* walk = Named(new KeyframeController, "walk");
    // Translation keys sit at times 0, 1 and 2. Time 0.5 lies halfway between the first two,
    // giving (5, 0, 0); time 1.5 lies halfway between the last two, giving (10, 5, 0), as the
    // second test checks.
    walk->SetTranslationKeys(3, Array<float>({0, 1, 2}), Array<Vector3>({{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}));
    // Scale runs from 1 at time 0 to 3 at time 2, so time 0.5 gives 1 + 0.25 * 2 = 1.5.
    walk->SetScaleKeys(2, Array<float>({0, 2}), Array<float>({1, 3}));
    walk->SetMaxTime(2.0f);
    walker->AttachController(walk);
    root->AttachChild(walker);

    Node* spinner = Named(new Node, "spinner");
    auto* spin = Named(new KeyframeController, "spin");
    Quaternion quarter;
    quarter.FromAxisAngle(Math::HALF_PI, Vector3::UNIT_Z);
    // One time array drives translation, rotation and scale together; z goes from 5 to 7 over one
    // second, so time 0.5 gives z = 6.
    spin->SetSharedKeys(2, Array<float>({0, 1}), Array<Vector3>({{0, 0, 5}, {0, 0, 7}}),
                        Array<Quaternion>({Quaternion::IDENTITY, quarter}), Array<float>({1, 1}));
    spin->SetRepeatType(Controller::RT_WRAP);
    spin->SetMaxTime(1.0f);
    spinner->AttachController(spin);
    root->AttachChild(spinner);

    RefPointer<TriMesh> face = Triangle("face", FACE_BASE);
    auto* smile = Named(new MorphController, "smile");
    // Two targets of three vertices each; each key below carries one weight, which goes from 0 at
    // time 0 to 1 at time 1, so time 0.5 gives 0.5.
    smile->SetTargetQuantity(2);
    smile->SetTargetLength(3);
    smile->SetTarget(0, Array<Vector3>({FACE_BASE[0], FACE_BASE[1], FACE_BASE[2]}));
    smile->SetTarget(1, Array<Vector3>({FACE_OFFSET[0], FACE_OFFSET[1], FACE_OFFSET[2]}));
    smile->SetFlag(true);
    smile->SetKeyQuantity(2);
    smile->SetKeyTimes(Array<float>({0, 1}));
    smile->SetWeights(0, Array<float>({0}));
    smile->SetWeights(1, Array<float>({1}));
    smile->SetMaxTime(1.0f);
    face->AttachController(smile);
    root->AttachChild(face.get());

    auto* sparks = Named(new Particles(4, Array<Vector3>({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}), nullptr,
                                       nullptr, Array<float>({1, 1, 2, 2}), true, false, false, false, false),
                         "sparks");
    auto* fly = Named(new ParticleController, "fly");
    // Attached before the per-point values below are written; those arrays are indexed 0 to 3, one
    // entry per particle.
    sparks->AttachController(fly);
    fly->SetMaxTime(10.0f);
    fly->SetSystemLinearSpeed(0.5f);
    fly->SetSystemLinearAxis(Vector3::UNIT_Y);
    fly->SetSystemSizeChange(0.25f);
    // At time 0.5, point 3 moves 1.0 * 0.5 along x to (3.5, 0, 0) and point 2's size drops by 0.5
    // * 0.5 to 1.75, while the system speed moves the whole set 0.25 up y. At time 1.5, point 3
    // reaches (5, 0, 0).
    for (int i = 0; i < 4; ++i) {
        fly->GetPointLinearSpeeds()[i] = 1.0f;
        fly->GetPointLinearAxes()[i] = Vector3::UNIT_X;
        fly->GetPointSizeChanges()[i] = -0.5f;
    }
    root->AttachChild(sparks);

    auto* stars =
        Named(new Polypoint(3, Array<Vector3>({{0, 0, 0}, {0, 1, 0}, {0, 2, 0}}),
                            Array<Vector3>({Vector3::UNIT_X, Vector3::UNIT_X, Vector3::UNIT_X}), nullptr, nullptr),
              "stars");
    auto* twinkle = Named(new PointController, "twinkle");
    stars->AttachController(twinkle);
    twinkle->SetMaxTime(10.0f);
    twinkle->SetSystemAngularSpeed(0.5f);
    // The update at 0.5 is expected to move vertex 2 from (0, 2, 0) to (0, 2, 1), a distance of 1,
    // which equals its linear speed 2 times 0.5.
    for (int i = 0; i < 3; ++i) {
        twinkle->GetPointLinearSpeeds()[i] = 2.0f;
        twinkle->GetPointAngularSpeeds()[i] = Math::HALF_PI;
    }
    root->AttachChild(stars);

    // The bones come before the skinned mesh, so that one update poses both.
    Node* hip = Place(Named(new Node, "hip"), {0, 2, 0});
    // Hip at y 2 and knee at y 4 are the skin's only bones; the leg gets no translation of its
    // own, so its world translation stays zero.
    Node* knee = Place(Named(new Node, "knee"), {0, 4, 0});
    root->AttachChild(hip);
    root->AttachChild(knee);
    // The rest corners are far from every expected result, so the checks pass only if the skin
    // overwrote all three vertices.
    const Vector3 rest[] = {{9, 9, 9}, {9, 9, 9}, {9, 9, 9}};
    RefPointer<TriMesh> leg = Triangle("leg", rest);
    auto* skin = Named(new SkinController, "skin");
    skin->SetBoneQuantity(2);
    skin->SetBone(0, hip);
    skin->SetBone(1, knee);
    // Each influence is vertex, weight, offset. Vertex 0 is the hip plus (1, 0, 0) = (1, 2, 0),
    // vertex 1 is the knee plus (-1, 0, 0) = (-1, 4, 0), and vertex 2 is half of each bone plus
    // (0, 0, 1) = (0, 3, 1).
    skin->SetInfluences(0, 2, new SkinController::Influence[2]{{0, 1.0f, {1, 0, 0}}, {2, 0.5f, {0, 0, 1}}});
    skin->SetInfluences(1, 2, new SkinController::Influence[2]{{1, 1.0f, {-1, 0, 0}}, {2, 0.5f, {0, 0, 1}}});
    leg->AttachController(skin);
    root->AttachChild(leg.get());

    // The target comes before the chain it pulls.
    Node* target = Place(Named(new Node, "target"), {2.5f, 1, 0});
    root->AttachChild(target);
    Node* shoulder = Named(new Node, "shoulder");
    Node* elbow = Place(Named(new Node, "elbow"), {1, 0, 0});
    Node* hand = Place(Named(new Node, "hand"), {1, 0, 0});
    shoulder->AttachChild(elbow);
    elbow->AttachChild(hand);
    RefPointer<IKJoint> upper(Named(new IKJoint(shoulder), "upper"));
    // With the shoulder at the origin, two links of length 1 reach at most 2, but the target lies
    // about 2.69 away. The hand can therefore come within 1e-2 of it only through this x
    // translation on the upper joint.
    upper->allowTranslation[0] = true;
    upper->allowRotation[2] = true;
    RefPointer<IKJoint> lower(Named(new IKJoint(elbow), "lower"));
    lower->allowRotation[2] = true;
    RefPointer<IKJoint> end(Named(new IKJoint(hand), "end"));
    RefPointer<IKGoal> reach(Named(new IKGoal(target, hand, 1.0f), "reach"));
    auto* solver = Named(new IKController({upper, lower, end}, {reach}, 20, IKController::END_TO_ROOT), "solver");
    shoulder->AttachController(solver);
    root->AttachChild(shoulder);
    return root;
}

// Looks up a named descendant of the given type. A name that is not found fails the check, and an
// absent or mistyped object throws, which ends the test instead of dereferencing null.
template <class T>
T& Find(Object& root, const char* name)
{
    Object* found = root.FindByName(name);
    EXPECT_TRUE(found) << name;
    T* typed = found ? found->CastTo<T>() : nullptr;
    if (!typed) throw std::runtime_error(std::string("no ") + name);
    return *typed;
}

} // namespace

TEST(ControllerSceneFixture, SavedBytesMatchTheScenetoolFixture)
{
    RefPointer<Node> root = BuildScene();
    RefPointer<Object> loaded = MatchSceneFixture(root.get(), FIXTURE);
    // A null result from MatchSceneFixture ends the test before the checks on the loaded copy.
    if (!loaded) return;
    const std::pair<const char*, const char*> controlled[] = {
        {"walker", "walk"},   {"spinner", "spin"}, {"face", "smile"},     {"sparks", "fly"},
        {"stars", "twinkle"}, {"leg", "skin"},     {"shoulder", "solver"}};
    // Each listed object must have the named controller at the head of its chain.
    for (const auto& [object, controller] : controlled) {
        const Object* found = loaded->FindByName(object);
        ASSERT_TRUE(found && found->GetControllers()) << object;
        EXPECT_STREQ(found->GetControllers()->GetName(), controller);
    }
    const auto* solver = loaded->FindByName("shoulder")->GetControllers()->CastTo<IKController>();
    ASSERT_TRUE(solver);
    // Joint 0 and goal 0 keep the order and names they were given in BuildScene.
    EXPECT_STREQ(solver->GetJoint(0)->GetName(), "upper");
    EXPECT_STREQ(solver->GetGoal(0)->GetName(), "reach");
}

TEST(ControllerSceneFixture, TheLoadedSceneAnimatesInTheWorldUpdate)
{
    // Skipped in writing mode, when the file on disk is what the first test is writing rather than
    // a checked copy.
    if (std::getenv("KORVANTH_WRITE_FIXTURES")) GTEST_SKIP() << "writing the fixtures";
    const std::optional<std::string> bytes =
        platform::paths::ReadFile(platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/" + std::string(FIXTURE)));
    ASSERT_TRUE(bytes);
    SceneStream stream;
    ASSERT_TRUE(stream.LoadFromMemory(bytes->data(), bytes->size())) << stream.GetLastError();
    auto& root = *stream.GetObjectAt(0)->CastTo<Node>();

    root.UpdateWorld(0.5f, true);
    auto& walker = Find<Node>(root, "walker");
    EXPECT_TRUE(Near(walker.worldTranslate, {5, 0, 0}));
    EXPECT_FLOAT_EQ(walker.worldScale, 1.5f);
    EXPECT_TRUE(Near(Find<Node>(root, "spinner").worldTranslate, {0, 0, 6}));
    const Vector3* face = Find<TriMesh>(root, "face").GetVertices();
    for (int j = 0; j < 3; ++j) EXPECT_TRUE(Near(face[j], FACE_BASE[j] + 0.5f * FACE_OFFSET[j])) << j;
    auto& sparks = Find<Particles>(root, "sparks");
    EXPECT_TRUE(Near(sparks.GetVertices()[3], {3.5f, 0, 0}));
    EXPECT_TRUE(Near(sparks.localTranslate, {0, 0.25f, 0}));
    EXPECT_FLOAT_EQ(sparks.GetSizes()[2], 1.75f);
    EXPECT_TRUE(Near(Find<Polypoint>(root, "stars").GetVertices()[2], {0, 2, 1}));
    auto& leg = Find<TriMesh>(root, "leg");
    EXPECT_TRUE(Near(leg.GetVertices()[0], {1, 2, 0}));
    EXPECT_TRUE(Near(leg.GetVertices()[1], {-1, 4, 0}));
    EXPECT_TRUE(Near(leg.GetVertices()[2], {0, 3, 1}));
    EXPECT_EQ(leg.worldTranslate, Vector3::ZERO);
    // The solver's result is checked by distance, within 1e-2, not as an exact position.
    EXPECT_LT((Find<Node>(root, "hand").worldTranslate - Vector3(2.5f, 1, 0)).Length(), 1e-2f);

    root.UpdateWorld(1.5f, true);
    EXPECT_TRUE(Near(walker.worldTranslate, {10, 5, 0}));
    EXPECT_TRUE(Near(sparks.GetVertices()[3], {5, 0, 0}));
}
