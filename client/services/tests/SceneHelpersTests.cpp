#include "client/services/SceneHelpers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "client/services/tests/ServicesTestSupport.h"
#include "engine/core/Node.h"
#include "engine/core/RefPointer.h"

using namespace servicestest;
using Tnx::Vector3;

namespace {

// Horizontal floors at the given heights over the square |x|, |y| <= 5.
class Floors : public Tnx::Spatial {
public:
    explicit Floors(std::vector<float> heights) : m_heights(std::move(heights)) {}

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
    EXPECT_EQ(FindGroundPoint(origin, model.get(), 50, false), Vector3(1, 2, 10));
    EXPECT_EQ(FindGroundPoint(origin, model.get(), 50, true), Vector3(1, 2, 0));
    EXPECT_EQ(FindGroundPoint(Vector3(1, 2, 30), model.get(), 50, false), Vector3(1, 2, 10))
        << "from above the roof the probe still comes down";
    EXPECT_EQ(FindGroundPoint(origin, model.get(), 5, false), Vector3(1, 2, 0))
        << "a short probe starts below the upper storey";

    const Vector3 outside(40, 2, 3);
    EXPECT_EQ(FindGroundPoint(outside, model.get(), 50, false), outside) << "nothing below: the origin";
    EXPECT_EQ(FindGroundPoint(origin, nullptr, 50, false), origin);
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
    DumpSceneTree(root.get(), 0, 999);
    EXPECT_EQ(log.Text(),
              "Name: root,Ref count: 1\n"
              "Name: house,Ref count: 1\n"
              "  [Unknown],Ref count: 1\n"
              "Name: ground,Ref count: 2\n");

    CapturedLog shallow;
    DumpSceneTree(root.get(), 1, 2);
    EXPECT_EQ(shallow.Text(),
              "Name: root,Ref count: 1\n"
              "  Name: house,Ref count: 1\n"
              "  Name: ground,Ref count: 2\n");
    CapturedLog none;
    DumpSceneTree(root.get(), 3, 2);
    EXPECT_EQ(none.Text(), "");
}
