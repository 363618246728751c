// The client against a real Prosody server (chat/tests/prosody-service.sh
// starts it in a network namespace of its own), on the OpenGL device under
// the X server, with the generated content: alice logs in with the client
// in this process; bob is the demo buddy program, or korvanth-chat.
// Screenshots of the 3D view and of the whole frame go below the build
// folder's screenshots/client.

#include "client/tests/support/ClientTestSupport.h"

#include "DxRenderer/DxRenderer.h"
#include "chat/BuddyList.h"
#include "chat/tests/support/ChatProgram.h"
#include "client/ClientApp.h"
#include "client/ClientWiring.h"
#include "client/SceneFigureFactory.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/Settings.h"
#include "client/scene/BuddyMesh.h"
#include "client/services/ResourcePaths.h"
#include "client/services/WalkPathLibrary.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "gui/ConversationManager.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "platform/d3d8/DeviceLayer.h"
#include "platform/win32/CredentialStore.h"
#include "tools/mkcontent/ContentWriter.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sstream>

namespace korvanth::client::test {
namespace {

using chat::test::ChatProgram;
using gui::test::WithEvents;
using platform::paths::test::WaitUntil;

constexpr float Pi = 3.14159265358979f;

const std::filesystem::path& ShotFolder()
{
    static const std::filesystem::path folder = std::filesystem::path(KORVANTH_BINARY_DIR) / "screenshots" / "client";
    return folder;
}

// Whether the object or anything below it blends (a buddy's figure in
// another scene is a translucent ghost).
bool IsGhost(const Tnx::Spatial& object)
{
    if (object.GetRenderState(Tnx::RenderState::ALPHA) != nullptr)
        return true;
    if (const auto* node = object.CastTo<Tnx::Node>()) {
        for (int i = 0; i < node->GetQuantity(); ++i) {
            if (const Tnx::Spatial* child = node->GetChild(i); child != nullptr && IsGhost(*child))
                return true;
        }
    }
    return false;
}

// Turns the user's avatar (and so the chase camera) toward a point, a little
// to one side, so that what stands there shows beside the avatar.
void FaceToward(Chat3DClient& client, const Tnx::Vector3& target)
{
    AvatarFigure* avatar = client.GetLocalAvatar();
    const Tnx::Vector3 way = target - avatar->GetNode().localTranslate;
    // The avatar faces (sin h, -cos h) at heading h.
    avatar->SetHeading(std::atan2(way.x, -way.y) + 0.3f);
}

// The last line of a program's output holding `text`, or "".
std::string LastLineWith(ChatProgram& program, const std::string& text)
{
    std::istringstream lines(program.Output());
    std::string line;
    std::string last;
    while (std::getline(lines, line)) {
        if (line.find(text) != std::string::npos)
            last = line;
    }
    return last;
}

// Mean of the red, green and blue bytes of every pixel.
double MeanBrightness(const d3d8::Picture& picture)
{
    double sum = 0.0;
    for (std::size_t i = 0; i + 3 < picture.rgba.size(); i += 4)
        sum += picture.rgba[i] + picture.rgba[i + 1] + picture.rgba[i + 2];
    return sum / (3.0 * picture.width * picture.height);
}

class ClientLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (std::getenv("KORVANTH_PROSODY_DIR") == nullptr)
            GTEST_SKIP() << "run through chat/tests/prosody-service.sh";
        if (std::getenv("KORVANTH_TEST_CHAT_PORT") != nullptr)
            GTEST_SKIP() << "the client needs the server on port 5222 (a network namespace)";
        KORVANTH_GUI_REQUIRE_DISPLAY();
        // A fatal error is recorded (and fails the case) instead of waiting
        // on a message box nobody closes.
        HostSeams::Install(&fatal);
        WriteGeneratedContent();
        Settings& settings = Settings::Instance();
        settings.WriteString(SETTINGS_CHAT, "username", "alice");
        settings.WriteString(SETTINGS_CHAT, "jabber_server", "localhost");
        settings.WriteString(SETTINGS_CHAT, "reconnect_timeout", "30");
        auto store = platform::win32::MakeMemoryCredentialStore();
        store->Store("zizuzad", "alicepw");
        platform::win32::SetCredentialStore(std::move(store));
        ::unsetenv("KORVANTH_DEVICE");
        chat::AdServerLink::Instance().SetAssistantLauncher([] { return true; });
        gui::ConversationManager::ResetInstance();
        std::filesystem::create_directories(ShotFolder());
        gui::test::SetScreenshotFolder(ShotFolder());
    }

