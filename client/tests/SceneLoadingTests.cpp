// The scene graph the client builds around a scene file, later scene loads
// (a failing one keeps what is shown), and the replacement of avatars.

#include "client/tests/support/ClientTestSupport.h"

#include "client/SceneFigureFactory.h"
#include "client/base/Settings.h"
#include "client/scene/DustEffect.h"
#include "client/services/ResourcePaths.h"
#include "engine/core/Node.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "engine/effects/MaterialState.h"
#include "engine/effects/Texture.h"
#include "engine/effects/TextureState.h"
#include "engine/effects/WireframeState.h"
#include "engine/effects/ZBufferState.h"
#include "platform/paths/Paths.h"

#include <cmath>

namespace korvanth::client::test {
namespace {

using Tnx::Node;
using Tnx::RenderState;
using Tnx::Spatial;

class SceneLoadingTest : public ClientFixture {
protected:
    // Content folders a case wrote go with it: the process's later cases
    // would otherwise find them among the scenes and avatars.
    void TearDown() override
    {
        // The base teardown runs first, and then each written folder is removed. The error_code
        // overload does not throw, so one folder that cannot be removed does not stop the removal
        // of the rest.
        ClientFixture::TearDown();
        std::error_code ignored;
        for (const std::string& folder : written)
            std::filesystem::remove_all(WorkFolder() / folder, ignored);
    }
    // Folders relative to the work folder, filled by the tests that write content; they stay empty
    // otherwise, and then nothing is removed.
    std::vector<std::string> written;

    // Content folders whose pictures share their names but not their pixels,
    // with each other and with the picture the program's avatars make for
    // their dust (so, while the old content is shown, with a picture in the
    // catalogue); the client started on the program's figures.
    void StartWithLookalikePictures()
    {
        // The folders are listed before they are written, so TearDown removes them even when a
        // later step fails.
        written = {"scenes/light", "scenes/dark", "scenes/dusty", "scenes/cam",
                   "avatars/PALE", "avatars/TAN", "avatars/DUSTY"};
        const std::string work = WorkPath();
        // The two board pictures share one file name and differ in their first byte: 230 against
        // 30.
        fixtures::PictureScene(work + "\\scenes\\light", "LIGHT.TNX", "board.tnf", 230);
        fixtures::PictureScene(work + "\\scenes\\dark", "DARK.TNX", "board.tnf", 30);
        fixtures::PictureScene(work + "\\scenes\\dusty", "DUSTY.TNX", DustEffect::IMAGE_NAME, 90);
        // The cam scene's load fails in the tests that use it.
        fixtures::CameraFirstScene(work + "\\scenes\\cam", "CAM.TNX");
        fixtures::Avatar(work + "\\avatars\\PALE", "PALE", "skin.tnf", 230);
        fixtures::Avatar(work + "\\avatars\\TAN", "TAN", "skin.tnf", 30);
        fixtures::Avatar(work + "\\avatars\\DUSTY", "DUSTY", DustEffect::IMAGE_NAME, 90);
        // The setting points back to the usual starting scene, so the lookalike content is loaded
        // only by the test itself.
        Settings::Instance().WriteString(SETTINGS_CHAT, "scene", ScenePath().c_str());
        figureOverride = &program;
        Start();
    }
    SceneFigureFactory program;
    // A file to load, whether it loads, and the first byte of the picture
    // shown after.
    struct PictureStep {
        const char* file;
        bool loads;
        int shown;
    };

    Spatial* Find(const char* name) const
    {
        // Searches the whole scene root and gives null when nothing has that name.
        Tnx::Object* found = client->GetSceneRoot()->FindByName(name);
        return found != nullptr ? found->CastTo<Spatial>() : nullptr;
    }

