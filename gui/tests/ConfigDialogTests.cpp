// The configuration window and the avatar chooser on real toolkit windows,
// with the real settings file, a memory credential store, a real chat
// connection over the scripted socket layer (what OK makes it send is read
// from the fake peer) and a real sound manager on a recording device. The
// client is a recording fake of the GUI's shell port and the chat module's
// scene hooks.

#include "gui/ConfigDialog.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <limits>
#include <map>
#include <memory>
#include <optional>
#include <regex>

#include <wx/app.h>
#include <wx/checkbox.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "chat/BuddyList.h"
#include "chat/tests/support/ChatFakes.h"
#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SoundManager.h"
#include "gui/AvatarChooserDialog.h"
#include "gui/GuiPorts.h"
#include "gui/SkinnedPulldown.h"
#include "gui/SkinnedTextEntry.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/ConfigFixtures.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "platform/paths/Paths.h"
#include "platform/win32/CredentialStore.h"
#include "platform/win32/tests/support/LastingCredentialStore.h"

namespace korvanth::gui::test {

namespace {

using client::Settings;
using client::SETTINGS_CHAT;
namespace win32 = platform::win32;

// The [Chat] keys that OkDecisionTable deletes before each row, so that no value left by an
// earlier row can leak into the next one's expectations.
constexpr const char* ChatKeys[] = {"username", "day_night_cycle", "camera_cuts", "scene", "avatar", "mute_audio"};

// Reads through the shared Settings singleton, so the value seen is whatever the dialog or an
// earlier row last wrote; the expectations below show that a missing key reads back as "nothing".
std::string ChatSetting(const char* key)
{
    return Settings::Instance().ReadString(SETTINGS_CHAT, key);
}

// A null value deletes the key, which lets a table row mean "never saved" rather than "saved
// empty".
void SetChatSetting(const char* key, const char* value)
{
    if (value == nullptr)
        Settings::Instance().DeleteKey(SETTINGS_CHAT, key);
    else
        Settings::Instance().WriteString(SETTINGS_CHAT, key, value);
}

// The scripted socket layer, also writing to the client's timeline what the
// GUI makes the connection do: "Connect", "login <user> <password>" and
// "Send<Scene|Avatar> <wire name> to <buddy>".
class TimelineSockets : public chat::test::FakeSocketLayer {
public:
    TimelineSockets(chat::test::FakeClock& clock, std::vector<std::string>& timeline)
        : FakeSocketLayer(clock), m_timeline(timeline)
    {
    }

    // Records "Connect" before handing the call to the fake layer, so it falls in the same
    // timeline as the client's calls and their order can be checked.
    ConnectResult StartConnect(SocketHandle socket, platform::winsock::Ipv4Address address, std::uint16_t port) override
    {
        m_timeline.push_back("Connect");
        return FakeSocketLayer::StartConnect(socket, address, port);
    }

    // One send buffer may carry several messages, so the login pattern is searched once while the
    // scene/avatar pattern is walked over every match. Each match is recorded with its wire name
    // and target, then the bytes go on to the fake layer unchanged so the peer still sees them.
    IoResult Send(SocketHandle socket, const char* data, std::size_t length) override
    {
        const std::string text(data, length);
        // Static, so each pattern is compiled only once across all sends; group 1 is the user and
        // group 2 the password.
        static const std::regex login("<username>([^<]*)</username><password>([^<]*)</password>");
        static const std::regex choice(
            "<message from='[^']*' to='([^']*)'><x xmlns='korvanth'><(scene|avatar) file='([^']*)'>");
        std::smatch match;
        if (std::regex_search(text, match, login))
            m_timeline.push_back("login " + match[1].str() + " " + match[2].str());
        for (std::sregex_iterator it(text.begin(), text.end(), choice), end; it != end; ++it) {
            const std::string element = (*it)[2].str();
            m_timeline.push_back(std::string(element == "scene" ? "SendScene " : "SendAvatar ") + (*it)[3].str() +
                                 " to " + (*it)[1].str());
        }
        return FakeSocketLayer::Send(socket, data, length);
    }

private:
    // A reference to the client's own timeline; the fixture's client outlives every connection
    // that owns this layer.
    std::vector<std::string>& m_timeline;
};

class ConfigCase : public chat::test::ChatFixture {
protected:
    // Writes the skins, sounds and content first, then installs the ports, because the dialog
    // built later in each test reads them. A fresh memory credential store starts every test
    // empty.
    void SetUp() override
    {
        ChatFixture::SetUp();
        KORVANTH_GUI_REQUIRE_DISPLAY();
        WriteConfigSkins();
        WriteConfigSounds();
        WriteStandardContent();
        chat::ChatPorts::Install(&settingsContent);
        chat::ChatPorts::Install(static_cast<chat::SceneHooksPort*>(&client));
        GuiPorts::Install(static_cast<ClientShellPort*>(&client));
        sound.emplace();
        host.emplace(wxPoint(0, 0), wxSize(200, 100));
        UseStore(win32::MakeMemoryCredentialStore());
    }

    // Destroys the dialog first, while the host frame, sound manager and ports it was built with
    // are still in place. The credential store is cleared before the chat fixture tears down.
    void TearDown() override
    {
        if (dialog)
            DestroyAndWait(dialog.get());
        host.reset();
        sound.reset();
        GuiPorts::ResetAll();
        connection.reset();
        win32::SetCredentialStore(nullptr);
        ChatFixture::TearDown();
    }