    void TearDown() override
    {
        EndClientApp(app);
        EXPECT_EQ(fatal.messages, std::vector<std::string>{});
        HostSeams::Install(static_cast<FatalPaths*>(nullptr));
        gui::ConversationManager::ResetInstance();
        chat::AdServerLink::Instance().StopServer();
        chat::AdServerLink::Instance().SetAssistantLauncher(nullptr);
        chat::BuddyList::Instance().RemoveAll();
        platform::win32::SetCredentialStore(nullptr);
    }

    Chat3DClient& StartClient()
    {
        app = MakeClientApp();
        EXPECT_TRUE(app->OnInit());
        return *app->GetClient();
    }

    // Runs frames until `count` more have been shown.
    void Frames(int count)
    {
        Chat3DClient* client = app->GetClient();
        const int until = client->GetFramesRun() + count;
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return client->GetFramesRun() >= until; }), "frames"));
    }

    d3d8::Picture BackBuffer()
    {
        d3d8::Picture picture;
        auto* renderer = static_cast<Tnx::DxRenderer*>(Application3D::GetRenderer());
        EXPECT_TRUE(d3d8::ReadBackBuffer(renderer->GetDevice(), picture));
        return picture;
    }

    // The 3D view's back buffer and a grab of the whole frame as PNG files.
    d3d8::Picture Screenshot(const std::string& name)
    {
        const d3d8::Picture view = BackBuffer();
        const std::string viewPath = (ShotFolder() / (name + "-view.png")).string();
        EXPECT_TRUE(d3d8::WritePng(view, viewPath));
        TnxWxAppFrame* frame = app->GetClient()->GetFrame();
        const std::string framePath = gui::test::SavePng(
            gui::test::GrabScreen(wxRect(frame->GetScreenPosition(), frame->GetSize())), name + "-frame");
        std::printf("screenshots: %s %s\n", viewPath.c_str(), framePath.c_str());
        // Not one colour, and the middle differs from the background.
        const std::uint32_t corner = view.Pixel(2, 2);
        bool varied = false;
        for (int y = 0; y < view.height && !varied; y += 7)
            for (int x = 0; x < view.width && !varied; x += 7)
                varied = view.Pixel(x, y) != corner;
        EXPECT_TRUE(varied) << name;
        EXPECT_NE(view.Pixel(view.width / 2, view.height / 2 + 40), 0xFF000000u) << name;
        return view;
    }

    // Where a world point shows in the 3D view, in pixels from its top left
    // (the inverse of the pick ray); nothing when it lies outside the view.
    std::optional<wxPoint> Project(const Tnx::Vector3& point)
    {
        const Tnx::Camera& camera = *Application3D::GetCamera();
        const Tnx::Vector3 v = point - camera.GetLocation();
        const float depth = v.Dot(camera.GetDirection());
        if (depth <= camera.GetFrustumNear())
            return std::nullopt;
        const float scale = camera.GetFrustumNear() / depth;
        const float px = (v.Dot(camera.GetLeft()) * scale - camera.GetFrustumLeft()) /
                         (camera.GetFrustumRight() - camera.GetFrustumLeft());
        const float py = (v.Dot(camera.GetUp()) * scale - camera.GetFrustumBottom()) /
                         (camera.GetFrustumTop() - camera.GetFrustumBottom());
        const int width = Chat3DClient::ViewWidth;
        const int height = Chat3DClient::ViewHeight;
        const int x = static_cast<int>(std::lround(static_cast<float>(width - 1) - px * static_cast<float>(width)));
        const int y = static_cast<int>(std::lround(static_cast<float>(height - 1) - py * static_cast<float>(height)));
        if (x < 0 || x >= width || y < 0 || y >= height)
            return std::nullopt;
        return wxPoint(x, y);
    }

    // A mouse or key event on the 3D view, as the toolkit delivers them.
    void Mouse(wxEventType type, const wxPoint& at)
    {
        wxWindow* view = app->GetClient()->GetFrame()->GetView();
        wxMouseEvent event(type);
        event.m_x = at.x;
        event.m_y = at.y;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }
    void Key(wxEventType type, int code)
    {
        wxWindow* view = app->GetClient()->GetFrame()->GetView();
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetEventObject(view);
        view->GetEventHandler()->ProcessEvent(event);
    }

    // The figure shows in the view: around its projected centre the picture
    // differs from one drawn with the figure hidden.
    void ExpectShown(Tnx::Spatial& figure, const std::string& what)
    {
        const std::optional<wxPoint> at = Project(figure.worldBound.center);
        ASSERT_TRUE(at) << what << ": outside the view";
        const d3d8::Picture shown = BackBuffer();
        figure.forceCull = true;
        Frames(2);
        const d3d8::Picture hidden = BackBuffer();
        figure.forceCull = false;
        Frames(1);
        int differing = 0;
        for (int y = at->y - 6; y <= at->y + 6; ++y) {
            for (int x = at->x - 6; x <= at->x + 6; ++x) {
                if (x >= 0 && y >= 0 && x < shown.width && y < shown.height)
                    differing += shown.Pixel(x, y) != hidden.Pixel(x, y);
            }
        }
        EXPECT_GT(differing, 20) << what << " at " << at->x << ", " << at->y;
    }

    Tnx::Light* LampLight()
    {
        Tnx::Object* lamp = app->GetClient()->GetSceneRoot()->FindByName("lamp_1");
        auto* lights =
            static_cast<Tnx::LightState*>(lamp->CastTo<Tnx::Spatial>()->GetRenderState(Tnx::RenderState::LIGHT));
        return lights->Get(0);
    }

    RecordingFatal fatal;
    std::unique_ptr<ClientApp> app;
};

