// The rule every effect node shares (its subtrees force-culled except
// inside its own draw, the flags given back at its end), the branches of
// the nodes' draws when members are missing, and the planar nodes' plane
// and stencil values.

#include "EffectTestSupport.h"

#include "engine/core/tests/support/RecordBytes.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Runs the force-cull test once for each of the five effect kinds listed in
// INSTANTIATE_TEST_SUITE_P below.
class ForceCullRule : public testing::TestWithParam<EffectKind> {};

// The subtrees an effect of the kind holds: the objects (the caster), and
// the plane of the planar kinds.
std::vector<Spatial*> Held(EffectKind kind, Node* objects, TriMesh* plane)
{
    // The planar kinds also hold the plane, always after the objects; every flag list in the test
    // is compared in this order.
    if (IsPlanar(kind)) return {objects, plane};
    return {objects};
}

// Snapshot of each subtree's forceCull flag, in the given order.
std::vector<bool> Flags(const std::vector<Spatial*>& spatials)
{
    std::vector<bool> flags;
    for (Spatial* spatial : spatials) flags.push_back(spatial->forceCull);
    return flags;
}

} // namespace

TEST_P(ForceCullRule, SubtreesStayCulledExceptInsideTheEffectsSlotAndGetTheirFlagsBack)
{
    const EffectKind kind = GetParam();
    // Name of the renderer call that is the effect's own draw; onCall compares it exactly to catch
    // the flags at that moment.
    const std::string slot = std::string("draw ") + KindName(kind) + " effect";
    RefPointer<Node> objects = GroupOf("objects", "object mesh");
    RefPointer<TriMesh> plane = MeshAt("plane");
    // Different earlier values, so that a swap between the two shows.
    objects->forceCull = false;
    plane->forceCull = true;
    const std::vector<Spatial*> held = Held(kind, objects.get(), plane.get());
    const std::vector<bool> before = Flags(held);
    // What every held subtree should show outside the slot: culled.
    const std::vector<bool> culled(held.size(), true);

    RefPointer<Node> effect = MakeEffect(kind, objects.get(), plane.get());
    effect->SetName("effect");
    // Construction alone culls every held subtree.
    EXPECT_EQ(Flags(held), culled) << "after construction";

    SeeingRenderer renderer;
    std::vector<bool> inside;
    // Records the flags while the renderer is inside the slot; they must equal the values from
    // before construction.
    renderer.onCall = [&](const std::string& call) {
        if (call == slot) inside = Flags(held);
    };
    effect->Draw(renderer);
    EXPECT_EQ(renderer.Draws(), (std::vector<std::string>{slot}));
    // The last state the renderer records is the effect itself, compared through its Object
    // pointer.
    EXPECT_EQ(renderer.states.back(), static_cast<const void*>(static_cast<Object*>(effect.get())));
    EXPECT_EQ(inside, before) << "inside the slot";
    EXPECT_EQ(Flags(held), culled) << "after the draw";

    // A slot that throws leaves the subtrees culled and the effect drawable.
    renderer.onCall = [&](const std::string& call) {
        if (call == slot) throw std::runtime_error("device gone");
    };
    // The exception passes out of Draw, but the flags must already be culled again.
    EXPECT_THROW(effect->Draw(renderer), std::runtime_error);
    EXPECT_EQ(Flags(held), culled) << "after a throwing slot";
    renderer.Clear();
    renderer.onCall = nullptr;
    // A second draw after the throw reaches the slot again, so nothing from the failed draw blocks
    // it.
    effect->Draw(renderer);
    EXPECT_EQ(renderer.Draws(), (std::vector<std::string>{slot}));

    // Met again inside its own objects (the renderer draws them in its
    // slot), the effect draws nothing the second time.
    objects->AttachChild(effect.get());
    int depth = 0;
    renderer.Clear();
    renderer.onCall = [&](const std::string& call) {
        // depth counts slot calls. The cap of 3 only stops runaway recursion should the effect
        // draw itself again; the expected depth of 1 shows that it did not.
        if (call != slot || ++depth > 3) return;
        // Draws the objects, which now hold the effect, from inside the slot, so the effect's Draw
        // is entered a second time while its first draw is running.
        renderer.DrawScene(objects.get());
    };
    effect->Draw(renderer);
    EXPECT_EQ(renderer.CallsStartingWith(slot).size(), 1u);
    EXPECT_EQ(depth, 1);
    renderer.onCall = nullptr;
    objects->DetachChild(effect.get());

    // A saved and loaded effect takes its loaded subtrees.
    if (kind != EffectKind::Projected) {
        SceneStream stream;
        stream.InsertTopLevel(effect.get());
        std::vector<std::uint8_t> bytes;
        ASSERT_TRUE(stream.SaveBuffer(bytes)) << stream.GetLastError();
        // LoadRecords rebuilds the effect with subtrees of its own, separate from those in held.
        RefPointer<Node> loaded = LoadRecords<Node>(bytes);
        ASSERT_TRUE(loaded);
        std::vector<Spatial*> loadedHeld;
        for (const char* name : {"objects", "plane"}) {
            // A name search finds the plane but, as EffectSearch shows, never the objects or the
            // caster, so the lists are completed below.
            if (auto* spatial = static_cast<Spatial*>(loaded->FindByName(name))) loadedHeld.push_back(spatial);
        }
        // For planar kinds the caster goes first, matching Held's order; for other kinds the list
        // is replaced with the objects alone.
        if (kind == EffectKind::Reflection || kind == EffectKind::Shadow) {
            // The caster is not searched by name: take it from the node.
            loadedHeld.insert(loadedHeld.begin(), kind == EffectKind::Reflection
                                                      ? loaded->CastTo<PlanarReflection>()->GetCaster()
                                                      : loaded->CastTo<PlanarShadow>()->GetCaster());
        } else {
            loadedHeld = {kind == EffectKind::Bump ? loaded->CastTo<BumpMap>()->GetObjects()
                                                   : loaded->CastTo<GlossMap>()->GetObjects()};
        }
        ASSERT_EQ(loadedHeld.size(), held.size());
        // The loaded effect culls its loaded subtrees just as the constructed one did.
        EXPECT_EQ(Flags(loadedHeld), culled) << "after the load";
        // Loaded subtrees had the flag clear when the effect took them.
        std::vector<RefPointer<Spatial>> keep(loadedHeld.begin(), loadedHeld.end());
        // keep holds the loaded subtrees alive past the release of the effect, so the flags it
        // gave back can still be read.
        loaded = nullptr;
        EXPECT_EQ(Flags(loadedHeld), std::vector<bool>(held.size(), false)) << "after the loaded effect went";
    }

    effect = nullptr;
    // Destruction restores the values from before construction: false for the objects and, for the
    // planar kinds, true for the plane.
    EXPECT_EQ(Flags(held), before) << "after destruction";
}

