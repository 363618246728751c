/*
 * Tests for the IK controller: how it steps joints along one translation axis or around one
 * rotation axis toward goals, how ranges, damping, zero weight sums, order and iteration counts
 * shape the result, and how joints and goals stream, print and are counted. The helpers place
 * parentless nodes, open one axis on a joint and wrap joints and goals in a controller. Slider is
 * a single sliding node that is its own effector; Arm is a two-link chain turning about z. Each
 * controller is built fresh over existing joints and goals, so node positions carry over from one
 * solve to the next.
 */
#include "ControllerBytes.h"

#include "engine/core/Node.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/IKController.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

RefPointer<Node> At(const Vector3& world)
{
    // Both local and world translations are set, so a node with no parent is already in place
    // before any world update runs.
    RefPointer<Node> node(new Node);
    node->localTranslate = world;
    node->worldTranslate = world;
    return node;
}

// An axis of -1 opens nothing; 0, 1 and 2 pick the x, y and z slot of the allow arrays.
RefPointer<IKJoint> Joint(Spatial* node, int translateAxis = -1, int rotateAxis = -1)
{
    RefPointer<IKJoint> joint(new IKJoint(node));
    if (translateAxis >= 0) joint->allowTranslation[static_cast<std::size_t>(translateAxis)] = true;
    if (rotateAxis >= 0) joint->allowRotation[static_cast<std::size_t>(rotateAxis)] = true;
    return joint;
}

RefPointer<IKController> Solver(std::vector<RefPointer<IKJoint>> joints, std::vector<RefPointer<IKGoal>> goals,
                                int iterations, int order = IKController::END_TO_ROOT)
{
    return RefPointer<IKController>(new IKController(std::move(joints), std::move(goals), iterations, order));
}

// A parentless node at the origin that may move along x, its own effector,
// reaching for (5, 2, 0).
struct Slider {
    RefPointer<Node> node = At({0, 0, 0});
    // The target lies off the x axis, so after any number of passes a y distance of 2 remains.
    RefPointer<Node> target = At({5, 2, 0});
    RefPointer<IKJoint> joint = Joint(node.get(), 0);
    RefPointer<IKGoal> goal{new IKGoal(target.get(), node.get(), 1.0f)};

    // Only the node's position lasts between calls; each call builds a new controller that runs
    // the given number of passes.
    float SolveOnce(int iterations = 1)
    {
        RefPointer<IKController> solver = Solver({joint}, {goal}, iterations);
        solver->Update(0.0f);
        return node->localTranslate.x;
    }
};

// Two links of length 1 in the xy plane, turning about z: root at the
// origin, elbow at (1, 0, 0), hand at (2, 0, 0).
struct Arm {
    RefPointer<Node> root{new Node};
    RefPointer<Node> elbow{new Node};
    RefPointer<Node> hand{new Node};
    RefPointer<Node> target;
    std::vector<RefPointer<IKJoint>> joints;
    RefPointer<IKGoal> goal;

    explicit Arm(const Vector3& reach)
    {
        root->AttachChild(elbow.get());
        elbow->AttachChild(hand.get());
        elbow->localTranslate = Vector3(1, 0, 0);
        hand->localTranslate = Vector3(1, 0, 0);
        target = At(reach);
        // The hand's joint opens no axis, so only the root and the elbow turn.
        joints = {Joint(root.get(), -1, 2), Joint(elbow.get(), -1, 2), Joint(hand.get())};
        goal = new IKGoal(target.get(), hand.get(), 1.0f);
    }
    float Distance() const { return (hand->worldTranslate - target->worldTranslate).Length(); }
};

// The arm turns only about z, so the z angle of the ZYX decomposition is its whole rotation.
float ZAngle(const Matrix3& rotation)
{
    float z = 0.0f;
    float y = 0.0f;
    float x = 0.0f;
    rotation.ToEulerAnglesZYX(z, y, x);
    return z;
}

} // namespace

