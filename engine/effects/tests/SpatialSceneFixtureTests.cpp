// The portal scene that scenetool's tests read
// (tools/scenetool/tests/data/spatial/scene.tnx; also a seed of the
// loader's fuzzer): a manager whose plane z = 5 separates room A (behind)
// from a BSP node whose plane z = 10 closes room B (between the two planes)
// off from the outside. A and B see each other through open portals in the
// plane z = 5; the outside scene holds hills and a BSP tree built from a few
// triangles. The saved bytes must not change unnoticed; with
// KORVANTH_WRITE_FIXTURES set the test writes the file instead.

#include "SpatialScenes.h"

#include "engine/core/Node.h"
#include "engine/effects/BspTree.h"
#include "engine/effects/ConvexRegion.h"
#include "engine/effects/ConvexRegionManager.h"
#include "engine/geometry/tests/SceneFixture.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tnx;
using namespace Tnx::test;

namespace {

constexpr const char* FIXTURE = "tools/scenetool/tests/data/spatial/scene.tnx";
constexpr const char* SEED = "engine/core/fuzz/seeds/spatial.tnx";

template <class T>
T* Named(T* object, const char* name)
{
    object->SetName(name);
    return object;
}

RefPointer<ConvexRegionManager> BuildScene()
{
    RefPointer<ConvexRegionManager> manager(Named(new ConvexRegionManager(true), "house"));
    manager->SetModelPlane(Plane(Vector3(0, 0, 1), 5.0f));

    RefPointer<Portal> toB(new Portal(Square(1.0f, 5.0f), nullptr, true));
    RefPointer<Portal> toA(new Portal(Square(1.0f, 5.0f, false), nullptr, true));
    toB->SetName("door to B");
    toA->SetName("door to A");
    RefPointer<ConvexRegion> a(Named(new ConvexRegion({toB}, SmallMesh("room A", Vector3(0, 0, 2), 1.0f).get()), "A"));
    RefPointer<ConvexRegion> b(Named(new ConvexRegion({toA}, SmallMesh("room B", Vector3(0, 0, 8), 1.0f).get()), "B"));
    toB->SetAdjacentRegion(b.get());
    toA->SetAdjacentRegion(a.get());

    RefPointer<BspNode> farWall(Named(new BspNode, "far wall"));
    farWall->SetModelPlane(Plane(Vector3(0, 0, 1), 10.0f));
    farWall->SetNegativeChild(b.get());
    manager->SetPositiveChild(farWall.get());
    manager->SetNegativeChild(a.get());

    BspTriangleList rocks;
    BspTree::AddTriangle(rocks, {0, 0, 30}, {4, 0, 30}, {0, 4, 30});
    BspTree::AddTriangle(rocks, {-2, -2, 28}, {2, 2, 33}, {-2, 2, 33}); // crosses the first one's plane
    BspTree::AddTriangle(rocks, {1, 1, 30}, {2, 1, 30}, {1, 2, 30});
    RefPointer<Node> outside(Named(new Node(2, 1), "outside"));
    outside->AttachChild(Triangle("hills", {-50, -5, 40}, {50, -5, 40}, {0, 20, 40}).get());
    outside->AttachChild(Named(new BspTree(rocks), "rocks"));
    manager->SetOutside(outside.get());
    return manager;
}

} // namespace

TEST(SpatialSceneFixture, SavedBytesMatchTheScenetoolFixtureAndTheLoadedSceneDraws)
{
    RefPointer<ConvexRegionManager> built = BuildScene();
    RefPointer<Object> loaded = MatchSceneFixture(built.get(), FIXTURE);
    // The fuzzer starts from the same file.
    const std::string fixture = platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/" + std::string(FIXTURE));
    const std::string seed = platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/" + std::string(SEED));
    if (std::getenv("KORVANTH_WRITE_FIXTURES")) {
        EXPECT_TRUE(platform::paths::WriteFileAtomic(seed, platform::paths::ReadFile(fixture).value_or("")));
    } else {
        EXPECT_EQ(platform::paths::ReadFile(seed), platform::paths::ReadFile(fixture)) << SEED << " differs";
    }
    if (!loaded) return;
    auto* manager = loaded->CastTo<ConvexRegionManager>();
    ASSERT_NE(manager, nullptr);
    manager->UpdateWorld(0.0f, true);
    auto* rocks = manager->FindByName("rocks")->CastTo<BspTree>();
    ASSERT_NE(rocks, nullptr);
    EXPECT_NE(rocks->GetPositiveChild(), nullptr);
    EXPECT_NE(rocks->GetNegativeChild(), nullptr);
    ASSERT_NE(manager->FindByName("door to A"), nullptr);

    // In A, looking down +z: B through the door, then A. Beyond the far
    // wall: the outside. One near distance before the door, the eye is in B.
    struct Row {
        float z;
        std::vector<std::string> expected;
    };
    const Row rows[] = {{0.0f, {"room B", "room A"}}, {4.5f, {"room B"}}, {20.0f, {"hills"}}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.z);
        Viewer viewer;
        viewer.camera->SetLocation(Vector3(0, 0, row.z));
        manager->Draw(viewer.renderer);
        EXPECT_EQ(viewer.Drawn(), row.expected);
    }
}
