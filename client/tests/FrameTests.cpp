// One frame of the 3D client and what runs in it: the drawing order, the
// frame time, day and night, position sends, the cameras, keys, hovering
// and clicking.

#include "client/tests/support/ClientTestSupport.h"

#include "chat/BuddyList.h"
#include "client/base/Settings.h"
#include "engine/core/Node.h"
#include "engine/effects/AlphaState.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "tools/mkcontent/MeshBuilder.h"
#include "tools/mkcontent/SceneContent.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace korvanth::client::test {
namespace {

constexpr float Pi = 3.14159265358979f;

float Degrees(float degrees)
{
    return degrees * Pi / 180.0f;
}

std::size_t IndexOf(const std::vector<std::string>& calls, const std::string& call)
{
    return static_cast<std::size_t>(std::find(calls.begin(), calls.end(), call) - calls.begin());
}

class FrameTest : public ClientFixture {
protected:
    // Opens the buddy's conversation through the stand-in windows (502).
    void OpenConversation(const std::string& jid)
    {
        windows.OnCommand(502, jid.c_str(), 0);
        // An ASSERT inside a helper ends only the helper, but the failure is still recorded
        // against the calling test.
        ASSERT_EQ(windows.GetCurrentBuddyJid(), jid);
    }

    // Starts the client with bob online in the world view and returns a
    // view pixel over his figure.
    std::pair<int, int> StartWithBobsFigure()
    {
        chat::Buddy* bob = AddBuddy("bob@localhost", "Bob", 1);
        Start();
        // The figure appears only after the status change is notified and a frame has laid it out,
        // so both come before the pixel is asked for.
        client->NotifyBuddyStatusChanged(bob);
        Frame(0.0);
        // The pixel is worked out against the camera as that frame left it, and callers check that
        // x is not negative before they use it.
        return figures.lastMeshes->PixelOf("bob@localhost", Application3D::GetCamera());
    }