TEST_F(ClientLive, AliceMeetsBobInHerSceneWalksWithHimAndTheViewFollowsDayAndNight)
{
    {
        // Bob on alice's roster, as the demo's provisioning does.
        ChatProgram setup("alice", {"--user", "alice", "--server", "localhost"}, "alicepw");
        ASSERT_FALSE(setup.WaitFor({"presence: 1"}).empty()) << setup.Output();
        setup.Write("add bob@localhost Bob");
        setup.WaitForTag("iq", {"type='set'"});
        EXPECT_EQ(setup.Quit(), 0);
    }
    ChatProgram bob("bob", {"--user", "bob", "--server", "localhost", "--content", WorkFolder().string()}, "bobpw",
                    KORVANTH_DEMO_BUDDY_PROGRAM);
    ASSERT_FALSE(bob.WaitFor({"presence: 1"}).empty()) << bob.Output();

    Chat3DClient& client = StartClient();
    ASSERT_NE(client.GetLocalAvatar(), nullptr);
    Tnx::Node& alice = client.GetLocalAvatar()->GetNode();
    // (1) Alice is online, and the subscriptions are mutual.
    ASSERT_TRUE(
        WaitUntil(WithEvents([] { return chat::JabberConnection::Instance().presenceState == 1; }), "alice online"));
    ASSERT_TRUE(WaitUntil(WithEvents([] {
                              const chat::Buddy* entry = chat::BuddyList::Instance().Find("bob@localhost");
                              return entry != nullptr && entry->IsOnline();
                          }),
                          "bob online for alice"));
    EXPECT_FALSE(bob.WaitFor({"NotifyBuddyStatusChanged alice@localhost 1"}).empty()) << bob.Output();

    // (2) Bob's files arrive: his figure stands in the world view at his
    // start point of alice's scene, on the ground, not a ghost.
    const std::string scene = ResourcePaths::Instance().GetSceneSetting();
    BuddyMesh* figure = nullptr;
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              const chat::Buddy* entry = chat::BuddyList::Instance().Find("bob@localhost");
                              auto* meshes = dynamic_cast<SceneBuddyFigures*>(client.GetBuddyMeshes());
                              figure = meshes != nullptr ? meshes->GetList().GetMeshOf("bob@localhost") : nullptr;
                              return entry != nullptr && entry->GetSceneFile() == scene && figure != nullptr &&
                                     figure->GetMesh() != nullptr;
                          }),
                          "bob's figure in alice's scene"));
    const Tnx::Vector2* start = WalkPathLibrary::Instance().AssignStartPoint(scene, "bob@localhost");
    ASSERT_NE(start, nullptr);
    EXPECT_FLOAT_EQ(figure->localTranslate.x, start->x);
    EXPECT_FLOAT_EQ(figure->localTranslate.y, start->y);
    EXPECT_FALSE(IsGhost(*figure));
    // Alice turns to him, so that he stands in the view beside her.
    FaceToward(client, figure->worldBound.center);

    // (6) Day and night.
    client.SetDayAngle(Pi / 2.0f);
    Frames(5);
    EXPECT_FALSE(LampLight()->on);
    const double day = MeanBrightness(Screenshot("world-day"));
    client.SetDayAngle(3.0f * Pi / 2.0f);
    Frames(5);
    EXPECT_TRUE(LampLight()->on);
    const double night = MeanBrightness(Screenshot("world-night"));
    EXPECT_GT(day, night * 1.3) << "day " << day << ", night " << night;
    client.SetDayAngle(Pi / 2.0f);
    Frames(2);

    // The pointer resting on his figure names him.
    const std::optional<wxPoint> onBob = Project(figure->worldBound.center);
    ASSERT_TRUE(onBob) << "bob's figure is not in the view";
    Mouse(wxEVT_MOTION, *onBob);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return client.GetHoverName() == "Bob"; }), "bob's name under the pointer"))
        << client.GetHoverName();

    // (3) A click on his figure opens the conversation with him (502),
    // (4) a same-scene one: his avatar stands at his start point, the
    // figures are gone, and it walks toward the positions he sends.
    Mouse(wxEVT_LEFT_DOWN, *onBob);
    Mouse(wxEVT_LEFT_UP, *onBob);
    gui::ConversationManager& manager = gui::ConversationManager::Instance();
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              const gui::Conversation* current = manager.GetCurrentConversation();
                              return current != nullptr && current->GetBuddy() != nullptr &&
                                     current->GetBuddy()->GetJid() == "bob@localhost";
                          }),
                          "the conversation with bob"));
    EXPECT_EQ(manager.GetCurrentConversation()->GetState(), 1);
    EXPECT_EQ(client.GetBuddyMeshes(), nullptr);
    AvatarFigure* remote = client.GetRemoteAvatar();
    ASSERT_NE(remote, nullptr);
    // It was put down at his start point; frames that ran while the test
    // waited may already have walked it from there toward his position.
    const Tnx::Vector3 arrived = remote->GetNode().localTranslate;
    const Tnx::Vector2 fromStart(arrived.x - start->x, arrived.y - start->y);
    const Tnx::Vector2 toTarget = remote->GetTarget() - *start;
    if (fromStart.Length() > 1e-3f) {
        EXPECT_GT(fromStart.Dot(toTarget), 0.0f) << "bob's avatar did not start from his start point";
    }
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return (remote->GetTarget() - *start).Length() > 1.0f; }),
                          "bob's positions to reach alice"));
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              const Tnx::Vector3 now = remote->GetNode().localTranslate;
                              return (Tnx::Vector2(now.x, now.y) - *start).Length() > 20.0f;
                          }),
                          "bob's avatar walking"));
    const Tnx::Vector3 walked = remote->GetNode().localTranslate;
    const Tnx::Vector2 way(walked.x - start->x, walked.y - start->y);
    EXPECT_GT(way.Dot(remote->GetTarget() - *start), 0.0f) << "bob's avatar walks away from his position";
    FaceToward(client, remote->GetNode().worldBound.center);
    Frames(5);
    Screenshot("conversation");
    ExpectShown(remote->GetNode(), "bob's avatar in the conversation");

    // (5) Alice walks with the up arrow held; bob's program gets her
    // positions. How far a second of walking takes her depends on how many
    // frames a loaded machine runs in it, so the walk lasts until she is
    // well away from where she stood.
    const Tnx::Vector3 before = alice.localTranslate;
    Key(wxEVT_KEY_DOWN, WXK_UP);
    const bool walkedAway = WaitUntil(WithEvents([&] {
                                          const Tnx::Vector3 now = alice.localTranslate;
                                          return Tnx::Vector2(now.x - before.x, now.y - before.y).Length() > 30.0f;
                                      }),
                                      "alice walking with the up arrow held");
    Key(wxEVT_KEY_UP, WXK_UP);
    ASSERT_TRUE(walkedAway);
    // Bob's program may still be printing positions sent before the walk:
    // wait for one away from where she started.
    std::string received;
    const auto movedAway = [&] {
        received = LastLineWith(bob, "scene: SetRemoteAvatarTarget");
        float x = 0.0f;
        float y = 0.0f;
        const std::size_t at = received.find("SetRemoteAvatarTarget");
        return at != std::string::npos &&
               std::sscanf(received.c_str() + at, "SetRemoteAvatarTarget %f %f", &x, &y) == 2 &&
               Tnx::Vector2(x - before.x, y - before.y).Length() > 1.0f;
    };
    EXPECT_TRUE(WaitUntil(WithEvents(movedAway), "alice's walked position at bob's"))
        << "last position line: " << received << "\n" << bob.Output();

    // Alice writes; bob's program answers, and the answer cuts to a camera
    // in front of his avatar.
    chat::JabberConnection::Instance().SendChatMessage("bob@localhost", "hello bob");
    EXPECT_FALSE(bob.WaitFor({"incoming: alice@localhost: hello bob"}).empty()) << bob.Output();
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              return manager.GetCurrentConsole() != nullptr &&
                                     manager.GetCurrentConsole()->GetTextControl()->GetValue().Contains("[local demo]");
                          }),
                          "bob's answer in the conversation"));
    EXPECT_GE(client.GetCutStart(), 0.0f);
    Frames(3);
    Screenshot("conversation-cut");
    ExpectShown(remote->GetNode(), "bob's avatar before the cut camera");
    bob.Quit(true);
}