    // The first byte of the picture the object of that name below `root`
    // is drawn with; -1 without one.
    static int PictureByte(Tnx::Spatial& root, const char* name)
    {
        Tnx::Object* found = root.FindByName(name);
        auto* object = found != nullptr ? found->CastTo<Spatial>() : nullptr;
        // Any link may be absent: the object, its texture state, its first texture, the image or
        // its pixels. Any gap gives -1.
        auto* textures =
            object != nullptr ? static_cast<Tnx::TextureState*>(object->GetRenderState(RenderState::TEXTURE)) : nullptr;
        const Tnx::Texture* texture = textures != nullptr ? textures->Get(0) : nullptr;
        if (texture == nullptr || !texture->image || texture->image->GetPixels() == nullptr)
            return -1;
        return texture->image->GetPixels()[0];
    }
};

TEST_F(SceneLoadingTest, TheSceneRootHoldsTheOpaqueThenTheTransparentBranchWithTheirStates)
{
    Start();
    Node* root = client->GetSceneRoot();
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetName(), "scene");
    ASSERT_EQ(root->GetUsed(), 2);
    EXPECT_STREQ(root->GetChild(0)->GetName(), "opaque_nodes");
    EXPECT_STREQ(root->GetChild(1)->GetName(), "alpha_nodes");
    EXPECT_EQ(client->GetOpaqueRoot(), root->GetChild(0));
    // The loaded scene's model is the first child of the opaque branch.
    EXPECT_EQ(client->GetModel(), client->GetOpaqueRoot()->GetChild(0));

    auto* wireframe = static_cast<Tnx::WireframeState*>(root->GetRenderState(RenderState::WIREFRAME));
    ASSERT_NE(wireframe, nullptr);
    EXPECT_FALSE(wireframe->enabled);
    auto* depth = static_cast<Tnx::ZBufferState*>(root->GetRenderState(RenderState::ZBUFFER));
    ASSERT_NE(depth, nullptr);
    EXPECT_TRUE(depth->enabled);
    EXPECT_TRUE(depth->writable);
    EXPECT_EQ(static_cast<int>(depth->compare), 3);
    auto* lights = static_cast<Tnx::LightState*>(root->GetRenderState(RenderState::LIGHT));
    ASSERT_NE(lights, nullptr);
    ASSERT_EQ(lights->GetQuantity(), 1);
    auto* sun = static_cast<Tnx::DirectionalLight*>(lights->Get(0));
    EXPECT_EQ(sun, client->GetLight());
    // The sun is the only light at the root and the same object as the client's light. It points
    // along -X at start, with ambient and diffuse of 0.7 and specular of 0.8.
    EXPECT_EQ(sun->direction, -Tnx::Vector3::UNIT_X);
    EXPECT_EQ(sun->ambient, Tnx::ColorRGB(0.7f, 0.7f, 0.7f));
    EXPECT_EQ(sun->diffuse, Tnx::ColorRGB(0.7f, 0.7f, 0.7f));
    EXPECT_EQ(sun->specular, Tnx::ColorRGB(0.8f, 0.8f, 0.8f));
    EXPECT_TRUE(sun->on);