    // Keeps a raw pointer before ownership moves to the global setter; it stays usable until the
    // next UseStore replaces the store.
    void UseStore(std::unique_ptr<win32::CredentialStore> store)
    {
        this->store = store.get();
        win32::SetCredentialStore(std::move(store));
    }

    // A connection logged in as `user`, installed as the GUI's, with the
    // next connect scripted to succeed too, and bob@localhost online.
    void Connect(const std::string& user, const std::string& password)
    {
        // The layer appends to client.timeline, so wire actions and client calls interleave in one
        // list in the order they happened.
        auto layer = std::make_unique<TimelineSockets>(clock, client.timeline);
        sockets = layer.get();
        connection = std::make_unique<chat::JabberConnection>(std::move(layer));
        connection->SetServer("localhost");
        connection->SetCredentials(user, password);
        connection->SetTimeout(2.5);
        // Two connect scripts: the first is used up by the ASSERT just below, the second is left
        // for the reconnect that OK makes after a credential change.
        sockets->connectScript.push_back(chat::test::Connected());
        ASSERT_TRUE(connection->Connect());
        sockets->connectScript.push_back(chat::test::Connected());
        GuiPorts::Install(connection.get());
        // Bob is the only buddy online, so every SendScene/SendAvatar expectation is addressed to
        // bob@localhost.
        chat::BuddyList::Instance().RemoveAll();
        chat::BuddyList::Instance().AddBuddy("bob@localhost", "Bob")->SetStatus(1);
        // Clears everything the set-up connect produced, so the tests see only what the dialog
        // caused.
        client.timeline.clear();
        console.world.clear();
        debug.clear();
    }

    ConfigDialog* Open()
    {
        // Created with new and tracked through the weak reference, which clears itself when the
        // toolkit deletes the window; tests check `dialog` rather than this raw pointer after a
        // close.
        auto* made = new ConfigDialog(host->get(), "m_config_window", wxPoint(50, 50));
        EXPECT_TRUE(made->HasNativeWindow());
        dialog = made;
        return made;
    }

    // Runs OK with every message box answered, and waits for the window to go.
    AnsweredModals::Shown* RunOk(AnsweredModals& boxes)
    {
        // OK may schedule the window for delayed deletion; if it is already gone, the checks are
        // skipped. Otherwise events are pumped until the weak reference clears.
        dialog->OnOk();
        if (dialog) {
            EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(dialog.get())) << "OK closes the window";
            EXPECT_TRUE(WaitUntil(WithEvents([&] { return !dialog; }), "the window to be deleted"));
        }
        // The pointer points into boxes.shown, so it is valid only while `boxes` lives and is not
        // changed; null means no box was shown.
        return boxes.shown.empty() ? nullptr : &boxes.shown.front();
    }

    std::string DebugText()
    {
        // Flushes first, so buffered lines are in `debug` before a test searches it.
        client::DebugLog::Instance().flush();
        return debug;
    }

    // Reads the settings file from disk rather than the cache, so a test sees what was actually
    // written; an unreadable file reads as "".
    static std::string IniText() { return platform::paths::ReadFile(Settings::Instance().GetPath()).value_or(""); }

