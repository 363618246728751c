/*
 * Tests for the scene helpers: ground finding by downward picking, dumping a node tree to the log,
 * lighting adjustment and light removal. Floors is a spatial whose Pick reports one hit for each
 * floor height below the ray's start, inside a fixed square. LitTree builds a root with light and
 * material states and a leaf two levels down behind empty slots. The tests check that each helper
 * reaches that leaf, and how each handles a null root.
 */
#include "client/services/SceneHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/services/tests/support/ServicesTestSupport.h"
#include "engine/core/Node.h"
#include "engine/core/RefPointer.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"

namespace korvanth::client::test {

using Tnx::Vector3;

namespace {

// Horizontal floors at the given heights over the square |x|, |y| <= 5.
class Floors : public Tnx::Spatial {
public:
    explicit Floors(std::vector<float> heights) : m_heights(std::move(heights)) {}

    // Hits come only for rays going down (direction.z < 0) from inside the square, and only for
    // floors at or below the start. The distance is height difference over downward speed: from z
    // 53 straight down, the floor at 10 is 43 away.
    void Pick(const Vector3& origin, const Vector3& direction, PickArray& results) override
    {
        if (std::fabs(origin.x) > 5 || std::fabs(origin.y) > 5 || direction.z >= 0)
            return;
        for (float z : m_heights) {
            if (origin.z >= z)
                results.push_back(std::make_unique<PickResult>(this, (origin.z - z) / -direction.z));
        }
    }
    void Draw(Tnx::Renderer&) override {}
    // A fixed sphere of radius 200 around the origin contains every point the tests probe from.
    void ComputeWorldBound() override { worldBound = Tnx::BoundingSphere(Vector3(0, 0, 0), 200); }
    void ResolveRenderStates(Tnx::StateStack&) override {}

private:
    std::vector<float> m_heights;
};

} // namespace

TEST(SceneHelpers, GroundPointIsNearestOrLowestSurfaceBelow)
{
    // A house: the ground floor at 0 and an upper storey at 10.
    Tnx::RefPointer<Tnx::Node> model = new Tnx::Node;
    model->AttachChild(new Floors({0.0f}));
    model->AttachChild(new Floors({10.0f}));
    model->UpdateWorld(0.0f, true);

    const Vector3 origin(1, 2, 3);
    // By these expectations, the probe starts `length` above the origin. From z 53 the nearest
    // floor below is 10; with the last argument true, the lowest floor (0) is taken instead. With
    // length 5 the probe starts at 8, below the upper storey.
    EXPECT_EQ(FindGroundPoint(origin, model.get(), 50, false), Vector3(1, 2, 10));
    EXPECT_EQ(FindGroundPoint(origin, model.get(), 50, true), Vector3(1, 2, 0));
    EXPECT_EQ(FindGroundPoint(Vector3(1, 2, 30), model.get(), 50, false), Vector3(1, 2, 10))
        << "from above the roof the probe still comes down";
    EXPECT_EQ(FindGroundPoint(origin, model.get(), 5, false), Vector3(1, 2, 0))
        << "a short probe starts below the upper storey";

    const Vector3 outside(40, 2, 3);
    EXPECT_EQ(FindGroundPoint(outside, model.get(), 50, false), outside) << "nothing below: the origin";
    EXPECT_EQ(FindGroundPoint(origin, nullptr, 50, false), origin);

    // The probe tells ground at the origin's own height from no ground.
    EXPECT_EQ(ProbeGround(Vector3(1, 2, 10), model.get(), 50, false), Vector3(1, 2, 10));
    EXPECT_EQ(ProbeGround(outside, model.get(), 50, false), std::nullopt);
    EXPECT_EQ(ProbeGround(origin, nullptr, 50, false), std::nullopt);
}

TEST(SceneHelpers, DumpsTreeWithIndentAndReferenceCounts)
{
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node(3);
    root->SetName("root");
    Tnx::Node* house = new Tnx::Node;
    house->SetName("house");
    house->AttachChild(new Floors({0.0f}));  // unnamed
    root->SetChild(0, house);
    Tnx::RefPointer<Tnx::Spatial> ground = new Floors({0.0f});
    ground->SetName("ground");
    root->SetChild(2, ground.get());  // slot 1 stays empty

    CapturedLog log;
    // Empty slots are skipped, and unnamed spatials print "[Unknown]". The ground's count is 2:
    // the test's RefPointer plus the root's slot.
    DumpSceneTree(root.get(), 0, 999);
    EXPECT_EQ(log.Text(),
              "Name: root,Ref count: 1\n"
              "Name: house,Ref count: 1\n"
              "  [Unknown],Ref count: 1\n"
              "Name: ground,Ref count: 2\n");

    CapturedLog shallow;
    // With a start level of 1 and a limit of 2, children are indented and the unnamed grandchild
    // is left out. A start above the limit prints nothing.
    DumpSceneTree(root.get(), 1, 2);
    EXPECT_EQ(shallow.Text(),
              "Name: root,Ref count: 1\n"
              "  Name: house,Ref count: 1\n"
              "  Name: ground,Ref count: 2\n");
    CapturedLog none;
    DumpSceneTree(root.get(), 3, 2);
    EXPECT_EQ(none.Text(), "");
}

namespace {

// Each RefPointer member keeps its object alive, so the tests can inspect lights and states after
// the helpers detach them.
struct LitTree {
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node;
    Tnx::RefPointer<Tnx::DirectionalLight> sun = new Tnx::DirectionalLight;
    Tnx::RefPointer<Tnx::PointLight> lamp = new Tnx::PointLight;
    Tnx::RefPointer<Tnx::PointLight> candle = new Tnx::PointLight;
    Tnx::RefPointer<Tnx::LightState> rootLights = new Tnx::LightState;
    Tnx::RefPointer<Tnx::LightState> leafLights = new Tnx::LightState;
    Tnx::RefPointer<Tnx::MaterialState> rootMaterial = new Tnx::MaterialState;
    Tnx::RefPointer<Tnx::MaterialState> leafMaterial = new Tnx::MaterialState;

