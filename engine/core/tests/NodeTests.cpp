/*
 * Exercises Node's child-slot array, its parent and reference bookkeeping, world-bound
 * propagation, ray picking, stream loading and saving, and print-tree output. Each test builds a
 * small graph from Node and TestGeometry leaves, drives it through AttachChild, DetachChild,
 * SetChild, UpdateWorld, Pick or SceneStream, and checks slot contents, parents, counts and
 * bounds. The stream tests assemble byte images by hand with ByteWriter, so older layouts and
 * graphs containing cycles can be fed to the loader directly.
 */
#include "SceneGraphTestClasses.h"
#include "engine/core/tests/support/ByteWriter.h"

#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Builds a test geometry from the single point at, named name, so tests can tell slots apart by
// name.
RefPointer<TestGeometry> Leaf(const char* name, const Vector3& at = {0, 0, 0})
{
    return MakeTestGeometry({at}, name);
}

// Walks every slot up to GetQuantity rather than GetUsed, so empty slots appear as "-" and unnamed
// children as "?", and a comparison shows each child's exact position.
std::vector<std::string> SlotNames(const Node& node)
{
    std::vector<std::string> names;
    for (int i = 0; i < node.GetQuantity(); ++i) {
        const Spatial* child = node.GetChild(i);
        names.emplace_back(child ? (child->GetName() ? child->GetName() : "?") : "-");
    }
    return names;
}

} // namespace

TEST(NodeSlots, AttachDetachAndSetFollowTheSlotRules)
{
    // The checks below show the arguments are the initial slot count 2 and the grow-by 3: the
    // third attach finds no room and grows 2 slots to 2 + 3 = 5.
    RefPointer<Node> node = new Node(2, 3);
    EXPECT_EQ(node->AttachChild(Leaf("a")), 0);
    EXPECT_EQ(node->AttachChild(Leaf("b")), 1);
    EXPECT_EQ(node->AttachChild(Leaf("c")), 2);
    EXPECT_EQ(node->GetQuantity(), 5);
    EXPECT_EQ(node->GetUsed(), 3);

    RefPointer<Spatial> a = node->GetChild(0);
    // DetachChild returns the index it emptied and clears the parent; the slot itself stays, so
    // quantity remains 5.
    EXPECT_EQ(node->DetachChild(a), 0);
    EXPECT_EQ(a->GetParent(), nullptr);
    EXPECT_EQ(node->AttachChild(Leaf("d")), 0) << "the first empty slot is reused";
    EXPECT_EQ(SlotNames(*node), (std::vector<std::string>{"d", "b", "c", "-", "-"}));
    // a is no longer in any slot, so a second detach finds nothing and returns -1.
    EXPECT_EQ(node->DetachChild(a), -1);
    EXPECT_EQ(node->DetachChild(nullptr), -1);

    // Taking a child out of its slot hands over the last reference.
    RefPointer<Spatial> b = node->DetachChildAt(1);
    ASSERT_TRUE(b);
    EXPECT_STREQ(b->GetName(), "b");
    // The slot's reference moved to b, so the node no longer counts as a holder.
    EXPECT_EQ(b->GetReferences(), 1);
    // An already empty slot, a negative index and an index past the end all return null instead of
    // failing.
    EXPECT_EQ(node->DetachChildAt(1), nullptr);
    EXPECT_EQ(node->DetachChildAt(-1), nullptr);
    EXPECT_EQ(node->DetachChildAt(99), nullptr);
    EXPECT_EQ(node->GetUsed(), 2);

    // SetChild within the array swaps parents; beyond it grows to index + grow-by.
    RefPointer<Spatial> previous = node->SetChild(2, b);
    EXPECT_STREQ(previous->GetName(), "c");
    EXPECT_EQ(previous->GetParent(), nullptr);
    EXPECT_EQ(b->GetParent(), node.get());
    RefPointer<Node> small = new Node(2, 1);
    // With grow-by 1, setting index 7 beyond 2 slots grows the array to 7 + 1 = 8; slots 2 to 6
    // stay empty, so used is 1.
    EXPECT_EQ(small->SetChild(7, Leaf("far")), nullptr);
    EXPECT_EQ(small->GetQuantity(), 8);
    EXPECT_STREQ(small->GetChild(7)->GetName(), "far");
    EXPECT_EQ(small->GetUsed(), 1);
    EXPECT_EQ(small->SetChild(20, nullptr), nullptr);
    EXPECT_EQ(small->GetQuantity(), 8) << "a null child beyond the end is refused";
    EXPECT_EQ(small->AttachChild(nullptr), -1);

    // Grow-by 0 or negative (as a file may hold) still grows by one.
    for (int growBy : {0, -5}) {
        // With no initial slots and a grow-by of 0 or -5, each attach still adds one slot: 0, then
        // 1, then 2; SetChild(4) then gives 4 + 1 = 5.
        RefPointer<Node> stingy = new Node(0, growBy);
        EXPECT_EQ(stingy->AttachChild(Leaf("x")), 0);
        EXPECT_EQ(stingy->AttachChild(Leaf("y")), 1);
        EXPECT_EQ(stingy->GetQuantity(), 2);
        EXPECT_EQ(stingy->SetChild(4, Leaf("z")), nullptr);
        EXPECT_EQ(stingy->GetQuantity(), 5);
        // The stored grow-by keeps the value given even though growth uses at least one.
        EXPECT_EQ(stingy->GetGrowBy(), growBy);
    }
}

