/*
 * Tests the renderer through RecordingRenderer, which logs each setter and draw call and the state
 * pointer each setter receives. Covered are the setter order under the override and suspend flags,
 * state application during a culled DrawScene, the merging of light and texture states down three
 * levels, and texture release and device-copy lifetime. Also covered are texture unit allocation,
 * moving and resizing, and the print tree. MeshAt and WideCamera build a visible scene,
 * SizedCamera logs resizes and DeviceTextureRenderer counts the device copies it makes and frees.
 */
#include "SceneGraphTestClasses.h"
#include "engine/core/tests/support/RecordingRenderer.h"

#include "engine/core/Node.h"
#include "engine/effects/LightState.h"
#include "engine/effects/TextureState.h"

#include <gtest/gtest.h>

#include <map>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// TYPE_ORDER is the order SetStates calls setters and is indexed like the state type constants;
// SETTER_ORDER is RestoreDefaultStates' order, with cull before dither.
const std::vector<std::string> TYPE_ORDER = {"Alpha", "Dither", "Cull", "Fog", "Light", "Material",
                                             "PolygonOffset", "Shade", "Texture", "VertexColor", "Wireframe",
                                             "ZBuffer"};
const std::vector<std::string> SETTER_ORDER = {"Alpha", "Cull", "Dither", "Fog", "Light", "Material",
                                               "PolygonOffset", "Shade", "Texture", "VertexColor", "Wireframe",
                                               "ZBuffer"};

// names is taken by value and std::erase removes every copy of each skipped name, keeping order;
// skipping all of TYPE_ORDER leaves an empty list.
std::vector<std::string> Without(std::vector<std::string> names, const std::vector<std::string>& skipped)
{
    for (const std::string& skip : skipped) std::erase(names, skip);
    return names;
}

// A mesh of one triangle around (x, 0, z).
RefPointer<TriMesh> MeshAt(const char* name, float x, float z)
{
    // The triangle spans 0.2 in x and 0.1 in y at depth z, small enough to sit wholly on one side
    // of each plane.
    auto* vertices = new Vector3[3]{{x - 0.1f, 0, z}, {x + 0.1f, 0, z}, {x, 0.1f, z}};
    RefPointer<TriMesh> mesh = new TriMesh(3, vertices, nullptr, nullptr, nullptr, 1, new std::int32_t[3]{0, 1, 2});
    mesh->SetName(name);
    return mesh;
}

RefPointer<Camera> WideCamera()
{
    // The near plane at 1 and far plane at 100 keep a mesh at z = 50 visible and one at z = -5
    // behind the camera.
    RefPointer<Camera> camera = new Camera;
    camera->SetFrustum(1, 100, -1, 1, 1, -1);
    camera->Refresh();  // looks along +z from the origin
    return camera;
}

// A camera that records the sizes it is told.
class SizedCamera : public Camera {
public:
    // Logs the size first, then forwards so the base camera still updates.
    void OnResize(int width, int height) override
    {
        sizes.emplace_back(width, height);
        Camera::OnResize(width, height);
    }
    std::vector<std::pair<int, int>> sizes;
};

// A renderer that makes a device copy of each texture it applies, frees it
// when told to release the texture or that the texture dies, and counts.
class DeviceTextureRenderer : public RecordingRenderer {
public:
    // Every device copy made must have been freed by the time the renderer is destroyed.
    ~DeviceTextureRenderer() override { EXPECT_EQ(live, 0) << "device textures outlived the renderer"; }
    void SetTextureState(TextureState* state) override
    {
        RecordingRenderer::SetTextureState(state);
        // The state may be null; only textures without a handle get one, so a texture applied
        // again and again gets a single copy, numbered from 1 by created.
        for (int unit = 0; state && unit < TextureState::MAX_UNITS; ++unit) {
            Texture* texture = state->Get(unit);
            if (texture && !texture->rendererHandle) {
                texture->rendererHandle = new int(++created);
                ++live;
            }
        }
    }
    void ReleaseTexture(Texture* texture) override
    {
        RecordingRenderer::ReleaseTexture(texture);
        Free(texture);
    }
    void OnTextureDestroyed(Texture* texture) override
    {
        RecordingRenderer::OnTextureDestroyed(texture);
        Free(texture);
    }
    int created = 0;
    int freed = 0;
    int live = 0;

private:
    // Returns early when there is no handle, so a texture released and later destroyed is freed
    // and counted once.
    void Free(Texture* texture)
    {
        if (!texture->rendererHandle) return;
        delete static_cast<int*>(texture->rendererHandle);
        texture->rendererHandle = nullptr;
        ++freed;
        --live;
    }
};

} // namespace

