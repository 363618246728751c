#include "SceneGraphTestClasses.h"
#include "TestClasses.h"

#include "engine/core/DlodNode.h"
#include "engine/core/SwitchNode.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A node of type N with three test geometries in front of a default camera.
template <class N>
struct ThreeChildren {
    RefPointer<N> node = new N(3, 1);
    RefPointer<TestGeometry> child[3] = {MakeTestGeometry({{0, 0, 1.5f}}, "c0"), MakeTestGeometry({{0, 0, 1.5f}}, "c1"),
                                         MakeTestGeometry({{0, 0, 1.5f}}, "c2")};
    RefPointer<TestController> clock[3] = {new TestController, new TestController, new TestController};
    RecordingRenderer renderer;
    RefPointer<Camera> camera = new Camera;

    ThreeChildren()
    {
        for (int i = 0; i < 3; ++i) {
            node->AttachChild(child[i]);
            child[i]->AttachController(clock[i]);
        }
        renderer.SetCamera(camera);
    }
    std::vector<int> Draws() const { return {child[0]->draws, child[1]->draws, child[2]->draws}; }
    std::vector<int> Picks() const { return {child[0]->picks, child[1]->picks, child[2]->picks}; }
    std::vector<int> Updates() const { return {clock[0]->updates, clock[1]->updates, clock[2]->updates}; }
};

} // namespace

TEST(SwitchNode, DrawsAndPicksTheActiveChildOnly)
{
    ThreeChildren<SwitchNode> s;
    EXPECT_EQ(s.node->GetActiveChild(), SwitchNode::NO_CHILD);
    s.node->UpdateWorld(0, true);
    EXPECT_EQ(s.Updates(), (std::vector<int>{1, 1, 1})) << "the world pass reaches every child";

    // clang-format off
    const struct {
        int active;
        std::vector<int> drawn;
    } cases[] = {
        {-1, {0, 0, 0}},
        {1, {0, 1, 0}},
        {3, {0, 0, 0}},   // beyond the slots
        {-2, {0, 0, 0}},  // below -1
        {2, {0, 0, 1}},
    };
    // clang-format on
    for (const auto& c : cases) {
        SCOPED_TRACE(c.active);
        for (auto& child : s.child) {
            child->draws = 0;
            child->picks = 0;
        }
        s.node->SetActiveChild(c.active);
        s.renderer.DrawScene(s.node);
        EXPECT_EQ(s.Draws(), c.drawn);
        Spatial::PickArray picks;
        s.node->Pick(Vector3(0, 0, -5), Vector3::UNIT_Z, picks);
        EXPECT_EQ(s.Picks(), c.drawn);
        EXPECT_EQ(s.node->GetActiveChild(), c.active) << "kept as set";
    }

    // A ray that misses the node's bound picks nothing, active child or not.
    s.child[2]->picks = 0;
    Spatial::PickArray picks;
    s.node->Pick(Vector3(50, 0, -5), Vector3::UNIT_Z, picks);
    EXPECT_EQ(s.child[2]->picks, 0);

    // An empty active slot draws nothing.
    s.node->DetachChild(s.child[2]);
    s.child[2]->draws = 0;
    s.renderer.DrawScene(s.node);
    EXPECT_EQ(s.Draws(), (std::vector<int>{0, 0, 0}));

    const std::unique_ptr<PrintTree> tree = s.node->BuildPrintTree();
    EXPECT_EQ(tree->GetLineQuantity(), 1);
    EXPECT_EQ(*tree->GetString(0), "TnxSwitchNode");
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxNode");
}