TEST(IKController, TranslationStepsAlongOneAxis)
{
    {
        Slider slider;
        // With only x open, one step puts x at the target's 5 and leaves y at 0.
        EXPECT_FLOAT_EQ(slider.SolveOnce(), 5.0f);
        EXPECT_FLOAT_EQ(slider.node->localTranslate.y, 0.0f);
    }
    {
        Slider slider;
        // The step toward 5 is clamped to the range's top, 3.
        slider.joint->SetTranslationRange(0, -10.0f, 3.0f);
        EXPECT_FLOAT_EQ(slider.SolveOnce(), 3.0f);
    }
    {
        Slider slider;
        // Each step covers half the remaining x distance: 0 to 2.5, then 2.5 + 0.5 * 2.5 = 3.75.
        slider.joint->translationDamping[0] = 0.5f;
        EXPECT_FLOAT_EQ(slider.SolveOnce(), 2.5f);
        EXPECT_FLOAT_EQ(slider.SolveOnce(), 3.75f);
        // The unweighted norm of floats ends the approach once the x step
        // no longer shows beside the y distance.
        EXPECT_NEAR(slider.SolveOnce(20), 5.0f, 1e-3f);
    }
    {
        // A clamped step that ends further away is refused.
        Slider slider;
        // The only allowed x is 11 or more. At 11 the distance to (5, 2) is sqrt(40), about 6.32,
        // which is worse than sqrt(29), about 5.39, from 0.
        slider.joint->SetTranslationRange(0, 11.0f, 20.0f);
        EXPECT_FLOAT_EQ(slider.SolveOnce(), 0.0f);
    }
    {
        // Weights summing to 0 refuse every translation.
        Slider slider;
        RefPointer<Node> other = At({-5, 0, 0});
        slider.goal->weight = 1.0f;
        // A weight of -1 against the first goal's 1 makes the weights sum to 0.
        RefPointer<IKGoal> against(new IKGoal(other.get(), slider.node.get(), -1.0f));
        RefPointer<IKController> solver = Solver({slider.joint}, {slider.goal, against}, 1);
        solver->Update(0.0f);
        EXPECT_FLOAT_EQ(slider.node->localTranslate.x, 0.0f);
    }
}

TEST(IKController, NoIterationsOnlyRefreshTheJoints)
{
    // The hand should land at root + 2 * (2, 0, 0) = (4, 3, 0). Zero and negative counts both only
    // refresh world transforms and turn nothing.
    Arm arm({1, 1, 0});
    arm.root->localTranslate = Vector3(0, 3, 0);
    arm.root->localScale = 2.0f;
    for (int iterations : {0, -5}) {
        RefPointer<IKController> solver = Solver(arm.joints, {arm.goal}, iterations);
        solver->Update(0.0f);
        EXPECT_TRUE(Near(arm.hand->worldTranslate, {4, 3, 0}));
        EXPECT_FLOAT_EQ(arm.hand->worldScale, 2.0f);
        EXPECT_EQ(arm.root->localRotate, Matrix3::IDENTITY);
    }
}

TEST(IKController, TwoLinkArmReachesMonotonicallyAndRespectsItsLimits)
{
    // (1, 1, 0) lies sqrt(2) from the origin, within the arm's reach of 2. The first pass
    // refreshes the chain, and no later pass may move the hand away.
    Arm arm({1, 1, 0});
    RefPointer<IKController> solver = Solver(arm.joints, {arm.goal}, 1);
    solver->Update(0.0f);
    float previous = arm.Distance();
    for (int i = 0; i < 40; ++i) {
        solver->Update(0.0f);
        EXPECT_LE(arm.Distance(), previous) << "pass " << i;
        previous = arm.Distance();
    }
    EXPECT_LT(arm.Distance(), 1e-3f);

    // The root may turn at most 0.1 rad: the hand stops short.
    Arm limited({-1, 1, 0});
    limited.joints[0]->SetRotationRange(2, -0.1f, 0.1f);
    RefPointer<IKController> clamped = Solver(limited.joints, {limited.goal}, 50);
    clamped->Update(0.0f);
    EXPECT_LE(ZAngle(limited.root->localRotate), 0.1f + 1e-5f);
    EXPECT_GT(limited.Distance(), 1.0f);
}