// The last argument names each instance by KindName, so a failure shows its kind.
INSTANTIATE_TEST_SUITE_P(EveryEffect, ForceCullRule,
                         testing::Values(EffectKind::Bump, EffectKind::Gloss, EffectKind::Reflection,
                                         EffectKind::Shadow, EffectKind::Projected),
                         [](const testing::TestParamInfo<EffectKind>& info) { return KindName(info.param); });

// ---- Draw branches with members missing ------------------------------------------

TEST(EffectDraw, PlanarShadowBranchesOverCasterPlaneAndLight)
{
    enum Light3 { DIRECTIONAL, AMBIENT, NONE };
    // Each row pairs one presence of caster, plane and light with the renderer draws it must
    // cause. Only all three, with a directional light, reach the shadow's slot; an ambient light
    // or no light draws caster and plane plainly.
    const struct Row {
        bool caster, plane;
        Light3 light;
        std::vector<std::string> draws;
    } rows[] = {
        {true, true, DIRECTIONAL, {"draw PlanarShadow shadow"}},
        {true, true, AMBIENT, {"draw caster mesh", "draw plane"}},
        {true, true, NONE, {"draw caster mesh", "draw plane"}},
        {false, true, DIRECTIONAL, {"draw plane"}},
        {false, true, AMBIENT, {"draw plane"}},
        {false, true, NONE, {"draw plane"}},
        {true, false, DIRECTIONAL, {"draw caster mesh"}},
        {true, false, AMBIENT, {"draw caster mesh"}},
        {true, false, NONE, {"draw caster mesh"}},
        {false, false, DIRECTIONAL, {}},
        {false, false, NONE, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(testing::Message() << "caster " << row.caster << ", plane " << row.plane << ", light "
                                        << row.light);
        RefPointer<Node> caster = GroupOf("caster", "caster mesh");
        RefPointer<TriMesh> plane = MeshAt("plane");
        RefPointer<Light> light;
        if (row.light == DIRECTIONAL) light = Directional(Vector3(0, -1, 0)).get();
        if (row.light == AMBIENT) light = new AmbientLight;
        RefPointer<PlanarShadow> shadow =
            new PlanarShadow(row.caster ? caster.get() : nullptr, row.plane ? plane.get() : nullptr, light.get());
        shadow->SetName("shadow");
        SeeingRenderer renderer;
        shadow->Draw(renderer);
        EXPECT_EQ(renderer.Draws(), row.draws);
        // A held subtree stays culled after the draw; one not handed to the shadow keeps false.
        EXPECT_EQ(caster->forceCull, row.caster);
        EXPECT_EQ(plane->forceCull, row.plane);
        // Every branch, including the plain draws, must leave the renderer's states not suspended.
        EXPECT_FALSE(renderer.GetStatesSuspended());
    }
}

// In these rows, the gloss map in unit 3 reaches its slot, while units -1, 4 and 7 fall back to
// drawing the objects plainly. A bump map without a normal map still reaches its slot, but without
// a light it draws plainly; with no objects, both bump and gloss draw nothing.
TEST(EffectDraw, MissingMembersDrawTheRestPlainlyAndNeverReachTheSlot)
{
    RefPointer<Node> objects = GroupOf("objects", "object mesh");
    RefPointer<TriMesh> plane = MeshAt("plane");
    RefPointer<Texture> texture = new Texture;
    RefPointer<Light> light = Directional(Vector3(0, 0, 1)).get();
    Node* o = objects.get();
    TriMesh* p = plane.get();
    Texture* t = texture.get();
    Light* l = light.get();
    // Each effect is made in its row: two effects over the same objects
    // would hand each other's flags back.
    const struct Row {
        const char* what;
        std::function<Node*()> make;
        std::vector<std::string> draws;
    } rows[] = {
        {"reflection", [&] { return new PlanarReflection(o, p, 0.5f); }, {"draw PlanarReflection effect"}},
        {"reflection without caster", [&] { return new PlanarReflection(nullptr, p, 0.5f); }, {"draw plane"}},
        {"reflection without plane", [&] { return new PlanarReflection(o, nullptr, 0.5f); }, {"draw object mesh"}},
        {"bump map without light", [&] { return new BumpMap(o, t, nullptr, false); }, {"draw object mesh"}},
        {"bump map without objects", [&] { return new BumpMap(nullptr, t, l, false); }, {}},
        {"bump map without normal map", [&] { return new BumpMap(o, nullptr, l, false); }, {"draw BumpMap effect"}},
        {"gloss map in unit 3", [&] { return new GlossMap(o, t, 3); }, {"draw GlossMap effect"}},
        {"gloss map without objects", [&] { return new GlossMap(nullptr, t, 1); }, {}},
        {"gloss map in unit -1", [&] { return new GlossMap(o, t, -1); }, {"draw object mesh"}},
        {"gloss map in unit 4", [&] { return new GlossMap(o, t, 4); }, {"draw object mesh"}},
        {"gloss map in unit 7", [&] { return new GlossMap(o, t, 7); }, {"draw object mesh"}},
        {"projected texture without projector",
         [&] { return new ProjectedTexture(o, nullptr, t); },
         {"draw object mesh"}},
        {"projected texture without texture",
         [&] { return new ProjectedTexture(o, new Camera, nullptr); },
         {"draw object mesh"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        RefPointer<Node> effect = row.make();
        effect->SetName("effect");
        SeeingRenderer renderer;
        effect->Draw(renderer);
        EXPECT_EQ(renderer.Draws(), row.draws);
        // Releasing the effect before the checks lets it give both flags back, and both must be
        // false again.
        effect = nullptr;
        EXPECT_FALSE(objects->forceCull);
        EXPECT_FALSE(plane->forceCull);
    }
}

// The out-of-range units -1 and 7 stay stored as given, the texture state holds no texture, and
// the unit survives a save and load.
TEST(EffectDraw, AGlossMapOutsideTheUnitsKeepsItsUnitAndAnEmptyTextureState)
{
    for (int unit : {-1, 7}) {
        RefPointer<Texture> texture = new Texture;
        RefPointer<GlossMap> gloss = new GlossMap(GroupOf("objects", "m").get(), texture.get(), unit);
        EXPECT_EQ(gloss->GetTextureUnit(), unit);
        EXPECT_EQ(gloss->GetTextureState()->GetQuantity(), 0);
        RefPointer<GlossMap> loaded = LoadRecords<GlossMap>(SaveRecords(gloss.get()));
        ASSERT_TRUE(loaded);
        EXPECT_EQ(loaded->GetTextureUnit(), unit);
    }
}

// ---- Bounds ----------------------------------------------------------------------------

TEST(EffectBound, PlanarEffectsMergeCasterAndPlaneAndOthersTakeTheirObjects)
{
    RefPointer<Node> caster = GroupOf("caster", "caster mesh", -3.0f);
    RefPointer<TriMesh> plane = MeshAt("plane", 3.0f);
    // The reflection's bound must equal this merge of the caster's and the plane's world bounds.
    BoundingSphere merged = caster->worldBound;
    merged.Merge(plane->worldBound);

    RefPointer<PlanarReflection> both = new PlanarReflection(caster.get(), plane.get(), 0.5f);
    both->UpdateWorld(0.0f, true);
    EXPECT_EQ(both->worldBound.center, merged.center);
    EXPECT_EQ(both->worldBound.radius, merged.radius);

    // With only a plane, the shadow's bound centre is the plane's.
    RefPointer<PlanarShadow> planeOnly = new PlanarShadow(nullptr, plane.get(), nullptr);
    planeOnly->UpdateWorld(0.0f, true);
    EXPECT_EQ(planeOnly->worldBound.center, plane->worldBound.center);

    // A non-planar effect takes its bound centre from its objects.
    RefPointer<BumpMap> bump = new BumpMap(caster.get(), nullptr, nullptr, false);
    bump->UpdateWorld(0.0f, true);
    EXPECT_EQ(bump->worldBound.center, caster->worldBound.center);

    // Nothing held: Node's bound, from the children.
    RefPointer<GlossMap> empty = new GlossMap(nullptr, nullptr, 0);
    empty->AttachChild(MeshAt("child", 1.0f).get());
    empty->UpdateWorld(0.0f, true);
    EXPECT_EQ(empty->worldBound.center, empty->GetChild(0)->worldBound.center);
}

// ---- Plane and stencil values ----------------------------------------------------------

TEST(PlanarEffects, ThePlaneComesFromTriangleZeroInModelSpace)
{
    // Triangle 0 gives edges (1, 0, 0) and (0, 0, -1), whose cross product (0, 1, 0) is the
    // normal, with vertex 0 as the point on the plane. The fourth vertex lies outside triangle 0
    // and plays no part.
    auto* vertices = new Vector3[4]{{0, 0, 0}, {1, 0, 0}, {0, 0, -1}, {5, 5, 5}};
    RefPointer<TriMesh> floor = new TriMesh(4, vertices, nullptr, nullptr, nullptr, 1, new std::int32_t[3]{0, 1, 2});
    floor->localTranslate = Vector3(7, 8, 9); // model space: the transform plays no part
    floor->UpdateWorld(0.0f, true);
    RefPointer<PlanarReflection> reflection = new PlanarReflection(nullptr, floor.get(), 0.5f);
    EXPECT_EQ(reflection->GetPlaneNormal(), Vector3(0, 1, 0));
    EXPECT_EQ(reflection->GetPointOnPlane(), Vector3(0, 0, 0));
    RefPointer<PlanarShadow> shadow = new PlanarShadow(nullptr, floor.get(), nullptr);
    EXPECT_EQ(shadow->GetPlaneNormal(), Vector3(0, 1, 0));

    // A plane without triangles (or none at all) leaves both at zero.
    RefPointer<TriMesh> noTriangles =
        new TriMesh(3, new Vector3[3]{{1, 1, 1}, {2, 1, 1}, {1, 2, 1}}, nullptr, nullptr, nullptr, 0, nullptr);
    for (TriMesh* mesh : {noTriangles.get(), static_cast<TriMesh*>(nullptr)}) {
        RefPointer<PlanarReflection> flat = new PlanarReflection(nullptr, mesh, 0.5f);
        EXPECT_EQ(flat->GetPlaneNormal(), Vector3::ZERO);
        EXPECT_EQ(flat->GetPointOnPlane(), Vector3::ZERO);
        RefPointer<PlanarShadow> shadowed = new PlanarShadow(nullptr, mesh, nullptr);
        EXPECT_EQ(shadowed->GetPlaneNormal(), Vector3::ZERO);
    }
}

// The counters run through the whole process: what other cases made before
// shows in the values, not in their steps.
TEST(PlanarEffects, StencilValuesCountPerClassAndLoadsKeepTheirs)
{
    // Each class keeps its own counter: a new reflection takes one more than the last, independent
    // of shadows.
    RefPointer<PlanarReflection> first = new PlanarReflection(nullptr, nullptr, 0.5f);
    RefPointer<PlanarReflection> second = new PlanarReflection(nullptr, nullptr, 0.5f);
    RefPointer<PlanarShadow> shadow = new PlanarShadow(nullptr, nullptr, nullptr);
    const int reflections = first->GetStencilValue();
    const int shadows = shadow->GetStencilValue();
    EXPECT_GE(reflections, 1);
    EXPECT_GE(shadows, 1);
    EXPECT_EQ(second->GetStencilValue(), reflections + 1);

    // Stream construction takes nothing; a load takes the file's value.
    RefPointer<PlanarReflection> blank = new PlanarReflection;
    EXPECT_EQ(blank->GetStencilValue(), 0);
    // The record ends with normal, point, stencil value, reflectance and
    // the two links.
    std::vector<std::uint8_t> bytes = SaveRecords(first.get());
    // 16 bytes from the end is the stencil value; the offset covers the stencil int, the
    // reflectance float and two links of four bytes each.
    PutInt(bytes, bytes.size() - 16, reflections + 40);
    RefPointer<PlanarReflection> loaded = LoadRecords<PlanarReflection>(bytes);
    ASSERT_TRUE(loaded);
    // The loaded reflection keeps the edited value, 40 past its own, instead of drawing a new one.
    EXPECT_EQ(loaded->GetStencilValue(), reflections + 40);
    RefPointer<PlanarShadow> loadedShadow = LoadRecords<PlanarShadow>(SaveRecords(shadow.get()));
    ASSERT_TRUE(loadedShadow);
    EXPECT_EQ(loadedShadow->GetStencilValue(), shadows);

    RefPointer<PlanarReflection> third = new PlanarReflection(nullptr, nullptr, 0.5f);
    RefPointer<PlanarShadow> secondShadow = new PlanarShadow(nullptr, nullptr, nullptr);
    // reflections + 2 and no more: the blank and the loaded reflections took no number from the
    // counter.
    EXPECT_EQ(third->GetStencilValue(), reflections + 2);
    EXPECT_EQ(secondShadow->GetStencilValue(), shadows + 1);
}

// ---- Search ------------------------------------------------------------------------------

TEST(EffectSearch, MembersAreFoundInFieldOrderButNeverTheObjectsOrTheCaster)
{
    RefPointer<Node> objects = GroupOf("objects", "object mesh");
    RefPointer<TriMesh> plane = MeshAt("plane");
    RefPointer<Texture> texture = new Texture;
    texture->SetName("map");
    RefPointer<DirectionalLight> light = Directional(Vector3(0, -1, 0));
    light->SetName("light");

    RefPointer<BumpMap> bump = new BumpMap(objects.get(), texture.get(), light.get(), true);
    bump->GetAlphaState()->SetName("blend");
    bump->GetDiffuseTexture()->SetName("map");
    // Members are searched in field order, so the normal map named map is found before the diffuse
    // texture of the same name.
    EXPECT_EQ(bump->FindByName("map"), texture.get());
    EXPECT_EQ(bump->FindByName("light"), light.get());
    EXPECT_EQ(bump->FindByName("blend"), bump->GetAlphaState());
    // Neither the objects node nor its mesh is searched.
    EXPECT_EQ(bump->FindByName("objects"), nullptr);
    EXPECT_EQ(bump->FindByName("object mesh"), nullptr);
    // The normal map itself, then inside the plain state, then inside the
    // modulated state with the diffuse texture after it.
    std::vector<Object*> found;
    bump->FindAllByName("map", found);
    // The same texture is found three times, because the effect references it from three places.
    EXPECT_EQ(found, (std::vector<Object*>{texture.get(), texture.get(), texture.get(), bump->GetDiffuseTexture()}));
    bump = nullptr;

    RefPointer<GlossMap> gloss = new GlossMap(objects.get(), texture.get(), 1);
    EXPECT_EQ(gloss->FindByName("map"), texture.get());
    EXPECT_EQ(gloss->FindByName("objects"), nullptr);
    gloss = nullptr;

    RefPointer<PlanarShadow> shadow = new PlanarShadow(objects.get(), plane.get(), light.get());
    EXPECT_EQ(shadow->FindByName("plane"), plane.get());
    EXPECT_EQ(shadow->FindByName("light"), light.get());
    EXPECT_EQ(shadow->FindByName("objects"), nullptr);
    shadow = nullptr;

    RefPointer<PlanarReflection> reflection = new PlanarReflection(objects.get(), plane.get(), 0.5f);
    reflection->SetName("plane");
    found.clear();
    reflection->FindAllByName("plane", found);
    // The effect named plane matches itself first, then the plane member.
    EXPECT_EQ(found, (std::vector<Object*>{reflection.get(), plane.get()}));
    // The caster's subtree is not searched, so its mesh is not found.
    EXPECT_EQ(reflection->FindByName("object mesh"), nullptr);
}
