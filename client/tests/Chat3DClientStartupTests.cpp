// The 3D client's start-up without a display: the settings it reads and
// writes back, the content it falls back to, and the start-up failures.

#include "client/tests/support/ClientTestSupport.h"

#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "platform/paths/Paths.h"
#include "platform/win32/CredentialStore.h"

#include <fstream>
#include <sstream>

namespace korvanth::client::test {
namespace {

// Returns the whole text of the settings file in the work folder.
std::string SettingsText()
{
    std::ifstream in(WorkFolder() / "korvanth.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// A credential store that counts what is asked of it.
struct CountingStore : platform::win32::CredentialStore {
    bool Store(const std::string&, const std::string&) override
    {
        ++stores;
        return true;
    }
    std::optional<std::string> Lookup(const std::string& name) override
    {
        lookups.push_back(name);
        return std::nullopt;
    }
    int stores = 0;
    std::vector<std::string> lookups;
};

class StartupTest : public ClientFixture {};

TEST_F(StartupTest, AFirstStartWritesEverySettingBackInOrderAndNoUserName)
{
    auto store = std::make_unique<CountingStore>();
    CountingStore* counting = store.get();
    // Ownership moves to the credential store, so a raw pointer is kept to read the counts
    // afterwards.
    platform::win32::SetCredentialStore(std::move(store));

    Start();
    Frame();
    // The client is terminated and destroyed before the file is read, so its settings writes have
    // happened by then.
    client->OnTerminate();
    client.reset();
    sound.reset(); // saves the master volume, as the process's exit does

    const std::string work = WorkPath();
    // clang-format off
    EXPECT_EQ(SettingsText(), "[Chat]\n"
                              "scene=" + work + "\\scenes\\ONE\\ONE.TNX\n"
                              "camera_fov=37.849300\n"
                              "avatar=" + work + "\\avatars\\AVA\\01_AVA.TNX\n"
                              "jabber_server=localhost\n"
                              "dav_server=localhost\n"
                              "camera_cuts=3\n"
                              "timeout=2.500000\n"
                              "reconnect_timeout=30\n"
                              "day_night_cycle=0.300000\n"
                              "mute_audio=false\n"
                              "[Sound]\n"
                              "MasterVolume=0.500000\n");
    // clang-format on
    // The password is only read.
    EXPECT_EQ(counting->stores, 0);
    // Exactly one lookup is made, under the name "zizuzad".
    EXPECT_EQ(counting->lookups, std::vector<std::string>{"zizuzad"});
    // With no user name stored and no credential found, the connection's user name is "nothing".
    EXPECT_EQ(connection->GetUsername(), "nothing");
    // Clears the global store so later tests do not use this counting store.
    platform::win32::SetCredentialStore(nullptr);
}

TEST_F(StartupTest, TheReconnectIntervalIsWrittenBackClamped)
{
    // The stored values show the written-back interval clamped to 1..30: 90 becomes 30, 0 becomes
    // 1 and 12 stays 12.
    for (const auto& [stored, written] : std::vector<std::pair<const char*, int>>{{"90", 30}, {"0", 1}, {"12", 12}}) {
        Settings::Instance().WriteString(SETTINGS_CHAT, "reconnect_timeout", stored);
        // Each start in the loop is given its own scripted successful connection.
        sockets->connectScript.push_back(chat::test::Connected());
        Start();
        EXPECT_EQ(Settings::Instance().ReadInt(SETTINGS_CHAT, "reconnect_timeout", -1), written) << stored;
        client->OnTerminate();
        client.reset();
    }
}

TEST_F(StartupTest, TheUserNameIsLowerCasedAndNeverWritten)
{
    Settings::Instance().WriteString(SETTINGS_CHAT, "username", "Alice");
    Start();
    EXPECT_EQ(connection->GetUsername(), "alice");
    // The stored spelling stays as written. Only the connection sees the lower-cased name.
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_CHAT, "username"), "Alice");
    // A saved name: no first-time-user dialog on the first frame.
    Frame();
    EXPECT_TRUE(windows.commands.empty());
}

TEST_F(StartupTest, AStoredSceneOrAvatarThatIsGoneGivesWayToTheFirstOne)
{
    const std::string work = WorkPath();
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", (work + "\\scenes\\GONE\\GONE.TNX").c_str());
    Settings::Instance().WriteString(SETTINGS_CHAT, "avatar", (work + "\\avatars\\GONE\\01_GONE.TNX").c_str());
    Start();
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_CHAT, "scene"), ScenePath());
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_CHAT, "avatar"), work + "\\avatars\\AVA\\01_AVA.TNX");
    // The log names the missing file and the scene used in its place.
    EXPECT_NE(debug.find("GONE.TNX is missing: using " + ScenePath()), std::string::npos) << debug;
    ASSERT_NE(client->GetModel(), nullptr);
}

