// Buddy meshes over the real roster, the real content services and walk
// paths: which buddies get a mesh, ghosts and gateway scale, the fallback
// to the default avatar, start points on the ground, picking, and the map
// of JIDs to child slots through any sequence of changes.

#include "client/scene/BuddyMesh.h"
#include "client/scene/tests/SceneTestSupport.h"

#include "client/services/WalkPathLibrary.h"
#include "engine/core/Camera.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/MaterialState.h"
#include "platform/crt/Random.h"
#include "platform/paths/TextRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

namespace korvanth::client::test {
namespace {

using Tnx::RefPointer;
using Tnx::RenderState;
using Tnx::Vector3;

constexpr int ONLINE = 1;
constexpr int AWAY = 2;
constexpr int OFFLINE = 3;

// A fresh roster, the user in CITY, and the list of meshes over the ground
// model under a parent of its own.
class BuddyMeshTest : public ::testing::Test {
protected:
    // Each test starts from an empty roster with the user in CITY, a fresh ground model and a bare
    // parent node, because the roster and the scene setting are process-wide singletons that
    // earlier tests change.
    void SetUp() override
    {
        chat::BuddyList::Instance().RemoveAll();
        SetSceneSetting(ScenePath("CITY"));
        model = MakeGroundModel();
        parent = new Tnx::Node;
    }
    void TearDown() override
    {
        // Every JID any test uses gives back its walk-path start point, so the points a test took
        // are free for the next one; the roster is then emptied again.
        for (const char* jid : {"ann@chat.example", "bob@msn.example", "cat@chat.example", "dan@chat.example",
                                "eve@chat.example", "fay@icq.example"})
            WalkPathLibrary::Instance().ReleaseStartPoint(jid);
        chat::BuddyList::Instance().RemoveAll();
    }

    // Every entry names a BuddyMesh child, and every BuddyMesh child has
    // exactly one entry.
    static void ExpectMapAndChildrenInStep(const BuddyMeshList& list)
    {
        // Collects the slot of each entry; a failed insert shows two JIDs mapped to one child.
        std::set<int> slots;
        for (const auto& [jid, slot] : list.GetEntries()) {
            ASSERT_GE(slot, 0) << jid;
            ASSERT_LT(slot, list.GetQuantity()) << jid;
            ASSERT_NE(list.GetChild(slot), nullptr) << jid;
            EXPECT_TRUE(list.GetChild(slot)->IsExactType(BuddyMesh::TYPE)) << jid;
            EXPECT_TRUE(slots.insert(slot).second) << jid << " shares a slot";
        }
        // The other direction: any non-null child whose slot no entry names is an orphan mesh.
        for (int i = 0; i < list.GetQuantity(); ++i) {
            if (list.GetChild(i)) {
                EXPECT_EQ(slots.count(i), 1u) << "child " << i << " has no entry";
            }
        }
        // The used count of children has to match the number of entries, which also catches a
        // child that was counted but never mapped.
        EXPECT_EQ(list.GetUsed(), static_cast<int>(list.GetEntries().size()));
    }