    static bool HasLine(const std::vector<std::string>& lines, const std::string& line)
    {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    SettingsContent settingsContent;
    RecordingClient client;
    std::optional<RecordedSound> sound;
    std::optional<TestFrame> host;
    std::unique_ptr<chat::JabberConnection> connection;
    win32::CredentialStore* store = nullptr;
    wxWeakRef<ConfigDialog> dialog;
};

} // namespace

TEST_F(ConfigCase, InitialState)
{
    const std::string city = ScenePath("city/city.tnx");
    std::string cityLower = city;
    for (char& c : cityLower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // As an earlier version stored content paths: "<program>\scenes/\NAME".
    auto older = [](std::string path, const std::string& folder) { return path.insert(folder.size(), "/"); };
    const std::string olderBeach =
        older(ScenePath("beach/beach.tnx"), client::ResourcePaths::Instance().GetScenesFolder());
    const std::string olderEve =
        older(AvatarPath("01_eve/01_eve.tnx"), client::ResourcePaths::Instance().GetAvatarsFolder());
    // Inputs come first (what is saved, the client's mode, sound state). The expected pulldown
    // items, shown text and slider values come after.
    struct Row {
        const char* what;
        const char* username; // [Chat] username; null: none
        const char* password; // stored; null: none
        int cameraCuts; // the client's mode in use
        std::string scene, avatar;
        float volume;
        bool muted;
        const char* shownUser;
        const char* shownPassword;
        int cameraItem;
        int sceneItem, avatarItem;
        int volumeValue;
    } rows[] = {
        {"nothing saved", nullptr, nullptr, 3, "", "", 0.0f, false, "nothing", "nothing", 2, 0, 0, 10},
        {"saved values", " Alice ", " pw1 ", 3, ScenePath("beach/beach.tnx"), AvatarPath("01_eve/01_eve.tnx"), 0.5f,
         true, "alice", "pw1", 2, 1, 3, 90},
        {"camera cuts 7, a scene in other letter case, an avatar not listed", "BOB", "x", 7, cityLower,
         AvatarPath("02_dan/02_dan.tnx"), 1.0f, false, "bob", "x", 2, 2, 0, 180},
        {"a scene and an avatar stored with mixed separators", "eve", "x", 3, olderBeach, olderEve, 0.5f, false, "eve",
         "x", 2, 1, 3, 90},
        {"camera cuts 1", "Ünï", "p w", 1, "", "", 0.25f, false, "Ünï", "p w", 0, 0, 0, 45},
        {"camera cuts 0", "a", "b", 0, "", "", 0.0f, false, "a", "b", 2, 0, 0, 10},
        {"camera cuts the smallest int", "a", "b", std::numeric_limits<int>::min(), "", "", 0.0f, false, "a", "b", 2, 0,
         0, 10},
    };
    const std::vector<std::string> avatars = {AvatarPath("01_ann/01_ann.tnx"), AvatarPath("01_bob/01_bob.tnx"),
                                              AvatarPath("01_cid/01_cid.tnx"), AvatarPath("01_eve/01_eve.tnx"),
                                              AvatarPath("01_fay/01_fay.tnx")};
    const std::vector<std::string> scenes = {ScenePath("alpha/alpha.tnx"), ScenePath("beach/beach.tnx"), city};
    const char* cameraItems[] = {"Disabled", "Emoticon Triggered", "Message and Emoticon Triggered"};

    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        SetChatSetting("username", row.username);
        // The file's mode is not the one in use (a save that failed).
        SetChatSetting("camera_cuts", "2");
        client.cameraCuts = row.cameraCuts;
        SetChatSetting("scene", row.scene.empty() ? nullptr : row.scene.c_str());
        SetChatSetting("avatar", row.avatar.empty() ? nullptr : row.avatar.c_str());
        // A new empty store per row, so a password stored for one row cannot show up in the next.
        UseStore(win32::MakeMemoryCredentialStore());
        if (row.password != nullptr)
            store->Store("zizuzad", row.password);
        sound->Manager().SetMasterVolume(row.volume);
        sound->Manager().SetMuted(row.muted);

        ConfigDialog* window = Open();
        EXPECT_EQ(window->GetUserNameEntry()->GetText(), row.shownUser);
        EXPECT_EQ(window->GetPasswordEntry()->GetText(), row.shownPassword);
        ASSERT_NE(window->GetPasswordEntry()->GetTextControl(), nullptr);
        // Checked on the native text control, since the skinned entry's own text is the plain
        // password.
        EXPECT_TRUE(window->GetPasswordEntry()->GetTextControl()->HasFlag(wxTE_PASSWORD)) << "shown masked";
        EXPECT_EQ(window->GetCameraCutPulldown()->GetSelection(), row.cameraItem);
        EXPECT_EQ(window->GetCameraCutPulldown()->GetText(), cameraItems[row.cameraItem]);
        EXPECT_EQ(window->GetAvatarPaths(), avatars) << "only \"01_\" avatars, in the walk's sorted order";
        EXPECT_EQ(window->GetScenePaths(), scenes);
        EXPECT_EQ(window->GetAvatarPulldown()->GetEntries(),
                  (std::vector<std::string>{"Ann", "Bob", avatars[2], "Eve", "Fay"}))
            << "by description, or by the full path without one";
        EXPECT_EQ(window->GetScenePulldown()->GetEntries(),
                  (std::vector<std::string>{"Alpha Park", scenes[1], "City Lights"}));
        EXPECT_EQ(window->GetInitialSceneIndex(), row.sceneItem);
        EXPECT_EQ(window->GetScenePulldown()->GetSelection(), row.sceneItem);
        EXPECT_EQ(window->GetInitialAvatarIndex(), row.avatarItem);
        EXPECT_EQ(window->GetAvatarPulldown()->GetSelection(), row.avatarItem);
        EXPECT_EQ(window->GetVolumeSlider()->GetValue(), row.volumeValue);
        // The thumb's x must agree with the value on a track from 10 to 190, so the picture moves
        // with the number.
        EXPECT_EQ(window->GetVolumeSlider()->GetThumb()->GetPosition().x,
                  SliderThumbX(row.volumeValue, 10, 190, TrackWidth, ThumbWidth));
        // 54 is 180 times the client's day/night speed of 0.3, the same scale as volume.
        EXPECT_EQ(window->GetDayNightSlider()->GetValue(), 54) << "the client's 0.3";
        EXPECT_EQ(window->GetMuteBox()->GetValue(), row.muted);
        // Destroyed and waited for within the row, so the next Open does not find a leftover
        // window of the same name.
        DestroyAndWait(window);
    }
}

TEST_F(ConfigCase, OkDecisionTable)
{
    const std::string s0 = ScenePath("alpha/alpha.tnx"), s1 = ScenePath("beach/beach.tnx");
    const std::string a0 = AvatarPath("01_ann/01_ann.tnx"), a1 = AvatarPath("01_bob/01_bob.tnx"),
                      a2 = AvatarPath("01_cid/01_cid.tnx");
    const std::string notice = PasswordKeptForSessionNotice;
    // Every default describes a row where nothing is touched: scene "", avatar "" and camera -1
    // keep what was shown, and the settings afterwards stay seeded, camera_cuts "3", not muted.
    struct Row {
        const char* what;
        const char* savedUser = nullptr;
        const char* savedPassword = nullptr;
        const char* name = nullptr; // typed; null: left as shown
        const char* password = nullptr;
        int scene = -1; // item chosen; -1: left as shown
        int avatar = -1;
        bool emptyAvatarFolder = false; // and a choice from the empty list
        int camera = -1;
        bool mute = false;
        std::vector<std::string> timeline = {};
        const char* username = nullptr; // [Chat] username afterwards
        const char* stored = nullptr; // "zizuzad" afterwards
        bool errorBox = false;
        std::string scenePath = {}; // [Chat] scene afterwards ("" as seeded)
        std::string avatarPath = {};
        const char* cameraCuts = "3";
        const char* muted = "false";
    } rows[] = {
        {.what = "the saved name in other case with blanks is no change",
         .savedUser = "Alice",
         .savedPassword = "pw1",
         .name = "  ALICE ",
         .timeline = {"SetCameraCuts(3)"},
         .username = "Alice",
         .stored = "pw1"},
        {.what = "a new password logs out and in again",
         .savedUser = "Alice",
         .savedPassword = "pw1",
         .password = "pw2",
         .timeline = {"LogOut(false)", "Connect", "login alice pw2", "SetCameraCuts(3)"},
         .username = "alice",
         .stored = "pw2"},
        {.what = "first credentials",
         .name = "Bob",
         .password = "s3cret",
         .timeline = {"LogOut(false)", "Connect", "login bob s3cret", "SetCameraCuts(3)"},
         .username = "bob",
         .stored = "s3cret"},
        {.what = "an empty name",
         .savedUser = "Alice",
         .savedPassword = "pw1",
         .name = "",
         .timeline = {"SetCameraCuts(3)"},
         .username = "Alice",
         .stored = "pw1",
         .errorBox = true},
        {.what = "a blank password",
         .savedUser = "Alice",
         .savedPassword = "pw1",
         .password = "   ",
         .timeline = {"SetCameraCuts(3)"},
         .username = "Alice",
         .stored = "pw1",
         .errorBox = true},
        {.what = "another scene and another avatar",
         .savedUser = "alice",
         .savedPassword = "pw1",
         .scene = 1,
         .avatar = 2,
         .timeline = {"SetCameraCuts(3)", "LoadScene(" + s1 + ") scene=" + s1, "RelayoutBuddyMeshes",
                      "UpdateConversationType(current)", "SendScene \\BEACH\\BEACH.TNX to bob@localhost",
                      "LoadAvatar(" + a2 + ", keep=false, remote=false) avatar=" + a0,
                      "SendAvatar \\01_CID\\01_CID.TNX to bob@localhost"},
         .username = "alice",
         .stored = "pw1",
         .scenePath = s1,
         .avatarPath = a2},
        {.what = "another avatar only",
         .savedUser = "alice",
         .savedPassword = "pw1",
         .avatar = 1,
         .timeline = {"SetCameraCuts(3)", "LoadAvatar(" + a1 + ", keep=true, remote=false) avatar=" + a0,
                      "SendAvatar \\01_BOB\\01_BOB.TNX to bob@localhost"},
         .username = "alice",
         .stored = "pw1",
         .avatarPath = a1},
        {.what = "a choice from the empty avatar list",
         .savedUser = "alice",
         .savedPassword = "pw1",
         .emptyAvatarFolder = true,
         .timeline = {"SetCameraCuts(3)"},
         .username = "alice",
         .stored = "pw1"},
        {.what = "camera cuts disabled and muted",
         .savedUser = "alice",
         .savedPassword = "pw1",
         .camera = 0,
         .mute = true,
         .timeline = {"SetCameraCuts(1)"},
         .username = "alice",
         .stored = "pw1",
         .cameraCuts = "1",
         .muted = "true"},
    };

    const std::filesystem::path avatarsFolder = WorkFolder() / "avatars";
    const std::filesystem::path avatarsAway = WorkFolder() / "avatars-away";
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* key : ChatKeys)
            SetChatSetting(key, nullptr);
        SetChatSetting("username", row.savedUser);
        // Scene and avatar are seeded as item 0 of each list (alpha, ann), which the ASSERT after
        // Open relies on.
        SetChatSetting("scene", s0.c_str());
        SetChatSetting("avatar", a0.c_str());
        UseStore(win32::MakeMemoryCredentialStore());
        if (row.savedPassword != nullptr)
            store->Store("zizuzad", row.savedPassword);
        // Moves the avatar folder away so the dialog finds no avatars; it is moved back at the end
        // of the row.
        if (row.emptyAvatarFolder)
            std::filesystem::rename(avatarsFolder, avatarsAway);
        // A logged-in connection is needed even without saved credentials, so "nothing" and an
        // empty password stand in.
        Connect(row.savedUser != nullptr ? row.savedUser : "nothing", row.savedPassword ? row.savedPassword : "");
        client.cameraCuts = 3;
        client.dayNightSpeed = 0.3f;
        sound->Manager().SetMuted(false);
        // Counts sounds started before OK, so the error sound is exactly one more than this.
        const std::size_t soundsBefore = sound->Begun().size();

