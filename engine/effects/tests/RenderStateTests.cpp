/*
 * Tests for StateStack and the RenderState default table. The default table is expected to build
 * one instance per state type and to return null outside the valid range. StateStack keeps a
 * per-type stack of pushed states. Pop uses its argument only for the type. CopyTo resolves each
 * type's top, or the default, into an array of RefPointer slots indexed by type, and it should
 * touch only the slots whose value changed. The tests also pin the stack capacity: pushes past it
 * are dropped, and their later pops are absorbed so that ancestors stay on the stack.
 */
#include "engine/core/EngineClasses.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/CullState.h"
#include "engine/effects/FogState.h"
#include "engine/effects/RenderState.h"
#include "engine/effects/ZBufferState.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>

using namespace Tnx;

namespace {

using Slots = std::array<RefPointer<RenderState>, RenderState::MAX_STATE>;

// SetUp runs RegisterEngineClasses before every test body, so each test sees the engine classes
// registered.
class StateStackTest : public testing::Test {
protected:
    void SetUp() override { RegisterEngineClasses(); }
};

} // namespace

TEST_F(StateStackTest, DefaultTableHoldsOneInstancePerValueTypeAtItsOwnIndex)
{
    for (int t = 0; t < RenderState::MAX_STATE; ++t) {
        RenderState* state = RenderState::GetDefault(t);
        // LIGHT and TEXTURE are skipped before the null check, so only the other types must
        // already have a default.
        if (t == RenderState::LIGHT || t == RenderState::TEXTURE) continue;  // the container states come later
        ASSERT_NE(state, nullptr) << t;
        EXPECT_EQ(state->GetType(), t);
        // A second lookup must return the same pointer, so each default is built once and then
        // kept.
        EXPECT_EQ(RenderState::GetDefault(t), state) << "built once";
    }
    EXPECT_EQ(RenderState::GetDefault(-1), nullptr);
    EXPECT_EQ(RenderState::GetDefault(RenderState::MAX_STATE), nullptr);
    EXPECT_TRUE(RenderState::GetDefault(RenderState::ALPHA)->IsKindOf(AlphaState::TYPE));
    EXPECT_TRUE(RenderState::GetDefault(RenderState::ZBUFFER)->IsKindOf(ZBufferState::TYPE));
}

TEST_F(StateStackTest, ResolutionTable)
{
    RefPointer<AlphaState> a = new AlphaState;
    RefPointer<AlphaState> b = new AlphaState;
    RefPointer<CullState> cull = new CullState;

    struct Case {
        const char* what;
        std::vector<std::pair<bool, RenderState*>> steps;  // true = push, false = pop
        RenderState* expectedAlpha;
        RenderState* expectedCull;
    };
    RenderState* defAlpha = RenderState::GetDefault(RenderState::ALPHA);
    RenderState* defCull = RenderState::GetDefault(RenderState::CULL);
    // In "pops by type only", popping a while b is on top removes b, leaving a. Pops on an empty
    // stack leave the default in place. A null push and a null pop both leave the stack unchanged,
    // so a stays on top.
    const Case cases[] = {
        {"nothing pushed", {}, defAlpha, defCull},
        {"push A", {{true, a}}, a, defCull},
        {"push A, B", {{true, a}, {true, b}}, b, defCull},
        {"push A, B, pop", {{true, a}, {true, b}, {false, b}}, a, defCull},
        {"pops by type only", {{true, a}, {true, b}, {false, a}}, a, defCull},
        {"other type untouched", {{true, a}, {true, cull}, {false, cull}}, a, defCull},
        {"cull pushed", {{true, cull}}, defAlpha, cull},
        {"pop on empty stays at default", {{false, a}, {false, a}}, defAlpha, defCull},
        {"null entries are skipped", {{true, a}, {true, nullptr}, {false, nullptr}}, a, defCull},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case starts from a fresh stack, so no case sees another case's pushes.
        StateStack stack;
        for (const auto& [push, state] : c.steps) {
            if (push) stack.Push(state);
            else stack.Pop(state);
        }
        Slots slots;
        stack.CopyTo(slots.data());
        EXPECT_EQ(slots[RenderState::ALPHA].get(), c.expectedAlpha);
        EXPECT_EQ(slots[RenderState::CULL].get(), c.expectedCull);
        // Every type the case never touched must resolve to its own default instance.
        for (int t = 0; t < RenderState::MAX_STATE; ++t) {
            if (t != RenderState::ALPHA && t != RenderState::CULL) {
                EXPECT_EQ(slots[static_cast<std::size_t>(t)].get(), RenderState::GetDefault(t)) << "type " << t;
            }
        }
    }
}

