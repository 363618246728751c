/*
 * Tests for the slot containers LightState and TextureState. They cover slot numbering on attach
 * and detach, reference counts held by the slots, saving and loading with empty and repeated
 * slots, merging into the effective state, stream sizes, print trees and save order. Attach fills
 * the lowest empty slot, and detaching leaves a hole in place, so slot numbers stay stable. Files
 * store one link per slot, and the merged state packs the lights into the first slots.
 */
#include "engine/core/EngineClasses.h"
#include "engine/core/tests/support/ByteWriter.h"
#include "engine/core/tests/support/RecordBytes.h"
#include "engine/effects/LightState.h"
#include "engine/effects/TextureState.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

class ContainerStateTest : public testing::Test {
protected:
    void SetUp() override { RegisterEngineClasses(); }
};

// Named lights let FindByName and the print tree lines be checked against a known light.
RefPointer<PointLight> NamedLight(const char* name)
{
    RefPointer<PointLight> light = new PointLight;
    light->SetName(name);
    return light;
}

} // namespace

TEST_F(ContainerStateTest, AttachFillsTheLowestEmptySlotOnceAndDetachLeavesHoles)
{
    LightState state;
    std::vector<RefPointer<PointLight>> lights;
    for (const char* name : {"L1", "L2", "L3", "L4", "L5", "L6", "L7", "L8", "L9", "L10"}) {
        lights.push_back(NamedLight(name));
    }
    RefPointer<PointLight> stranger = NamedLight("stranger");
    // Each step runs one call and records the slot it returns along with the quantity afterwards.
    // The steps must run in order, because later slot numbers depend on holes made earlier. The
    // light state has eight slots, so L9 fills slot 7 and the tenth light is refused.
    const struct {
        const char* step;
        std::function<int()> call;
        int result;
        int quantity;
    } steps[] = {
        {"attach L1", [&] { return state.Attach(lights[0]); }, 0, 1},
        {"attach L2", [&] { return state.Attach(lights[1]); }, 1, 2},
        {"attach L3", [&] { return state.Attach(lights[2]); }, 2, 3},
        {"detach L2", [&] { return state.Detach(lights[1]); }, 1, 2},
        {"attach L4 into the hole", [&] { return state.Attach(lights[3]); }, 1, 3},
        {"attach L1 again", [&] { return state.Attach(lights[0]); }, LightState::NO_SLOT, 3},
        {"attach null", [&] { return state.Attach(nullptr); }, LightState::NO_SLOT, 3},
        {"detach null", [&] { return state.Detach(nullptr); }, LightState::NO_SLOT, 3},
        {"detach a light not held", [&] { return state.Detach(stranger); }, LightState::NO_SLOT, 3},
        {"attach L5", [&] { return state.Attach(lights[4]); }, 3, 4},
        {"attach L6", [&] { return state.Attach(lights[5]); }, 4, 5},
        {"attach L7", [&] { return state.Attach(lights[6]); }, 5, 6},
        {"attach L8", [&] { return state.Attach(lights[7]); }, 6, 7},
        {"attach L9", [&] { return state.Attach(lights[8]); }, 7, 8},
        {"a ninth light", [&] { return state.Attach(lights[9]); }, LightState::NO_SLOT, 8},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.step);
        EXPECT_EQ(step.call(), step.result);
        EXPECT_EQ(state.GetQuantity(), step.quantity);
    }
    EXPECT_EQ(state.Get(1), lights[3].get());
    EXPECT_EQ(state.Get(8), nullptr);
    // Only the test's vector holds the refused light, so its count stays at 1.
    EXPECT_EQ(lights[9]->GetReferences(), 1) << "a refused light is not held";
    // Slot 9 is past the eighth slot: nothing is returned and the quantity stays 8.
    EXPECT_EQ(state.DetachSlot(9), nullptr);
    EXPECT_EQ(state.GetQuantity(), 8);

    // Slot 0 emptied: one light fewer, but the occupied slots are 1 to 7.
    state.DetachSlot(0);
    EXPECT_EQ(state.GetQuantity(), 7);
    EXPECT_EQ(state.Get(0), nullptr);
    // Emptying slot 0 does not move the other lights, so L9 is still found at slot 7.
    EXPECT_EQ(state.FindByName("L9"), lights[8].get());
    state.DetachAll();
    EXPECT_EQ(state.GetQuantity(), 0);
    // After DetachAll, the state holds no references, so the vector is L9's only holder again.
    EXPECT_EQ(lights[8]->GetReferences(), 1);
}

TEST_F(ContainerStateTest, TakingTheOnlyHolderHandsBackALiveObject)
{
    LightState lights;
    // The state is the light's only holder, so the RefPointer returned by DetachSlot must take
    // over that reference to keep the light alive.
    lights.Attach(new PointLight);
    RefPointer<Light> light = lights.DetachSlot(0);
    ASSERT_TRUE(light);
    EXPECT_EQ(light->GetReferences(), 1);
    EXPECT_EQ(lights.DetachSlot(0), nullptr);

    TextureState textures;
    // Each texture state has four slots, as the four links saved further down show, so slot 4 is
    // out of range.
    textures.Set(2, new Texture);
    EXPECT_EQ(textures.GetQuantity(), 1);
    RefPointer<Texture> spare = new Texture;
    textures.Set(4, spare);  // ignored
    EXPECT_EQ(spare->GetReferences(), 1);
    EXPECT_EQ(textures.Get(4), nullptr);
    EXPECT_EQ(textures.Remove(4), nullptr);
    RefPointer<Texture> texture = textures.Remove(2);
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetReferences(), 1);
    EXPECT_EQ(textures.GetQuantity(), 0);
}