TEST(DlodNode, ChoosesTheChildWhoseRangeHoldsTheCameraDistance)
{
    const struct {
        const char* label;
        float ranges[2][2];
        float distance;
        int chosen;
    } cases[] = {
        // World scale 2: [0, 20) and [20, 100) in the world.
        {"near", {{0, 10}, {10, 50}}, 15, 0},
        {"far", {{0, 10}, {10, 50}}, 25, 1},
        {"beyond", {{0, 10}, {10, 50}}, 100, SwitchNode::NO_CHILD},
        {"on the boundary: half open", {{0, 10}, {10, 50}}, 20, 1},
        {"overlap: the lowest index wins", {{0, 20}, {10, 30}}, 15, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        RefPointer<DlodNode> node = new DlodNode(2, 1);
        RefPointer<TestGeometry> near = MakeTestGeometry({{0, 0, 0}}, "near");
        RefPointer<TestGeometry> far = MakeTestGeometry({{0, 0, 0}}, "far");
        node->AttachChild(near);
        node->AttachChild(far);
        node->localScale = 2;
        node->localTranslate = Vector3(1, 2, 3);
        node->SetModelCenter(Vector3(0.5f, 0, 0)); // world centre (2, 2, 3)
        for (int i = 0; i < 2; ++i) node->SetModelDistance(i, c.ranges[i][0], c.ranges[i][1]);
        RefPointer<Camera> camera = new Camera;
        camera->SetLocation(Vector3(2, 2, 3 - c.distance));
        node->SelectLevel(*camera);
        EXPECT_EQ(node->GetWorldCenter(), Vector3(2, 2, 3));
        EXPECT_EQ(node->GetWorldMaxDistanceSquared(0), 4 * c.ranges[0][1] * c.ranges[0][1]);
        EXPECT_EQ(node->GetActiveChild(), c.chosen);
    }
}

TEST(DlodNode, DrawRunsTheRealUpdateThenDrawsTheChoice)
{
    ThreeChildren<DlodNode> d;
    EXPECT_EQ(d.node->GetModelCenter(), Vector3::ZERO) << "built in code: the origin";
    EXPECT_EQ(d.node->GetUpdateTime(), -FLT_MAX);
    d.node->SetModelDistance(0, 0, 1);
    d.node->SetModelDistance(1, 1, 2);
    d.node->SetModelDistance(2, 2, 3);
    RefPointer<TestController> own = new TestController;
    d.node->AttachController(own);

    // The world pass only records the time.
    d.node->UpdateWorld(4, true);
    EXPECT_EQ(d.node->GetUpdateTime(), 4.0f);
    EXPECT_EQ(own->updates, 0);
    EXPECT_EQ(d.Updates(), (std::vector<int>{0, 0, 0}));

    // The draw runs the node's controllers and every child's update with
    // that time, then draws the chosen child.
    d.camera->SetFrustum(1, 10, -1, 1, 1, -1);
    d.camera->SetLocation(Vector3(0, 0, -1.5f));
    d.node->Draw(d.renderer);
    EXPECT_EQ(own->updates, 1);
    EXPECT_EQ(own->lastTime, 4.0f);
    EXPECT_EQ(d.Updates(), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(d.node->GetActiveChild(), 1);
    EXPECT_EQ(d.Draws(), (std::vector<int>{0, 1, 0}));

    // Without a camera: no choice, nothing drawn, the previous choice kept.
    d.renderer.SetCamera(nullptr);
    d.node->Draw(d.renderer);
    EXPECT_EQ(own->updates, 1);
    EXPECT_EQ(d.node->GetActiveChild(), 1);
    EXPECT_EQ(d.Draws(), (std::vector<int>{0, 1, 0}));

    // A node without child slots chooses none.
    RefPointer<DlodNode> empty = new DlodNode(0, 1);
    empty->SetActiveChild(0);
    empty->SelectLevel(*d.camera);
    EXPECT_EQ(empty->GetActiveChild(), SwitchNode::NO_CHILD);
    EXPECT_EQ(empty->GetMinDistanceQuantity(), 0);

    const std::unique_ptr<PrintTree> tree = d.node->BuildPrintTree();
    EXPECT_EQ(tree->GetLineQuantity(), 1);
    EXPECT_EQ(*tree->GetString(0), "TnxDlodNode");
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxSwitchNode");
}

TEST(DlodNode, DistanceArraysOfOtherLengthsAreNeverReadPastTheirEnd)
{
    // More child slots than distances, and minimum and maximum arrays of
    // different lengths: only the shortest length is chosen from.
    RefPointer<DlodNode> node = new DlodNode(1, 0);
    EXPECT_EQ(node->GetMinDistanceQuantity(), 1);
    for (int i = 0; i < 4; ++i) node->AttachChild(MakeTestGeometry({{0, 0, 0}}));
    node->SetModelMaxDistance(0, 100);
    // Far beyond the end with a grow-by of 0: the array reaches the index.
    node->SetModelMinDistance(9, 0);
    node->SetModelMaxDistance(2, 100);
    EXPECT_EQ(node->GetMinDistanceQuantity(), 10);
    EXPECT_EQ(node->GetMaxDistanceQuantity(), 3);
    node->SetModelMinDistance(-1, 5); // ignored
    EXPECT_EQ(node->GetMinDistanceQuantity(), 10);

    RefPointer<Camera> camera = new Camera;
    camera->SetLocation(Vector3(0, 0, 50));
    node->SelectLevel(*camera);
    EXPECT_EQ(node->GetActiveChild(), 0);
    node->SetModelMaxDistance(0, 10);
    node->SetModelMaxDistance(1, 10);
    node->SelectLevel(*camera);
    EXPECT_EQ(node->GetActiveChild(), 2);
    // Slot 3 has a minimum but no maximum: never chosen.
    node->SetModelMaxDistance(2, 10);
    node->SelectLevel(*camera);
    EXPECT_EQ(node->GetActiveChild(), SwitchNode::NO_CHILD);

    // Growth by the grow-by step when it reaches further than the index.
    RefPointer<DlodNode> stepping = new DlodNode(2, 5);
    stepping->SetModelMaxDistance(2, 1);
    EXPECT_EQ(stepping->GetMaxDistanceQuantity(), 7);
    EXPECT_EQ(stepping->GetMinDistanceQuantity(), 2);
    EXPECT_EQ(stepping->GetModelMaxDistance(6), 0.0f);
}
