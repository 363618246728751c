// The geometry scene that scenetool's tests read
// (tools/scenetool/tests/data/geometry/geometry.tnx): a node holding the
// shadow sprite, a mesh of a cubic triangle and a quadratic cylinder, and a
// tube. The saved bytes must not change unnoticed; with
// KORVANTH_WRITE_FIXTURES set the test writes the file instead.

#include "SceneFixture.h"
#include "engine/core/tests/support/TestCurves.h"
#include "engine/geometry/tests/support/ShadowSprite.h"

#include "engine/core/Node.h"
#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/BezierTriangle.h"
#include "engine/geometry/TubeSurface.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

float PipeRadius(float t) { return 0.5f + 0.125f * t; }

RefPointer<Node> BuildScene()
{
    RefPointer<Node> root(new Node(3, 1));
    root->SetName("root");
    root->AttachChild(MakeShadowSprite(-5.0f, 2).get());

    auto* points = new Vector3[16];
    for (int i = 0; i < 16; ++i) {
        points[i] = Vector3(static_cast<float>(i % 4), 0.25f * static_cast<float>(i % 3), static_cast<float>(i / 4));
    }
    std::vector<RefPointer<BezierPatch>> patches;
    patches.emplace_back(new BezierTriangle3(Indices(0, 10)));
    patches.emplace_back(new BezierCylinder2(Indices(10, 6)));
    patches.back()->SetName("band");
    RefPointer<BezierMesh> mesh(new BezierMesh(16, points, true, nullptr, nullptr, std::move(patches)));
    mesh->SetName("patchwork");
    mesh->SetTessellationLevel(1);
    root->AttachChild(mesh.get());

    RefPointer<TubeSurface> tube(new TubeSurface(std::make_unique<HelixCurve>(2.0f, 1.0f), &PipeRadius, false, 4, 6,
                                                 true, true, Vector3::UNIT_Z, Vector2(0.0f, 0.0f), Vector2(1.0f, 2.0f)));
    tube->SetName("pipe");
    root->AttachChild(tube.get());
    return root;
}

} // namespace

TEST(GeometrySceneFixture, SavedBytesMatchTheScenetoolFixture)
{
    RefPointer<Node> root = BuildScene();
    RefPointer<Object> loaded = MatchSceneFixture(root.get(), "tools/scenetool/tests/data/geometry/geometry.tnx");
    if (!loaded) return;
    // The fixture loads back into the same scene.
    EXPECT_NE(loaded->FindByName("band"), nullptr);
    EXPECT_NE(loaded->FindByName("pipe"), nullptr);
}