TEST(RendererStates, SettersFollowTheOverrideAndSuspendFlags)
{
    const struct {
        bool alphaOverride, textureOverride, suspended;
        std::vector<std::string> skipped;
    } table[] = {
        {false, false, false, {}},
        {true, false, false, {"Alpha"}},
        {false, true, false, {"Texture"}},
        {true, true, false, {"Alpha", "Texture"}},
        {false, false, true, TYPE_ORDER},
        {true, true, true, TYPE_ORDER},
    };
    RefPointer<TriMesh> mesh = MeshAt("m", 0, 5);
    mesh->UpdateRenderStates();
    for (const auto& row : table) {
        // The trace prints the three flags as digits, e.g. 110 for both overrides without
        // suspension.
        SCOPED_TRACE(testing::Message() << row.alphaOverride << row.textureOverride << row.suspended);
        RecordingRenderer renderer;
        renderer.SetAlphaStateOverride(row.alphaOverride);
        renderer.SetTextureStateOverride(row.textureOverride);
        renderer.SetStatesSuspended(row.suspended);
        renderer.SetStates(mesh->GetStates());
        EXPECT_EQ(renderer.calls, Without(TYPE_ORDER, row.skipped));
        // Resetting here lets calls and states be indexed from the first restore call.
        renderer.Clear();
        renderer.RestoreDefaultStates();
        EXPECT_EQ(renderer.calls, Without(SETTER_ORDER, row.skipped));
        for (std::size_t i = 0; i < renderer.calls.size(); ++i) {
            // Maps a setter name back to its state type by its position in TYPE_ORDER: "Cull" is
            // at 2, so its state must be GetDefault(2).
            const auto type = std::find(TYPE_ORDER.begin(), TYPE_ORDER.end(), renderer.calls[i]) - TYPE_ORDER.begin();
            EXPECT_EQ(renderer.states[i], RenderState::GetDefault(static_cast<int>(type)));
        }
    }
}