    // The camera: aspect 1.333 exactly, near 1, far eight times the radius.
    Tnx::Camera* camera = Application3D::GetCamera();
    const float radius = root->worldBound.radius;
    EXPECT_FLOAT_EQ(camera->GetFrustumNear(), 1.0f);
    EXPECT_FLOAT_EQ(camera->GetFrustumFar(), 8.0f * radius);
    // EXPECT_EQ and not a float tolerance: the aspect must equal 1.333 itself, not 4/3.
    EXPECT_EQ(camera->GetFrustumRight() / camera->GetFrustumTop(), 1.333f);
    EXPECT_EQ(camera->GetLocation(), Tnx::Vector3(0.0f, -150.0f, 25.0f));
    // Loading leaves the working folder at the work path.
    EXPECT_EQ(platform::paths::GetWorkingFolder(), WorkPath());
}

TEST_F(SceneLoadingTest, TransparentObjectsMoveToTheirBranchInPlaceUnlessNamedPolySurface)
{
    fixtures::AlphaScene(WorkPath() + "\\scenes\\alpha", "ALPHA.TNX");
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", (WorkPath() + "\\scenes\\ALPHA\\ALPHA.TNX").c_str());
    Start();

    Spatial* window = Find("window1");
    // A name starting polySurface keeps its object in place even though it has a blending state.
    Spatial* kept = Find("polySurface12");
    Spatial* plain = Find("plain_rgb");
    ASSERT_TRUE(window && kept && plain);
    // RGBA pictures bring a blending state; an RGB picture none.
    ASSERT_NE(window->GetRenderState(RenderState::ALPHA), nullptr);
    EXPECT_TRUE(static_cast<Tnx::AlphaState*>(window->GetRenderState(RenderState::ALPHA))->blendEnabled);
    EXPECT_NE(kept->GetRenderState(RenderState::ALPHA), nullptr);
    EXPECT_EQ(plain->GetRenderState(RenderState::ALPHA), nullptr);

    EXPECT_EQ(window->GetParent(), client->GetAlphaRoot());
    // window1 has moved under the transparent branch, while polySurface12 stays somewhere under
    // the model.
    EXPECT_NE(kept->GetParent(), client->GetAlphaRoot());
    EXPECT_TRUE(client->GetModel()->CastTo<Node>()->IsSelfOrAncestor(kept->GetParent()) ||
                kept->GetParent() == client->GetModel());
    // Its place in the world is what it was under its old parent.
    EXPECT_EQ(window->localTranslate, Tnx::Vector3(100.0f, 50.0f, 10.0f));
    EXPECT_EQ(window->worldTranslate, Tnx::Vector3(100.0f, 50.0f, 10.0f));
}

TEST_F(SceneLoadingTest, OnlyAPathHoldingCityInCapitalsGetsTheCityLighting)
{
    // Two folder names that differ only in case: the check on the path is case-sensitive, so only
    // CITY_night gets the 0.6 ambient.
    for (const char* folder : {"CITY_night", "city_night"}) {
        fixtures::OneMeshScene(WorkPath() + "\\scenes\\" + folder, "SCENE.TNX");
        Start();
        const std::string path = WorkPath() + "\\scenes\\" + folder + "\\SCENE.TNX";
        ASSERT_TRUE(client->LoadScene(path.c_str()));
        auto* material = static_cast<Tnx::MaterialState*>(Find("box")->GetRenderState(RenderState::MATERIAL));
        ASSERT_NE(material, nullptr);
        const bool adjusted = std::string(folder) == "CITY_night";
        EXPECT_EQ(material->ambient == Tnx::ColorRGB(0.6f, 0.6f, 0.6f), adjusted) << folder;
        // Each folder gets a fresh client, and the pushed connect script serves the next Start.
        client->OnTerminate();
        client.reset();
        sockets->connectScript.push_back(chat::test::Connected());
    }
}

TEST_F(SceneLoadingTest, ALaterSceneThatDoesNotLoadKeepsEverythingShown)
{
    // The first scene's slot file names one slot: box at 468 by 60.
    ASSERT_TRUE(platform::paths::WriteFileAtomic(WorkPath() + "\\scenes\\one\\ad_textures.txt", "box,468x60\n"));
    Start();
    fixtures::CameraFirstScene(WorkPath() + "\\scenes\\cam", "CAM.TNX");
    // The failing scene has its own slot file, which must not take the place of the first one.
    ASSERT_TRUE(platform::paths::WriteFileAtomic(WorkPath() + "\\scenes\\cam\\ad_textures.txt", "other,1x1\n"));
    ASSERT_EQ(adLink->GetAdSlots().size(), 1u);
    Node* root = client->GetSceneRoot();
    Spatial* model = client->GetModel();

    const std::string broken = WorkPath() + "\\scenes\\cam\\CAM.TNX";
    // One file that fails to load and one path that does not exist; both loads return false.
    EXPECT_FALSE(client->LoadScene(broken.c_str()));
    EXPECT_FALSE(client->LoadScene((WorkPath() + "\\scenes\\nowhere\\X.TNX").c_str()));
    // Roots, model, the avatar's parent, the ad slot and the working folder all stay as they were.
    EXPECT_EQ(client->GetSceneRoot(), root);
    EXPECT_EQ(client->GetModel(), model);
    EXPECT_EQ(client->GetLocalAvatar()->GetNode().GetParent(), client->GetOpaqueRoot());
    ASSERT_EQ(adLink->GetAdSlots().size(), 1u);
    EXPECT_EQ(adLink->GetAdSlots()[0].node, "box");
    EXPECT_EQ(platform::paths::GetWorkingFolder(), WorkPath());
    // Ten frames afterwards still run, and each one presents.
    for (int i = 0; i < 10; ++i)
        Frame();
    EXPECT_EQ(client->GetFramesRun(), 10);
    EXPECT_EQ(Renderer().CallsStartingWith("PresentBackBuffer").size(), 10u);
}

TEST_F(SceneLoadingTest, NewScenesAreDrawnWithTheirOwnPicturesWhereTheirNamesMatchOthers)
{
    StartWithLookalikePictures();
    // Dusty comes first, while its picture shares its name with the avatars' dust. Light and dark
    // then share board.tnf. The cam load fails and dark's 30 stays. Light again shows 230, not the
    // dark picture.
    const PictureStep steps[] = {{"dusty\\DUSTY.TNX", true, 90},
                                 {"light\\LIGHT.TNX", true, 230},
                                 {"dark\\DARK.TNX", true, 30},
                                 {"cam\\CAM.TNX", false, 30},
                                 {"light\\LIGHT.TNX", true, 230}};
    for (const PictureStep& step : steps) {
        SCOPED_TRACE(step.file);
        EXPECT_EQ(client->LoadScene((WorkPath() + "\\scenes\\" + step.file).c_str()), step.loads);
        EXPECT_EQ(PictureByte(*client->GetSceneRoot(), "board"), step.shown);
        // A frame runs between loads, so each picture is drawn before the next load replaces it.
        Frame();
    }
}

TEST_F(SceneLoadingTest, NewAvatarsAreDrawnWithTheirOwnPicturesWhereTheirNamesMatchOthers)
{
    StartWithLookalikePictures();
    // The same order for avatars: NONE does not load, and TAN's 30 stays shown.
    const PictureStep steps[] = {{"DUSTY\\01_DUSTY.TNX", true, 90},
                                 {"PALE\\01_PALE.TNX", true, 230},
                                 {"TAN\\01_TAN.TNX", true, 30},
                                 {"NONE\\01_NONE.TNX", false, 30},
                                 {"DUSTY\\01_DUSTY.TNX", true, 90}};
    // The user's avatar goes through the five loads first, then the buddy's.
    for (const bool remote : {false, true}) {
        for (const PictureStep& step : steps) {
            SCOPED_TRACE(testing::Message() << step.file << (remote ? " for the buddy" : " for the user"));
            EXPECT_EQ(client->LoadAvatar((WorkPath() + "\\avatars\\" + step.file).c_str(), true, remote), step.loads);
            AvatarFigure* avatar = remote ? client->GetRemoteAvatar() : client->GetLocalAvatar();
            ASSERT_NE(avatar, nullptr);
            EXPECT_EQ(PictureByte(avatar->GetNode(), "body"), step.shown);
            Frame();
        }
    }
}

TEST_F(SceneLoadingTest, ANewSceneTakesTheFiguresAlongAndReadsItsAdSlots)
{
    Start();
    // The scene shown has pictures; the next one has ad slots.
    fixtures::AlphaScene(WorkPath() + "\\scenes\\two", "TWO.TNX");
    ASSERT_TRUE(platform::paths::WriteFileAtomic(WorkPath() + "\\scenes\\two\\ad_textures.txt", "box,1x1\nbox,2x2\n"));
    fixtures::OneMeshScene(WorkPath() + "\\scenes\\three", "THREE.TNX");
    // TWO is the alpha scene, which has pictures to release; its slot file gives two slots.
    ASSERT_TRUE(client->LoadScene((WorkPath() + "\\scenes\\two\\TWO.TNX").c_str()));
    // The avatar is moved off the origin, so the reset by the next load can be seen.
    client->GetLocalAvatar()->GetNode().localTranslate = Tnx::Vector3(30.0f, 40.0f, 0.0f);
    Renderer().Clear();
    ASSERT_TRUE(client->LoadScene((WorkPath() + "\\scenes\\three\\THREE.TNX").c_str()));
    // The old scene's device textures went (not the avatar's).
    EXPECT_EQ(Renderer().CallsStartingWith("ReleaseTexture").size(), 3u);
    // A folder without a slot file keeps the slots (the rotation restarts).
    EXPECT_EQ(adLink->GetAdSlots().size(), 2u);
    AvatarFigure* avatar = client->GetLocalAvatar();
    // The figures are hung onto the new branches: the avatar under the opaque one, its dust under
    // the transparent one.
    EXPECT_EQ(avatar->GetNode().GetParent(), client->GetOpaqueRoot());
    EXPECT_EQ(avatar->GetDustNode()->GetParent(), client->GetAlphaRoot());
    // A new scene puts the avatar back at the origin and stops its walk.
    EXPECT_EQ(avatar->GetNode().localTranslate, Tnx::Vector3::ZERO);
    EXPECT_EQ(figures.lastLocal->walkStep, 0.0f);
    EXPECT_EQ(client->GetBuddyMeshes()->GetNode().GetParent(), client->GetOpaqueRoot());
    // The buddy meshes are laid out again as the last step for the new scene.
    EXPECT_EQ(figures.log.back(), "meshes relayout");
}

TEST_F(SceneLoadingTest, ANewAvatarKeepsTheOldOnesTurnAndOptionallyItsPlace)
{
    Start();
    AvatarFigure* first = client->GetLocalAvatar();
    first->GetNode().localTranslate = Tnx::Vector3(10.0f, 20.0f, 0.0f);
    // Turned 0.5 radians about Z, with a matching heading.
    first->GetNode().localRotate.FromAxisAngle(Tnx::Vector3::UNIT_Z, 0.5f);
    first->SetHeading(0.5f);
    const Tnx::Matrix3 turned = first->GetNode().localRotate;
    const std::string bee = WorkPath() + "\\avatars\\BEE\\01_BEE.TNX";

    Renderer().Clear();
    // true keeps the old place: the new avatar stands at (10, 20, 0) with the old rotation and
    // heading.
    ASSERT_TRUE(client->LoadAvatar(bee.c_str(), true, false));
    AvatarFigure* second = client->GetLocalAvatar();
    EXPECT_NE(second, first);
    EXPECT_EQ(second->GetNode().localTranslate, Tnx::Vector3(10.0f, 20.0f, 0.0f));
    EXPECT_EQ(second->GetNode().localRotate, turned);
    EXPECT_EQ(second->GetHeading(), 0.5f);
    // The replaced avatar's device textures were released.
    EXPECT_EQ(Renderer().CallsStartingWith("ReleaseTexture"),
              std::vector<std::string>{"ReleaseTexture skin_AVA.tnf_texture"});

    // false puts the avatar back at the origin, but the heading of 0.5 stays.
    ASSERT_TRUE(client->LoadAvatar((WorkPath() + "\\avatars\\AVA\\01_AVA.TNX").c_str(), false, false));
    EXPECT_EQ(client->GetLocalAvatar()->GetNode().localTranslate, Tnx::Vector3::ZERO);
    EXPECT_EQ(client->GetLocalAvatar()->GetHeading(), 0.5f);
}

TEST_F(SceneLoadingTest, AnAvatarFileThatDoesNotLoadKeepsTheAvatarShown)
{
    Start();
    AvatarFigure* shown = client->GetLocalAvatar();
    // NONE has no file, so the load fails.
    EXPECT_FALSE(client->LoadAvatar((WorkPath() + "\\avatars\\NONE\\01_NONE.TNX").c_str(), true, false));
    EXPECT_EQ(client->GetLocalAvatar(), shown);
    EXPECT_EQ(shown->GetNode().GetParent(), client->GetOpaqueRoot());
    EXPECT_EQ(platform::paths::GetWorkingFolder(), WorkPath());
    Frame();
    // Frames still run with the avatar that was kept.
    EXPECT_EQ(client->GetFramesRun(), 1);
}

TEST_F(SceneLoadingTest, ABuddyAvatarWithoutAPredecessorStandsAtTheOriginAndAFailedOneKeepsTheShownOne)
{
    Start();
    const std::string none = WorkPath() + "\\avatars\\NONE\\01_NONE.TNX";
    // A failed buddy load with no buddy avatar shown leaves no remote avatar at all.
    EXPECT_FALSE(client->LoadAvatar(none.c_str(), true, true));
    EXPECT_EQ(client->GetRemoteAvatar(), nullptr);
    const std::string bee = WorkPath() + "\\avatars\\BEE\\01_BEE.TNX";
    ASSERT_TRUE(client->LoadAvatar(bee.c_str(), true, true));
    AvatarFigure* shown = client->GetRemoteAvatar();
    ASSERT_NE(shown, nullptr);
    // With no old avatar to take a place from, keeping the place still means the origin.
    EXPECT_EQ(shown->GetNode().localTranslate, Tnx::Vector3::ZERO);
    EXPECT_FALSE(client->LoadAvatar(none.c_str(), true, true));
    // A later failure keeps the buddy avatar already shown, still under the opaque branch, and
    // frames still run.
    EXPECT_EQ(client->GetRemoteAvatar(), shown);
    EXPECT_EQ(shown->GetNode().GetParent(), client->GetOpaqueRoot());
    Frame();
    EXPECT_EQ(client->GetFramesRun(), 1);
}

} // namespace
} // namespace korvanth::client::test
