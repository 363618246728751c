/*
 * Tests that CameraNode and LightNode copy their world frame into the attached camera or light
 * during UpdateWorld. They also cover streaming round trips, print trees and name searches through
 * the attachment, and loading records whose attached link names an object of the wrong kind.
 * Records are built by hand with ByteWriter and loaded through the RecordBytes helpers.
 */
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"

#include "engine/core/CameraNode.h"
#include "engine/core/LightNode.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// A quarter turn about y: columns (0, 0, -1), (0, 1, 0), (1, 0, 0).
const Matrix3 TURN_Y(0, 0, 1, 0, 1, 0, -1, 0, 0);

// A camera that notes where a watched node was when its frame changed.
class WatchingCamera : public Camera {
public:
    // Calls the base first so the camera's own reaction happens, then records where the watched
    // node stood at that moment.
    void OnFrameChanged() override
    {
        Camera::OnFrameChanged();
        if (watched) seen.push_back(watched->worldTranslate);
    }
    // Not owned; the test points it at a child it keeps alive for the camera's lifetime.
    Spatial* watched = nullptr;
    std::vector<Vector3> seen;
};

// A CameraNode or LightNode record (layout 1.04) without children whose
// attached link names ID 2, then a record of the given type as ID 2.
ByteWriter NodeNaming(const char* nodeType, const char* attachedType)
{
    ByteWriter w;
    w.TopLevel().Str(nodeType).ObjectFields(1);
    const Matrix3 identity = Matrix3::IDENTITY;
    w.Bytes(&identity, sizeof identity).Vec3({0, 0, 0}).F32(1).I32(0);
    w.I32(1).I32(0);  // grow by, no child slots
    // The attached link, which names the ID given to the second record.
    w.U32(2);
    w.TopLevel().Str(attachedType).ObjectFields(2, "attached");
    // A Node record repeats the transform and empty child list above; any other type is written as
    // point-light fields.
    if (std::string(attachedType) == "TnxNode") {
        w.Bytes(&identity, sizeof identity).Vec3({0, 0, 0}).F32(1).I32(0).I32(1).I32(0);
    } else {  // a point light
        w.Color({0, 0, 0}).Color({0, 0, 0}).Color({0, 0, 0}).F32(1).F32(0).F32(0).F32(1).Bool8(0).Bool8(1).Bool8(0);
        w.Vec3({0, 0, 0});
    }
    return w;
}

} // namespace

TEST(CameraNode, CameraTakesTheWorldFrameAfterTheChildrenMoved)
{
    RefPointer<WatchingCamera> camera = new WatchingCamera;
    RefPointer<Node> parent = new Node;
    RefPointer<CameraNode> node = new CameraNode(camera);
    RefPointer<Node> child = new Node;
    parent->AttachChild(node);
    node->AttachChild(child);
    parent->localTranslate = Vector3(1, 0, 0);
    node->localRotate = TURN_Y;
    node->localTranslate = Vector3(0, 2, 3);
    node->localScale = 2;  // not applied to the camera
    child->localTranslate = Vector3(1, 0, 0);
    camera->watched = child;

    // One pass from the top: the parent moves the node to (1, 2, 3), and the node turns and scales
    // its child before the camera is set.
    parent->UpdateWorld(0, true);
    EXPECT_EQ(camera->GetLocation(), Vector3(1, 2, 3));
    // Left, up and direction are the three columns of TURN_Y. The child lands at (1, 2, 3) + 2 *
    // (0, 0, -1) = (1, 2, 1).
    EXPECT_EQ(camera->GetLeft(), Vector3(0, 0, -1));
    EXPECT_EQ(camera->GetUp(), Vector3(0, 1, 0));
    EXPECT_EQ(camera->GetDirection(), Vector3(1, 0, 0));
    ASSERT_FALSE(camera->seen.empty());
    EXPECT_EQ(camera->seen.back(), child->worldTranslate) << "the child was updated before the camera";
    EXPECT_EQ(child->worldTranslate, Vector3(1, 2, 1));

    // Without a camera it is a plain node.
    RefPointer<CameraNode> bare = new CameraNode;
    bare->localTranslate = Vector3(4, 5, 6);
    bare->UpdateWorld(0, true);
    EXPECT_EQ(bare->worldTranslate, Vector3(4, 5, 6));
}