TEST(RendererDrawScene, CulledTraversalAppliesEveryStateBeforeEachDraw)
{
    RefPointer<Node> root = new Node;
    RefPointer<TriMesh> near = MeshAt("near", 0, 5);
    RefPointer<TriMesh> behind = MeshAt("behind", 0, -5);
    RefPointer<TriMesh> far = MeshAt("far", 1, 50);
    for (TriMesh* mesh : {near.get(), behind.get(), far.get()}) root->AttachChild(mesh);
    RefPointer<LightState> lights = new LightState;
    lights->Attach(new DirectionalLight);
    root->SetRenderState(lights);
    root->UpdateWorld(0, true);
    root->UpdateRenderStates();

    RecordingRenderer renderer;
    renderer.SetCamera(WideCamera());
    renderer.DrawScene(root);
    // behind is culled, so near and far each get all twelve setters before their draw, in attach
    // order.
    std::vector<std::string> expected = TYPE_ORDER;
    expected.push_back("draw near");
    expected.insert(expected.end(), TYPE_ORDER.begin(), TYPE_ORDER.end());
    expected.push_back("draw far");
    EXPECT_EQ(renderer.calls, expected);
    // The light setter gets the mesh's own packed state, not the node's.
    auto* effective = static_cast<const LightState*>(renderer.states[4]);
    EXPECT_NE(effective, lights.get());
    EXPECT_EQ(effective->Get(0), lights->Get(0));

    // Force-culled subtrees and a missing camera draw nothing.
    renderer.Clear();
    // Force culling the root skips the whole scene.
    root->forceCull = true;
    renderer.DrawScene(root);
    EXPECT_TRUE(renderer.calls.empty());
    root->forceCull = false;
    renderer.SetCamera(nullptr);
    renderer.DrawScene(root);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST(RendererStates, LightsUniteAndTextureUnitsInheritDownThreeLevels)
{
    // root (L1, L2; T0 in unit 0, T1 in unit 1) - mid (L2, L3; U1 in unit 1)
    //   - leaf mesh c (L4; V3 in unit 3), with meshes a under root and b under mid.
    RefPointer<Node> root = new Node, mid = new Node;
    RefPointer<TriMesh> a = MeshAt("a", 0, 5), b = MeshAt("b", 0, 5), c = MeshAt("c", 0, 5);
    root->AttachChild(a);
    root->AttachChild(mid);
    mid->AttachChild(b);
    mid->AttachChild(c);
    std::map<std::string, RefPointer<Light>> L;
    for (const char* name : {"L1", "L2", "L3", "L4"}) {
        L[name] = new PointLight;
        L[name]->SetName(name);
    }
    std::map<std::string, RefPointer<Texture>> T;
    for (const char* name : {"T0", "T1", "U1", "V3"}) {
        T[name] = new Texture;
        T[name]->SetName(name);
    }
    auto lightState = [&](std::initializer_list<const char*> names) {
        auto* state = new LightState;
        for (const char* name : names) state->Attach(L[name]);
        return state;
    };
    auto textureState = [&](std::initializer_list<std::pair<int, const char*>> units) {
        auto* state = new TextureState;
        for (const auto& [unit, name] : units) state->Set(unit, T[name]);
        return state;
    };
    root->SetRenderState(lightState({"L1", "L2"}));
    root->SetRenderState(textureState({{0, "T0"}, {1, "T1"}}));
    mid->SetRenderState(lightState({"L2", "L3"}));
    mid->SetRenderState(textureState({{1, "U1"}}));
    c->SetRenderState(lightState({"L4"}));
    c->SetRenderState(textureState({{3, "V3"}}));
    // Lights unite down the path (L2, set on root and mid, appears once), while a texture unit
    // takes the nearest state that sets it: U1 replaces T1 in unit 1 and unset units inherit.
    root->UpdateRenderStates();

    const struct {
        TriMesh* leaf;
        std::vector<std::string> lights;    // slots 0.. in order, packed
        std::vector<std::string> textures;  // units 0..3, "" for none
    } table[] = {
        {a.get(), {"L1", "L2"}, {"T0", "T1", "", ""}},
        {b.get(), {"L1", "L2", "L3"}, {"T0", "U1", "", ""}},
        {c.get(), {"L1", "L2", "L3", "L4"}, {"T0", "U1", "", "V3"}},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.leaf->GetName());
        auto* lights = static_cast<LightState*>(row.leaf->GetStates()[RenderState::LIGHT].get());
        std::vector<std::string> lightNames;
        // Packed means every slot below GetQuantity holds a light, so the assertion fails on the
        // first gap.
        for (int slot = 0; slot < lights->GetQuantity(); ++slot) {
            ASSERT_TRUE(lights->Get(slot)) << "packed from slot 0";
            lightNames.emplace_back(lights->Get(slot)->GetName());
        }
        EXPECT_EQ(lightNames, row.lights);
        auto* textures = static_cast<TextureState*>(row.leaf->GetStates()[RenderState::TEXTURE].get());
        std::vector<std::string> unitNames;
        for (int unit = 0; unit < TextureState::MAX_UNITS; ++unit) {
            // An empty unit is recorded as "" to match the table.
            unitNames.emplace_back(textures->Get(unit) ? textures->Get(unit)->GetName() : "");
        }
        EXPECT_EQ(unitNames, row.textures);
    }
}

TEST(RendererTextures, ReleaseVisitsAttachedTextureStatesOnly)
{
    RefPointer<Node> root = new Node;
    RefPointer<TriMesh> child = MeshAt("child", 0, 5);
    root->AttachChild(child);
    auto* rootTextures = new TextureState;
    RefPointer<Texture> t0 = new Texture, t2 = new Texture, t3 = new Texture;
    t0->SetName("t0");
    t2->SetName("t2");
    t3->SetName("t3");
    rootTextures->Set(0, t0);
    rootTextures->Set(2, t2);
    root->SetRenderState(rootTextures);
    auto* childTextures = new TextureState;
    childTextures->Set(3, t3);
    child->SetRenderState(childTextures);
    // Release walks the states attached to nodes, not the resolved ones, so t0 and t2 come from
    // the root and t3 from the child, each once.
    root->UpdateRenderStates();  // the child's effective state holds t0, t2, t3 too

    RecordingRenderer renderer;
    renderer.ReleaseTextures(root);
    EXPECT_EQ(renderer.calls,
              (std::vector<std::string>{"ReleaseTexture t0", "ReleaseTexture t2", "ReleaseTexture t3"}));
}