TEST_F(ClientLive, AnOlderLoginOfTheSameAccountIsLoggedOffForGood)
{
    ChatProgram first("first alice", {"--user", "alice", "--server", "localhost", "--reconnect", "1"}, "alicepw");
    ASSERT_FALSE(first.WaitFor({"presence: 1"}).empty()) << first.Output();
    StartClient();
    ASSERT_TRUE(WaitUntil(WithEvents([] { return chat::JabberConnection::Instance().presenceState == 1; }),
                          "the client logged in"));
    EXPECT_FALSE(first.WaitFor({"scene: LogOut 1"}).empty()) << first.Output();
    EXPECT_FALSE(first.WaitFor({"state: logged-off"}).empty()) << first.Output();
    // Past its reconnect interval the first stays off, the client stays on.
    ASSERT_TRUE(WaitUntil(WithEvents([&, start = std::chrono::steady_clock::now()] {
                              return std::chrono::steady_clock::now() - start > std::chrono::seconds(3);
                          }),
                          "three seconds of frames"));
    EXPECT_EQ(first.Output().find("Attempting reconnect"), std::string::npos) << first.Output();
    EXPECT_EQ(chat::JabberConnection::Instance().GetState(), chat::JabberConnection::State::Connected);
    EXPECT_EQ(chat::JabberConnection::Instance().presenceState, 1);
    first.Quit();
}

} // namespace
} // namespace korvanth::client::test
