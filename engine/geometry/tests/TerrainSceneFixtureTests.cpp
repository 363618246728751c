// The terrain scene that scenetool's tests read
// (tools/scenetool/tests/data/terrain/terrain.tnx): a node holding a 17 x 17
// page named "hills". The saved bytes must not change unnoticed; with
// KORVANTH_WRITE_FIXTURES set the test writes the file instead.

#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/geometry/TerrainPage.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tnx;

namespace {

RefPointer<Node> BuildScene()
{
    RefPointer<Node> root(new Node(1, 1));
    root->SetName("terrain");
    // Two crossing ridges and a ripple, in whole samples.
    auto* heights = new std::uint16_t[17 * 17];
    for (int r = 0; r < 17; ++r) {
        for (int q = 0; q < 17; ++q) {
            const int ridge = 16 - std::abs(q - r) + 16 - std::abs(q + r - 16);
            heights[r * 17 + q] = static_cast<std::uint16_t>(ridge * 1900 + ((r * 7 + q * 3) % 5) * 300);
        }
    }
    RefPointer<TerrainPage> page(new TerrainPage(17, heights, Vector2(-8.0f, -8.0f), -2.0f, 6.0f, 1.0f));
    page->SetName("hills");
    root->AttachChild(page.get());
    return root;
}

} // namespace

TEST(TerrainSceneFixture, SavedBytesMatchTheScenetoolFixture)
{
    RefPointer<Node> root = BuildScene();
    SceneStream stream;
    stream.InsertTopLevel(root.get());
    std::vector<std::uint8_t> records;
    ASSERT_TRUE(stream.SaveBuffer(records)) << stream.GetLastError();
    std::string file(StreamVersion::CURRENT_HEADER, StreamVersion::HEADER_SIZE);
    file.append(records.begin(), records.end());

    const std::string path =
        platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/tools/scenetool/tests/data/terrain/terrain.tnx");
    if (std::getenv("KORVANTH_WRITE_FIXTURES")) {
        ASSERT_TRUE(platform::paths::WriteFileAtomic(path, file));
        return;
    }
    const std::optional<std::string> kept = platform::paths::ReadFile(path);
    ASSERT_TRUE(kept) << "no fixture; run once with KORVANTH_WRITE_FIXTURES=1";
    EXPECT_TRUE(*kept == file) << "the terrain scene saves other bytes than the scenetool fixture";

    // And the fixture loads back into a page in the built state.
    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadFromMemory(kept->data(), kept->size())) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetObjectCount(), 1);
    auto* page = loaded.GetObjectAt(0)->FindByName("hills")->CastTo<TerrainPage>();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSize(), 17);
    EXPECT_EQ(page->GetHeight(0.0f, 0.0f), -2.0f + 32 * 1900 * (8.0f * 1.5259022e-5f));
}