        ConfigDialog* window = Open();
        ASSERT_EQ(window->GetInitialSceneIndex(), 0);
        if (row.name != nullptr)
            window->GetUserNameEntry()->SetText(row.name);
        if (row.password != nullptr)
            window->GetPasswordEntry()->SetText(row.password);
        if (row.scene >= 0)
            window->GetScenePulldown()->SetSelection(row.scene);
        if (row.avatar >= 0)
            window->GetAvatarPulldown()->SetSelection(row.avatar);
        if (row.emptyAvatarFolder) {
            SkinnedPulldown* avatars = window->GetAvatarPulldown();
            ASSERT_TRUE(window->GetAvatarPaths().empty());
            // Opening the empty list and choosing from it must leave no selection (-1) rather than
            // pick a path that does not exist.
            avatars->ToggleList();
            avatars->ChooseFromList();
            ASSERT_EQ(avatars->GetSelection(), -1);
        }
        if (row.camera >= 0)
            window->GetCameraCutPulldown()->SetSelection(row.camera);
        // Set on every row, so rows without `mute` check that unticking is saved as "false".
        window->GetMuteBox()->SetValue(row.mute);

        AnsweredModals boxes;
        const AnsweredModals::Shown* box = RunOk(boxes);
        EXPECT_FALSE(dialog) << "OK closes the window";
        EXPECT_EQ(client.timeline, row.timeline);
        EXPECT_EQ(ChatSetting("username"), row.username != nullptr ? row.username : "nothing");
        EXPECT_EQ(store->Lookup("zizuzad").value_or("(none)"), row.stored != nullptr ? row.stored : "(none)");
        // 0.300000 is the client's 0.3 written with six decimals; it is saved on every row, error
        // rows included.
        EXPECT_EQ(ChatSetting("day_night_cycle"), "0.300000");
        EXPECT_EQ(ChatSetting("camera_cuts"), row.cameraCuts);
        EXPECT_EQ(ChatSetting("mute_audio"), row.muted);
        EXPECT_EQ(sound->Manager().IsMuted(), std::string(row.muted) == "true");
        EXPECT_EQ(ChatSetting("scene"), row.scenePath.empty() ? s0 : row.scenePath);
        EXPECT_EQ(ChatSetting("avatar"), row.avatarPath.empty() ? a0 : row.avatarPath);
        // The session-only notice must appear exactly when the credentials were replaced, which
        // these rows mark with LogOut(false).
        const bool credentialsChanged = HasLine(row.timeline, "LogOut(false)");
        EXPECT_EQ(HasLine(console.world, notice), credentialsChanged)
            << "a memory store keeps the password only until the program ends";
        if (row.errorBox) {
            ASSERT_NE(box, nullptr);
            EXPECT_EQ(boxes.shown.size(), 1u);
            EXPECT_EQ(box->message, "Username or password CANNOT be empty!");
            EXPECT_EQ(box->caption, "Error");
            // A box parented to the dialog would be destroyed with it, so it is shown without a
            // parent.
            EXPECT_FALSE(box->hasParent) << "the box must not go with the window";
            EXPECT_TRUE(
                WaitUntil(WithEvents([&] { return sound->Begun().size() == soundsBefore + 1; }), "the error sound"));
            EXPECT_EQ(sound->Begun().back(), ErrorRate);
        } else {
            EXPECT_TRUE(boxes.shown.empty());
        }
        if (row.emptyAvatarFolder)
            std::filesystem::rename(avatarsAway, avatarsFolder);
    }
}