TEST_F(StateStackTest, ReResolvingUnchangedStatesCausesNoReferenceTraffic)
{
    RefPointer<FogState> fog = new FogState;
    StateStack stack;
    stack.Push(fog);
    Slots slots;
    stack.CopyTo(slots.data());
    ASSERT_EQ(slots[RenderState::FOG].get(), fog.get());
    // The counts are taken after the first CopyTo, so they already include the slot's hold on fog.
    const int fogRefs = fog->GetReferences();
    RenderState* defZ = RenderState::GetDefault(RenderState::ZBUFFER);
    const int defRefs = defZ->GetReferences();

    // Copying again with nothing changed must leave both counts as they were, so CopyTo may not
    // reassign slots that already hold the resolved state.
    stack.CopyTo(slots.data());
    EXPECT_EQ(fog->GetReferences(), fogRefs);
    EXPECT_EQ(defZ->GetReferences(), defRefs);
    EXPECT_EQ(slots[RenderState::ZBUFFER].get(), defZ) << "the very default instance, not a copy";

    // A change does move the references.
    stack.Pop(fog);
    stack.CopyTo(slots.data());
    // After the pop, the fog slot switches to the default and releases its hold, so fog loses
    // exactly one reference.
    EXPECT_EQ(fog->GetReferences(), fogRefs - 1);
    EXPECT_EQ(slots[RenderState::FOG].get(), RenderState::GetDefault(RenderState::FOG));
}

TEST_F(StateStackTest, PushesBeyondCapacityAreDroppedAndTheirPopsDoNotRemoveAncestors)
{
    std::vector<RefPointer<AlphaState>> states;
    // There are more states than the stack can hold, so the capacity can be crossed.
    for (int i = 0; i < 140; ++i) states.emplace_back(new AlphaState);

    // 128 pushes: count 127 with the 127th on top.
    {
        StateStack stack;
        for (int i = 0; i < 128; ++i) stack.Push(states[static_cast<std::size_t>(i)]);
        // Of 128 pushes only 127 are counted, so the 128th push is dropped and states[126] stays
        // on top.
        EXPECT_EQ(stack.GetCount(RenderState::ALPHA), 127);
        EXPECT_EQ(stack.GetTop(RenderState::ALPHA), states[126].get());
    }
    // An ancestor's A, then 130 states of a deep path, then their 130 pops:
    // A is effective again for the next sibling.
    {
        StateStack stack;
        RefPointer<AlphaState> ancestor = new AlphaState;
        stack.Push(ancestor);
        // Trace: the ancestor plus 130 pushes gives a count of 127, so 126 of the pushes are
        // stored and 4 are dropped.
        for (int i = 0; i < 130; ++i) stack.Push(states[static_cast<std::size_t>(i)]);
        EXPECT_EQ(stack.GetCount(RenderState::ALPHA), 127);
        for (int i = 129; i >= 0; --i) stack.Pop(states[static_cast<std::size_t>(i)]);
        // Of the 130 pops, the 4 that match dropped pushes remove nothing, and the other 126 take
        // the count from 127 back to 1, leaving the ancestor.
        EXPECT_EQ(stack.GetCount(RenderState::ALPHA), 1);
        Slots slots;
        stack.CopyTo(slots.data());
        EXPECT_EQ(slots[RenderState::ALPHA].get(), ancestor.get());
        stack.Pop(ancestor);
        EXPECT_EQ(stack.GetTop(RenderState::ALPHA), RenderState::GetDefault(RenderState::ALPHA));
    }
}

TEST_F(StateStackTest, BaseExtractReturnsTheTopEntryWhole)
{
    RefPointer<AlphaState> root = new AlphaState;
    root->blendEnabled = true;
    RefPointer<AlphaState> child = new AlphaState;
    child->testEnabled = true;
    // Index 0 holds the default, followed by root and child. The rest of the array is null.
    RenderState* entries[StateStack::MAX_ENTRIES] = {RenderState::GetDefault(RenderState::ALPHA), root, child};
    // Extract is given the top index 2, so the expected result is entries[2] exactly.
    RenderState* effective = RenderState::GetDefault(RenderState::ALPHA)->Extract(2, entries);
    ASSERT_EQ(effective, child.get());
    EXPECT_FALSE(static_cast<AlphaState*>(effective)->blendEnabled) << "fields are never merged";
}