TEST(NodeSlots, ParentsAreKeptHonest)
{
    RefPointer<Node> root = new Node;
    RefPointer<Node> mid = new Node;
    RefPointer<Node> other = new Node;
    root->AttachChild(mid);
    // Attaching a child that has a parent moves it.
    RefPointer<Spatial> made = Leaf("leaf");
    Spatial* leaf = made.get();
    mid->AttachChild(leaf);
    // After this the leaf lives only through mid's slot, so the move must not drop it to zero
    // references in between; the count of 1 afterwards shows the reference moved to other.
    made = nullptr;  // mid's slot holds the only reference
    EXPECT_EQ(other->AttachChild(leaf), 0);
    EXPECT_EQ(leaf->GetParent(), other.get());
    // The move empties mid's slot rather than leaving a stale entry.
    EXPECT_EQ(mid->GetUsed(), 0);
    EXPECT_EQ(mid->GetChild(0), nullptr);
    EXPECT_EQ(leaf->GetReferences(), 1);

    // Cycles are refused.
    EXPECT_EQ(mid->AttachChild(root), -1);
    EXPECT_EQ(mid->AttachChild(mid), -1);
    // SetChild refuses the cycle too, returning null and leaving the slot empty.
    EXPECT_EQ(mid->SetChild(0, root), nullptr);
    EXPECT_EQ(mid->GetChild(0), nullptr);
    EXPECT_EQ(root->GetParent(), nullptr);

    // Destroying a node clears the parents of the children it held, but not
    // of a child another node claimed since.
    RefPointer<Spatial> kept = Leaf("kept");
    RefPointer<Spatial> shared = Leaf("shared");
    RefPointer<Node> doomed = new Node;
    doomed->AttachChild(kept);
    doomed->SetChild(1, shared);
    other->SetChild(3, shared);  // literal: both hold it, the last is its parent
    EXPECT_EQ(shared->GetParent(), other.get());
    // Releasing the last reference destroys doomed: kept loses its parent, while shared keeps
    // other because its parent was no longer doomed.
    doomed = nullptr;
    EXPECT_EQ(kept->GetParent(), nullptr);
    EXPECT_EQ(shared->GetParent(), other.get());
}