TEST_F(StartupTest, AScanOfNoSceneFailsStartUpWithTheProblemNamed)
{
    std::error_code ignored;
    // With the scenes folder gone, the scan finds no scene to fall back to.
    std::filesystem::remove_all(WorkFolder() / "scenes", ignored);
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", (WorkPath() + "\\scenes\\X\\X.TNX").c_str());
    MakeClient();
    EXPECT_FALSE(client->OnInitialize());
    EXPECT_NE(debug.find("Unable to load Scene: " + WorkPath() + "\\scenes\\X\\X.TNX!!"), std::string::npos);
    EXPECT_EQ(client->GetStartupProblem(), "unable to load scene " + WorkPath() + "\\scenes\\X\\X.TNX");
    // No frame runs without a scene.
    Frame();
    // Either nothing was rendered, or no render call began a scene.
    EXPECT_TRUE(Renderer().calls.empty() || Renderer().CallsStartingWith("BeginScene").empty());
}

TEST_F(StartupTest, ASceneWhoseFirstObjectIsACameraFailsStartUp)
{
    fixtures::CameraFirstScene(WorkPath() + "\\scenes\\cam", "CAM.TNX");
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", (WorkPath() + "\\scenes\\CAM\\CAM.TNX").c_str());
    MakeClient();
    EXPECT_FALSE(client->OnInitialize());
    EXPECT_NE(client->GetStartupProblem().find("unable to load scene"), std::string::npos);
    // After the failed start the working folder is back at the work path.
    EXPECT_EQ(platform::paths::GetWorkingFolder(), WorkPath());
}

TEST_F(StartupTest, AnAvatarThatDoesNotLoadFailsStartUp)
{
    const std::string broken = WorkPath() + "\\avatars\\BAD\\01_BAD.TNX";
    ASSERT_TRUE(platform::paths::CreateDirectory(WorkPath() + "\\avatars\\BAD"));
    // The file exists but is not a scene file, so loading it fails instead of falling back.
    ASSERT_TRUE(platform::paths::WriteFileAtomic(broken, "not a scene file"));
    Settings::Instance().WriteString(SETTINGS_CHAT, "avatar", broken.c_str());
    MakeClient();
    EXPECT_FALSE(client->OnInitialize());
    EXPECT_NE(debug.find("Unable to load Avatar: " + broken + "!!"), std::string::npos);
    EXPECT_EQ(client->GetStartupProblem(), "unable to load avatar " + broken);
}

TEST_F(StartupTest, WithoutFiguresTheSceneRunsAloneAndTheAvatarSettingIsStillWritten)
{
    // Start(false) runs with figures turned off, so neither a local avatar nor buddy meshes are
    // made.
    Start(false);
    EXPECT_EQ(client->GetLocalAvatar(), nullptr);
    EXPECT_EQ(client->GetBuddyMeshes(), nullptr);
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_CHAT, "avatar"), WorkPath() + "\\avatars\\AVA\\01_AVA.TNX");
    for (int i = 0; i < 5; ++i)
        Frame();
    EXPECT_EQ(client->GetFramesRun(), 5);
}

TEST_F(StartupTest, TheCounterFrequencyIsLoggedAndAMissingCounterFallsBackToTheProgramClock)
{
    // A counter frequency of 0 stands for a missing high-performance counter.
    host->clock.frequency = 0;
    Start();
    EXPECT_NE(debug.find("High performance timer check FAILED, what kind of system is this??"), std::string::npos);
    Frame(0.0);
    Frame(0.25);
    // Frame times 0.0 and 0.25 give a dt of 0.25, which shows the fallback clock follows the
    // program clock.
    EXPECT_NEAR(client->GetDt(), 0.25f, 1e-4f);
}

TEST_F(StartupTest, TheCompanionLinkStartsBeforeTheFrameworkInitialises)
{
    bool backgroundWasWhite = false;
    adLink->SetAssistantLauncher([&] {
        ++launches;
        // The framework's start gives the renderer the client's black.
        backgroundWasWhite = Renderer().GetBackgroundColor().r == 1.0f;
        return true;
    });
    Start();
    EXPECT_EQ(launches, 1);
    EXPECT_TRUE(backgroundWasWhite);
    EXPECT_TRUE(adLink->HasServer());
    EXPECT_EQ(Renderer().GetBackgroundColor().r, 0.0f);
}

} // namespace
} // namespace korvanth::client::test
