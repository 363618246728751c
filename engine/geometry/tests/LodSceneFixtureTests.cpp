// The level-of-detail scene that scenetool's tests read
// (tools/scenetool/tests/data/geometry-lod/scene.tnx): a node holding a
// named level-of-detail mesh built from a noisy 6 x 6 grid. The saved bytes
// must not change unnoticed; with KORVANTH_WRITE_FIXTURES set the test
// writes the file instead.

#include "TestMeshes.h"

#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/geometry/ClodMesh.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tnx;
using namespace Tnx::Test;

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
    SceneStream stream;
    stream.InsertTopLevel(root.get());
    std::vector<std::uint8_t> records;
    ASSERT_TRUE(stream.SaveBuffer(records)) << stream.GetLastError();
    std::string file(StreamVersion::CURRENT_HEADER, StreamVersion::HEADER_SIZE);
    file.append(records.begin(), records.end());

    const std::string path =
        platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/tools/scenetool/tests/data/geometry-lod/scene.tnx");
    if (std::getenv("KORVANTH_WRITE_FIXTURES")) {
        ASSERT_TRUE(platform::paths::WriteFileAtomic(path, file));
        return;
    }
    const std::optional<std::string> kept = platform::paths::ReadFile(path);
    ASSERT_TRUE(kept) << "no fixture; run once with KORVANTH_WRITE_FIXTURES=1";
    EXPECT_TRUE(*kept == file) << "the level-of-detail scene saves other bytes than the scenetool fixture";

    // The fixture loads back with its levels.
    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadFromMemory(kept->data(), kept->size())) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetObjectCount(), 1);
    auto* hill = loaded.GetObjectAt(0)->FindByName("hill")->CastTo<ClodMesh>();
    ASSERT_NE(hill, nullptr);
    EXPECT_EQ(hill->GetTriangleQuantity(), 50);
    EXPECT_GT(hill->GetRecordQuantity(), 10);
}