// After a save that did not reach the file (a full disk), the window shows
// the camera mode in use, not the file's, and OK keeps it.
TEST_F(ConfigCase, AfterASaveThatFailedTheWindowShowsAndKeepsTheCameraModeInUse)
{
    SetChatSetting("username", "alice");
    SetChatSetting("camera_cuts", "3");
    store->Store("zizuzad", "pw1");
    Connect("alice", "pw1");
    client.cameraCuts = 3;
    // Scoped guard: every temporary-file write fails with ENOSPC until the test returns, even
    // through a failed assertion, so the settings file is never replaced.
    struct DiskFull {
        DiskFull() { platform::paths::SetTemporaryFileFailureForTests(ENOSPC); }
        ~DiskFull() { platform::paths::SetTemporaryFileFailureForTests(0); }
    } diskFull;

    ConfigDialog* window = Open();
    window->GetCameraCutPulldown()->SetSelection(0);
    AnsweredModals boxes;
    RunOk(boxes);
    // The client takes mode 1 even though the file still says 3.
    EXPECT_EQ(client.cameraCuts, 1);
    EXPECT_EQ(ChatSetting("camera_cuts"), "3") << "not saved";

    window = Open();
    // The second window is built from the client's mode 1, not the file's 3.
    EXPECT_EQ(window->GetCameraCutPulldown()->GetSelection(), 0);
    EXPECT_EQ(window->GetCameraCutPulldown()->GetText(), "Disabled");
    RunOk(boxes);
    // The timeline was never cleared between the two OKs, so both SetCameraCuts(1) calls are
    // listed.
    EXPECT_EQ(client.timeline, (std::vector<std::string>{"SetCameraCuts(1)", "SetCameraCuts(1)"}));
    EXPECT_EQ(client.cameraCuts, 1);
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConfigCase, ThePasswordReachesTheCredentialStoreOnly)
{
    const std::string password = "Zq9-Kept-Secret";
    SetChatSetting("username", "alice");
    store->Store("zizuzad", "pw1");
    Connect("alice", "pw1");

    ConfigDialog* window = Open();
    window->GetPasswordEntry()->SetText(password);
    AnsweredModals boxes;
    RunOk(boxes);
    ASSERT_EQ(client.timeline.front(), "LogOut(false)");
    EXPECT_EQ(store->Lookup("zizuzad"), password);
    // "Zq9" occurs only in the password. The positive checks that follow prove the settings file
    // and the debug log were really written, so that finding no password in them means something.
    EXPECT_EQ(IniText().find("Zq9"), std::string::npos) << IniText();
    EXPECT_NE(IniText().find("username=alice"), std::string::npos) << "the settings were written";
    EXPECT_EQ(DebugText().find("Zq9"), std::string::npos) << DebugText();
    EXPECT_NE(DebugText().find("Server address is"), std::string::npos) << "the connection's own lines are in it";
    EXPECT_TRUE(HasLine(console.world, PasswordKeptForSessionNotice));

    // The next window shows it, masked, as the saved password: OK without
    // edits logs nothing out.
    client.timeline.clear();
    // The store now holds the new password, so it is shown as saved and the unchanged OK gives
    // only SetCameraCuts(3), with no LogOut.
    window = Open();
    EXPECT_EQ(window->GetPasswordEntry()->GetText(), password);
    EXPECT_TRUE(window->GetPasswordEntry()->GetTextControl()->HasFlag(wxTE_PASSWORD));
    RunOk(boxes);
    EXPECT_EQ(client.timeline, std::vector<std::string>{"SetCameraCuts(3)"});

    // A store that keeps it beyond this run: no notice.
    UseStore(std::make_unique<win32::test::LastingCredentialStore>());
    store->Store("zizuzad", password);
    console.world.clear();
    window = Open();
    window->GetPasswordEntry()->SetText("another-one");
    RunOk(boxes);
    EXPECT_EQ(store->Lookup("zizuzad"), "another-one");
    EXPECT_FALSE(HasLine(console.world, PasswordKeptForSessionNotice));
    EXPECT_TRUE(boxes.shown.empty());
}

