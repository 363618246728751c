// The geometry scene that scenetool's tests read
// (tools/scenetool/tests/data/geometry/geometry.tnx): a node holding the
// shadow sprite, a mesh of a cubic triangle and a quadratic cylinder, and a
// tube. The saved bytes must not change unnoticed; with
// KORVANTH_WRITE_FIXTURES set the test writes the file instead.

#include "ShadowSprite.h"
#include "TestCurves.h"

#include "engine/core/Node.h"
#include "engine/core/SceneStream.h"
#include "engine/geometry/BezierCylinder.h"
#include "engine/geometry/BezierTriangle.h"
#include "engine/geometry/TubeSurface.h"
#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tnx;
using namespace Tnx::Test;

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
    SceneStream stream;
    stream.InsertTopLevel(root.get());
    std::vector<std::uint8_t> records;
    ASSERT_TRUE(stream.SaveBuffer(records)) << stream.GetLastError();
    std::string file(StreamVersion::CURRENT_HEADER, StreamVersion::HEADER_SIZE);
    file.append(records.begin(), records.end());

    const std::string path =
        platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/tools/scenetool/tests/data/geometry/geometry.tnx");
    if (std::getenv("KORVANTH_WRITE_FIXTURES")) {
        ASSERT_TRUE(platform::paths::WriteFileAtomic(path, file));
        return;
    }
    const std::optional<std::string> kept = platform::paths::ReadFile(path);
    ASSERT_TRUE(kept) << "no fixture; run once with KORVANTH_WRITE_FIXTURES=1";
    EXPECT_TRUE(*kept == file) << "the geometry scene saves other bytes than the scenetool fixture";

    // And the fixture loads back into the same scene.
    SceneStream loaded;
    ASSERT_TRUE(loaded.LoadFromMemory(kept->data(), kept->size())) << loaded.GetLastError();
    ASSERT_EQ(loaded.GetObjectCount(), 1);
    EXPECT_NE(loaded.GetObjectAt(0)->FindByName("band"), nullptr);
    EXPECT_NE(loaded.GetObjectAt(0)->FindByName("pipe"), nullptr);
}