TEST(LightNode, EachLightKindTakesWhatItHas)
{
    const Vector3 location(1, 2, 3);
    const Vector3 column2(1, 0, 0);
    RefPointer<AmbientLight> ambient = new AmbientLight;
    RefPointer<DirectionalLight> directional = new DirectionalLight;
    RefPointer<PointLight> point = new PointLight;
    RefPointer<SpotLight> spot = new SpotLight;
    // Each LightNode is released at the end of its iteration; the lights survive through the outer
    // RefPointers so their fields can be checked afterwards.
    for (Light* light : {static_cast<Light*>(ambient.get()), static_cast<Light*>(directional.get()),
                         static_cast<Light*>(point.get()), static_cast<Light*>(spot.get())}) {
        RefPointer<LightNode> node = new LightNode(light);
        node->localRotate = TURN_Y;
        node->localTranslate = location;
        node->UpdateWorld(0, true);
    }
    // Directions come from the third rotation column (1, 0, 0), and locations from the world
    // translation.
    EXPECT_EQ(directional->direction, column2);
    EXPECT_EQ(point->location, location);
    EXPECT_EQ(spot->location, location);
    EXPECT_EQ(spot->direction, column2);
    // The ambient light has neither; nothing else changed.
    EXPECT_EQ(SavedBody(ambient), SavedBody(RefPointer<AmbientLight>(new AmbientLight)));
    EXPECT_EQ(spot->GetAngle(), SpotLight().GetAngle());
}

TEST(CameraNode, StreamPrintAndFind)
{
    RefPointer<Camera> camera = new Camera;
    camera->SetName("eye");
    RefPointer<CameraNode> node = new CameraNode(camera);
    node->SetName("rig");
    const std::vector<std::uint8_t> saved = SaveRecords(node);
    RefPointer<CameraNode> loaded = LoadRecords<CameraNode>(saved);
    ASSERT_TRUE(loaded && loaded->GetCamera());
    EXPECT_STREQ(loaded->GetCamera()->GetName(), "eye");
    // Saving the loaded node must reproduce the original bytes exactly.
    EXPECT_EQ(SaveRecords(loaded), saved);

    std::unique_ptr<PrintTree> tree = node->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(0), "TnxCameraNode <rig>");
    // One child for the Node part and one for the camera; an empty LightNode has only the first.
    ASSERT_EQ(tree->GetChildQuantity(), 2);
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxNode <rig>");
    EXPECT_EQ(*tree->GetChild(1)->GetString(0), "TnxCamera <eye>");
    // Name searches reach into the attached camera, which is found once.
    EXPECT_EQ(node->FindByName("eye"), camera.get());
    std::vector<Object*> found;
    node->FindAllByName("eye", found);
    EXPECT_EQ(found, std::vector<Object*>{camera.get()});

    RefPointer<LightNode> empty = new LightNode;
    EXPECT_EQ(empty->BuildPrintTree()->GetChildQuantity(), 1);
    EXPECT_EQ(LoadRecords<LightNode>(SaveRecords(empty))->GetLight(), nullptr);

    // A link to an object of another kind attaches nothing.
    RefPointer<CameraNode> wrong = LoadRecords<CameraNode>(NodeNaming("TnxCameraNode", "TnxPointLight").bytes);
    ASSERT_TRUE(wrong);
    EXPECT_EQ(wrong->GetCamera(), nullptr);
    RefPointer<LightNode> wrongLight = LoadRecords<LightNode>(NodeNaming("TnxLightNode", "TnxNode").bytes);
    ASSERT_TRUE(wrongLight);
    EXPECT_EQ(wrongLight->GetLight(), nullptr);
    RefPointer<LightNode> right = LoadRecords<LightNode>(NodeNaming("TnxLightNode", "TnxPointLight").bytes);
    ASSERT_TRUE(right && right->GetLight());
    EXPECT_EQ(right->GetLight()->GetType(), Light::LT_POINT);
}