TEST_F(ConfigCase, TheWindowClosedUnderItsErrorBox)
{
    SetChatSetting("username", "alice");
    store->Store("zizuzad", "pw1");
    Connect("alice", "pw1");
    // Shown windows, one of which the toolkit would pick as the parent of a
    // box given none.
    host->get()->Show();
    ConfigDialog* window = Open();
    window->Show();
    window->GetUserNameEntry()->SetText("   ");

    // What the tray's "Configuration" does while the box is up, and the idle
    // time of the box's own event loop.
    AnsweredModals boxes;
    // Runs while the box is up: marks the window destroyed, closes it and runs idle time so it is
    // really deleted before OnOk goes on.
    boxes.whileShown = [&] {
        MarkDestroyed(window);
        window->Close(true);
        wxTheApp->ProcessIdle();
    };
    // Called through the raw pointer; the window must be gone once it returns, and OnOk must do
    // nothing more.
    window->OnOk();
    EXPECT_FALSE(dialog) << "the window went while the box was up";
    ASSERT_EQ(boxes.shown.size(), 1u);
    EXPECT_FALSE(boxes.shown[0].hasParent);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return sound->Begun().size() == 1; }), "the error sound"));
    EXPECT_TRUE(client.timeline.empty()) << "nothing after the box";
    // "nothing" means the keys were never written, so no setting was applied after the box.
    EXPECT_EQ(ChatSetting("day_night_cycle"), "nothing");
    EXPECT_EQ(ChatSetting("camera_cuts"), "nothing");
}

TEST_F(ConfigCase, EveryControlUnderItsNameAtItsPlaceWithItsLabel)
{
    ConfigDialog* window = Open();
    EXPECT_EQ(window->GetName(), "m_config_window");
    EXPECT_EQ(window->GetBackgroundColour(), wxColour(255, 255, 255));
    // Positions are client coordinates; wxDefaultSize skips the size check for the mute box.
    struct Control {
        const char* name;
        wxPoint position;
        wxSize size;
        const char* label; // from AddLabelFor; null: none
    } controls[] = {
        {"BTN_CFG_Close", {324, 5}, {16, 16}, nullptr},
        {"BTN_CFG_Ok", {20, 259}, {16, 16}, nullptr},
        {"BTN_CFG_PickAvatar", {274, 75}, {16, 16}, nullptr},
        {"m_sld_one", {88, 210}, {200, 10}, "Volume  : "},
        {"m_sld_dn", {88, 180}, {200, 10}, "Day   : "},
        {"m_cfg_user_name", {88, 112}, {92, 18}, "User  : "},
        {"m_cfg_pwords", {241, 112}, {92, 18}, "Pwd* : "},
        {"m_cfg_avatar", {88, 73}, {179, 20}, "Avatar  : "},
        {"m_cfg_scene", {88, 33}, {247, 20}, "Scene  : "},
        {"m_cfg_camera_cut", {88, 145}, {247, 20}, "Camera : "},
        {"m_cfg_mute_audio", {90, 238}, wxDefaultSize, nullptr},
    };

    // The controls in the order they were made, after the border pieces.
    std::vector<std::string> made;
    std::map<std::string, wxStaticText*> labels;
    // Children come back in creation order; labels are keyed by their text, and border pieces are
    // left out so only the controls remain in `made`.
    for (wxWindow* child : window->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child))
            labels[label->GetLabel().utf8_string()] = label;
        else if (dynamic_cast<SkinBorder*>(child) == nullptr)
            made.push_back(child->GetName().utf8_string());
    }
    std::vector<std::string> expected;
    for (const Control& c : controls)
        expected.push_back(c.name);
    EXPECT_EQ(made, expected);

    // A local named `client` that hides the fixture member within this test.
    const wxSize client = window->GetClientSize();
    EXPECT_EQ(client, wxSize(ConfigWidth, ConfigHeight));
    for (const Control& c : controls) {
        SCOPED_TRACE(c.name);
        wxWindow* control = FindLiveWindowByName(c.name, window);
        ASSERT_NE(control, nullptr);
        EXPECT_EQ(control->GetPosition(), c.position);
        if (c.size != wxDefaultSize) {
            EXPECT_EQ(control->GetSize(), c.size);
        }
        if (c.label == nullptr)
            continue;
        ASSERT_EQ(labels.count(c.label), 1u) << c.label;
        const wxRect rect = labels[c.label]->GetRect();
        EXPECT_GE(rect.width, labels[c.label]->GetTextExtent(c.label).x) << "the whole text fits its label";
        // wxRect::GetRight is x + width - 1, so adding 1 gives the first column after the label,
        // which must be the control's x.
        EXPECT_EQ(rect.GetRight() + 1, c.position.x) << "the label's right edge meets the control";
        EXPECT_GE(rect.x, 0);
        EXPECT_GE(rect.y, 0);
        EXPECT_LE(rect.GetRight(), client.x - 1);
        EXPECT_LE(rect.GetBottom(), client.y - 1);
        EXPECT_EQ(labels[c.label]->GetFont().GetPointSize(), 11);
    }
    ASSERT_EQ(labels.count("Mute  :"), 1u);
    EXPECT_EQ(labels["Mute  :"]->GetPosition(), wxPoint(35, 235));
    EXPECT_EQ(labels["Mute  :"]->GetFont().GetPointSize(), 11);
    ASSERT_EQ(labels.count("* Case sensitive!"), 1u);
    EXPECT_EQ(labels["* Case sensitive!"]->GetPosition(), wxPoint(256, 239));
    EXPECT_EQ(labels["* Case sensitive!"]->GetFont().GetPointSize(), 7);
    EXPECT_TRUE(labels["* Case sensitive!"]->HasFlag(wxALIGN_RIGHT));
    // Seven controls have labels, plus "Mute  :" and "* Case sensitive!", gives 9.
    EXPECT_EQ(labels.size(), 9u);
    // The mute box has no text of its own; its caption is the separate "Mute  :" label.
    EXPECT_TRUE(window->GetMuteBox()->GetLabel().empty());
    EXPECT_EQ(window->GetVolumeSlider()->GetSoundName(), "Left Click.wav");
}

