// BSP nodes: the world plane, point queries and the order in which the two
// sides and the plane are drawn.

#include "SpatialScenes.h"

#include "engine/effects/BspNode.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

RefPointer<BspNode> NodeWithPlane(const Plane& plane)
{
    RefPointer<BspNode> node(new BspNode);
    node->SetModelPlane(plane);
    return node;
}

} // namespace

TEST(BspNodeQuery, PointsWalkDownToTheCellThatHoldsThem)
{
    // Model plane z = 1. Turned so that model +z becomes world +y, scaled by
    // 2 and moved by (3, 4, 5): the world plane is y = 2 * 1 + 4 = 6.
    RefPointer<BspNode> root = NodeWithPlane(Plane(Vector3(0, 0, 1), 1.0f));
    root->localRotate = Matrix3(1, 0, 0, 0, 0, 1, 0, -1, 0);
    root->localScale = 2.0f;
    root->localTranslate = Vector3(3, 4, 5);
    RefPointer<BspNode> positive = NodeWithPlane(Plane(Vector3(1, 0, 0), 0.0f));
    RefPointer<BspNode> negative = NodeWithPlane(Plane(Vector3(1, 0, 0), 0.0f));
    root->SetPositiveChild(positive.get());
    root->SetNegativeChild(negative.get());
    // The positive child has only a positive child of its own; the negative
    // child holds a mesh on its positive side.
    RefPointer<BspNode> leaf = NodeWithPlane(Plane(Vector3(0, 1, 0), 0.0f));
    positive->SetPositiveChild(leaf.get());
    negative->SetPositiveChild(SmallMesh("mesh", Vector3::ZERO, 1.0f).get());
    root->UpdateWorld(0.0f, true);

    EXPECT_EQ(root->GetWorldPlane().normal, Vector3(0, 1, 0));
    EXPECT_EQ(root->GetWorldPlane().constant, 6.0f);

    // The children's planes x = 0 (world x = 3, through the parent's
    // transform): positive at x > 3.
    struct Row {
        const char* what;
        Vector3 point;
        BspNode* expected;
    };
    const Row rows[] = {
        {"on the root's plane: positive, then the leaf", Vector3(9, 6, 0), leaf.get()},
        {"above the plane, positive of the child", Vector3(9, 7, 0), leaf.get()},
        {"only a positive child, point on its negative side", Vector3(-9, 7, 0), nullptr},
        {"a mesh where the child would be", Vector3(9, 5, 0), nullptr},
        {"the negative child's empty side", Vector3(-9, 5, 0), nullptr},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        EXPECT_EQ(root->GetContainingNode(row.point), row.expected);
    }
    // A leaf is its own cell.
    EXPECT_EQ(leaf->GetContainingNode(Vector3(100, -100, 0)), leaf.get());
    // A node whose slots were loaded short is a leaf too.
    RefPointer<BspNode> bare(new BspNode);
    bare->DetachPositiveChild();
    EXPECT_EQ(bare->GetContainingNode(Vector3::ZERO), bare.get());
}

TEST(BspNodeDraw, TheFarSideIsDrawnFirstWheneverTheViewCanReachIt)
{
    // The plane z = 0 (normal +z). The three children's bounds enclose
    // every camera used here, so culling cannot hide them.
    auto wide = [](const char* name, float z) {
        return Triangle(name, Vector3(-200, -200, z), Vector3(200, -200, z), Vector3(0, 200, z));
    };
    RefPointer<BspNode> node = NodeWithPlane(Plane(Vector3(0, 0, 1), 0.0f));
    node->SetPositiveChild(wide("pos", 5.0f).get());
    node->SetNegativeChild(wide("neg", -5.0f).get());
    node->SetChild(BspNode::COPLANAR_CHILD, wide("cop", 0.0f).get());
    node->UpdateWorld(0.0f, true);

    Viewer viewer(10.0f);
    node->SetCoplanarHook([&viewer] { viewer.renderer.calls.push_back("draw <hook>"); });
    using Names = std::vector<std::string>;
    const Names both = {"neg", "<hook>", "cop", "pos"};
    const Names bothMirrored = {"pos", "<hook>", "cop", "neg"};

    // Default frustum: cos^2 of the half-angle 2/3, its sine about 0.577.
    struct Row {
        float d; // direction . normal, on the positive side
        bool farVisible;
    };
    const Row rows[] = {{-1.0f, true}, {-0.5f, true}, {0.0f, true}, {0.5f, true}, {0.6f, false}, {1.0f, false}};
    for (const Row& row : rows) {
        // The direction (sqrt(1 - d^2), 0, d) and its mirror (.., -d).
        const float across = std::sqrt(1.0f - row.d * row.d);
        struct Stand {
            const char* what;
            float z;
            float dz;
            Names expected;
        };
        const Stand stands[] = {
            {"positive side", 1.0f, row.d, row.farVisible ? both : Names{"pos"}},
            {"negative side", -1.0f, -row.d, row.farVisible ? bothMirrored : Names{"neg"}},
        };
        for (const Stand& stand : stands) {
            SCOPED_TRACE(testing::Message() << stand.what << ", d = " << row.d);
            const Vector3 direction(across, 0.0f, stand.dz);
            viewer.camera->SetFrame(Vector3(0, 0, stand.z), Vector3(0, 1, 0).Cross(direction), Vector3(0, 1, 0),
                                    direction);
            viewer.renderer.Clear();
            node->Draw(viewer.renderer);
            EXPECT_EQ(viewer.Drawn(), stand.expected);
        }
    }

    // On the plane: looking along the normal is the positive side, looking
    // across it sees both.
    viewer.camera->SetFrame(Vector3::ZERO, Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, 1));
    viewer.renderer.Clear();
    node->Draw(viewer.renderer);
    EXPECT_EQ(viewer.Drawn(), Names{"pos"});
    viewer.camera->SetFrame(Vector3::ZERO, Vector3(0, 0, -1), Vector3(0, 1, 0), Vector3(1, 0, 0));
    viewer.renderer.Clear();
    node->Draw(viewer.renderer);
    EXPECT_EQ(viewer.Drawn(), both);

    // A force-culled child is not drawn.
    viewer.camera->SetFrame(Vector3(0, 0, 1), Vector3(1, 0, 0), Vector3(0, 1, 0), Vector3(0, 0, -1));
    node->GetNegativeChild()->forceCull = true;
    viewer.renderer.Clear();
    node->Draw(viewer.renderer);
    EXPECT_EQ(viewer.Drawn(), (Names{"<hook>", "cop", "pos"}));
    node->GetNegativeChild()->forceCull = false;

    // NaN in the plane draws both sides.
    node->SetModelPlane(Plane(Vector3(0, 0, std::nanf("")), 0.0f));
    node->UpdateWorld(0.0f, true);
    viewer.renderer.Clear();
    node->Draw(viewer.renderer);
    EXPECT_EQ(viewer.Drawn().size(), 4u);

    // Without a camera nothing is drawn and the hook is not called.
    viewer.renderer.SetCamera(nullptr);
    viewer.renderer.Clear();
    node->Draw(viewer.renderer);
    EXPECT_TRUE(viewer.renderer.calls.empty());
}
