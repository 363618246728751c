/*
 * Tests how Spatial objects update their world state and manage render-state lists. UpdateWorld
 * composes local transforms down the tree and runs controllers before each object's own transform.
 * Own controllers that return true keep the world transform as they set it. SetRenderState keeps
 * at most one state per type and puts new types in front of the list. Lists save and load in
 * order, and file lists with empty, missing or duplicate IDs still load, draw and save again.
 * LoggingController records each Update call in a shared log so the tests can check call order.
 */
#include "SceneGraphTestClasses.h"
#include "engine/core/tests/support/ByteWriter.h"

#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/effects/Controller.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Appends its name to a shared log on every update.
class LoggingController : public Controller {
    TNX_DECLARE_TYPE
public:
    // The log is held by reference and must outlive the controller. result is the value each
    // Update returns.
    LoggingController(std::vector<std::string>& log, const char* name, bool result = false)
        : m_log(log), m_result(result)
    {
        SetName(name);
    }
    bool Update(float) override
    {
        m_log.emplace_back(GetName());
        // Returning true from an object's own controller stops UpdateWorld from recomputing that
        // object's world transform, as the second controller test shows.
        return m_result;
    }

private:
    std::vector<std::string>& m_log;
    bool m_result;
};

TNX_IMPLEMENT_TYPE(LoggingController, Controller)

void ExpectNear(const Vector3& a, const Vector3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

// Builds a rotation about the z axis by the given angle.
Matrix3 RotationZ(float angle)
{
    Matrix3 m;
    m.FromAxisAngle(Vector3::UNIT_Z, angle);
    return m;
}

} // namespace

TEST(SpatialWorld, TransformsComposeDownTheTree)
{
    // The worked example: parent scale 2 at (1,0,0), child at (1,0,0).
    RefPointer<Node> parent = new Node;
    // Worked example: the child's world translate is 2 × (1,0,0) + (1,0,0) = (3,0,0), and its
    // world scale is 2 × 1 = 2.
    parent->localScale = 2;
    parent->localTranslate = {1, 0, 0};
    RefPointer<Node> child = new Node;
    child->localTranslate = {1, 0, 0};
    parent->AttachChild(child);
    parent->UpdateWorld(0, true);
    EXPECT_EQ(child->worldTranslate, Vector3(3, 0, 0));
    EXPECT_EQ(child->worldScale, 2.0f);

    // Three levels with rotation, scale and translation against a direct
    // evaluation of the nested transforms on a point.
    RefPointer<Node> a = new Node;
    RefPointer<Node> b = new Node;
    RefPointer<TestGeometry> leaf = MakeTestGeometry({{1, 0, 0}}, "leaf");
    a->AttachChild(b);
    b->AttachChild(leaf);
    a->localRotate = RotationZ(0.5f);
    a->localTranslate = {0, 1, 2};
    a->localScale = 3;
    b->localRotate = RotationZ(-1.25f);
    b->localTranslate = {4, 0, -1};
    b->localScale = 0.5f;
    leaf->localTranslate = {0, 2, 0};
    leaf->localScale = 2;
    a->UpdateWorld(0, true);
    const Vector3 p(1, 0, 0);
    // apply is one local transform, R·v·s + t. Nesting leaf, then b, then a gives the world
    // position of p by hand.
    auto apply = [](const Spatial& s, const Vector3& v) { return s.localRotate * v * s.localScale + s.localTranslate; };
    const Vector3 expected = apply(*a, apply(*b, apply(*leaf, p)));
    const Vector3 actual = leaf->worldRotate * p * leaf->worldScale + leaf->worldTranslate;
    ExpectNear(actual, expected);
    // The world scales multiply down the chain: 3 × 0.5 × 2 = 3.
    EXPECT_FLOAT_EQ(leaf->worldScale, 3.0f);
    // Without a parent the world fields are the local ones.
    EXPECT_EQ(a->worldTranslate, a->localTranslate);
    // The leaf's bound is its point moved into the world; the nodes enclose it.
    ExpectNear(leaf->worldBound.center, expected);
    // The only geometry is a single point, so each enclosing node's bound is centred on that point
    // too.
    ExpectNear(a->worldBound.center, expected);
}