TEST_F(ConfigCase, AMissingPictureLeavesOutItsControlOnly)
{
    // Removing a control's picture must drop that control and its label and leave the rest.
    std::filesystem::remove(WorkFolder() / "textures" / "gui" / "SLD_Slider_DN.tga");
    std::filesystem::remove(WorkFolder() / "textures" / "gui" / "BTN_PickAvatar.tga");
    SetChatSetting("username", "alice");
    store->Store("zizuzad", "pw1");
    Connect("alice", "pw1");
    ConfigDialog* window = Open();
    EXPECT_EQ(FindLiveWindowByName("m_sld_dn", window), nullptr);
    EXPECT_EQ(FindLiveWindowByName("BTN_CFG_PickAvatar", window), nullptr);
    EXPECT_NE(FindLiveWindowByName("m_sld_one", window), nullptr);
    EXPECT_NE(FindLiveWindowByName("m_cfg_scene", window), nullptr);
    for (wxWindow* child : window->GetChildren()) {
        if (auto* label = dynamic_cast<wxStaticText*>(child)) {
            EXPECT_NE(label->GetLabel(), "Day   : ") << "no label for a control that is not there";
        }
    }
    // The chooser still opens through the method even though its button is missing.
    window->ToggleAvatarChooser(); // still works without its button
    EXPECT_NE(FindLiveWindowByName("m_avatar_window", window), nullptr);

    AnsweredModals boxes;
    RunOk(boxes);
    EXPECT_EQ(client.timeline, std::vector<std::string>{"SetCameraCuts(3)"});
    // With the day slider missing, OK still saves the client's 0.3.
    EXPECT_EQ(ChatSetting("day_night_cycle"), "0.300000");
}

TEST_F(ConfigCase, WithoutItsBordersTheWindowBuildsNothing)
{
    // Without the top border the dialog builds nothing. It is held in a unique_ptr because Open
    // expects a native window.
    std::filesystem::remove(WorkFolder() / "textures" / "gui" / "BDR_CFG_Top.tga");
    auto window = std::make_unique<ConfigDialog>(host->get(), "m_config_window", wxPoint(50, 50));
    EXPECT_FALSE(window->HasNativeWindow());
    EXPECT_EQ(window->GetScenePulldown(), nullptr);
    // Neither call may touch the client or the settings on a window that was never built.
    window->OnOk();
    window->ToggleAvatarChooser();
    EXPECT_TRUE(client.timeline.empty());
    EXPECT_EQ(ChatSetting("camera_cuts"), "nothing");
}

TEST_F(ConfigCase, TheCloseButtonClosesTheWindowAndItsChooser)
{
    // A saved position for the configuration window, which closing must leave as it was.
    SaveFramePosition("m_config_window", "120,90");
    ConfigDialog* window = Open();
    window->Show();
    window->ToggleAvatarChooser();
    wxWeakRef<wxWindow> chooser(FindLiveWindowByName("m_avatar_window", window));
    ASSERT_TRUE(chooser);
    wxWindow* close = FindLiveWindowByName("BTN_CFG_Close", window);
    ASSERT_NE(close, nullptr);
    // A left press on the close button, sent straight to its handler.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(close);
    close->GetEventHandler()->ProcessEvent(press);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !dialog && !chooser; }), "both windows to go"));
    EXPECT_EQ(SavedFramePosition("m_config_window"), "120,90");
    // The chooser's position is saved when it goes with the configuration window.
    EXPECT_NE(SavedFramePosition("m_avatar_window"), "nothing");
    EXPECT_TRUE(client.timeline.empty()) << "closing applies nothing";
}

