/*
 * Tests how UpdateRenderStates resolves each geometry's effective render states from its
 * ancestors, how DrawScene and CullAndDraw cull subtrees against the camera and apply states
 * before each draw, how the renderer's setters react to override and suspend flags, and how the
 * renderer swaps and prints its camera. The ThreeLevels fixture builds one tree with alpha states
 * on three levels and fog on the middle level. The first two tests share it, and each builds its
 * own. Effective reads a geometry's resolved state of one type, so every check compares pointers.
 */
#include "SceneGraphTestClasses.h"

#include "engine/core/Node.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// root (A) ─ mid (B, fog F) ─ deep (C) ─ g3
//          │                 └ g2
//          └ g1
struct ThreeLevels {
    RefPointer<Node> root = new Node;
    RefPointer<Node> mid = new Node;
    RefPointer<Node> deep = new Node;
    RefPointer<TestGeometry> g1 = MakeTestGeometry({{0, 0, 1.5f}}, "g1");
    RefPointer<TestGeometry> g2 = MakeTestGeometry({{0, 0, 1.5f}}, "g2");
    RefPointer<TestGeometry> g3 = MakeTestGeometry({{0, 0, 1.5f}}, "g3");
    // a, b and c are the alpha states of root, mid and deep; f is mid's fog state only, so g1,
    // hanging from the root alone, has no fog of its own.
    RefPointer<AlphaState> a = new AlphaState;
    RefPointer<AlphaState> b = new AlphaState;
    RefPointer<AlphaState> c = new AlphaState;
    RefPointer<FogState> f = new FogState;

    // Children are attached mid before g1 and deep before g2, which fixes the traversal order the
    // culling test expects: g3, then g2, then g1.
    ThreeLevels()
    {
        root->AttachChild(mid);
        root->AttachChild(g1);
        mid->AttachChild(deep);
        mid->AttachChild(g2);
        deep->AttachChild(g3);
        root->SetRenderState(a);
        mid->SetRenderState(b);
        mid->SetRenderState(f);
        deep->SetRenderState(c);
    }
};

// Indexes the resolved state array by a RenderState type constant; get() yields a raw pointer so
// rows can compare against the fixture's states and the defaults.
RenderState* Effective(const TestGeometry& g, int type) { return g.GetStates()[type].get(); }

} // namespace

TEST(RenderStatePass, NearestStateWinsPerTypeAcrossThreeLevels)
{
    ThreeLevels t;
    // Resolving from the root pushes each node's states, so every geometry gets the nearest state
    // of each type and the default where no ancestor sets one.
    t.root->UpdateRenderStates();
    RenderState* defaultFog = RenderState::GetDefault(RenderState::FOG);
    const struct {
        const TestGeometry* geometry;
        RenderState* alpha;
        RenderState* fog;
    } table[] = {
        {t.g1.get(), t.a, defaultFog},
        {t.g2.get(), t.b, t.f},
        {t.g3.get(), t.c, t.f},
    };
    for (const auto& row : table) {
        SCOPED_TRACE(row.geometry->GetName());
        EXPECT_EQ(Effective(*row.geometry, RenderState::ALPHA), row.alpha);
        EXPECT_EQ(Effective(*row.geometry, RenderState::FOG), row.fog);
        // No node sets a z-buffer state, so each geometry must hold the shared default.
        EXPECT_EQ(Effective(*row.geometry, RenderState::ZBUFFER), RenderState::GetDefault(RenderState::ZBUFFER));
    }

    // Started from a mid-tree object, the ancestors' states are on the stack
    // root first: the deep geometry still sees C over B over A.
    t.deep->RemoveRenderState(RenderState::ALPHA);
    // Updating from g3 itself still sees deep, mid and root; with C removed, mid's B is the
    // nearest alpha.
    t.g3->UpdateRenderStates();
    EXPECT_EQ(Effective(*t.g3, RenderState::ALPHA), t.b.get());
    EXPECT_EQ(Effective(*t.g3, RenderState::FOG), t.f.get());
    t.mid->RemoveRenderState(RenderState::ALPHA);
    // Only deep's subtree is re-resolved: g3 falls back to A, while g2 (under mid, not deep) keeps
    // the stale B.
    t.deep->UpdateRenderStates();
    EXPECT_EQ(Effective(*t.g3, RenderState::ALPHA), t.a.get());
    EXPECT_EQ(Effective(*t.g2, RenderState::ALPHA), t.b.get()) << "outside the pass: not re-resolved";
}

