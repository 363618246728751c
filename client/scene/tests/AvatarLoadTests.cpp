// Loading avatars from real files: which folders load, which files become
// emotions and under which names, what a good load assembles, and that the
// program folder is the working folder again on every path.

#include "client/scene/Avatar.h"
#include "client/scene/tests/SceneTestSupport.h"

#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/TextureState.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace korvanth::client::test {
namespace {

namespace fs = std::filesystem;
using Tnx::RefPointer;
using Tnx::RenderState;
using Tnx::Vector3;

// The kinds of file a case folder is filled with. NOT_A_NODE saves a box before the avatar, so the
// file's first object is a TriMesh rather than a Node.
enum class Content { AVATAR, SMILE, WAVE, GARBAGE, NOT_A_NODE };

// An ASSERT_TRUE failing inside a void helper returns from this helper only; the calling case goes
// on and fails later on its own expectations.
void WriteContentFile(const fs::path& file, Content content)
{
    switch (content) {
    case Content::AVATAR: ASSERT_TRUE(SaveScene(file, {MakeGuy().get()})); break;
    case Content::SMILE: ASSERT_TRUE(SaveScene(file, {MakeGuyEmotion({"morph_mouth"}, SMILE_OFFSET).get()})); break;
    case Content::WAVE:
        ASSERT_TRUE(SaveScene(file, {MakeGuyEmotion({"morph_mouth", "morph_brow"}, WAVE_OFFSET).get()}));
        break;
    case Content::GARBAGE: WriteAll(file, "this is not a scene file"); break;
    case Content::NOT_A_NODE: {
        RefPointer<Tnx::TriMesh> mesh = MakeBox("body", Vector3(0, 0, 0), Vector3(1, 1, 1));
        ASSERT_TRUE(SaveScene(file, {mesh.get(), MakeGuy().get()}));
        break;
    }
    }
}

// The avatar, its parent (the client's opaque objects) and the dust's
// parent (the transparent objects).
struct Loaded {
    // The clock is passed by address and the avatar reads it on later updates, so it must outlive
    // the avatar.
    explicit Loaded(const float* clock) : avatar(new LocalAvatar(clock)), parent(new Tnx::Node), dust(new Tnx::Node) {}
    // A load hangs the avatar under parent and its dust node under dust; the checks below test
    // both attachments.
    bool Load(const std::string& file) { return avatar->Load(file, parent.get(), dust.get()); }
    RefPointer<LocalAvatar> avatar;
    RefPointer<Tnx::Node> parent;
    RefPointer<Tnx::Node> dust;
};

// The avatar file alone fails to load, while an unreadable emotion file beside it does not stop
// the load. Emotion names are the lower-cased field after the prefix, with empty fields skipped:
// "GUY__GRIN" gives "grin" and "GUY_BIG_SMILE" gives "big". Sub-folders are searched, and a name
// without fields gives nothing.
TEST(AvatarLoad, AvatarFoldersLoadWithTheirEmotionFilesOnly)
{
    struct File {
        const char* name;
        Content content;
    };
    struct Case {
        const char* what;
        std::vector<File> files;
        bool otherForm; // the avatar file passed in lower case with '/' separators
        bool loads;
        std::set<std::string> emotions;
    } cases[] = {
        {"the avatar file alone", {{"01_GUY.TNX", Content::AVATAR}}, false, false, {}},
        {"the avatar file alone, named in another form", {{"01_GUY.TNX", Content::AVATAR}}, true, false, {}},
        {"an unreadable emotion file",
         {{"01_GUY.TNX", Content::AVATAR}, {"GUY_X.TNX", Content::GARBAGE}},
         false,
         true,
         {}},
        {"smile and wave",
         {{"01_GUY.TNX", Content::AVATAR}, {"GUY_SMILE.TNX", Content::SMILE}, {"GUY_WAVE.TNX", Content::WAVE}},
         false,
         true,
         {"smile", "wave"}},
        {"smile and wave, the avatar named in another form",
         {{"01_GUY.TNX", Content::AVATAR}, {"GUY_SMILE.TNX", Content::SMILE}, {"GUY_WAVE.TNX", Content::WAVE}},
         true,
         true,
         {"smile", "wave"}},
        {"empty fields, further fields and sub-folders",
         {{"01_GUY.TNX", Content::AVATAR},
          {"GUY__GRIN.TNX", Content::SMILE},
          {"GUY_BIG_SMILE.TNX", Content::SMILE},
          {"MORE/GUY_WAVE.TNX", Content::WAVE},
          {"NOFIELDS.TNX", Content::SMILE}},
         false,
         true,
         {"grin", "big", "wave"}},
        {"the first object is not a Node",
         {{"01_GUY.TNX", Content::NOT_A_NODE}, {"GUY_SMILE.TNX", Content::SMILE}},
         false,
         false,
         {}},
        {"no avatar file", {{"GUY_SMILE.TNX", Content::SMILE}}, false, false, {}},
    };

    // The clock never moves, as none of these cases animates.
    const float clock = 0.0f;
    int serial = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Each case writes into its own numbered folder, so files from earlier cases cannot turn
        // up as emotions.
        const fs::path folder = WorkFolder() / "loads" / ("CASE" + std::to_string(++serial));
        for (const File& file : c.files)
            WriteContentFile(folder / file.name, file.content);
        std::string path = Internal(folder / "01_GUY.TNX");
        // The other form replaces every backslash with '/' and lower-cases the file name, e.g.
        // ".../CASE2/01_guy.tnx"; the load must find the same files either way.
        if (c.otherForm) {
            std::replace(path.begin(), path.end(), '\\', '/');
            path = GetFolderPart(path) + "/01_guy.tnx";
        }

        Loaded loaded(&clock);
        CapturedLog log;
        EXPECT_EQ(loaded.Load(path), c.loads);
        // rfind with position 0 tests for a prefix: the log must begin with the load line, naming
        // the path exactly as it was passed.
        EXPECT_EQ(log.Text().rfind("**Loading Avatar: " + path + "\n", 0), 0u) << log.Text();
        // The working folder is back at the program folder on every path, failed loads included.
        EXPECT_EQ(platform::paths::GetWorkingFolder(), ResourcePaths::Instance().GetProgramFolder());
        std::set<std::string> emotions;
        // Besides real emotion names this probes prefix fields ("guy", "01"), the garbage file's
        // "x" and the sub-folder "more"; a file that fails to load is never stored, since
        // LoadEmotion returns before emplacing.
        for (const char* name : {"smile", "wave", "grin", "big", "guy", "x", "01", "more"}) {
            if (loaded.avatar->GetEmotions().Find(name))
                emotions.insert(name);
        }
        EXPECT_EQ(emotions, c.emotions);
        if (!c.loads) {
            EXPECT_EQ(loaded.avatar->GetUsed(), 0) << "nothing attached";
            EXPECT_EQ(loaded.avatar->GetParent(), nullptr);
            EXPECT_EQ(loaded.parent->GetUsed(), 0);
            EXPECT_EQ(loaded.dust->GetUsed(), 0);
            EXPECT_EQ(loaded.avatar->GetShadowNode(), nullptr);
            EXPECT_EQ(loaded.avatar->GetDustNode(), nullptr);
        } else {
            EXPECT_EQ(loaded.avatar->GetParent(), loaded.parent.get());
        }
        // The dust node is taken off the dust parent at the end of each case.
        loaded.dust->DetachChild(loaded.avatar->GetDustNode());
    }
}

