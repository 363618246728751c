// The scene fuzzer's controller seeds (engine/core/fuzz/seeds/): records
// after a first byte that picks their layout (0: 1.00, 2: 1.03, 3: 1.04).
// They are made here, so that each stays a record that loads; with
// KORVANTH_WRITE_FIXTURES set the test writes them instead.

#include "ControllerBytes.h"

#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/IKController.h"
#include "engine/effects/SkinController.h"

#include "platform/paths/Paths.h"

#include <gtest/gtest.h>

#include <cstdlib>

using namespace Tnx;
using namespace Tnx::test;

namespace {

// Geometry's fields for n vertices along x without further arrays; the
// units 1 to 3 and the bump unit from layout 1.03 on.
ByteWriter& GeometryFields(ByteWriter& out, int n, bool laterUnits)
{
    out.I32(n);
    for (int i = 0; i < n; ++i) out.Vec3({static_cast<float>(i), 0, 0});
    out.U32(0).U32(0).U32(0);
    if (laterUnits) out.U32(0).U32(0).U32(0).U32(0);
    return out.Vec3({1, 0, 0}).F32(1); // model bound
}

// A 1.00 triangle of 3 vertices driven by a morph of T = 2 targets with
// K = 3 keys of K - 1 = 2 weights each (one more than T - 1).
std::string OldMorph()
{
    ByteWriter file;
    file.Bool8(0).TopLevel();
    file.Str("TnxTriMesh").ObjectFields(1, "face", 2).SpatialFields();
    GeometryFields(file, 3, false).I32(1).I32(0).I32(1).I32(2);
    ControllerHead(file, "TnxMorphController", 2, 1, 0, {2, 0, 1, 0, 1});
    file.I32(2).I32(3);
    for (int i = 0; i < 3; ++i) file.Vec3({static_cast<float>(i), 0, 0});
    for (int i = 0; i < 3; ++i) file.Vec3({0, 1, 0});
    file.Bool8(1).I32(3).F32(0).F32(0.5f).F32(1);
    for (float w : {0.0f, 0.5f, 1.0f, 0.25f, 0.5f, 0.75f}) file.F32(w);
    return {file.bytes.begin(), file.bytes.end()};
}

// A 1.03 particle set of 2 moved by a particle controller whose record
// holds the 4 bytes that layout has before the size changes.
std::string OldParticleController()
{
    ByteWriter file;
    file.Bool8(2).TopLevel();
    file.Str("TnxParticles").ObjectFields(1, "sparks", 2).SpatialFields();
    GeometryFields(file, 2, true).I32(2).F32(1).Bool8(1).F32(1).F32(2);
    ControllerHead(file, "TnxParticleController", 2, 1, 0, {0, 0, 10, 0, 1});
    file.F32(1).F32(0.5f).Vec3({0, 1, 0}).Vec3({0, 0, 1}).I32(2);
    file.F32(1).F32(2).F32(0).F32(0).Vec3({1, 0, 0}).Vec3({1, 0, 0}).Vec3({0, 0, 1}).Vec3({0, 0, 1});
    file.F32(-0.5f).U32(0x00000004).F32(0.25f).F32(0.25f);
    return {file.bytes.begin(), file.bytes.end()};
}

std::string Saved(std::uint8_t layout, std::initializer_list<Object*> topLevel)
{
    SceneStream stream;
    for (Object* object : topLevel) stream.InsertTopLevel(object);
    std::vector<std::uint8_t> records;
    EXPECT_TRUE(stream.SaveBuffer(records)) << stream.GetLastError();
    std::string bytes(1, static_cast<char>(layout));
    return bytes.append(records.begin(), records.end());
}

// A skinned triangle under a node with its bone; one record names vertex
// 7 of the 3, another vertex -1.
std::string SkinOutOfRange()
{
    RefPointer<Node> root(new Node(2));
    auto* bone = new Node;
    bone->SetName("bone");
    bone->localTranslate = Vector3(0, 1, 0);
    root->AttachChild(bone);
    auto* mesh = new TriMesh(3, Array<Vector3>({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}), nullptr, nullptr, nullptr, 1,
                             Array<std::int32_t>({0, 1, 2}));
    root->AttachChild(mesh);
    auto* skin = new SkinController;
    skin->SetBoneQuantity(1);
    skin->SetBone(0, bone);
    skin->SetInfluences(0, 3,
                        new SkinController::Influence[3]{{0, 1, {1, 0, 0}}, {7, 1, {0, 1, 0}}, {-1, 1, {0, 0, 1}}});
    mesh->AttachController(skin);
    return Saved(3, {root.get()});
}

// A chain of two joints pulled toward a target; the goal is also a
// top-level object of the file.
std::string GoalAtTopLevel()
{
    RefPointer<Node> root(new Node(2));
    auto* target = new Node;
    target->localTranslate = Vector3(1, 1, 0);
    auto* upper = new Node;
    auto* lower = new Node;
    lower->localTranslate = Vector3(1, 0, 0);
    upper->AttachChild(lower);
    root->AttachChild(target);
    root->AttachChild(upper);
    RefPointer<IKJoint> first(new IKJoint(upper));
    first->allowRotation[2] = true;
    RefPointer<IKJoint> second(new IKJoint(lower));
    second->allowTranslation[0] = true;
    RefPointer<IKGoal> goal(new IKGoal(target, lower, 1.0f));
    root->AttachController(new IKController({first, second}, {goal}, 4, IKController::END_TO_ROOT));
    return Saved(3, {root.get(), goal.get()});
}

StreamVersion LayoutOf(char first)
{
    static const StreamVersion layouts[] = {{1, 0}, {1, 2}, {1, 3}, {1, 4}};
    return layouts[static_cast<std::size_t>(first)];
}

} // namespace

TEST(ControllerFuzzSeeds, EachSeedIsItsMakersAndLoads)
{
    const std::pair<const char*, std::string> seeds[] = {
        {"records-100-morph.bin", OldMorph()},
        {"records-103-particle-controller.bin", OldParticleController()},
        {"records-104-skin-out-of-range.bin", SkinOutOfRange()},
        {"records-104-ik-goal-top-level.bin", GoalAtTopLevel()},
    };
    for (const auto& [name, bytes] : seeds) {
        SCOPED_TRACE(name);
        const std::string path =
            platform::paths::ToInternal(KORVANTH_SOURCE_DIR "/engine/core/fuzz/seeds/" + std::string(name));
        if (std::getenv("KORVANTH_WRITE_FIXTURES")) {
            EXPECT_TRUE(platform::paths::WriteFileAtomic(path, bytes));
            continue;
        }
        const std::optional<std::string> kept = platform::paths::ReadFile(path);
        ASSERT_TRUE(kept) << "run once with KORVANTH_WRITE_FIXTURES=1";
        EXPECT_TRUE(*kept == bytes) << "the seed differs from what its maker writes";

        SceneStream stream;
        stream.SetVersion(LayoutOf(bytes[0]));
        ASSERT_TRUE(stream.LoadBuffer(bytes.data() + 1, bytes.size() - 1, 0)) << stream.GetLastError();
        for (int i = 0; i < stream.GetObjectCount(); ++i) {
            if (auto* spatial = stream.GetObjectAt(i)->CastTo<Spatial>()) spatial->UpdateWorld(0.5f, true);
        }
        std::vector<std::uint8_t> saved;
        EXPECT_TRUE(stream.SaveBuffer(saved)) << stream.GetLastError();
    }
}