TEST(NodeBounds, UpdatesReachEveryAncestorAndEmptyNodesKeepTheirBound)
{
    RefPointer<Node> root = new Node;
    RefPointer<Node> mid = new Node;
    RefPointer<TestGeometry> left = Leaf("left", {-4, 0, 0});
    RefPointer<TestGeometry> right = Leaf("right", {4, 0, 0});
    root->AttachChild(mid);
    mid->AttachChild(left);
    mid->AttachChild(right);
    // The leaves' bounds enclose single points at x = -4 and x = 4, so the merged bound has center
    // 0 and radius 4.
    root->UpdateWorld(0, true);
    EXPECT_EQ(root->worldBound.center, Vector3(0, 0, 0));
    EXPECT_FLOAT_EQ(root->worldBound.radius, 4.0f);

    // Moving one leaf as initiator refreshes every ancestor's bound.
    right->localTranslate = {10, 0, 0};
    // The leaf's point moves to 4 + 10 = 14, so mid spans -4 to 14: center 5, radius 9. Root has
    // mid as its only child and takes the same bound.
    right->UpdateWorld(0, true);
    EXPECT_FLOAT_EQ(mid->worldBound.radius, 9.0f);
    EXPECT_EQ(root->worldBound.center, mid->worldBound.center);
    EXPECT_FLOAT_EQ(root->worldBound.center.x, 5.0f);

    RefPointer<Node> empty = new Node;
    empty->worldBound = BoundingSphere({1, 2, 3}, 7);
    // With no children there is nothing to merge, so the preset bound is not overwritten.
    empty->UpdateWorld(0, true);
    EXPECT_EQ(empty->worldBound.center, Vector3(1, 2, 3)) << "no children: the bound stays";
    EXPECT_EQ(empty->worldBound.radius, 7.0f);
}

TEST(NodePick, DescendsOnlyWhereTheRayMeetsTheBound)
{
    RefPointer<Node> root = new Node;
    RefPointer<Node> near = new Node;
    RefPointer<Node> far = new Node;
    RefPointer<TestGeometry> hit = Leaf("hit", {0, 0, 5});
    RefPointer<TestGeometry> missed = Leaf("missed", {50, 0, 5});
    root->AttachChild(near);
    root->AttachChild(far);
    near->AttachChild(hit);
    far->AttachChild(missed);
    // With radius 1, the ray from the origin along +z passes through the sphere around (0, 0, 5),
    // while the sphere at x = 50 lies far off the ray.
    hit->modelBound.radius = 1;
    missed->modelBound.radius = 1;
    root->UpdateWorld(0, true);

    Spatial::PickArray results;
    root->Pick({0, 0, 0}, {0, 0, 1}, results);
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->picked.get(), hit.get());
    // picks staying 0 shows traversal never reached that leaf, because far's bound, merged from
    // missed alone, is not met by the ray.
    EXPECT_EQ(missed->picks, 0) << "the far subtree is pruned by its bound";
}

TEST(NodeStream, OldLayoutEmptySlotsAndRecomputedUse)
{
    const Matrix3 identity = Matrix3::IDENTITY;
    for (const char* version : {"1.00", "1.02", "1.04"}) {
        SCOPED_TRACE(version);
        // Only version 1.00 has an extra word after grow-by; the loader skips it.
        const bool extraWord = std::string(version) == "1.00";
        ByteWriter w;
        w.Header(version);
        w.TopLevel().Str("TnxNode").ObjectFields(1, "root");
        // Spatial part of the root: identity matrix, translation (1, 2, 3), a float and an
        // integer, in the order the loader reads them.
        w.Bytes(&identity, sizeof identity).Vec3({1, 2, 3}).F32(2).I32(0);
        w.I32(4);                 // grow-by
        if (extraWord) w.I32(77);  // ignored
        w.I32(3).U32(2).U32(0).U32(2);  // slots: child, empty, the same child again
        // The child, with object id 2, has grow-by 1 and zero slots.
        w.Str("TnxNode").ObjectFields(2, "child");
        w.Bytes(&identity, sizeof identity).Vec3({0, 0, 0}).F32(1).I32(0);
        w.I32(1);
        if (extraWord) w.I32(0);
        w.I32(0);

        SceneStream stream;
        ASSERT_TRUE(stream.LoadFromMemory(w.bytes.data(), w.bytes.size())) << stream.GetLastError();
        auto* root = stream.GetObjectAt(0)->CastTo<Node>();
        ASSERT_NE(root, nullptr);
        EXPECT_EQ(root->GetQuantity(), 3);
        // The layout holds no used count: the loader counts the non-empty slots, giving 2 of 3.
        EXPECT_EQ(root->GetUsed(), 2);
        EXPECT_EQ(root->GetGrowBy(), 4);
        EXPECT_EQ(root->localTranslate, Vector3(1, 2, 3));
        EXPECT_EQ(root->GetChild(1), nullptr);
        // Both slots name id 2, so they resolve to the same object.
        EXPECT_EQ(root->GetChild(0), root->GetChild(2));
        EXPECT_EQ(root->GetChild(0)->GetParent(), root);

        // Saved in the current layout: no extra word, empty slot as 0.
        std::vector<std::uint8_t> saved;
        ASSERT_TRUE(stream.SaveBuffer(saved));
        // Node adds two 4-byte words (grow-by and slot count, 8 bytes) and one 4-byte id per slot
        // (3 × 4 = 12) to the Spatial size.
        EXPECT_EQ(root->GetStreamSize(), root->Spatial::GetStreamSize() + 8 + 12);
        SceneStream current;
        ASSERT_TRUE(current.LoadBuffer(saved.data(), saved.size(), 0)) << current.GetLastError();
        EXPECT_EQ(current.GetObjectAt(0)->CastTo<Node>()->GetUsed(), 2);
        std::vector<std::uint8_t> again;
        ASSERT_TRUE(current.SaveBuffer(again));
        // Reloading and resaving the current layout yields identical bytes.
        EXPECT_EQ(again, saved);
    }
}