TEST(AvatarLoad, AGoodLoadAssemblesTheAvatar)
{
    const float clock = 0.0f;
    Loaded loaded(&clock);
    ASSERT_TRUE(loaded.Load(GuyFile()));
    LocalAvatar& avatar = *loaded.avatar;

    // Two children: the mesh node in slot 0 and the shadow in slot 1.
    ASSERT_EQ(avatar.GetUsed(), 2);
    Tnx::Spatial* mesh = avatar.GetChild(0);
    ASSERT_NE(mesh, nullptr);
    EXPECT_STREQ(mesh->GetName(), "avatar_mesh");
    EXPECT_TRUE(mesh->IsExactType(Tnx::Node::TYPE));
    EXPECT_EQ(avatar.localTranslate, Vector3(0, 0, 40));
    EXPECT_EQ(avatar.worldTranslate, Vector3(0, 0, 40)) << "world updated";
    EXPECT_EQ(avatar.GetChild(1), avatar.GetShadowNode()) << "the shadow is the second child";
    ASSERT_NE(avatar.GetShadowNode(), nullptr);
    EXPECT_STREQ(avatar.GetShadowNode()->GetName(), "shadow");
    // Not culled because the shadow picture could be made; without it the shadow would stay
    // force-culled.
    EXPECT_FALSE(avatar.GetShadowNode()->forceCull);
    EXPECT_EQ(loaded.parent->GetChild(0), &avatar);
    ASSERT_NE(avatar.GetDustNode(), nullptr);
    EXPECT_EQ(loaded.dust->GetChild(0), avatar.GetDustNode()) << "the dust hangs under the dust's parent";
    EXPECT_STREQ(avatar.GetDustNode()->GetName(), "flecks");

    // The content's lights are gone, its materials adjusted.
    const auto* lights = static_cast<Tnx::LightState*>(mesh->GetRenderState(RenderState::LIGHT));
    ASSERT_NE(lights, nullptr) << "the state stays, empty";
    EXPECT_EQ(lights->GetQuantity(), 0);
    const auto* body = avatar.FindByName("body")->CastTo<Tnx::Spatial>();
    const auto* material = static_cast<Tnx::MaterialState*>(body->GetRenderState(RenderState::MATERIAL));
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(material->ambient, Tnx::ColorRGB(0.6f, 0.6f, 0.6f));
    EXPECT_EQ(material->diffuse, Tnx::ColorRGB(0.1f, 0.1f, 0.1f));
    EXPECT_EQ(material->specular, Tnx::ColorRGB(1, 1, 1));
    EXPECT_EQ(material->shininess, 32.0f);
    EXPECT_EQ(material->alpha, 1.0f);
    // The skin's picture was found beside the avatar file.
    const auto* textures = static_cast<Tnx::TextureState*>(body->GetRenderState(RenderState::TEXTURE));
    ASSERT_NE(textures, nullptr);
    ASSERT_NE(textures->Get(0), nullptr);
    ASSERT_NE(textures->Get(0)->image, nullptr);
    EXPECT_EQ(textures->Get(0)->image->GetWidth(), 2);

    // The emotions of the fixture folder: GUY_ODD's mouth does not fit, its
    // brow does.
    const EmotionSet& emotions = avatar.GetEmotions();
    // "odd" keeps one part: its mouth fails Initialize on the vertex counts, so Build drops it,
    // while its brow fits.
    EXPECT_EQ(emotions.GetCount(), 3u);
    ASSERT_NE(emotions.Find("smile"), nullptr);
    ASSERT_NE(emotions.Find("wave"), nullptr);
    ASSERT_NE(emotions.Find("odd"), nullptr);
    EXPECT_EQ(emotions.Find("smile")->size(), 1u);
    EXPECT_EQ(emotions.Find("wave")->size(), 2u);
    EXPECT_EQ(emotions.Find("odd")->size(), 1u);
    loaded.dust->DetachChild(avatar.GetDustNode());
}

