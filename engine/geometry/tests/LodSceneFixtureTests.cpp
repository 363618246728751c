// The level-of-detail scene that scenetool's tests read
// (tools/scenetool/tests/data/geometry-lod/scene.tnx): a node holding a
// named level-of-detail mesh built from a noisy 6 x 6 grid. The saved bytes
// must not change unnoticed; with KORVANTH_WRITE_FIXTURES set the test
// writes the file instead.

#include "SceneFixture.h"

#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/geometry/ClodMesh.h"
#include "engine/geometry/tests/support/TestMeshes.h"

#include <gtest/gtest.h>

using namespace Tnx;
using namespace Tnx::test;

namespace {

RefPointer<Node> BuildScene()
{
    RefPointer<Node> root(new Node(1, 1));
    root->SetName("root");
    const TestMesh grid = Grid(6, 6, 0.25f, 17);
    RefPointer<ClodMesh> hill(new ClodMesh(grid.VertexQuantity(), NewArray(grid.vertices), NewArray(grid.normals),
                                           nullptr, NewArray(grid.textures), grid.TriangleQuantity(),
                                           NewArray(grid.connectivity)));
    hill->SetName("hill");
    root->AttachChild(hill.get());
    return root;
}

} // namespace

TEST(LodSceneFixture, SavedBytesMatchTheScenetoolFixture)
{
    RefPointer<Node> root = BuildScene();
    RefPointer<Object> loaded = MatchSceneFixture(root.get(), "tools/scenetool/tests/data/geometry-lod/scene.tnx");
    if (!loaded) return;
    // The fixture loads back with its levels.
    Object* found = loaded->FindByName("hill");
    ASSERT_NE(found, nullptr);
    auto* hill = found->CastTo<ClodMesh>();
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->GetTriangleQuantity(), 50);
    EXPECT_GT(hill->GetRecordQuantity(), 10);
}