// ---- The avatar chooser ------------------------------------------------------------------

TEST(AvatarChooserLayout, PicturePlacesNamesAndTextures)
{
    // The rows are laid out four pictures to a row, 33 pixels apart each way from (18, 29).
    // Picture 6 is column 2 of row 1, giving (84, 62), and picture 15 is column 3 of row 3, giving
    // (117, 128). Textures are numbered k + 1 with two digits, and the highlight adds "_hl".
    struct Row {
        int k;
        wxPoint position;
        const char* name;
        const char* texture;
        const char* highlight;
        const char* toolTip;
    } rows[] = {
        {0, {18, 29}, "0", "avatars/avatar_01.tga", "avatars/avatar_01_hl.tga", "70s Guy"},
        {3, {117, 29}, "3", "avatars/avatar_04.tga", "avatars/avatar_04_hl.tga", "Diablo"},
        {4, {18, 62}, "4", "avatars/avatar_05.tga", "avatars/avatar_05_hl.tga", "Gangsta"},
        {6, {84, 62}, "6", "avatars/avatar_07.tga", "avatars/avatar_07_hl.tga", "Grim Reaper"},
        {15, {117, 128}, "15", "avatars/avatar_16.tga", "avatars/avatar_16_hl.tga", "Viking"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.k);
        const AvatarPicture picture = AvatarPicture::For(row.k);
        EXPECT_EQ(picture.position, row.position);
        EXPECT_EQ(picture.name, row.name);
        EXPECT_EQ(picture.texture, row.texture);
        EXPECT_EQ(picture.highlight, row.highlight);
        EXPECT_EQ(picture.toolTip, row.toolTip);
    }
}

TEST_F(ConfigCase, TheChooserShowsSixteenPicturesAndChoosesByNumber)
{
    // Seeds the chooser's position, to check below that choosing leaves it unchanged.
    SaveFramePosition("m_avatar_window", "300,200");
    ConfigDialog* window = Open();
    // Starts from item 1, so the later change to 4 can only come from the picture.
    window->GetAvatarPulldown()->SetSelection(1);
    window->ToggleAvatarChooser();
    auto* chooser = dynamic_cast<AvatarChooserDialog*>(FindLiveWindowByName("m_avatar_window", window));
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->GetParent(), window) << "a child of the configuration window, not of the host frame";
    EXPECT_EQ(chooser->GetClientSize(), wxSize(ChooserWidth, ChooserHeight));
    wxWindow* close = FindLiveWindowByName("BTN_AVT_Close", chooser);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(close->GetPosition(), wxPoint(123, 5));
    for (int k = 0; k < AvatarPictureCount; ++k) {
        SCOPED_TRACE(k);
        const AvatarPicture expected = AvatarPicture::For(k);
        AvatarPictureButton* picture = chooser->GetPicture(k);
        ASSERT_NE(picture, nullptr);
        ASSERT_TRUE(picture->HasNativeWindow());
        EXPECT_EQ(picture->GetName(), expected.name);
        EXPECT_EQ(picture->GetPosition(), expected.position);
        EXPECT_EQ(picture->GetToolTipText(), expected.toolTip);
        EXPECT_TRUE(picture->HasHighlight()) << "the lower-case \"_hl\" picture was found";
    }

    // Five avatars are listed: picture 12 selects the last of them.
    wxWeakRef<wxWindow> alive(chooser);
    AvatarPictureButton* twelve = chooser->GetPicture(12);
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(twelve);
    twelve->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(window->GetAvatarPulldown()->GetSelection(), 4);
    EXPECT_EQ(window->GetAvatarPulldown()->GetText(), "Fay");
    // Choosing a picture closes the chooser but leaves the configuration window open.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the chooser to close"));
    EXPECT_TRUE(dialog) << "the configuration window stays";
    EXPECT_EQ(SavedFramePosition("m_avatar_window"), "300,200");
}

TEST_F(ConfigCase, ThePickAvatarButtonTogglesTheChooser)
{
    ConfigDialog* window = Open();
    wxWindow* pick = FindLiveWindowByName("BTN_CFG_PickAvatar", window);
    ASSERT_NE(pick, nullptr);
    // Sends a left press straight to the button's handler, as a click would.
    auto press = [&] {
        wxMouseEvent event(wxEVT_LEFT_DOWN);
        event.SetEventObject(pick);
        pick->GetEventHandler()->ProcessEvent(event);
    };

    press();
    wxWeakRef<wxWindow> first(FindLiveWindowByName("m_avatar_window", window));
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->IsShown());
    // The second press closes the chooser. The window lingers until idle time under
    // DestroyedWindowName, so FindLiveWindowByName no longer finds it.
    press();
    ASSERT_TRUE(first) << "closed, deleted at idle time";
    EXPECT_EQ(first->GetName(), DestroyedWindowName);
    EXPECT_EQ(dynamic_cast<wxTopLevelWindow*>(first.get())->GetTitle(), DestroyedWindowName);
    EXPECT_EQ(FindLiveWindowByName("m_avatar_window", window), nullptr);
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !first; }), "the chooser to be deleted"));
    // A third press once the old window is deleted must make and show a new chooser, not reuse the
    // old one.
    press();
    wxWindow* second = FindLiveWindowByName("m_avatar_window", window);
    ASSERT_NE(second, nullptr);
    EXPECT_TRUE(second->IsShown());
}

} // namespace korvanth::gui::test