TEST(AvatarLoad, TheAvatarAndItsEffectsAreFreedWhateverLetsGoFirst)
{
    // Every engine object made below must be freed by the end, whichever side lets go first.
    const std::int64_t live = Tnx::Object::GetLiveCount();
    float clock = 0.0f;
    {
        // The avatar first, the flecks later: they stop following it.
        Loaded loaded(&clock);
        ASSERT_TRUE(loaded.Load(GuyFile()));
        // One walking update with a walk step of 4 before the avatar is dropped, so the dust has
        // been driven at least once.
        loaded.avatar->walkForward = true;
        loaded.avatar->Update(nullptr, 0.0f, 4.0f);
        loaded.parent->DetachChild(loaded.avatar.get());
        // The avatar is already detached from its parent, so this drops the test's last reference
        // while the dust node still hangs under dust.
        loaded.avatar = nullptr;
        // Three dust updates run with the avatar gone and must complete.
        for (int frame = 0; frame < 3; ++frame) {
            clock += 0.1f;
            loaded.dust->UpdateWorld(clock, true);
        }
    }
    {
        // The scene graph first.
        Loaded loaded(&clock);
        ASSERT_TRUE(loaded.Load(GuyFile()));
        // Here the graph goes first: both parents are dropped, and the avatar must still start an
        // emotion and update on its own.
        loaded.dust->DetachChild(loaded.avatar->GetDustNode());
        loaded.parent = nullptr;
        loaded.dust = nullptr;
        ASSERT_TRUE(loaded.avatar->SetEmotion("smile"));
        loaded.avatar->Update(nullptr, 0.0f, 4.0f);
    }
    EXPECT_EQ(Tnx::Object::GetLiveCount(), live);
}

} // namespace
} // namespace korvanth::client::test
