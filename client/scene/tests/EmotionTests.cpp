// Emotions on the fixture avatar's parts: the controller's settings and
// weight timeline, partial emotion files, switching, parts that do not fit,
// names, and repeated load-play-destroy cycles without leaks.

#include "client/scene/Avatar.h"
#include "client/scene/EmotionSet.h"
#include "client/scene/tests/SceneTestSupport.h"

#include <gtest/gtest.h>

#include <vector>

namespace korvanth::client::test {
namespace {

using Tnx::RefPointer;
using Tnx::Vector3;

// The avatar mesh as a load leaves it, and the emotion set over it.
struct Face {
    // MakeGuy builds a fresh fixture mesh for each Face. Both FindByName calls expect the mouth
    // and brow parts to exist.
    Face() : mesh(MakeGuy())
    {
        mouth = mesh->FindByName("morph_mouth")->CastTo<Tnx::Geometry>();
        brow = mesh->FindByName("morph_brow")->CastTo<Tnx::Geometry>();
    }
    // The path is turned into the system's form before EmotionSet reads it.
    bool Load(const std::string& name, const std::filesystem::path& file)
    {
        return emotions.LoadEmotion(mesh.get(), name, Internal(file));
    }
    // Copies the part's vertices so that later updates cannot change a snapshot.
    std::vector<Vector3> Shape(const Tnx::Geometry& part) const
    {
        return std::vector<Vector3>(part.GetVertices(), part.GetVertices() + part.GetVertexQuantity());
    }
    // The mesh owns the mouth and brow parts that the raw pointers below refer to. Members are
    // destroyed in reverse order, so emotions goes before mesh.
    RefPointer<Tnx::Node> mesh;
    Tnx::Geometry* mouth;
    Tnx::Geometry* brow;
    EmotionSet emotions;
};

// The part's shape: base + w * offset for every vertex.
std::vector<Vector3> Morphed(const std::string& part, const Vector3& offset, float w)
{
    // For example, with w = 0.5 each vertex moves by half the offset.
    std::vector<Vector3> shape = GuyPartVertices(part);
    for (Vector3& vertex : shape)
        vertex += offset * w;
    return shape;
}

void ExpectShape(const std::vector<Vector3>& got, const std::vector<Vector3>& expected)
{
    // The size is asserted first so that the loop never indexes past the shorter vector.
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        // The small tolerance allows for float error in the interpolated weights.
        EXPECT_NEAR(got[i].x, expected[i].x, 1e-5f) << i;
        EXPECT_NEAR(got[i].y, expected[i].y, 1e-5f) << i;
        EXPECT_NEAR(got[i].z, expected[i].z, 1e-5f) << i;
    }
}

GuyFiles Guy()
{
    GuyFiles files;
    files.folder = AvatarsFolder() / "GUY";
    files.smile = files.folder / "GUY_SMILE.TNX";
    files.wave = files.folder / "GUY_WAVE.TNX";
    files.odd = files.folder / "GUY_ODD.TNX";
    return files;
}

TEST(EmoticonMorphController, RampsInHoldsAndRampsOutOverSevenSeconds)
{
    Face face;
    ASSERT_TRUE(face.Load("smile", Guy().smile));
    const EmotionSet::Emotion* smile = face.emotions.Find("smile");
    ASSERT_NE(smile, nullptr);
    // A smile changes the mouth only, so the emotion has a single part.
    ASSERT_EQ(smile->size(), 1u);
    EmoticonMorphController& controller = *smile->front().controller;
    EXPECT_EQ(smile->front().mesh.get(), face.mouth);

    // Its settings.
    EXPECT_STREQ(controller.GetTypeInfo().GetName(), "TnxEmoticonMorphController");
    EXPECT_TRUE(controller.IsKindOf(Tnx::MorphController::TYPE));
    EXPECT_STREQ(controller.GetName(), "emoticon_morph_controller");
    EXPECT_FALSE(controller.IsActive());
    EXPECT_EQ(controller.GetObject(), nullptr) << "attached only when played";
    ASSERT_EQ(controller.GetTargetQuantity(), 4);
    // Targets 1 and 2 share one difference array, so moving the weight from one to the other keeps
    // the shape unchanged.
    EXPECT_EQ(controller.GetTarget(1), controller.GetTarget(2)) << "one difference array in two targets";
    EXPECT_NE(controller.GetTarget(0), controller.GetTarget(3));
    EXPECT_TRUE(controller.GetFlag());
    ASSERT_EQ(controller.GetKeyQuantity(), 4);
    // Each key gives weights for targets 1 to 3. The weight ramps from none to target 1 by 0.5,
    // moves to target 2 by 6.5 and to target 3 by 7.
    const float times[4] = {0.0f, 0.5f, 6.5f, 7.0f};
    const float weights[4][3] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    for (int k = 0; k < 4; ++k) {
        EXPECT_EQ(controller.GetKeyTimes()[k], times[k]);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(controller.GetWeights(k)[i], weights[k][i]) << k << "," << i;
    }
    EXPECT_EQ(controller.GetRepeatType(), Tnx::Controller::RT_CLAMP);
    EXPECT_EQ(controller.GetMinTime(), 0.0f);
    EXPECT_EQ(controller.GetMaxTime(), 7.0f);

    // The timeline of an emotion started at 10.
    const std::vector<Vector3> brow = face.Shape(*face.brow);
    ASSERT_TRUE(face.emotions.Activate("smile", 10.0f));
    EXPECT_EQ(controller.GetObject(), face.mouth);
    EXPECT_TRUE(controller.IsActive());
    struct Step {
        float time;
        float weight;
    } steps[] = {{10.0f, 0.0f}, {10.25f, 0.5f}, {10.5f, 1.0f}, {13.0f, 1.0f},
                 {16.5f, 1.0f}, {16.75f, 0.5f}, {17.0f, 0.0f}};
    for (const Step& step : steps) {
        SCOPED_TRACE(step.time);
        face.mesh->UpdateWorld(step.time, true);
        ExpectShape(face.Shape(*face.mouth), Morphed("morph_mouth", SMILE_OFFSET, step.weight));
        EXPECT_TRUE(controller.IsActive());
    }
    // 17.01 is past the maximum time of 7, so the controller goes inactive and the shape is
    // compared exactly, not within a tolerance.
    face.mesh->UpdateWorld(17.01f, true);
    EXPECT_FALSE(controller.IsActive());
    EXPECT_EQ(face.Shape(*face.mouth), GuyPartVertices("morph_mouth")) << "the base shape exactly";
    EXPECT_EQ(face.Shape(*face.brow), brow) << "a mouth-only emotion leaves the brow";
    EXPECT_EQ(controller.GetObject(), face.mouth) << "it stays attached, inactive";

    // Whatever frame came last, the first update past seven seconds leaves
    // the base shape exactly.
    ASSERT_TRUE(face.emotions.Activate("smile", 20.0f));
    // At 6.8 seconds into the restarted timeline, the mouth is mid ramp-out and still off its base
    // shape.
    face.mesh->UpdateWorld(26.8f, true);
    EXPECT_NE(face.Shape(*face.mouth), GuyPartVertices("morph_mouth"));
    // At 7.3 seconds in, past the end, the shape returns exactly to base even though the previous
    // frame was mid ramp-out.
    face.mesh->UpdateWorld(27.3f, true);
    EXPECT_FALSE(controller.IsActive());
    EXPECT_EQ(face.Shape(*face.mouth), GuyPartVertices("morph_mouth"));
    // Normals and bounds stay as loaded.
    EXPECT_EQ(face.mouth->modelBound.center,
              MakeGuy()->FindByName("morph_mouth")->CastTo<Tnx::Geometry>()->modelBound.center);
}

TEST(EmotionSet, SwitchingDetachesTheOldEmotionAtOnceAndStartsTheNew)
{
    Face face;
    ASSERT_TRUE(face.Load("smile", Guy().smile));
    ASSERT_TRUE(face.Load("wave", Guy().wave));
    const EmotionSet::Emotion& smile = *face.emotions.Find("smile");
    const EmotionSet::Emotion& wave = *face.emotions.Find("wave");
    // Wave's parts follow slot order: mouth first, then brow.
    ASSERT_EQ(wave.size(), 2u);
    EXPECT_EQ(wave[0].mesh.get(), face.mouth) << "slot order";
    EXPECT_EQ(wave[1].mesh.get(), face.brow);

    ASSERT_TRUE(face.emotions.Activate("smile", 10.0f));
    // One second in, the smile is at full weight.
    face.mesh->UpdateWorld(11.0f, true);
    const std::vector<Vector3> smiling = face.Shape(*face.mouth);
    ExpectShape(smiling, Morphed("morph_mouth", SMILE_OFFSET, 1.0f));

    ASSERT_TRUE(face.emotions.Activate("wave", 12.0f));
    EXPECT_EQ(face.emotions.GetCurrentName(), "wave");
    EXPECT_FALSE(smile[0].controller->IsActive());
    EXPECT_EQ(smile[0].controller->GetObject(), nullptr) << "detached at once";
    // Detaching does not reset the mouth; only a later update reshapes it.
    EXPECT_EQ(face.Shape(*face.mouth), smiling) << "the mouth as the last update left it";
    for (const EmotionSet::Part& part : wave) {
        EXPECT_TRUE(part.controller->IsActive());
        EXPECT_EQ(part.controller->GetObject(), part.mesh.get());
        EXPECT_EQ(part.controller->GetStartTime(), 12.0f);
    }
    // 0.25 seconds into wave's 0.5-second ramp gives a weight of 0.5.
    face.mesh->UpdateWorld(12.25f, true);
    ExpectShape(face.Shape(*face.mouth), Morphed("morph_mouth", WAVE_OFFSET, 0.5f));
    ExpectShape(face.Shape(*face.brow), Morphed("morph_brow", WAVE_OFFSET, 0.5f));

    // The current emotion again restarts it; an unknown name changes nothing.
    face.mesh->UpdateWorld(13.0f, true);
    ASSERT_TRUE(face.emotions.Activate("wave", 15.0f));
    EXPECT_EQ(wave[0].controller->GetStartTime(), 15.0f);
    EXPECT_EQ(wave[0].controller->GetObject(), face.mouth);
    // The mouth's controller list holds wave's controller once, with nothing after it, so the
    // restart did not attach it a second time.
    EXPECT_EQ(face.mouth->GetControllers(), wave[0].controller.get()) << "attached once";
    EXPECT_EQ(wave[0].controller->GetNext(), nullptr);
    // The restart at 15 begins the ramp again, so 15.25 gives 0.5.
    face.mesh->UpdateWorld(15.25f, true);
    ExpectShape(face.Shape(*face.mouth), Morphed("morph_mouth", WAVE_OFFSET, 0.5f));
    EXPECT_FALSE(face.emotions.Activate("frown", 15.5f));
    EXPECT_EQ(face.emotions.GetCurrentName(), "wave");
    EXPECT_TRUE(wave[0].controller->IsActive());
    EXPECT_EQ(wave[0].controller->GetStartTime(), 15.0f);
}

TEST(EmotionSet, NamesPartsThatDoNotFitAndFilesThatDoNotLoad)
{
    Face face;
    {
        // A mouth of 4 vertices against the avatar's 9: warned and left
        // out, the brow still plays.
        CapturedLog log;
        // The load still succeeds because the brow fits.
        ASSERT_TRUE(face.Load("odd", Guy().odd));
        EXPECT_EQ(log.Text(),
                  "Loading morph target: odd\n"
                  "Warning! Morph target morph_mouth does NOT contain the same number of vertices  as the source "
                  "mesh!! Src #: 9  Dst #:4\n");
        const EmotionSet::Emotion& odd = *face.emotions.Find("odd");
        ASSERT_EQ(odd.size(), 1u);
        EXPECT_EQ(odd[0].mesh.get(), face.brow);
    }

    // The first file of a name stays.
    ASSERT_TRUE(face.Load("smile", Guy().smile));
    // A second file under an existing name is refused. The smile keeps its single part, not wave's
    // two.
    EXPECT_FALSE(face.Load("smile", Guy().wave));
    EXPECT_EQ(face.emotions.Find("smile")->size(), 1u);

    // Files that do not load or hold nothing give no emotion.
    const std::filesystem::path empty = WorkFolder() / "emotions" / "EMPTY_NONE.TNX";
    ASSERT_TRUE(SaveScene(empty, {}));
    const std::filesystem::path garbage = WorkFolder() / "emotions" / "GARBAGE_NONE.TNX";
    WriteAll(garbage, "no scene");
    CapturedLog log;
    EXPECT_FALSE(face.Load("empty", empty));
    EXPECT_FALSE(face.Load("garbage", garbage));
    EXPECT_FALSE(face.Load("missing", WorkFolder() / "emotions" / "MISSING_NONE.TNX"));
    // Only "odd" and "smile" were stored.
    EXPECT_EQ(face.emotions.GetCount(), 2u);
    // None of these three failures writes to the log.
    EXPECT_EQ(log.Text(), "");
    EXPECT_FALSE(face.emotions.Activate("empty", 1.0f));
    EXPECT_EQ(face.emotions.GetCurrentName(), "");
}

TEST(EmotionSet, LoadPlayAndDestroyCyclesLeaveNothingBehind)
{
    float clock = 0.0f;
    // Both nodes are created before the baseline count, so they are not counted as leaks.
    RefPointer<Tnx::Node> parent(new Tnx::Node);
    RefPointer<Tnx::Node> dust(new Tnx::Node);
    const std::int64_t live = Tnx::Object::GetLiveCount();
    for (int cycle = 0; cycle < 200; ++cycle) {
        RefPointer<LocalAvatar> avatar(new LocalAvatar(&clock));
        ASSERT_TRUE(avatar->Load(GuyFile(), parent.get(), dust.get()));
        clock = static_cast<float>(cycle);
        // Odd cycles use smile and even cycles use wave.
        ASSERT_TRUE(avatar->SetEmotion(cycle % 2 ? "smile" : "wave"));
        clock += 0.3f;
        avatar->Update(nullptr, 0.0f, 4.0f);
        // Every third cycle switches to a new emotion mid-play.
        if (cycle % 3 == 0) {
            ASSERT_TRUE(avatar->SetEmotion("odd"));
        }
        // More than seven seconds after the start, the emotion has ended.
        clock += 8.0f;
        avatar->Update(nullptr, 0.0f, 4.0f);
        // Both detaches are needed so that the avatar and its dust node are freed when the
        // RefPointer leaves scope.
        parent->DetachChild(avatar.get());
        dust->DetachChild(avatar->GetDustNode());
    }
    EXPECT_EQ(Tnx::Object::GetLiveCount(), live);
}

} // namespace
} // namespace korvanth::client::test
