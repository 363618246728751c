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
#include "client/TnxWxAppFrame.h"
#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "engine/effects/Light.h"
#include "engine/effects/LightState.h"
#include "gui/ConversationManager.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "platform/d3d8/DeviceLayer.h"
#include "platform/win32/CredentialStore.h"
#include "tools/mkcontent/ContentWriter.h"

#include <cstdio>
#include <cstdlib>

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
        WriteGeneratedContent();
        Settings& settings = Settings::Instance();
        settings.WriteString(SETTINGS_CHAT, "username", "alice");
        settings.WriteString(SETTINGS_CHAT, "jabber_server", "localhost");
        settings.WriteString(SETTINGS_CHAT, "reconnect_timeout", "30");
        auto store = platform::win32::MakeMemoryCredentialStore();
        store->Store("zizuzad", "alicepw");
        platform::win32::SetCredentialStore(std::move(store));
        ::unsetenv("KORVANTH_DEVICE");
        chat::AdServerLink::Instance().SetAssistantLauncher([] {});
        gui::ConversationManager::ResetInstance();
        std::filesystem::create_directories(ShotFolder());
        gui::test::SetScreenshotFolder(ShotFolder());
    }

    void TearDown() override
    {
        if (app) {
            if (app->GetClient() != nullptr && app->GetClient()->GetFrame() != nullptr)
                gui::test::DestroyAndWait(app->GetClient()->GetFrame());
            app->OnExit();
            app.reset();
        }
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
        const std::string framePath =
            gui::test::SavePng(gui::test::GrabScreen(wxRect(frame->GetScreenPosition(), frame->GetSize())), name + "-frame");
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

    Tnx::Light* LampLight()
    {
        Tnx::Object* lamp = app->GetClient()->GetSceneRoot()->FindByName("lamp_1");
        auto* lights = static_cast<Tnx::LightState*>(
            lamp->CastTo<Tnx::Spatial>()->GetRenderState(Tnx::RenderState::LIGHT));
        return lights->Get(0);
    }

    std::unique_ptr<ClientApp> app;
};

TEST_F(ClientLive, AliceSeesBobInHerSceneAndTheViewFollowsDayAndNight)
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
    // (1) Alice is online, and the subscriptions are mutual.
    ASSERT_TRUE(WaitUntil(WithEvents([] { return chat::JabberConnection::Instance().presenceState == 1; }),
                          "alice online"));
    ASSERT_TRUE(WaitUntil(WithEvents([] {
                              const chat::Buddy* entry = chat::BuddyList::Instance().Find("bob@localhost");
                              return entry != nullptr && entry->IsOnline();
                          }),
                          "bob online for alice"));
    EXPECT_FALSE(bob.WaitFor({"NotifyBuddyStatusChanged alice@localhost 1"}).empty()) << bob.Output();
    // Bob's files arrive: he stands in alice's scene.
    const std::string scene = ResourcePaths::Instance().GetSceneSetting();
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              const chat::Buddy* entry = chat::BuddyList::Instance().Find("bob@localhost");
                              return entry != nullptr && entry->GetSceneFile() == scene;
                          }),
                          "bob's scene to arrive"));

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

    // The conversation with bob: a same-scene one.
    app->GetWiring()->Windows().OnCommand(502, "bob@localhost", 0);
    gui::ConversationManager& manager = gui::ConversationManager::Instance();
    ASSERT_NE(manager.GetCurrentConversation(), nullptr);
    EXPECT_EQ(manager.GetCurrentConversation()->GetState(), 1);
    Frames(5);
    Screenshot("conversation");
    // Alice writes; bob's program answers.
    chat::JabberConnection::Instance().SendChatMessage("bob@localhost", "hello bob");
    EXPECT_FALSE(bob.WaitFor({"incoming: alice@localhost: hello bob"}).empty()) << bob.Output();
    ASSERT_TRUE(WaitUntil(WithEvents([&] {
                              return manager.GetCurrentConsole() != nullptr &&
                                     manager.GetCurrentConsole()->GetTextControl()->GetValue().Contains("[local demo]");
                          }),
                          "bob's answer in the conversation"));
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