TEST(RenderStatePass, CulledSubtreesAreNotDrawnAndTheMaskIsRestored)
{
    ThreeLevels t;
    // g2 lies far behind the camera; the rest in front.
    t.g2->localTranslate = {0, 0, -100};
    // World bounds must be current before culling, or g2's move behind the camera would not count.
    t.root->UpdateWorld(0, true);
    t.root->UpdateRenderStates();
    RecordingRenderer renderer;
    RefPointer<Camera> camera = new Camera;
    camera->SetFrustum(1, 10, -1, 1, 1, -1);
    camera->Refresh();
    renderer.SetCamera(camera);

    renderer.DrawScene(t.root);
    std::vector<std::string> draws;
    for (const std::string& call : renderer.calls) {
        // rfind at position 0 is a starts-with test; it keeps the draw calls and drops the state
        // setter calls.
        if (call.rfind("draw ", 0) == 0) draws.push_back(call);
    }
    EXPECT_EQ(draws, (std::vector<std::string>{"draw g3", "draw g1"}));
    // Culling narrows the camera's plane mask during traversal; after the scene every bit must be
    // set again.
    EXPECT_EQ(camera->GetPlaneState(), 0xFFFFFFFFu) << "restored after the scene";

    // Each drawn geometry applied its twelve states before drawing, in
    // state-type order (dither before cull).
    const std::vector<std::string> expected = {"Alpha",  "Dither", "Cull",        "Fog",       "Light",   "Material",
                                               "PolygonOffset", "Shade", "Texture", "VertexColor", "Wireframe", "ZBuffer",
                                               "draw g3"};
    // Asserted first so the 13-element iterator range below stays inside the vector.
    ASSERT_GE(renderer.calls.size(), expected.size());
    EXPECT_EQ(std::vector<std::string>(renderer.calls.begin(), renderer.calls.begin() + 13), expected);
    // states records the applied state pointers in call order: index 0 is alpha (C for g3) and
    // index 3 is fog (F inherited from mid).
    EXPECT_EQ(renderer.states[0], t.c.get());
    EXPECT_EQ(renderer.states[3], t.f.get());

    // Force cull: nothing below is drawn and the camera is not even asked.
    renderer.calls.clear();
    t.mid->forceCull = true;
    // A sentinel mask shows whether the force-culled node touched the camera at all.
    camera->SetPlaneState(0x1234u);
    t.mid->CullAndDraw(renderer);
    EXPECT_TRUE(renderer.calls.empty());
    EXPECT_EQ(camera->GetPlaneState(), 0x1234u);

    // Without a camera nothing is drawn.
    t.mid->forceCull = false;
    // With no camera, DrawScene draws nothing even though the tree is unchanged since the first
    // draw.
    renderer.SetCamera(nullptr);
    renderer.DrawScene(t.root);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST(RenderStatePass, TheNextSiblingStartsFromTheParentsMask)
{
    // The first child lies inside every frustum plane (its subtree would
    // skip them all); the second lies outside one and must still be culled.
    RefPointer<Node> root = new Node;
    RefPointer<TestGeometry> inside = MakeTestGeometry({{0, 0, 1.5f}}, "inside");
    RefPointer<TestGeometry> outside = MakeTestGeometry({{0, 0, 50}}, "outside");
    root->AttachChild(inside);
    root->AttachChild(outside);
    root->UpdateWorld(0, true);
    RecordingRenderer renderer;
    RefPointer<Camera> camera = new Camera;
    renderer.SetCamera(camera);
    renderer.DrawScene(root);
    // If the first child's all-planes-skipped mask leaked to its sibling, the geometry at z = 50
    // would be drawn as well.
    EXPECT_EQ(inside->draws, 1);
    EXPECT_EQ(outside->draws, 0);
}

TEST(RenderStatePass, UnresolvedGeometryDrawsWithoutStates)
{
    RefPointer<TestGeometry> g = MakeTestGeometry({{0, 0, 1.5f}}, "bare");
    RecordingRenderer renderer;
    // g was never resolved, so Draw emits no setter calls, only the draw itself.
    g->Draw(renderer);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw bare"}));
    EXPECT_EQ(g->draws, 1);
}

TEST(RendererStates, SetterOrdersOverridesAndSuspension)
{
    RecordingRenderer renderer;
    RefPointer<TestGeometry> g = MakeTestGeometry({{0, 0, 0}});
    g->UpdateRenderStates();
    // SetStates calls setters in state-type order (dither before cull), while RestoreDefaultStates
    // uses its own order (cull before dither).
    const std::vector<std::string> typeOrder = {"Alpha", "Dither", "Cull", "Fog", "Light", "Material",
                                                "PolygonOffset", "Shade", "Texture", "VertexColor", "Wireframe", "ZBuffer"};
    const std::vector<std::string> setterOrder = {"Alpha", "Cull", "Dither", "Fog", "Light", "Material",
                                                  "PolygonOffset", "Shade", "Texture", "VertexColor", "Wireframe", "ZBuffer"};
    renderer.SetStates(g->GetStates());
    EXPECT_EQ(renderer.calls, typeOrder);
    renderer.calls.clear();
    renderer.states.clear();
    renderer.RestoreDefaultStates();
    EXPECT_EQ(renderer.calls, setterOrder);
    // In restore order cull is the second call, so states[1] holds the default cull state.
    EXPECT_EQ(renderer.states[1], RenderState::GetDefault(RenderState::CULL));

    renderer.calls.clear();
    renderer.SetAlphaStateOverride(true);
    renderer.SetStates(g->GetStates());
    // With the alpha override on, SetStates skips only the alpha setter: 11 calls, starting with
    // dither.
    EXPECT_EQ(renderer.calls.size(), 11u);
    EXPECT_EQ(renderer.calls.front(), "Dither");
    renderer.SetTextureStateOverride(true);
    renderer.calls.clear();
    renderer.RestoreDefaultStates();
    // Both overrides on: restoring skips alpha and texture, leaving 10 calls.
    EXPECT_EQ(renderer.calls.size(), 10u);
    renderer.calls.clear();
    // Suspension silences both SetStates and RestoreDefaultStates.
    renderer.SetStatesSuspended(true);
    renderer.SetStates(g->GetStates());
    renderer.RestoreDefaultStates();
    EXPECT_TRUE(renderer.calls.empty());
}

TEST(RendererStates, CameraAndPrint)
{
    RefPointer<RecordingRenderer> renderer = new RecordingRenderer(320, 240);
    RefPointer<Camera> first = new Camera;
    first->SetName("eye");
    // The first SetCamera has no previous camera to hand back.
    EXPECT_EQ(renderer->SetCamera(first), nullptr);
    RefPointer<Camera> previous = renderer->SetCamera(new Camera);
    EXPECT_EQ(previous.get(), first.get());
    // The renderer no longer holds first; only first and previous reference it, giving 2.
    EXPECT_EQ(first->GetReferences(), 2);
    renderer->SetCamera(first);
    // FindByName reaches the camera by name through the renderer.
    EXPECT_EQ(renderer->FindByName("eye"), first.get());
    const std::unique_ptr<PrintTree> tree = renderer->BuildPrintTree();
    EXPECT_EQ(*tree->GetString(1), "width = 320");
    EXPECT_EQ(*tree->GetString(3), "background color = (r: 1.000000, g: 1.000000, b: 1.000000)");
    // Two children while a camera is set; child 1 prints the camera with its type and name.
    ASSERT_EQ(tree->GetChildQuantity(), 2);
    EXPECT_EQ(*tree->GetChild(1)->GetString(0), "TnxCamera <eye>");
    renderer->SetCamera(nullptr);
    // Without a camera the print tree has one child fewer.
    EXPECT_EQ(renderer->BuildPrintTree()->GetChildQuantity(), 1);
}

TEST(RenderStatePass, PathsDeeperThanTheStackKeepLaterSiblingsRight)
{
    // Root with A, then a chain of 130 nodes each with its own alpha state
    // ending in a geometry, and a sibling geometry under the root after the
    // chain. The stack holds 127 states per type: the deepest pushes are
    // dropped, and their pops must not take A away from the sibling.
    RefPointer<Node> root = new Node;
    RefPointer<AlphaState> a = new AlphaState;
    root->SetRenderState(a);
    // chainStates holds the chain's states so the test can name the one the deep geometry should
    // end with.
    std::vector<RefPointer<AlphaState>> chainStates;
    Node* parent = root.get();
    for (int i = 0; i < 130; ++i) {
        RefPointer<Node> link = new Node;
        chainStates.emplace_back(new AlphaState);
        link->SetRenderState(chainStates.back());
        parent->AttachChild(link);
        parent = link.get();
    }
    RefPointer<TestGeometry> deep = MakeTestGeometry({{0, 0, 0}}, "deep");
    parent->AttachChild(deep);
    RefPointer<TestGeometry> sibling = MakeTestGeometry({{0, 0, 0}}, "sibling");
    root->AttachChild(sibling);

    // The stack holds A plus chainStates[0] to [125] (127 entries); pushes of chainStates[126] to
    // [129] are dropped.
    root->UpdateRenderStates();
    EXPECT_EQ(Effective(*deep, RenderState::ALPHA), chainStates[125].get()) << "A and 126 chain states fit";
    // The dropped pushes must not be matched by pops, or the pops would remove A before the
    // sibling is resolved.
    EXPECT_EQ(Effective(*sibling, RenderState::ALPHA), a.get());
}