TEST(IKController, TheOrderDecidesWhichJointMovesFirst)
{
    // Root and child both slide along x; the child is the effector.
    struct Chain {
        RefPointer<Node> root{new Node};
        RefPointer<Node> child{new Node};
        RefPointer<Node> target = At({5, 0, 0});
        Chain()
        {
            root->AttachChild(child.get());
            child->localTranslate = Vector3(1, 0, 0);
        }
        float RootAfterOnePass(int order)
        {
            RefPointer<IKGoal> goal(new IKGoal(target.get(), child.get(), 1.0f));
            RefPointer<IKController> solver = Solver({Joint(root.get(), 0), Joint(child.get(), 0)}, {goal}, 1, order);
            solver->Update(0.0f);
            EXPECT_TRUE(Near(child->worldTranslate, {5, 0, 0}));
            return root->localTranslate.x;
        }
    };
    // End first, the child slides 4 on its own and the root stays put. Root first, the root takes
    // the whole 4. The test expects order 2 to behave like ROOT_TO_END.
    EXPECT_FLOAT_EQ(Chain().RootAfterOnePass(IKController::END_TO_ROOT), 0.0f);
    EXPECT_FLOAT_EQ(Chain().RootAfterOnePass(IKController::ROOT_TO_END), 4.0f);
    EXPECT_FLOAT_EQ(Chain().RootAfterOnePass(2), 4.0f);
}

TEST(IKController, MissingNodesAreSkippedAndHugeIterationCountsEndEarly)
{
    Slider slider;
    RefPointer<IKGoal> incomplete(new IKGoal(slider.target.get(), nullptr, 1.0f));
    // The null joint, the joint with no node, the null goal and the goal with no effector are all
    // passed over. The huge count must end once a pass keeps no step.
    RefPointer<IKController> solver =
        Solver({nullptr, Joint(nullptr, 0, 2), slider.joint}, {nullptr, incomplete, slider.goal}, 0x7FFFFFFF);
    slider.joint->translationDamping[0] = 0.5f;
    solver->Update(0.0f); // stops once a pass keeps no step
    EXPECT_NEAR(slider.node->localTranslate.x, 5.0f, 1e-3f);
    // While inactive, Update reports false and leaves the node as it was reset.
    solver->SetActive(false);
    slider.node->localTranslate = Vector3::ZERO;
    EXPECT_FALSE(solver->Update(0.0f));
    EXPECT_EQ(slider.node->localTranslate, Vector3::ZERO);
}