TEST_F(ContainerStateTest, FilesKeepHolesAndRepeatsAndTheEffectiveStateIsPacked)
{
    // Light 2 in slots 0 and 3, everything else empty.
    ByteWriter w;
    // The state record stores one link per slot: id 2 in slots 0 and 3, and 0 for each empty slot.
    // Object 2 is the ambient light named "sun".
    w.TopLevel().Str("TnxLightState").ObjectFields(1);
    for (std::uint32_t id : {2u, 0u, 0u, 2u, 0u, 0u, 0u, 0u}) w.U32(id);
    w.Str("TnxAmbientLight").ObjectFields(2, "sun");
    w.Color({0, 0, 0}).Color({0, 0, 0}).Color({0, 0, 0}).F32(1).F32(0).F32(0).F32(1).Bool8(0).Bool8(1).Bool8(0);

    RefPointer<LightState> state = LoadRecords<LightState>(w.bytes);
    ASSERT_TRUE(state);
    Light* sun = state->Get(0);
    ASSERT_TRUE(sun);
    EXPECT_EQ(state->Get(3), sun);
    // Both slots point at the same loaded object. It is counted twice in the quantity and held
    // twice.
    EXPECT_EQ(sun->GetReferences(), 2);
    EXPECT_EQ(state->GetQuantity(), 2);
    // Saved as it was loaded.
    EXPECT_EQ(SaveRecords(state), w.bytes);

    // The effective state holds the light once, at slot 0.
    RenderState* entries[2] = {RenderState::GetDefault(RenderState::LIGHT), state.get()};
    RefPointer<RenderState> merged = entries[0]->Extract(1, entries);
    auto* packed = merged->CastTo<LightState>();
    ASSERT_TRUE(packed);
    EXPECT_EQ(packed->Get(0), sun);
    EXPECT_EQ(packed->GetQuantity(), 1);

    // Detach empties only the first slot that holds the light and returns it; slot 3 still holds
    // the light.
    EXPECT_EQ(state->Detach(sun), 0);
    EXPECT_EQ(state->Get(3), sun);
    EXPECT_EQ(state->Get(0), nullptr);
}

TEST_F(ContainerStateTest, SlotsStreamAsPlainLinksAndPrintPerOccupiedSlot)
{
    RefPointer<TextureState> textures = new TextureState;
    RefPointer<Texture> shared = new Texture;
    textures->Set(0, shared);
    textures->Set(1, shared);
    ByteWriter links;
    // Slots 0 and 1 both link to object id 2, and slots 2 and 3 are empty.
    links.U32(2).U32(2).U32(0).U32(0);
    EXPECT_EQ(SavedBody(textures), links.bytes);
    // The last term is one four-byte link per slot: 16 for four texture slots, and 32 below for
    // eight light slots.
    EXPECT_EQ(textures->GetStreamSize(), 4 + 15 + 12 + 16);
    RefPointer<TextureState> loaded = LoadRecords<TextureState>(SaveRecords(textures));
    ASSERT_TRUE(loaded && loaded->Get(0));
    EXPECT_EQ(loaded->Get(0), loaded->Get(1));
    EXPECT_EQ(loaded->Get(2), nullptr);

    RefPointer<LightState> lights = new LightState;
    RefPointer<PointLight> first = NamedLight("first");
    RefPointer<PointLight> fifth = NamedLight("fifth");
    lights->Attach(first);
    for (int slot = 1; slot < 5; ++slot) lights->Attach(new PointLight);
    lights->Attach(fifth);
    // Removing the four lights in between leaves "fifth" in slot 5, with a hole between it and
    // "first".
    for (int slot = 1; slot < 5; ++slot) lights->DetachSlot(slot);
    ASSERT_EQ(lights->Get(5), fifth.get());
    EXPECT_EQ(lights->GetStreamSize(), 4 + 13 + 12 + 32);

    std::unique_ptr<PrintTree> tree = lights->BuildPrintTree();
    // The first child is the base class tree, then there is one child per occupied slot, so the
    // holes print nothing.
    EXPECT_EQ(tree->GetLineQuantity(), 1);
    ASSERT_EQ(tree->GetChildQuantity(), 3);
    EXPECT_EQ(*tree->GetChild(0)->GetString(0), "TnxRenderState");
    EXPECT_EQ(*tree->GetChild(1)->GetString(0), "TnxPointLight <first>");
    EXPECT_EQ(*tree->GetChild(2)->GetString(0), "TnxPointLight <fifth>");

    // Registered after the state, in slot order.
    SceneStream stream;
    stream.InsertTopLevel(lights);
    EXPECT_EQ(stream.GetSaveOrder(), (std::vector<const Object*>{lights.get(), first.get(), fifth.get()}));
}