TEST(RendererTextures, ReplacedTexturesFreeTheirDeviceCopiesAtOnce)
{
    // The ad rotation: the picture on a scene object is replaced again and
    // again for as long as the program runs.
    DeviceTextureRenderer renderer;
    renderer.SetCamera(WideCamera());
    RefPointer<Node> root = new Node;
    RefPointer<TriMesh> board = MeshAt("board", 0, 5);
    root->AttachChild(board);
    auto* textures = new TextureState;
    root->SetRenderState(textures);
    root->UpdateWorld(0, true);
    root->UpdateRenderStates();
    // Baseline live count after setup, to show each replaced texture is destroyed.
    const std::int64_t liveObjects = Object::GetLiveCount();
    for (int round = 0; round < 50; ++round) {
        // The new texture replaces the previous one in unit 0; resolving next drops the last
        // reference to the old one.
        textures->Set(0, new Texture);
        root->UpdateRenderStates();  // the previous texture dies here
        renderer.DrawScene(root);
        // The second draw of a round finds the handle already set and makes no new copy.
        renderer.DrawScene(root);
        EXPECT_EQ(renderer.live, 1);
    }
    EXPECT_EQ(renderer.created, 50) << "one device texture per picture, made once";
    // 49 replaced textures have died; the 50th is still in use.
    EXPECT_EQ(renderer.CallsStartingWith("TextureDestroyed").size(), 49u);

    // Releasing the scene's textures frees the last copy once; its death
    // afterwards frees nothing more.
    renderer.ReleaseTextures(root);
    EXPECT_EQ(renderer.live, 0);
    textures->RemoveAll();
    root->UpdateRenderStates();
    // The last texture was freed by the release, so its death adds a TextureDestroyed call but no
    // further free: 50, not 51.
    EXPECT_EQ(renderer.freed, 50);
    EXPECT_EQ(renderer.CallsStartingWith("TextureDestroyed").size(), 50u);
    EXPECT_EQ(Object::GetLiveCount(), liveObjects) << "every replaced texture is gone";
}

TEST(RendererSurface, TextureUnitsMovesAndResizes)
{
    RecordingRenderer renderer(320, 240);
    const struct {
        int count;
        std::vector<int> requests, results;
    } allocations[] = {
        {8, {-1, -1, -1, -1, -1}, {3, 2, 1, 0, -1}},
        {2, {-1, -1, -1}, {1, 0, -1}},
        {0, {-1, 0}, {-1, 0}},
        {4, {2, 2, -1, 4, 7}, {2, -1, 3, -1, -1}},
    };
    for (const auto& row : allocations) {
        SCOPED_TRACE(row.count);
        // All 32 units are released between rows so each row starts with none in use.
        for (int unit = 0; unit < 32; ++unit) renderer.ReleaseTextureUnit(unit);
        renderer.SetTextureUnitCount(row.count);
        std::vector<int> results;
        // A request of -1 asks for any free unit and gets the highest free one, e.g. with a count
        // of 4 and unit 2 taken it returns 3; a taken or out-of-range request returns -1, and a
        // count of 8 still yields units 3 down to 0.
        for (int request : row.requests) results.push_back(renderer.AllocateTextureUnit(request));
        EXPECT_EQ(results, row.results);
    }
    EXPECT_TRUE(renderer.IsTextureUnitUsed(2));
    renderer.ReleaseTextureUnit(2);
    EXPECT_FALSE(renderer.IsTextureUnitUsed(2));
    for (int unit : {-1, 32, 1000}) {
        EXPECT_FALSE(renderer.IsTextureUnitUsed(unit));
        renderer.ReleaseTextureUnit(unit);
    }
    // The last row left units 2 and 3 in use; with 2 released only bit 3 remains, 8.
    EXPECT_EQ(renderer.GetTextureUnitMask(), 1 << 3);

    RefPointer<SizedCamera> camera = new SizedCamera;
    renderer.SetCamera(camera);
    renderer.Move(-1, 5);
    renderer.Move(10, 20);
    EXPECT_EQ(std::make_pair(renderer.GetX(), renderer.GetY()), std::make_pair(10, 20));
    renderer.Resize(0, 10);
    renderer.Resize(100, 50);
    renderer.SetRectangle(5, 5, 5, 10);
    renderer.SetRectangle(4, 6, 14, 26);
    // Resize(0, 10) and the zero-width rectangle reach no camera; SetRectangle(4, 6, 14, 26) gives
    // a width of 14 - 4 = 10 and a height of 26 - 6 = 20.
    EXPECT_EQ(camera->sizes, (std::vector<std::pair<int, int>>{{100, 50}, {10, 20}}));
    EXPECT_EQ(std::make_pair(renderer.GetX(), renderer.GetY()), std::make_pair(4, 6));
    // The quantity is width times height: 10 * 20 = 200.
    EXPECT_EQ(renderer.GetQuantity(), 200);

    std::unique_ptr<PrintTree> tree = renderer.BuildPrintTree();
    EXPECT_EQ(*tree->GetString(1), "width = 10");
    EXPECT_EQ(tree->GetChildQuantity(), 2);
    renderer.SetCamera(nullptr);
    EXPECT_EQ(renderer.BuildPrintTree()->GetChildQuantity(), 1);
}