    RefPointer<Tnx::Node> model;
    RefPointer<Tnx::Node> parent;
};

// Every object below and including object carries a blending alpha state.
void ExpectGhostStates(Tnx::Spatial* object, bool ghost)
{
    // A ghost needs a blending alpha state on every object of the tree; a non-ghost must carry no
    // alpha state at all, not merely a non-blending one.
    const auto* alpha = static_cast<Tnx::AlphaState*>(object->GetRenderState(RenderState::ALPHA));
    if (ghost) {
        ASSERT_NE(alpha, nullptr) << object->GetName();
        EXPECT_TRUE(alpha->blendEnabled) << object->GetName();
    } else {
        EXPECT_EQ(alpha, nullptr) << object->GetName();
    }
    // Only nodes are walked further, and empty child slots are skipped.
    if (auto* node = object->CastTo<Tnx::Node>()) {
        for (int i = 0; i < node->GetQuantity(); ++i) {
            if (node->GetChild(i))
                ExpectGhostStates(node->GetChild(i), ghost);
        }
    }
}

// Returns the material state of the object named "body", or null when the mesh has no such object;
// callers assert it is non-null.
Tnx::MaterialState* BodyMaterial(BuddyMesh& mesh)
{
    Tnx::Object* body = mesh.FindByName("body");
    return body ? static_cast<Tnx::MaterialState*>(body->CastTo<Tnx::Spatial>()->GetRenderState(RenderState::MATERIAL))
                : nullptr;
}

TEST_F(BuddyMeshTest, OnlyOnlineBuddiesNotYetListedGetAMesh)
{
    // Ann is online, Bob away with no scene, Cat offline: the list built from this roster takes
    // Ann and Bob.
    chat::Buddy* ann = AddRosterBuddy("ann@chat.example", ONLINE, GuyFile(), ScenePath("CITY"));
    chat::Buddy* bob = AddRosterBuddy("bob@msn.example", AWAY, GuyFile(), "");
    chat::Buddy* cat = AddRosterBuddy("cat@chat.example", OFFLINE, GuyFile(), ScenePath("CITY"));

    RefPointer<BuddyMeshList> list(new BuddyMeshList(parent.get(), model.get()));
    EXPECT_EQ(list->GetParent(), parent.get());
    EXPECT_EQ(list->GetEntries().size(), 2u) << "the online and the away buddy";
    EXPECT_NE(list->GetMeshOf("ann@chat.example"), nullptr);
    EXPECT_NE(list->GetMeshOf("bob@msn.example"), nullptr);

    struct Case {
        const char* what;
        const chat::Buddy* buddy;
    } refused[] = {{"null", nullptr}, {"already listed", ann}, {"already listed (away)", bob}, {"offline", cat}};
    for (const Case& c : refused) {
        EXPECT_EQ(list->AddBuddy(c.buddy, model.get()), nullptr) << c.what;
        EXPECT_EQ(list->GetEntries().size(), 2u) << c.what;
    }

    // Once online, Cat is taken by the same list that refused it before.
    cat->SetStatus(ONLINE);
    BuddyMesh* mesh = list->AddBuddy(cat, model.get());
    ASSERT_NE(mesh, nullptr);
    EXPECT_EQ(list->GetMeshOf("cat@chat.example"), mesh);
    ExpectMapAndChildrenInStep(*list);

    // Removing: the mesh goes, an unknown or null buddy changes nothing.
    list->RemoveBuddy(ann);
    EXPECT_EQ(list->GetMeshOf("ann@chat.example"), nullptr);
    // A second removal of Ann and a null buddy both leave the two remaining entries, Bob and Cat.
    list->RemoveBuddy(ann);
    list->RemoveBuddy(nullptr);
    EXPECT_EQ(list->GetEntries().size(), 2u);
    ExpectMapAndChildrenInStep(*list);
    list->RemoveAll();
    EXPECT_TRUE(list->GetEntries().empty());
    EXPECT_EQ(list->GetUsed(), 0);
    // RemoveAll on a list that is already empty is harmless.
    list->RemoveAll();
    EXPECT_TRUE(list->GetEntries().empty()) << "on an empty list it does nothing";
}

TEST_F(BuddyMeshTest, NativeBuddiesOfAnotherSceneAreGhostsAndGatewayBuddiesSmaller)
{
    struct Case {
        const char* what;
        const char* jid;
        std::string scene;
        bool ghost;
        float scale;
    } cases[] = {
        {"the user's scene in another case", "ann@chat.example", platform::paths::ToLowerCase(ScenePath("CITY")), false,
         1.0f},
        {"another scene", "cat@chat.example", ScenePath("PARK"), true, 1.0f},
        {"an MSN buddy of another scene", "bob@msn.example", ScenePath("PARK"), false, 0.75f},
        {"an ICQ buddy of the user's scene", "fay@icq.example", ScenePath("CITY"), false, 0.75f},
    };
    RefPointer<BuddyMeshList> list(new BuddyMeshList(parent.get(), model.get()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        chat::Buddy* buddy = AddRosterBuddy(c.jid, ONLINE, GuyFile(), c.scene);
        BuddyMesh* mesh = list->AddBuddy(buddy, model.get());
        ASSERT_NE(mesh, nullptr);
        // The loaded avatar is child 0 of the BuddyMesh; the gateway scale is set on it, while the
        // BuddyMesh itself keeps scale 1.
        Tnx::Spatial* loaded = mesh->GetMesh();
        ASSERT_NE(loaded, nullptr);
        EXPECT_EQ(mesh->GetChild(0), loaded);
        EXPECT_STREQ(loaded->GetName(), "GUY");
        EXPECT_EQ(loaded->localScale, c.scale);
        EXPECT_EQ(mesh->localScale, 1.0f);
        ExpectGhostStates(loaded, c.ghost);

        // Lighting adjusted for every mesh; the ghost's material glows blue
        // and is translucent.
        Tnx::MaterialState* material = BodyMaterial(*mesh);
        ASSERT_NE(material, nullptr);
        // Every body material gets the 0.6 grey ambient; only ghosts get the blue emissive and
        // alpha 0.25.
        EXPECT_EQ(material->ambient, Tnx::ColorRGB(0.6f, 0.6f, 0.6f));
        EXPECT_EQ(material->emissive, c.ghost ? Tnx::ColorRGB(0, 0, 0.9f) : Tnx::ColorRGB(0, 0, 0));
        EXPECT_EQ(material->alpha, c.ghost ? 0.25f : 1.0f);
    }
}

TEST_F(BuddyMeshTest, ABadAvatarFileFallsBackToTheDefaultAvatar)
{
    const std::string bad = Internal(AvatarsFolder() / "NOBODY" / "01_NOBODY.TNX");
    // The two exact log lines expected: the first when the buddy's own file fails, the second when
    // the default fails too.
    const std::string first = "BuddyMesh: Cant load " + bad + "..trying default\n";
    const std::string second = "BuddyMesh: Cant load default mesh!\n";
    RefPointer<BuddyMeshList> list(new BuddyMeshList(parent.get(), model.get()));

    {
        CapturedLog log;
        chat::Buddy* ann = AddRosterBuddy("ann@chat.example", ONLINE, bad, ScenePath("CITY"));
        BuddyMesh* mesh = list->AddBuddy(ann, model.get());
        ASSERT_NE(mesh, nullptr) << "the default avatar";
        ASSERT_NE(mesh->GetMesh(), nullptr);
        EXPECT_STREQ(mesh->GetMesh()->GetName(), "GUY");
        EXPECT_EQ(log.Text(), first);
        // Loading must restore the working folder to the program folder, even after a failed load.
        EXPECT_EQ(platform::paths::GetWorkingFolder(), ResourcePaths::Instance().GetProgramFolder());
    }
    {
        // The default of this buddy is just as bad.
        CapturedLog log;
        // Makes the content service's default for Cat the same bad file, so both tries fail.
        Settings::Instance().WriteString(SETTINGS_BUDDY_AVATAR_FILES, "cat@chat.example", bad.c_str());
        chat::Buddy* cat = AddRosterBuddy("cat@chat.example", ONLINE, bad, ScenePath("CITY"));
        // The live object count taken before the add must be the same after it, so the mesh that
        // failed to load is not leaked.
        const std::int64_t live = Tnx::Object::GetLiveCount();
        EXPECT_EQ(list->AddBuddy(cat, model.get()), nullptr);
        EXPECT_EQ(log.Text(), first + second);
        EXPECT_EQ(list->GetMeshOf("cat@chat.example"), nullptr);
        EXPECT_EQ(Tnx::Object::GetLiveCount(), live) << "the mesh that did not load is freed";
        EXPECT_EQ(platform::paths::GetWorkingFolder(), ResourcePaths::Instance().GetProgramFolder());
        // The content service hands out the choice it made last to buddies
        // the rotation misses: make that the good avatar again.
        Settings::Instance().WriteString(SETTINGS_BUDDY_AVATAR_FILES, "cat@chat.example", GuyFile().c_str());
        ResourcePaths::Instance().GetBuddyAvatarFile("cat@chat.example");
    }
    {
        // A file whose first object is not a Spatial: an empty mesh, listed.
        // (Outside the avatars folder: no buddy gets it as a default.)
        const std::filesystem::path odd = WorkFolder() / "others" / "01_ODD.TNX";
        RefPointer<Tnx::MaterialState> material(new Tnx::MaterialState);
        // The saved file starts with a material state, so it has no Spatial first; the buddy is
        // still listed, with an empty mesh.
        ASSERT_TRUE(SaveScene(odd, {material.get(), MakeGuy().get()}));
        chat::Buddy* dan = AddRosterBuddy("dan@chat.example", ONLINE, Internal(odd), ScenePath("PARK"));
        BuddyMesh* mesh = list->AddBuddy(dan, model.get());
        ASSERT_NE(mesh, nullptr);
        EXPECT_EQ(mesh->GetMesh(), nullptr);
        EXPECT_EQ(mesh->GetUsed(), 0);
        EXPECT_EQ(list->GetMeshOf("dan@chat.example"), mesh);
        std::filesystem::remove_all(odd.parent_path());
    }
    ExpectMapAndChildrenInStep(*list);
}

TEST_F(BuddyMeshTest, ANullBuddyLoadsNothingAndIsTrue)
{
    RefPointer<BuddyMesh> mesh(new BuddyMesh);
    // A null buddy counts as a successful load of nothing.
    EXPECT_TRUE(mesh->Load(nullptr));
    EXPECT_EQ(mesh->GetMesh(), nullptr);
    EXPECT_EQ(mesh->GetUsed(), 0);
}

TEST_F(BuddyMeshTest, MeshesStandAtTheirStartPointsOnTheGround)
{
    // CITY's points: x = 35, 60, 85, 110 on y = 0; x = 110 is on the step.
    const char* jids[] = {"ann@chat.example", "cat@chat.example", "dan@chat.example", "eve@chat.example"};
    for (const char* jid : jids)
        AddRosterBuddy(jid, ONLINE, GuyFile(), ScenePath("CITY"));
    RefPointer<BuddyMeshList> list(new BuddyMeshList(parent.get(), model.get()));
    ASSERT_EQ(list->GetEntries().size(), 4u);

    std::set<float> xs;
    for (const char* jid : jids) {
        SCOPED_TRACE(jid);
        const BuddyMesh* mesh = list->GetMeshOf(jid);
        ASSERT_NE(mesh, nullptr);
        const Vector3 at = mesh->localTranslate;
        EXPECT_EQ(at.y, 0.0f);
        EXPECT_EQ(at.z, at.x > GroundLayout::STEP_LOW_X ? GroundLayout::STEP_TOP : 0.0f);
        // The parent is a bare node, so after the update the world position equals the local one.
        EXPECT_EQ(mesh->worldTranslate, at) << "world updated";
        xs.insert(at.x);
    }
    EXPECT_EQ(xs, (std::set<float>{35.0f, 60.0f, 85.0f, 110.0f}));

    // The user goes to PARK: three points on x = -50 (y = 50, 100, 150); the
    // mesh that gets none stays where it stood.
    SetSceneSetting(ScenePath("PARK"));
    std::map<std::string, Vector3> before;
    for (const char* jid : jids)
        before[jid] = list->GetMeshOf(jid)->localTranslate;
    // Relayout moves exactly three of the four meshes onto PARK's points; the fourth keeps its
    // CITY position.
    list->Relayout(model.get());
    int moved = 0;
    std::set<float> ys;
    for (const char* jid : jids) {
        const Vector3 at = list->GetMeshOf(jid)->localTranslate;
        if (at == before[jid])
            continue;
        ++moved;
        EXPECT_EQ(at.x, -50.0f) << jid;
        EXPECT_EQ(at.z, 0.0f) << jid;
        EXPECT_EQ(list->GetMeshOf(jid)->worldTranslate, at) << jid;
        ys.insert(at.y);
    }
    EXPECT_EQ(moved, 3);
    EXPECT_EQ(ys, (std::set<float>{50.0f, 100.0f, 150.0f}));
    ExpectMapAndChildrenInStep(*list);
}

TEST_F(BuddyMeshTest, ReloadingGoesInRosterOrderOverListedBuddiesOnly)
{
    // Bad files make every load write its buddy's path: the order shows.
    const auto bad = [](const char* name) { return Internal(AvatarsFolder() / name / "01_X.TNX"); };
    AddRosterBuddy("eve@chat.example", ONLINE, GuyFile(), ScenePath("CITY"));
    AddRosterBuddy("ann@chat.example", ONLINE, GuyFile(), ScenePath("CITY"));
    AddRosterBuddy("dan@chat.example", ONLINE, GuyFile(), ScenePath("CITY"));
    // Cat is offline when the list is built and so is never listed.
    AddRosterBuddy("cat@chat.example", OFFLINE, GuyFile(), ScenePath("CITY"));
    RefPointer<BuddyMeshList> list(new BuddyMeshList(parent.get(), model.get()));
    ASSERT_EQ(list->GetEntries().size(), 3u);

    for (const char* jid : {"eve@chat.example", "ann@chat.example", "dan@chat.example", "cat@chat.example"})
        chat::BuddyList::Instance().Find(jid)->SetAvatarFile(bad(jid));
    // Cat comes online only now; ReloadAll must still not add it, as it reloads listed buddies
    // only.
    chat::BuddyList::Instance().Find("cat@chat.example")->SetStatus(ONLINE);
    const Vector3 eveAt = list->GetMeshOf("eve@chat.example")->localTranslate;

    CapturedLog log;
    list->ReloadAll(model.get());
    const std::string text = log.Text();
    const std::size_t eve = text.find(bad("eve@chat.example"));
    const std::size_t ann = text.find(bad("ann@chat.example"));
    const std::size_t dan = text.find(bad("dan@chat.example"));
    ASSERT_NE(eve, std::string::npos);
    ASSERT_NE(ann, std::string::npos);
    ASSERT_NE(dan, std::string::npos);
    EXPECT_LT(eve, ann);
    EXPECT_LT(ann, dan);
    EXPECT_EQ(text.find(bad("cat@chat.example")), std::string::npos) << "not listed: not added";
    ASSERT_EQ(list->GetEntries().size(), 3u);
    EXPECT_EQ(list->GetMeshOf("cat@chat.example"), nullptr);
    // After the reload Eve still stands on the start point she held before.
    EXPECT_EQ(list->GetMeshOf("eve@chat.example")->localTranslate, eveAt) << "the start point it held";
    ExpectMapAndChildrenInStep(*list);
}

// A camera at `from` looking along `direction` (+z up), 90 degrees wide.
RefPointer<Tnx::Camera> CameraAt(const Vector3& from, const Vector3& direction)
{
    RefPointer<Tnx::Camera> camera(new Tnx::Camera);
    // A frustum of ±1 at near distance 1 gives a 90-degree view both ways.
    camera->SetFrustum(1.0f, 10000.0f, -1.0f, 1.0f, 1.0f, -1.0f);
    const Vector3 up = Vector3::UNIT_Z;
    // For direction +y, left = z × y = -x, so +x appears on the right of the picture.
    const Vector3 left = up.Cross(direction);
    camera->SetFrame(from, left, up, direction);
    return camera;
}

TEST_F(BuddyMeshTest, PickingFindsTheMeshWhoseCentreLiesNearestToTheHit)
{
    // The user in no scene with a walk path: the meshes stand at the origin.
    SetSceneSetting("nowhere");
    chat::Buddy* ann = AddRosterBuddy("ann@chat.example", ONLINE, GuyFile(), "nowhere");
    chat::Buddy* cat = AddRosterBuddy("cat@chat.example", ONLINE, GuyFile(), "nowhere");
    RefPointer<BuddyMeshList> list(new BuddyMeshList(parent.get(), model.get()));
    EXPECT_EQ(list->GetMeshOf("ann@chat.example")->localTranslate, Vector3::ZERO);

    // Ann at the origin, her body's front (-y) at y = -4; Cat 4 to the right
    // and 0.5 behind, front at y = -3.5. Bodies 8 wide and 50 high around
    // centres 25 up: the bounds (radius 25.6) overlap.
    BuddyMesh* cats = list->GetMeshOf("cat@chat.example");
    // Cat is moved by hand and its world is updated, since Pick works on the meshes' world
    // positions.
    cats->localTranslate = Vector3(4, 0.5f, 0);
    cats->UpdateWorld(0.0f, true);

    // Seen from the south at body height, 200 x 200 pixels: 1 pixel is 1
    // unit at y = -4, and +x is on the right (pixel 99 + x).
    const int size = 200;
    struct Case {
        const char* what;
        int x;
        int y;
        const chat::Buddy* expected;
    } cases[] = {
        {"Ann's front, nearer her centre", 97, 100, ann},
        {"Ann's front, nearer Cat's centre", 102, 100, cat},
        {"Cat alone", 105, 100, cat},
        {"the sky", 100, 10, nullptr},
        {"beside both", 60, 100, nullptr},
        {"outside the view", size + 5, 100, nullptr},
        {"left of the view", -1, 100, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh camera is built for every case.
        RefPointer<Tnx::Camera> camera = CameraAt(Vector3(0, -104, 25), Vector3::UNIT_Y);
        EXPECT_EQ(list->Pick(camera.get(), c.x, c.y, size, size), c.expected);
    }

    list->RemoveAll();
    RefPointer<Tnx::Camera> camera = CameraAt(Vector3(0, -104, 25), Vector3::UNIT_Y);
    EXPECT_EQ(list->Pick(camera.get(), 97, 100, size, size), nullptr) << "an empty list";
}

TEST_F(BuddyMeshTest, TheMapAndTheChildrenStayInStepThroughAnySequence)
{
    const std::vector<std::string> jids = {"ann@chat.example", "bob@msn.example",  "cat@chat.example",
                                           "dan@chat.example", "eve@chat.example", "fay@icq.example"};
    for (const std::string& jid : jids)
        AddRosterBuddy(jid, ONLINE, GuyFile(), ScenePath("CITY"));
    RefPointer<BuddyMeshList> list(new BuddyMeshList(parent.get(), model.get()));
    // A fixed seed makes the 200 random steps the same on every run, so a failure can be repeated.
    platform::crt::Srand(2112);
    for (int step = 0; step < 200; ++step) {
        const std::string& jid = jids[static_cast<std::size_t>(platform::crt::Rand()) % jids.size()];
        chat::Buddy* buddy = chat::BuddyList::Instance().Find(jid);
        // Out of eight: three add, two remove, one relayouts in a random scene, one changes the
        // status and reloads, and the eighth empties the list one time in four.
        switch (platform::crt::Rand() % 8) {
        case 0:
        case 1:
        case 2: list->AddBuddy(buddy, model.get()); break;
        case 3:
        case 4:
            list->RemoveBuddy(buddy);
            // Releasing the start point as well lets a buddy added again later get a point.
            WalkPathLibrary::Instance().ReleaseStartPoint(jid);
            break;
        case 5:
            SetSceneSetting(ScenePath(platform::crt::Rand() % 2 ? "CITY" : "PARK"));
            list->Relayout(model.get());
            break;
        case 6:
            // Gives 1 to 3, that is ONLINE, AWAY or OFFLINE.
            buddy->SetStatus(platform::crt::Rand() % 3 + 1);
            list->ReloadAll(model.get());
            break;
        default:
            if (platform::crt::Rand() % 4 == 0)
                list->RemoveAll();
            break;
        }
        SCOPED_TRACE(step);
        ExpectMapAndChildrenInStep(*list);
        // An ASSERT in the helper only leaves the helper, so the test stops here at the first step
        // that broke the map.
        if (HasFatalFailure())
            return;
    }
}

} // namespace
} // namespace korvanth::client::test
