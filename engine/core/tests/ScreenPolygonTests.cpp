/*
 * Checks that a ScreenPolygon turns its corners into a triangle-fan mesh, draws through the
 * renderer only once it has a mesh, and passes name lookup, the print tree and its counted links
 * on to that mesh. MakePolygon places n corners evenly on a circle of radius 0.25 around (0.5,
 * 0.5) at depth 0.5. Triangles copies a mesh's connectivity into a vector so whole fans can be
 * compared.
 */
#include "engine/core/tests/support/RecordingRenderer.h"

#include "engine/core/Node.h"
#include "engine/core/ScreenPolygon.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/ZBufferState.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// n corners around the unit square's centre.
RefPointer<ScreenPolygon> MakePolygon(int n, const char* name = nullptr)
{
    // The corner array goes straight into the ScreenPolygon constructor, so the helper keeps no
    // other pointer to it.
    auto* corners = new Vector3[static_cast<std::size_t>(n)];
    for (int i = 0; i < n; ++i) {
        // The angle steps by a full turn over n. For n = 4 the corners fall at about (0.75, 0.5),
        // (0.5, 0.75), (0.25, 0.5) and (0.5, 0.25).
        const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(n);
        corners[i] = Vector3(0.5f + 0.25f * std::cos(a), 0.5f + 0.25f * std::sin(a), 0.5f);
    }
    RefPointer<ScreenPolygon> polygon = new ScreenPolygon(n, corners, nullptr, nullptr, nullptr);
    polygon->SetName(name);
    return polygon;
}

std::vector<std::int32_t> Triangles(const TriMesh& mesh)
{
    const std::int32_t* c = mesh.GetConnectivity();
    // A mesh with no triangles may have no connectivity array, so a null pointer becomes an empty
    // vector. Otherwise the mesh holds three indices per triangle.
    return c ? std::vector<std::int32_t>(c, c + 3 * mesh.GetTriangleQuantity()) : std::vector<std::int32_t>{};
}

} // namespace

TEST(ScreenPolygon, FanOfTheCorners)
{
    // Triangle k of each expected fan is (0, k+1, k+2), so n corners give n-2 triangles. Two
    // corners give none, and the expected list is empty.
    const struct {
        int corners;
        std::vector<std::int32_t> fan;
    } cases[] = {
        {2, {}},
        {3, {0, 1, 2}},
        {4, {0, 1, 2, 0, 2, 3}},
        {5, {0, 1, 2, 0, 2, 3, 0, 3, 4}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.corners);
        RefPointer<ScreenPolygon> polygon = MakePolygon(c.corners);
        ASSERT_NE(polygon->GetMesh(), nullptr);
        // The vertex count still equals the corner count when the fan is empty, as in the 2-corner
        // case.
        EXPECT_EQ(polygon->GetMesh()->GetVertexQuantity(), c.corners);
        EXPECT_EQ(polygon->GetMesh()->GetTriangleQuantity(), static_cast<int>(c.fan.size() / 3));
        EXPECT_EQ(Triangles(*polygon->GetMesh()), c.fan);
    }
    // Zero or negative corner counts give no triangles, and BuildFan of a single corner returns no
    // index array.
    EXPECT_EQ(ScreenPolygon::FanTriangles(0), 0);
    EXPECT_EQ(ScreenPolygon::FanTriangles(-4), 0);
    EXPECT_EQ(ScreenPolygon::BuildFan(1), nullptr);
}