    // A transparent box of the transparent branch, at `at`.
    void AddTransparentBox(const char* name, const Tnx::Vector3& at)
    {
        mkcontent::MeshParts parts;
        // A box of half-extent 0.5 around its own origin, named so that its draw call shows up as
        // "draw <name>" in the renderer's log.
        parts.Box(Tnx::Vector3::ZERO, {0.5f, 0.5f, 0.5f});
        Tnx::RefPointer<Tnx::TriMesh> box = parts.Build(name);
        auto* alpha = new Tnx::AlphaState;
        alpha->blendEnabled = true;
        // The blending state is what puts the box among the transparent objects the frame sorts.
        box->SetRenderState(alpha);
        box->localTranslate = at;
        client->GetAlphaRoot()->AttachChild(box.get());
        // World transforms and render states are refreshed at once, so the next frame sorts the
        // box by its new world position and draws it blended.
        client->GetSceneRoot()->UpdateWorld(0.0f, true);
        client->GetSceneRoot()->UpdateRenderStates();
    }
};

TEST_F(FrameTest, AFrameClearsDrawsOpaqueThenNearestTransparentFirstThenPresents)
{
    Start();
    // Routes the status-display call into the renderer's log, so its place among the draw calls
    // can be checked.
    windows.onCall = [](const std::string& call) {
        if (call == "UpdateStatusDisplay")
            Renderer().calls.push_back(call);
    };
    // A first frame places the camera, and the boxes are then set out along the view it leaves.
    Frame(0.0);
    // Transparent boxes at distances 20 and 10 (and two more at 15, in
    // insertion order) along the camera's view.
    Tnx::Camera* camera = Application3D::GetCamera();
    const Tnx::Vector3 eye = client->GetCameraPosition();
    const Tnx::Vector3 view = camera->GetDirection();
    // The far box is added first, so a draw order of near, middle, far shows the transparent
    // branch is sorted by distance and not by insertion.
    AddTransparentBox("far", eye + 20.0f * view);
    AddTransparentBox("near", eye + 10.0f * view);
    // The two boxes at the same distance of 15 must come out in the order they were added.
    AddTransparentBox("middle_a", eye + 15.0f * view);
    AddTransparentBox("middle_b", eye + 15.0f * view);
    // Only the second frame's calls are checked.
    Renderer().Clear();
    Frame(0.0);

    const std::vector<std::string>& calls = Renderer().calls;
    const std::size_t clear = IndexOf(calls, "ClearAllBuffers");
    const std::size_t begin = IndexOf(calls, "BeginScene");
    const std::size_t box = IndexOf(calls, "draw box");
    const std::size_t near = IndexOf(calls, "draw near");
    const std::size_t middleA = IndexOf(calls, "draw middle_a");
    const std::size_t middleB = IndexOf(calls, "draw middle_b");
    const std::size_t far = IndexOf(calls, "draw far");
    const std::size_t status = IndexOf(calls, "UpdateStatusDisplay");
    const std::size_t end = IndexOf(calls, "EndScene");
    const std::size_t present = IndexOf(calls, "PresentBackBuffer");
    // IndexOf returns calls.size() for a call that is absent, so each order check below fails when
    // a call is missing, unless every call after it is missing too, which this check on the
    // present rules out.
    ASSERT_LT(present, calls.size());
    EXPECT_LT(clear, begin);
    EXPECT_LT(begin, box);
    EXPECT_LT(box, near);
    EXPECT_LT(near, middleA);
    EXPECT_LT(middleA, middleB);
    EXPECT_LT(middleB, far);
    // The status display is drawn after all the scene's objects and before the scene ends.
    EXPECT_LT(far, status);
    EXPECT_LT(status, end);
    EXPECT_LT(end, present);

    float left = 0, right = 0, top = 0, bottom = 0;
    camera->GetViewport(left, right, top, bottom);
    // Left 0, right 1, top 1, bottom 0: the viewport covers the whole window.
    EXPECT_EQ(std::vector<float>({left, right, top, bottom}), std::vector<float>({0.0f, 1.0f, 1.0f, 0.0f}));
}

TEST_F(FrameTest, ALostDeviceSkipsTheDrawingButNotTheHoverTextOrThePresent)
{
    const auto [x, y] = StartWithBobsFigure();
    ASSERT_GE(x, 0);
    client->OnPassiveMotion(x, y);
    Frame(0.6); // the pick
    Renderer().Clear();
    // BeginScene now fails, and the frame must skip its drawing.
    Renderer().beginSceneResult = false;
    Frame(0.02);
    const std::vector<std::string>& calls = Renderer().calls;
    // Exactly four calls: the clear, the failed begin, the hover text and the present, with no
    // draw and no EndScene.
    EXPECT_EQ(calls.size(), 4u) << testing::PrintToString(calls);
    EXPECT_EQ(calls[0], "ClearAllBuffers");
    EXPECT_EQ(calls[1], "BeginScene");
    EXPECT_EQ(calls[2], "DrawText 0 269 100,100,100 Bob");
    EXPECT_EQ(calls[3], "PresentBackBuffer");
}

TEST_F(FrameTest, ShutdownTellsTheFrameRateOfTheLatestFrames)
{
    // Up to 600 frames count: a slow start falls out of the figure.
    const struct {
        int slowFrames; // 0.1 s apart, then frames 0.02 s apart up to the total
        int frames;
        std::string counts;
        float rate;
    } cases[] = {
        {0, 5, "Frames presented: 5, the last 5 at ", 50.0f},
        {100, 700, "Frames presented: 700, the last 600 at ", 50.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.counts);
        // Each case starts a fresh client, which is reset at the end of the loop.
        Start();
        for (int i = 0; i < c.frames; ++i)
            Frame(i < c.slowFrames ? 0.1 : 0.02);
        // Only what the shutdown writes is searched.
        debug.clear();
        client->OnTerminate();
        const std::size_t at = debug.find(c.counts);
        ASSERT_NE(at, std::string::npos) << debug;
        // The rate is read as a number from the text right after the counts prefix.
        EXPECT_NEAR(std::stof(debug.substr(at + c.counts.size())), c.rate, 0.01f) << debug;
        client.reset();
    }
}

TEST_F(FrameTest, TheFrameTimeSetsTheStepsAndTheFirstFrameAsksForTheFirstTimeDialogOnce)
{
    Start();
    // A 0.02 s frame gives a move step of 5 and a turn step of 0.05, that is 250 units and 2.5
    // radians per second.
    Frame(0.02);
    EXPECT_NEAR(figures.lastLocal->lastMoveStep, 5.0f, 1e-3f);
    EXPECT_NEAR(figures.lastLocal->lastTurnStep, 0.05f, 1e-5f);
    EXPECT_NEAR(client->GetMoveStep(), 5.0f, 1e-3f);
    // Command 555 is sent by the first frame alone, and the two later frames must not send it
    // again.
    EXPECT_EQ(windows.commands, std::vector<std::string>{"555"});
    Frame();
    Frame();
    EXPECT_EQ(windows.commands, std::vector<std::string>{"555"});
}

TEST_F(FrameTest, DayAndNightSetTheLightTheShadowAndTheSpotLights)
{
    // Writes the generated scenes, the plaza with its lamps among them.
    ASSERT_TRUE(mkcontent::WriteScenes(WorkPath() + "\\scenes"));
    Start();
    ASSERT_TRUE(client->LoadScene((WorkPath() + "\\scenes\\plaza\\PLAZA.TNX").c_str()));
    // The spot light is the first light in the state of the node named lamp_1; it is read once and
    // checked after each day angle.
    auto* lamp = static_cast<Tnx::LightState*>(
        client->GetSceneRoot()->FindByName("lamp_1")->CastTo<Tnx::Spatial>()->GetRenderState(Tnx::RenderState::LIGHT));
    ASSERT_NE(lamp, nullptr);
    Tnx::Light* spot = lamp->Get(0);

    // clang-format off
    struct Case {
        float angle;
        bool day;
        Tnx::ColorRGB diffuse;
        float intensity;
    } cases[] = {
        {Pi / 16.0f, true, {0.4f, 0.3f, 0.3f}, 1.15f},
        {Pi / 2.0f, true, {0.4f, 0.4f, 0.4f}, 1.5f},
        {Pi - Pi / 16.0f, true, {0.4f, 0.3f, 0.3f}, 1.15f},
        {Pi, false, {0.0f, 0.0f, 0.0f}, 0.8f},
        {3.0f * Pi / 2.0f, false, {0.0f, 0.0f, 0.0f}, 0.6f},
        {0.0f, false, {0.0f, 0.0f, 0.0f}, 0.8f},
    };
    // clang-format on
    for (const Case& c : cases) {
        // The angle set here takes effect in the frame that follows.
        client->SetDayAngle(c.angle);
        Frame(0.0);
        Tnx::DirectionalLight* light = client->GetLight();
        // Direction, ambient and specular stay fixed over the whole cycle; only the diffuse and
        // the intensity follow the angle.
        EXPECT_EQ(light->direction, Tnx::Vector3(1.0f, 1.0f, 1.0f));
        EXPECT_NEAR(light->diffuse.r, c.diffuse.r, 1e-5f) << c.angle;
        EXPECT_NEAR(light->diffuse.g, c.diffuse.g, 1e-5f) << c.angle;
        EXPECT_NEAR(light->diffuse.b, c.diffuse.b, 1e-5f) << c.angle;
        EXPECT_EQ(light->ambient, Tnx::ColorRGB(1.0f, 1.0f, 1.0f));
        EXPECT_EQ(light->specular, Tnx::ColorRGB(0.1f, 0.1f, 0.1f));
        EXPECT_NEAR(light->intensity, c.intensity, 1e-5f) << c.angle;
        // By day the local avatar's shadow shows, and by night the lamp's spot light is on
        // instead.
        EXPECT_EQ(figures.lastLocal->shadowShown, c.day) << c.angle;
        EXPECT_EQ(spot->on, !c.day) << c.angle;
        EXPECT_FALSE(spot->attenuate);
        // A constant term of 1 / 0.001 = 1000.
        EXPECT_FLOAT_EQ(spot->constant, 1.0f / 0.001f);
    }
    // The cycle wraps at two pi: speed 0.3, one second.
    client->SetDayAngle(2.0f * Pi - 0.01f);
    Frame(1.0);
    // From 2 pi − 0.01, one second later the angle reads 0.02: it advanced 0.03 and wrapped past 2
    // pi back to the start of the cycle.
    EXPECT_NEAR(client->GetDayAngle(), 0.02f, 1e-4f);
}

TEST_F(FrameTest, PositionsGoToASameSceneBuddyOnlyAfterARealMoveAndAtMostOnceASecond)
{
    AddBuddy("bob@localhost", "Bob", 1);
    Start();
    OpenConversation("bob@localhost");
    // Clears what opening the conversation sent, so only position messages from the frames below
    // are counted.
    sockets->peer.clear();
    Tnx::Vector3& position = client->GetLocalAvatar()->GetNode().localTranslate;
    auto sentPositions = [this] {
        // Counts every "<pos " in all that was sent to the peer; searching again from at + 1 finds
        // each one exactly once.
        std::size_t count = 0;
        for (std::size_t at = sockets->peer.find("<pos "); at != std::string::npos;
             at = sockets->peer.find("<pos ", at + 1))
            ++count;
        return count;
    };

    Frame(1.1); // standing still
    EXPECT_EQ(sentPositions(), 0u);
    // A move of 0.00001 falls below what counts as a real move, so nothing is sent even after a
    // full second.
    position.x += 0.00001f;
    Frame(1.1);
    EXPECT_EQ(sentPositions(), 0u);
    // 0.001 is a large enough move; from here the frame times decide when it is sent.
    position.x = 0.001f;
    Frame(0.5); // inside the second since the last check
    EXPECT_EQ(sentPositions(), 0u);
    // 0.5 + 0.6 = 1.1 s since the last check passes the one-second mark, and exactly one position
    // is sent.
    Frame(0.6);
    EXPECT_EQ(sentPositions(), 1u);
    EXPECT_NE(sockets->peer.find("to='bob@localhost'"), std::string::npos) << sockets->peer;
    EXPECT_NE(sockets->peer.find("<pos x='0.001' y='0'>"), std::string::npos) << sockets->peer;

    // Another scene: no positions.
    chat::BuddyList::Instance().Find("bob@localhost")->SetSceneFile(WorkPath() + "\\scenes\\OTHER\\OTHER.TNX");
    // Re-evaluating the conversation makes bob a buddy in another scene, while his avatar stays in
    // this one.
    client->UpdateConversationType(nullptr);
    ASSERT_EQ(client->GetRemoteAvatar() != nullptr, true);
    position.x = 50.0f;
    // Two frames of more than a second each with a 50-unit move, and the count stays at one.
    Frame(1.1);
    Frame(1.1);
    EXPECT_EQ(sentPositions(), 1u);
}

TEST_F(FrameTest, TheControlKeyOrbitsTheCameraWithinItsPitchLimits)
{
    Start();
    host->keys.held = {ModifierKey::Control};
    // 317 is the client's up arrow (the toolkit's up key is translated to it); with Control held
    // it tilts the camera instead of walking.
    client->OnSpecialKeyDown(317, 0, 0);
    EXPECT_FALSE(figures.lastLocal->IsWalking(AvatarFigure::Walk::Forward));
    // Thirty 0.1 s frames tilt further than the range allows, so the pitch ends on its upper
    // limit, Degrees(60) ≈ 1.0472.
    for (int i = 0; i < 30; ++i)
        Frame(0.1);
    EXPECT_FLOAT_EQ(client->GetPitch(), Degrees(60.0f));
    client->OnSpecialKeyUp(317, 0, 0);
    // 319, the down arrow, tilts back down to the lower limit of 10 degrees.
    client->OnSpecialKeyDown(319, 0, 0);
    for (int i = 0; i < 30; ++i)
        Frame(0.1);
    EXPECT_FLOAT_EQ(client->GetPitch(), Degrees(10.0f));
    client->OnSpecialKeyUp(319, 0, 0);
    // 316, the left arrow, with Control still held: one 0.1 s frame turns the yaw by 0.25, the
    // same 2.5 radians per second as the avatar's turn step, and the avatar itself does not turn.
    client->OnSpecialKeyDown(316, 0, 0);
    Frame(0.1);
    EXPECT_NEAR(client->GetYaw(), 0.25f, 1e-5f);
    EXPECT_FALSE(figures.lastLocal->IsWalking(AvatarFigure::Walk::TurnLeft));
}

TEST_F(FrameTest, AWallBehindTheAvatarPullsTheChaseCameraInFrontOfIt)
{
    Start();
    // A wall scene built with 300.
    fixtures::WallScene(WorkPath() + "\\scenes\\wall", "WALL.TNX", 300.0f);
    ASSERT_TRUE(client->LoadScene((WorkPath() + "\\scenes\\wall\\WALL.TNX").c_str()));
    Frame(0.0);
    // Without the wall the camera would stand 650 * cos 20 behind the avatar.
    EXPECT_NEAR(client->GetCameraPosition().y, 300.0f, 0.01f);
    EXPECT_LT(client->GetCameraPosition().z, 300.0f);

    // A scene with one mesh and no wall gives the full distance back.
    fixtures::OneMeshScene(WorkPath() + "\\scenes\\open", "OPEN.TNX");
    ASSERT_TRUE(client->LoadScene((WorkPath() + "\\scenes\\open\\OPEN.TNX").c_str()));
    Frame(0.0);
    EXPECT_NEAR(client->GetCameraPosition().y, 650.0f * std::cos(Degrees(20.0f)), 0.01f);
}

TEST_F(FrameTest, ACameraCutLastsFiveSecondsAndNeedsTheBuddysAvatar)
{
    AddBuddy("bob@localhost", "Bob", 1);
    Start();
    // Without the buddy's avatar a cut ends at once.
    client->StartCutCamera();
    Frame(0.0);
    // With no remote avatar, a single frame puts the cut start back to -1, meaning no cut runs.
    EXPECT_EQ(client->GetCutStart(), -1.0f);

    // Opening bob's conversation, followed by a frame, brings his avatar into the scene.
    OpenConversation("bob@localhost");
    Frame(0.0);
    client->StartCutCamera();
    const float start = client->GetCutStart();
    Frame(5.0);
    // At exactly five seconds the cut still runs.
    EXPECT_EQ(client->GetCutStart(), start);
    // 104 units from the buddy's avatar (above its feet by the bob).
    const Tnx::Vector3 avatar = client->GetRemoteAvatar()->GetNode().localTranslate +
                                Tnx::Vector3(0.0f, 0.0f, 30.0f - 2.0f * std::sin(client->GetNow()));
    EXPECT_NEAR((client->GetCameraPosition() - avatar).Length(), 104.0f, 0.01f);
    Frame(0.01);
    // 0.01 s more passes five seconds, and the cut ends.
    EXPECT_EQ(client->GetCutStart(), -1.0f);
    Frame(0.01);
    // The frame after the cut puts the camera more than 500 units from the origin, far from the
    // cut's 104.
    EXPECT_GT((client->GetCameraPosition() - Tnx::Vector3::ZERO).Length(), 500.0f);
}

TEST_F(FrameTest, EmotionsAndPositionsOfTheBuddyFollowTheConversationsState)
{
    const std::string otherScene = WorkPath() + "\\scenes\\OTHER\\OTHER.TNX";
    AddBuddy("same@localhost", "Same", 1);
    // Other is given a scene file different from the one shown, and Gate an aim.localhost address.
    AddBuddy("other@localhost", "Other", 1, otherScene);
    AddBuddy("gate@aim.localhost", "Gate", 1);
    Start();
    struct Conversation {
        const char* jid; // null: the world conversation
        int state;
    } conversations[] = {{"same@localhost", 1}, {"other@localhost", 2}, {"gate@aim.localhost", 3}, {nullptr, 4}};
    for (const Conversation& conversation : conversations) {
        if (conversation.jid != nullptr)
            OpenConversation(conversation.jid);
        else
            windows.OnCommand(504, "Buddies", 0);
        // The states come out as 1 for the same-scene buddy, 2 for the other-scene buddy, 3 for
        // the aim.localhost buddy and 4 for the world.
        ASSERT_EQ(windows.GetCurrentConversation()->state, conversation.state);
        for (int cuts = 1; cuts <= 3; ++cuts) {
            // A cuts setting of 1 never starts a camera cut; 2 and 3 start one whenever the
            // emotion plays.
            client->SetCameraCuts(cuts);
            Frame(0.0);
            ASSERT_EQ(client->GetCutStart(), -1.0f);
            figures.log.clear();
            client->PlayRemoteEmoticon("smile");
            // Emotions play for both states 1 and 2, whatever scene the buddy is in.
            const bool plays = conversation.state == 1 || conversation.state == 2;
            EXPECT_EQ(figures.log,
                      plays ? std::vector<std::string>{"remote emotion smile"} : std::vector<std::string>{})
                << conversation.state << " " << cuts;
            EXPECT_EQ(client->GetCutStart() != -1.0f, plays && cuts >= 2) << conversation.state << " " << cuts;
            // Six seconds outlasts the five-second cut, so the next round starts with no cut
            // running.
            Frame(6.0); // the cut is over

            figures.log.clear();
            client->SetRemoteAvatarTarget(12.5f, -4.0f);
            // Only the first target is finite. The NaN and infinite ones never reach the figure,
            // and even the finite one reaches it only in state 1.
            client->SetRemoteAvatarTarget(std::numeric_limits<float>::quiet_NaN(), 1.0f);
            client->SetRemoteAvatarTarget(1.0f, std::numeric_limits<float>::infinity());
            EXPECT_EQ(figures.log, conversation.state == 1 ? std::vector<std::string>{"remote target 12.5 -4"}
                                                           : std::vector<std::string>{})
                << conversation.state;
        }
    }
}

TEST_F(FrameTest, ZoomKeysKeepTheCameraDistanceBetween100And600)
{
    Start();
    // 312, page up, from a fresh start stops at the 600 maximum.
    client->OnSpecialKeyDown(312, 0, 0);
    EXPECT_FLOAT_EQ(client->GetDistance(), 600.0f);
    client->OnTerminate();
    // The client is shut down and built again, so the next check starts from the start distance;
    // the pushed connect script serves the new Start.
    client.reset();
    sockets->connectScript.push_back(chat::test::Connected());
    Start();
    client->OnSpecialKeyDown(313, 0, 0);
    // One page-down gives 585, a step of 15 down from 600.
    EXPECT_FLOAT_EQ(client->GetDistance(), 585.0f);
    for (int i = 0; i < 40; ++i)
        client->OnSpecialKeyDown(313, 0, 0);
    EXPECT_FLOAT_EQ(client->GetDistance(), 100.0f);
}

TEST_F(FrameTest, ShiftAndControlChangeWhatTheArrowsAndF4Do)
{
    AddBuddy("bob@localhost", "Bob", 1);
    AddBuddy("eve@localhost", "Eve", 1);
    Start();
    OpenConversation("bob@localhost");
    OpenConversation("eve@localhost");
    // Only commands sent by the keys below are checked.
    windows.commands.clear();
    FakeAvatar& avatar = *figures.lastLocal;

    host->keys.held = {ModifierKey::Shift};
    // With Shift, left sends command 506, which takes the conversation back from eve's to bob's.
    // The avatar does not turn, though the left key flag is set.
    client->OnSpecialKeyDown(316, 0, 0);
    EXPECT_EQ(windows.commands, std::vector<std::string>{"506"});
    EXPECT_EQ(windows.GetCurrentBuddyJid(), "bob@localhost");
    EXPECT_FALSE(avatar.IsWalking(AvatarFigure::Walk::TurnLeft));
    EXPECT_TRUE(client->GetKeyFlag(Application3D::KEY_LEFT));
    // Shift with right sends 505 instead, and again the avatar does not turn.
    client->OnSpecialKeyDown(318, 0, 0);
    EXPECT_EQ(windows.commands.back(), "505");
    EXPECT_FALSE(avatar.IsWalking(AvatarFigure::Walk::TurnRight));

    host->keys.held = {ModifierKey::Control};
    // With Control, right and down move the camera and not the avatar.
    client->OnSpecialKeyDown(318, 0, 0);
    EXPECT_FALSE(avatar.IsWalking(AvatarFigure::Walk::TurnRight));
    client->OnSpecialKeyDown(319, 0, 0);
    EXPECT_FALSE(avatar.IsWalking(AvatarFigure::Walk::Backward));
    // Control + F4 closes the current buddy conversation.
    client->OnSpecialKeyDown(345, 0, 0);
    EXPECT_EQ(windows.calls.back(), "CloseConversation eve@localhost");

    host->keys.held.clear();
    // With no modifier the arrows walk: left turns and up goes forward, both at once.
    client->OnSpecialKeyDown(316, 0, 0);
    client->OnSpecialKeyDown(317, 0, 0);
    EXPECT_TRUE(avatar.IsWalking(AvatarFigure::Walk::TurnLeft));
    EXPECT_TRUE(avatar.IsWalking(AvatarFigure::Walk::Forward));
    // Releasing up stops walking forward and clears its key flag.
    client->OnSpecialKeyUp(317, 0, 0);
    EXPECT_FALSE(avatar.IsWalking(AvatarFigure::Walk::Forward));
    EXPECT_FALSE(client->GetKeyFlag(Application3D::KEY_UP));
    // ReleaseMovementKeys clears any key still held, here left.
    client->ReleaseMovementKeys();
    EXPECT_FALSE(avatar.IsWalking(AvatarFigure::Walk::TurnLeft));
    EXPECT_FALSE(client->GetKeyFlag(Application3D::KEY_LEFT));
    // 342, F1, sends command 567.
    client->OnSpecialKeyDown(342, 0, 0);
    EXPECT_EQ(windows.commands.back(), "567");

    // In the world conversation control + F4 closes nothing.
    windows.OnCommand(504, "Buddies", 0);
    windows.calls.clear();
    host->keys.held = {ModifierKey::Control};
    client->OnSpecialKeyDown(345, 0, 0);
    EXPECT_TRUE(windows.calls.empty());
}

TEST_F(FrameTest, TheHoverNameShowsAfterHalfASecondOfRestWithOnePickPerRest)
{
    const auto [x, y] = StartWithBobsFigure();
    ASSERT_GE(x, 0);
    // Picks are counted from here, after the frame that set up the figure.
    const int picksBefore = figures.lastMeshes->picks;

    // Moving the pointer restarts the time of rest.
    client->OnPassiveMotion(x, y);
    Renderer().Clear();
    Frame(0.25);
    Frame(0.25); // 0.5 s: still moving
    // Two quarter-second frames make exactly 0.5 s of rest, which is not yet enough for a pick.
    EXPECT_EQ(figures.lastMeshes->picks, picksBefore);
    Frame(0.1);
    // At 0.6 s the half-second is passed, and the one pick finds bob.
    EXPECT_EQ(figures.lastMeshes->picks, picksBefore + 1);
    EXPECT_EQ(client->GetHoverName(), "Bob");
    // Five more frames at rest bring no new pick, and the name is drawn in each of them.
    for (int i = 0; i < 5; ++i)
        Frame(0.1);
    EXPECT_EQ(figures.lastMeshes->picks, picksBefore + 1);
    EXPECT_EQ(Renderer().CallsStartingWith("DrawText"), std::vector<std::string>(5, "DrawText 0 269 100,100,100 Bob"));

    // Empty space: a pick, and nothing drawn.
    client->OnPassiveMotion(2, 2);
    // Moving the pointer clears the name before any frame runs.
    EXPECT_EQ(client->GetHoverName(), "");
    Renderer().Clear();
    for (int i = 0; i < 8; ++i)
        Frame(0.1);
    // After the rest the pick found no figure: the name reads "?" and nothing is drawn.
    EXPECT_EQ(client->GetHoverName(), "?");
    EXPECT_TRUE(Renderer().CallsStartingWith("DrawText").empty());

    // Only in the world conversation.
    windows.OnCommand(502, "bob@localhost", 0);
    client->OnPassiveMotion(x, y);
    Renderer().Clear();
    for (int i = 0; i < 8; ++i)
        Frame(0.1);
    EXPECT_TRUE(Renderer().CallsStartingWith("DrawText").empty());
}

TEST_F(FrameTest, APressOnAFigureOpensItsConversationAndTheButtonsSound)
{
    const auto [x, y] = StartWithBobsFigure();
    ASSERT_GE(x, 0);
    // Commands are recorded but not carried out, so the conversation shown never changes.
    windows.performCommands = false;
    windows.commands.clear();

    // A press and release on bob's figure sends exactly one command, 502 with his address.
    client->OnMouseClick(MOUSE_LEFT, 1, x, y, 0);
    client->OnMouseClick(MOUSE_LEFT, 0, x, y, 0);
    EXPECT_EQ(windows.commands, std::vector<std::string>{"502:bob@localhost"});
    EXPECT_EQ(SoundsPlayed(1), std::vector<std::string>{"Left Click.wav"});
    // Middle and right presses on empty space open nothing; only the right one adds a sound.
    client->OnMouseClick(MOUSE_MIDDLE, 1, 2, 2, 0);
    client->OnMouseClick(MOUSE_RIGHT, 1, 2, 2, 0);
    EXPECT_EQ(SoundsPlayed(2), (std::vector<std::string>{"Left Click.wav", "Right Click.wav"}));
    EXPECT_EQ(windows.commands, std::vector<std::string>{"502:bob@localhost"});
}

} // namespace
} // namespace korvanth::client::test