TEST(NodeStream, ANodeHoldingItsAncestorFailsTheLoad)
{
    const Matrix3 identity = Matrix3::IDENTITY;
    ByteWriter w;
    // Writes a node with the given object id, grow-by 1 and one slot holding the id child.
    auto node = [&](std::uint32_t id, std::uint32_t child) {
        w.Str("TnxNode").ObjectFields(id);
        w.Bytes(&identity, sizeof identity).Vec3({0, 0, 0}).F32(1).I32(0);
        w.I32(1).I32(1).U32(child);
    };
    w.TopLevel();
    // Node 1 holds node 2 and node 2 holds node 1, a two-node cycle the loader must reject.
    node(1, 2);
    node(2, 1);
    SceneStream stream;
    EXPECT_FALSE(stream.LoadBuffer(w.bytes.data(), w.bytes.size(), 0));
    ByteWriter self;
    self.TopLevel().Str("TnxNode").ObjectFields(1);
    // A single node whose only slot names its own id.
    self.Bytes(&identity, sizeof identity).Vec3({0, 0, 0}).F32(1).I32(0).I32(1).I32(1).U32(1);
    EXPECT_FALSE(stream.LoadBuffer(self.bytes.data(), self.bytes.size(), 0));
}

TEST(NodePrint, LinesAndChildren)
{
    // Three slots with a in slot 0 and b in slot 2 give quantity 3 and used 2.
    RefPointer<Node> node = new Node(3, 2);
    node->SetName("root");
    node->AttachChild(Leaf("a"));
    node->SetChild(2, Leaf("b"));
    node->SetRenderState(new AlphaState);
    const std::unique_ptr<PrintTree> tree = node->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(0), "TnxNode <root>");
    EXPECT_EQ(*tree->GetString(1), "quantity = 3");
    EXPECT_EQ(*tree->GetString(2), "used = 2");
    EXPECT_EQ(*tree->GetString(3), "grow by = 2");
    // The Spatial record comes first, then one subtree per non-empty slot; the empty slot 1 is
    // skipped, so b is child 2.
    ASSERT_EQ(tree->GetChildQuantity(), 3);
    const PrintTree* spatial = tree->GetChild(0);
    EXPECT_EQ(*spatial->GetString(0), "TnxSpatial <root>");
    EXPECT_EQ(spatial->GetLineQuantity(), 9);
    EXPECT_EQ(*spatial->GetString(3), "local scale = 1.000000");
    EXPECT_EQ(*spatial->GetString(8), "force cull = false");
    // The render state shows up as child 1 of the Spatial record.
    EXPECT_EQ(*spatial->GetChild(1)->GetString(0), "TnxAlphaState");
    EXPECT_EQ(*tree->GetChild(2)->GetString(0), "TnxGeometry <b>");
}