TEST(IKController, StreamsSizesAndPrint)
{
    RefPointer<Node> node(new Node);
    RefPointer<IKGoal> goal(new IKGoal(node.get(), node.get(), 0.5f));
    RefPointer<IKJoint> joint = Joint(node.get(), 0);
    RefPointer<IKController> solver = Solver({joint, joint}, {goal}, 3);
    // A goal body is a weight and two links, 4 + 4 + 4. A joint body is 3 + 9 * 4 + 3 + 9 * 4 + 4
    // link bytes, which is 82.
    EXPECT_EQ(SavedBody(goal.get()).size(), 12u);
    EXPECT_EQ(SavedBody(joint.get()).size(), 82u);
    // 16 is four 32-bit integers, and each of the three slots (two joints, one goal) adds a 4-byte
    // link.
    EXPECT_EQ(SavedBody(solver.get()).size(), CONTROLLER_FIELDS + 16 + 4 * 3);

    const std::string jointText = joint->BuildPrintTree()->ToText(2);
    for (const char* line :
         {"allow trn = ( true false false )", "allow rot = ( false false false )",
          "min trn = (x: -INFINITY, y: -INFINITY, z: -INFINITY)", "max trn = (x: INFINITY, y: INFINITY, z: INFINITY)",
          "damp trn = (x: 1.000000", "min rot = (x: -3.141593", "max rot = (x: 3.141593", "damp rot ="}) {
        EXPECT_NE(jointText.find(line), std::string::npos) << line << "\n" << jointText;
    }
    std::unique_ptr<PrintTree> tree = solver->BuildPrintTree();
    const std::string text = tree->ToText(2);
    for (const char* line : {"joint quantity = 2", "goal quantity = 1", "iterations = 3", "order = END_TO_ROOT",
                             "joints", "goals", "TnxIKJoint", "TnxIKGoal", "weight = 0.500000"}) {
        EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
    }
    // The solver's tree has three children; its second child holds one entry for each of the two
    // joint slots.
    EXPECT_EQ(tree->GetChildQuantity(), 3);
    EXPECT_EQ(tree->GetChild(1)->GetChildQuantity(), 2);
    solver->SetOrder(IKController::ROOT_TO_END);
    EXPECT_NE(solver->BuildPrintTree()->ToText(2).find("order = ROOT_TO_END"), std::string::npos);
    // An order that is neither named value prints no order line.
    solver->SetOrder(7);
    EXPECT_EQ(solver->BuildPrintTree()->ToText(2).find("order ="), std::string::npos);

    // A scene round trip keeps one joint in two slots.
    RefPointer<Node> root(new Node);
    root->AttachChild(node.get());
    root->AttachController(solver.get());
    const std::vector<std::uint8_t> bytes = SaveRecords(root.get());
    RefPointer<Node> loaded = LoadRecords<Node>(bytes);
    ASSERT_TRUE(loaded);
    auto* loadedSolver = loaded->GetControllers()->CastTo<IKController>();
    ASSERT_TRUE(loadedSolver);
    // The shared joint must come back as one object in both slots, and saving again must give the
    // same bytes.
    EXPECT_EQ(loadedSolver->GetJoint(0), loadedSolver->GetJoint(1));
    EXPECT_EQ(loadedSolver->GetGoal(0)->GetTarget(), loaded->GetChild(0));
    EXPECT_EQ(SaveRecords(loaded.get()), bytes);
}

TEST(IKController, TheControllerHoldsItsJointsAndGoalsCounted)
{
    const std::int64_t before = Object::GetLiveCount();
    {
        RefPointer<IKController> solver = Solver({new IKJoint, new IKJoint}, {new IKGoal}, 1);
        // The controller, two joints and one goal make four live objects.
        EXPECT_EQ(Object::GetLiveCount() - before, 4);
    }
    EXPECT_EQ(Object::GetLiveCount(), before);

    // A goal the file also lists at top level, and a joint two controllers
    // share: each dies once, with its last holder (under ASan).
    ByteWriter file;
    file.TopLevel();
    // Object 1 is a controller whose fields are four integers followed by a link to joint 2 and a
    // link to goal 3.
    ControllerHead(file, "TnxIKController", 1, 0).I32(1).I32(1).I32(2).I32(0).U32(2).U32(3);
    file.TopLevel();
    // A joint record: three translation flags, nine floats, three rotation flags, nine floats,
    // then a null node link.
    file.Str("TnxIKJoint").ObjectFields(2);
    for (int i = 0; i < 3; ++i) file.Bool8(0);
    for (int i = 0; i < 9; ++i) file.F32(1);
    for (int i = 0; i < 3; ++i) file.Bool8(0);
    for (int i = 0; i < 9; ++i) file.F32(1);
    file.U32(0);
    file.TopLevel();
    // Goal 3 has weight 1 and null target and effector links.
    file.Str("TnxIKGoal").ObjectFields(3).F32(1).U32(0).U32(0);
    file.TopLevel();
    // Controller 4 links the same joint 2 and lists no goal, so joint 2 has two holders.
    ControllerHead(file, "TnxIKController", 4, 0).I32(1).I32(0).I32(2).I32(1).U32(2);
    {
        SceneStream stream;
        ASSERT_TRUE(stream.LoadBuffer(file.bytes.data(), file.bytes.size(), 0)) << stream.GetLastError();
        // The four records give four live objects; none is duplicated through the shared links.
        EXPECT_EQ(Object::GetLiveCount() - before, 4);
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveBuffer(saved));
        EXPECT_EQ(saved, file.bytes);
    }
    EXPECT_EQ(Object::GetLiveCount(), before);
}