TEST(ScreenPolygon, DrawnThroughTheRendererWithTheMeshStates)
{
    RefPointer<ScreenPolygon> polygon = MakePolygon(4, "overlay");
    RefPointer<AlphaState> alpha = new AlphaState;
    RefPointer<ZBufferState> zbuffer = new ZBufferState;
    // These states sit on the mesh but have no effect on drawing until the mesh runs
    // UpdateRenderStates.
    polygon->GetMesh()->SetRenderState(alpha);
    polygon->GetMesh()->SetRenderState(zbuffer);
    RecordingRenderer renderer;

    // Before the mesh's render-state pass: no states, only the slot.
    renderer.DrawScreenPolygon(polygon);
    EXPECT_EQ(renderer.calls, (std::vector<std::string>{"draw ScreenPolygon overlay"}));
    // states[i] records the object passed with calls[i]; the draw slot receives the polygon
    // itself.
    EXPECT_EQ(renderer.states[0], polygon.get());

    // After it: the twelve setters with the mesh's states, then the slot.
    polygon->GetMesh()->UpdateRenderStates();
    renderer.Clear();
    renderer.DrawScreenPolygon(polygon);
    // Twelve state setters plus the draw slot make 13 entries. The recorder logs the setters in a
    // fixed order, with Alpha first and ZBuffer last.
    ASSERT_EQ(renderer.calls.size(), 13u);
    EXPECT_EQ(renderer.calls[0], "Alpha");
    EXPECT_EQ(renderer.states[0], alpha.get());
    EXPECT_EQ(renderer.calls[11], "ZBuffer");
    EXPECT_EQ(renderer.states[11], zbuffer.get());
    EXPECT_EQ(renderer.calls[12], "draw ScreenPolygon overlay");
    EXPECT_EQ(renderer.states[12], polygon.get());

    // Nothing for a polygon without a mesh or for none at all.
    renderer.Clear();
    // A default-constructed polygon has no mesh, and drawing it or a null polygon records nothing.
    RefPointer<ScreenPolygon> bare = new ScreenPolygon;
    renderer.DrawScreenPolygon(bare);
    renderer.DrawScreenPolygon(nullptr);
    EXPECT_TRUE(renderer.calls.empty());
}

TEST(ScreenPolygon, FindPrintAndLinksReachTheMesh)
{
    RefPointer<ScreenPolygon> polygon = MakePolygon(3, "overlay");
    polygon->GetMesh()->SetName("corners");
    RefPointer<AlphaState> alpha = new AlphaState;
    alpha->SetName("blend");
    polygon->GetMesh()->SetRenderState(alpha);

    // The lookup checks the polygon's own name first, then the mesh, then the mesh's render
    // states.
    EXPECT_EQ(polygon->FindByName("overlay"), polygon.get());
    EXPECT_EQ(polygon->FindByName("corners"), polygon->GetMesh());
    EXPECT_EQ(polygon->FindByName("blend"), alpha.get());
    std::vector<Object*> found;
    // Giving the polygon the mesh's name makes FindAllByName collect both, with the polygon before
    // its mesh.
    polygon->SetName("corners");
    polygon->FindAllByName("corners", found);
    EXPECT_EQ(found, (std::vector<Object*>{polygon.get(), polygon->GetMesh()}));

    const std::unique_ptr<PrintTree> tree = polygon->BuildPrintTree();
    EXPECT_EQ(tree->GetLineQuantity(), 1);
    // The mesh adds one child to the tree; the bare polygon below has only one child.
    ASSERT_EQ(tree->GetChildQuantity(), 2);
    EXPECT_EQ(*tree->GetString(0), "TnxScreenPolygon <corners>");
    EXPECT_EQ(*tree->GetChild(1)->GetString(0), "TnxTriMesh <corners>");

    std::vector<Object*> counted;
    polygon->ForEachCountedLink([&](Object* o) { counted.push_back(o); });
    // Only the mesh is reported here; the alpha state hangs off the mesh, not off the polygon.
    EXPECT_EQ(counted, (std::vector<Object*>{polygon->GetMesh()}));

    // Without a mesh: nothing found, printed or reported for it.
    RefPointer<ScreenPolygon> bare = new ScreenPolygon;
    EXPECT_EQ(bare->FindByName("corners"), nullptr);
    found.clear();
    bare->FindAllByName("corners", found);
    EXPECT_TRUE(found.empty());
    EXPECT_EQ(bare->BuildPrintTree()->GetChildQuantity(), 1);
    counted.clear();
    bare->ForEachCountedLink([&](Object* o) { counted.push_back(o); });
    EXPECT_TRUE(counted.empty());

    // Releasing the links drops the mesh.
    polygon->ReleaseLinks();
    // ReleaseLinks clears the polygon's mesh pointer.
    EXPECT_EQ(polygon->GetMesh(), nullptr);
}