TEST(SpatialWorld, ControllersRunInOrderAndMayOwnTheWorldTransform)
{
    std::vector<std::string> log;
    RefPointer<Node> parent = new Node;
    RefPointer<TestGeometry> child = MakeTestGeometry({{0, 0, 0}});
    parent->AttachChild(child);
    RefPointer<AlphaState> alpha = new AlphaState;
    RefPointer<ZBufferState> z = new ZBufferState;
    child->SetRenderState(alpha);
    // Each new state type is prepended, so the alpha state set first ends up last.
    child->SetRenderState(z);  // the list is z, alpha
    alpha->AttachController(new LoggingController(log, "alpha's", true));
    z->AttachController(new LoggingController(log, "z's", true));
    child->AttachController(new LoggingController(log, "own 1", false));
    // AttachController also prepends, so the controller attached last runs first.
    child->AttachController(new LoggingController(log, "own 2", false));  // first in the chain

    parent->localTranslate = {5, 0, 0};
    parent->UpdateWorld(0, true);
    // State controllers run before the object's own controllers, and their true results do not
    // stop the world transform from being computed. That is why the child still follows the parent
    // to x = 5.
    EXPECT_EQ(log, (std::vector<std::string>{"z's", "alpha's", "own 2", "own 1"}))
        << "state controllers first (their results ignored), then every own controller";
    EXPECT_EQ(child->worldTranslate, Vector3(5, 0, 0));

    // One own controller reporting true: all still run, the world transform
    // stays as the controllers left it even though the parent moved.
    log.clear();
    // With "owner" returning true, every own controller still runs. The world translate set by
    // hand survives even though the parent moves to x = -5.
    child->AttachController(new LoggingController(log, "owner", true));
    child->AttachController(new LoggingController(log, "last", false));
    child->worldTranslate = {7, 7, 7};
    parent->localTranslate = {-5, 0, 0};
    parent->UpdateWorld(0, true);
    EXPECT_EQ(log, (std::vector<std::string>{"z's", "alpha's", "last", "owner", "own 2", "own 1"}));
    EXPECT_EQ(child->worldTranslate, Vector3(7, 7, 7));
    EXPECT_EQ(parent->worldTranslate, Vector3(-5, 0, 0));
}

TEST(SpatialStates, SetReplacesInPlacePrependsAndRemoves)
{
    RefPointer<Node> node = new Node;
    RefPointer<AlphaState> a1 = new AlphaState;
    RefPointer<AlphaState> a2 = new AlphaState;
    RefPointer<CullState> cull = new CullState;
    RefPointer<FogState> fog = new FogState;
    // The first state of each type returns null; replacing a type returns the state it displaced.
    EXPECT_EQ(node->SetRenderState(a1), nullptr);
    EXPECT_EQ(node->SetRenderState(cull), nullptr);
    EXPECT_EQ(node->SetRenderState(fog), nullptr);  // list: fog, cull, a1
    EXPECT_EQ(node->SetRenderState(a2), a1.get()) << "the old state of the type comes back";
    std::vector<RenderState*> order;
    for (const auto& s : node->GetRenderStates()) order.push_back(s.get());
    EXPECT_EQ(order, (std::vector<RenderState*>{fog, cull, a2})) << "replaced in place, new types in front";
    EXPECT_EQ(node->GetRenderState(RenderState::ALPHA), a2.get());
    EXPECT_EQ(node->GetRenderState(RenderState::WIREFRAME), nullptr);
    // Setting a null state changes nothing and returns null; the list keeps its three entries.
    EXPECT_EQ(node->SetRenderState(nullptr), nullptr);
    EXPECT_EQ(node->GetRenderStates().size(), 3u);

    // Removing returns the state even when the list held the last reference.
    RenderState* raw = new WireframeState;
    node->SetRenderState(raw);
    RefPointer<RenderState> removed = node->RemoveRenderState(RenderState::WIREFRAME);
    EXPECT_EQ(removed.get(), raw);
    EXPECT_EQ(removed->GetReferences(), 1);
    // A second removal of the same type finds nothing.
    EXPECT_EQ(node->RemoveRenderState(RenderState::WIREFRAME), nullptr);

    // FindByName looks at the states before any child.
    RefPointer<TestGeometry> child = MakeTestGeometry({{0, 0, 0}}, "target");
    node->AttachChild(child);
    cull->SetName("target");
    // The cull state matches before the child with the same name, because states are searched
    // before children. FindAllByName keeps that order.
    EXPECT_EQ(node->FindByName("target"), cull.get());
    std::vector<Object*> all;
    node->FindAllByName("target", all);
    EXPECT_EQ(all, (std::vector<Object*>{cull.get(), child.get()}));
}