    LitTree()
    {
        sun->intensity = 2.0f;
        lamp->intensity = 0.5f;
        candle->intensity = 0.25f;
        rootLights->Attach(sun.get());
        root->SetRenderState(rootLights.get());
        root->SetRenderState(rootMaterial.get());

        // Two levels down, behind an empty slot: a light state with a hole.
        Tnx::Node* room = new Tnx::Node(2);
        root->SetChild(1, room);
        Tnx::Spatial* leaf = new Floors({0.0f});
        room->AttachChild(leaf);
        // Attached and then detached, only to leave a hole at slot 0 of the leaf's light state.
        Tnx::RefPointer<Tnx::Light> gone = new Tnx::AmbientLight;
        leafLights->Attach(gone.get());
        leafLights->Attach(lamp.get());
        leafLights->Attach(candle.get());
        leafLights->Detach(gone.get());  // slot 0 stays empty
        leafMaterial->emissive = Tnx::ColorRGB(0.3f, 0.2f, 0.1f);
        leafMaterial->alpha = 0.5f;
        leaf->SetRenderState(leafLights.get());
        leaf->SetRenderState(leafMaterial.get());
    }
};

} // namespace

// Every light's intensity is multiplied by 10 (2 to 20, 0.5 to 5, 0.25 to 2.5). Every material
// gets the same ambient, diffuse, specular, shininess and alpha, while emissive is left as it was.
// The leaf is reached through empty slots in both the node and the light state.
TEST(SceneHelpers, LightingAdjustmentReachesEveryLevel)
{
    LitTree tree;
    AdjustSceneLighting(tree.root.get());
    EXPECT_EQ(tree.sun->intensity, 20.0f);
    EXPECT_EQ(tree.lamp->intensity, 5.0f);
    EXPECT_EQ(tree.candle->intensity, 2.5f);
    for (Tnx::MaterialState* material : {tree.rootMaterial.get(), tree.leafMaterial.get()}) {
        EXPECT_EQ(material->ambient, Tnx::ColorRGB(0.6f, 0.6f, 0.6f));
        EXPECT_EQ(material->diffuse, Tnx::ColorRGB(0.1f, 0.1f, 0.1f));
        EXPECT_EQ(material->specular, Tnx::ColorRGB(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(material->shininess, 32.0f);
        EXPECT_EQ(material->alpha, 1.0f);
    }
    EXPECT_EQ(tree.leafMaterial->emissive, Tnx::ColorRGB(0.3f, 0.2f, 0.1f));
    EXPECT_EQ(tree.rootMaterial->emissive, Tnx::ColorRGB(0.0f, 0.0f, 0.0f));
    AdjustSceneLighting(nullptr);
}

TEST(SceneHelpers, RemovingLightsEmptiesEveryLightState)
{
    LitTree tree;
    AdjustSceneLighting(tree.root.get());
    RemoveSceneLights(tree.root.get());
    EXPECT_EQ(tree.rootLights->GetQuantity(), 0);
    EXPECT_EQ(tree.leafLights->GetQuantity(), 0);
    EXPECT_EQ(tree.root->GetRenderState(Tnx::RenderState::LIGHT), tree.rootLights.get()) << "the state stays";
    // A count of 1 shows the light state let go of its reference to the sun. Materials stay as the
    // adjustment left them.
    EXPECT_EQ(tree.sun->GetReferences(), 1) << "only the test holds the light now";
    EXPECT_EQ(tree.rootMaterial->shininess, 32.0f);

    // Removing from a subtree leaves the rest.
    LitTree other;
    // Slot 1 of the root is the room, so only the leaf's state is emptied.
    RemoveSceneLights(other.root->GetChild(1));
    EXPECT_EQ(other.rootLights->GetQuantity(), 1);
    EXPECT_EQ(other.leafLights->GetQuantity(), 0);
    RemoveSceneLights(nullptr);
}

} // namespace korvanth::client::test
