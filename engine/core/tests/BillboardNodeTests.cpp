#include "MathTestSupport.h"
#include "SceneGraphTestClasses.h"
#include "TestClasses.h"

#include "engine/core/BillboardNode.h"

#include <gtest/gtest.h>

#include <cfloat>

using namespace Tnx;
using namespace Tnx::test;

namespace {

struct Billboard {
    RefPointer<BillboardNode> node = new BillboardNode;
    RefPointer<TestGeometry> child = MakeTestGeometry({{0, 0, 1}}, "child");
    RefPointer<TestController> childClock = new TestController;
    RecordingRenderer renderer;
    RefPointer<Camera> camera = new Camera;

    Billboard()
    {
        node->AttachChild(child);
        child->AttachController(childClock);
        renderer.SetCamera(camera);
    }
};

} // namespace

TEST(BillboardNode, TurnsItsModelZAxisTowardTheCamera)
{
    Billboard b;
    b.node->UpdateWorld(2.5f, true);
    EXPECT_EQ(b.childClock->updates, 0) << "the world pass leaves the children to the draw";

    b.camera->SetLocation(Vector3(3, 5, 4));
    b.node->Draw(b.renderer);
    EXPECT_TRUE(NearMatrix(b.node->worldRotate, Matrix3(0.8f, 0, 0.6f, 0, 1, 0, -0.6f, 0, 0.8f), 1e-6f));
    // The children follow with the recorded time.
    EXPECT_EQ(b.childClock->updates, 1);
    EXPECT_EQ(b.childClock->lastTime, 2.5f);
    EXPECT_TRUE(NearMatrix(b.child->worldRotate, b.node->worldRotate, 0));

    // Under a moved, scaled and half-turned parent the camera is taken into
    // the node's model space: a camera on the world's -z side of the node
    // lies on its model +z axis, so the node keeps the parent's rotation.
    RefPointer<Node> parent = new Node;
    parent->localTranslate = Vector3(10, 0, 0);
    parent->localScale = 2;
    parent->localRotate = Matrix3(-1, 0, 0, 0, 1, 0, 0, 0, -1);
    parent->AttachChild(b.node);
    parent->UpdateWorld(3, true);
    b.camera->SetLocation(Vector3(10, 0, -7));
    b.node->Draw(b.renderer);
    EXPECT_EQ(b.node->worldTranslate, Vector3(10, 0, 0));
    EXPECT_EQ(b.node->worldScale, 2.0f);
    EXPECT_TRUE(NearMatrix(b.node->worldRotate, parent->worldRotate, 1e-6f));
    EXPECT_EQ(b.childClock->lastTime, 3.0f);
}

TEST(BillboardNode, CameraOnTheUpAxisOrMissingLeavesItAsItWas)
{
    Billboard b;
    b.node->localRotate = Matrix3(0, 0, 1, 0, 1, 0, -1, 0, 0);
    b.node->UpdateWorld(1, true);
    for (const Vector3& location : {Vector3(0, 7, 0), Vector3(0, -3, 0)}) {
        b.camera->SetLocation(location);
        b.node->Draw(b.renderer);
        EXPECT_EQ(b.node->worldRotate, b.node->localRotate) << "composed, not turned";
        EXPECT_EQ(b.childClock->updates, 0) << "children not updated";
    }

    // A collapsed node (world scale 0) is not turned either.
    b.node->localScale = 0;
    b.camera->SetLocation(Vector3(3, 5, 4));
    b.node->Draw(b.renderer);
    EXPECT_EQ(b.node->worldRotate, b.node->localRotate);
    EXPECT_EQ(b.childClock->updates, 0);

    // Without a camera Draw neither turns nor updates (and reaches no child).
    b.node->localScale = 1;
    b.renderer.SetCamera(nullptr);
    b.node->worldRotate = Matrix3::IDENTITY;
    b.node->Draw(b.renderer);
    EXPECT_EQ(b.node->worldRotate, Matrix3::IDENTITY);
    EXPECT_EQ(b.childClock->updates, 0);
    EXPECT_EQ(b.child->draws, 0);
}

TEST(BillboardNode, FirstDrawUsesTheEarliestTimeAndTheWorldPassOnlyMergesBounds)
{
    Billboard b;
    EXPECT_EQ(b.node->GetUpdateTime(), -FLT_MAX);
    b.camera->SetLocation(Vector3(0, 0, 5));
    b.node->Draw(b.renderer);
    EXPECT_EQ(b.childClock->updates, 1);
    EXPECT_EQ(b.childClock->lastTime, -FLT_MAX);

    // The world pass: the time is kept, the bound is the merge of the
    // children's bounds as they stand, and no controller of the billboard
    // (nor of its states) runs; its world transform is left as it was.
    RefPointer<TestController> own = new TestController;
    own->result = true;
    b.node->AttachController(own);
    RefPointer<AlphaState> alpha = new AlphaState;
    RefPointer<TestController> stateClock = new TestController;
    alpha->AttachController(stateClock);
    b.node->SetRenderState(alpha);
    b.node->localTranslate = Vector3(100, 0, 0);
    b.child->worldBound = BoundingSphere(Vector3(1, 2, 3), 4);
    b.node->UpdateWorld(7, true);
    EXPECT_EQ(b.node->GetUpdateTime(), 7.0f);
    EXPECT_EQ(own->updates, 0);
    EXPECT_EQ(stateClock->updates, 0);
    EXPECT_EQ(b.childClock->updates, 1);
    EXPECT_EQ(b.node->worldTranslate, Vector3::ZERO);
    EXPECT_EQ(b.node->worldBound.center, Vector3(1, 2, 3));
    EXPECT_EQ(b.node->worldBound.radius, 4.0f);

    // Nor does the draw run them: it composes the transform itself.
    b.node->Draw(b.renderer);
    EXPECT_EQ(own->updates, 0);
    EXPECT_EQ(b.node->worldTranslate, Vector3(100, 0, 0));
    EXPECT_EQ(b.childClock->lastTime, 7.0f);
}