TEST(SpatialStates, SavedListsKeepTheirOrder)
{
    RefPointer<Node> node = new Node;
    node->SetRenderState(new AlphaState);
    node->SetRenderState(new ZBufferState);
    node->SetRenderState(new CullState);  // cull, z, alpha
    SceneStream stream;
    stream.InsertTopLevel(node);
    std::vector<std::uint8_t> bytes;
    ASSERT_TRUE(stream.SaveBuffer(bytes));
    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadBuffer(bytes.data(), bytes.size(), 0)) << loaded.GetLastError();
    std::vector<int> types;
    for (const auto& s : loaded.GetObjectAt(0)->CastTo<Node>()->GetRenderStates()) types.push_back(s->GetType());
    // The loaded list keeps the saved front-to-back order, cull, then z, then alpha.
    EXPECT_EQ(types, (std::vector<int>{RenderState::CULL, RenderState::ZBUFFER, RenderState::ALPHA}));
}

TEST(SpatialStates, FileListsWithEmptyAndDuplicateEntriesResolve)
{
    // A node with states [A1, empty (ID 0), missing ID 99, A2] and a leaf.
    Tnx::test::ByteWriter w;
    const Matrix3 identity = Matrix3::IDENTITY;
    // Each spatial record starts with the raw local rotation, translation and scale, then a count
    // and that many state link IDs.
    auto spatialFields = [&](const std::vector<std::uint32_t>& states) {
        w.Bytes(&identity, sizeof identity).Vec3({0, 0, 0}).F32(1);
        w.I32(static_cast<std::int32_t>(states.size()));
        for (std::uint32_t id : states) w.U32(id);
    };
    w.TopLevel().Str("TnxNode").ObjectFields(1, "root");
    // ID 2 is a1, 0 is an empty slot, 99 matches no record, and 3 is a2.
    spatialFields({2, 0, 99, 3});
    // The node's remaining fields end with link ID 4, which is the leaf record written below.
    w.I32(1).I32(1).U32(4);
    w.Str("TnxAlphaState").ObjectFields(2, "a1").Bool8(0).I32(4).I32(5).Bool8(0).I32(7).F32(0);
    // a2 differs from a1 only in its first byte field and its name.
    w.Str("TnxAlphaState").ObjectFields(3, "a2").Bool8(1).I32(4).I32(5).Bool8(0).I32(7).F32(0);
    w.Str("TnxTestGeometry").ObjectFields(4, "leaf");
    spatialFields({});
    w.I32(0);                      // no vertices
    for (int i = 0; i < 7; ++i) w.U32(0);
    w.Vec3({0, 0, 0}).F32(0);      // model bound

    SceneStream stream;
    ASSERT_TRUE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0)) << stream.GetLastError();
    auto* root = stream.GetObjectAt(0)->CastTo<Node>();
    ASSERT_NE(root, nullptr);
    // All four slots survive loading, including the empty one and the unresolved one.
    ASSERT_EQ(root->GetRenderStates().size(), 4u) << "empty entries are kept for the round trip";
    auto* leaf = root->GetChild(0)->CastTo<TestGeometry>();
    ASSERT_NE(leaf, nullptr);

    // Starting from the leaf still applies the root's list. a1 and a2 share a type, and the later
    // entry overrides the earlier one.
    leaf->UpdateRenderStates();  // started mid-tree: pushes the root's list
    EXPECT_STREQ(leaf->GetStates()[RenderState::ALPHA]->GetName(), "a2") << "the later of two wins";
    root->UpdateRenderStates();
    EXPECT_STREQ(leaf->GetStates()[RenderState::ALPHA]->GetName(), "a2");
    root->UpdateWorld(1.0f, true);
    RecordingRenderer renderer;
    renderer.SetCamera(new Camera);
    // Drawing and printing must get through a list that holds empty entries.
    renderer.DrawScene(root);
    EXPECT_FALSE(root->BuildPrintTree()->ToText(2).empty());
    // Only a2 carries this name, and it is the last entry of the root's list.
    EXPECT_EQ(root->FindByName("a2"), root->GetRenderStates().back().get());

    std::vector<std::uint8_t> again;
    ASSERT_TRUE(stream.SaveBuffer(again)) << stream.GetLastError();
    SceneStream reloaded;
    ASSERT_TRUE(reloaded.LoadBuffer(again.data(), again.size(), 0));
    // Saving the loaded scene again keeps all four slots.
    EXPECT_EQ(reloaded.GetObjectAt(0)->CastTo<Node>()->GetRenderStates().size(), 4u);
}
