// The terrain scene that scenetool's tests read
// (tools/scenetool/tests/data/terrain/terrain.tnx): a node holding a 17 x 17
// page named "hills". The saved bytes must not change unnoticed; with
// KORVANTH_WRITE_FIXTURES set the test writes the file instead.

#include "SceneFixture.h"

#include "engine/core/Node.h"
#include "engine/geometry/TerrainPage.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tnx;
using namespace Tnx::test;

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
    RefPointer<Object> loaded = MatchSceneFixture(root.get(), "tools/scenetool/tests/data/terrain/terrain.tnx");
    if (!loaded) return;
    // The fixture loads back into a page in the built state.
    Object* found = loaded->FindByName("hills");
    auto* page = found ? found->CastTo<TerrainPage>() : nullptr;
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(page->GetSize(), 17);
    EXPECT_EQ(page->GetQueueCount(), 1);
    EXPECT_EQ(page->GetHeight(0.0f, 0.0f), -2.0f + 32 * 1900 * (8.0f * 1.5259022e-5f));
}
