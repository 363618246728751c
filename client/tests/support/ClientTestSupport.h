#pragma once
// What the 3D client's tests share: fakes of the host's services (clock,
// modifier keys, message box and exit, renderer factory, tray), a window
// fake recording what the client asks of the windows, figure fakes standing
// for avatars and buddy meshes, tiny content fixtures written with the
// content generator's building blocks, and a fixture that builds a client
// over a real chat connection on a scripted socket, a real companion link
// with a recording sender, and a sound manager on a recording sink.
//
// Every test process works in a fresh folder of its own (tests/main.cpp):
// the working folder, the program folder and the settings' folder.

#include "chat/AdServerLink.h"
#include "chat/tests/support/ChatFakes.h"
#include "client/Chat3DClient.h"
#include "client/ClientApp.h"
#include "client/HostSeams.h"
#include "client/SceneFigures.h"
#include "client/StandInWindows.h"
#include "client/services/SoundManager.h"
#include "client/services/WalkPathLibrary.h"
#include "engine/core/Camera.h"
#include "engine/core/Node.h"
#include "engine/core/tests/support/RecordingRenderer.h"
#include "platform/mmsystem/WaveOut.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace korvanth::client::test {

// The process's work folder (program folder and working folder).
const std::filesystem::path& WorkFolder();
// The work folder in the path module's internal form ("\tmp\...").
std::string WorkPath();

// ---- Host services -----------------------------------------------------------

// The host clock on the chat tests' fake clock: one clock for frames, chat
// and ads.
struct FakeHostClock : HostClock {
    explicit FakeHostClock(chat::test::FakeClock& clock) : time(clock) {}
    std::uint32_t Milliseconds() override;
    std::int64_t Counter() override;
    std::int64_t CounterFrequency() override { return frequency; }
    void Sleep(int milliseconds) override { sleeps.push_back(milliseconds); }

    chat::test::FakeClock& time;
    std::int64_t frequency = 1000000000;
    std::vector<int> sleeps;
};

struct FakeKeys : ModifierKeys {
    bool IsDown(ModifierKey key) override { return held.count(key) != 0; }
    std::set<ModifierKey> held;
};

// Records message boxes and exits; Exit returns.
struct RecordingFatal : FatalPaths {
    void ShowMessage(const std::string& text, const std::string& caption) override;
    void Exit(int status) override { exits.push_back(status); }
    std::vector<std::string> messages; // "caption: text"
    std::vector<int> exits;
};

// A recording renderer and a plain camera, with no window.
struct RecordingViews : ViewFactory {
    Tnx::RefPointer<Tnx::Renderer> MakeRenderer(wxWindow* view, int width, int height) override;
    Tnx::RefPointer<Tnx::Camera> MakeCamera(Tnx::Renderer& renderer, float width, float height) override;
    wxWindow* view = nullptr;
    int width = 0;
    int height = 0;
    Tnx::test::RecordingRenderer* renderer = nullptr;
};

struct FixedTray : TrayAvailability {
    bool CanShowTrayIcon() override { return available; }
    bool available = false;
};

// Installs fakes of every host service while it lives.
class InstalledHost {
public:
    explicit InstalledHost(chat::test::FakeClock& clock);
    ~InstalledHost();
    FakeHostClock clock;
    FakeKeys keys;
    RecordingFatal fatal;
    RecordingViews views;
    FixedTray tray;
};

// ---- Windows -------------------------------------------------------------------

// The stand-in windows, recording what the client asks of them.
class RecordingWindows : public StandInWindows {
public:
    void OnCommand(short code, const char* payload, int length) override;
    void CloseConversation(chat::Buddy* buddy) override;
    void CloseAllBuddyConversations() override;
    void CloseBuddyConversationsAtLogOut() override;
    void CloseAll() override;
    void UpdateStatusDisplay(float time) override;

    // "code" or "code:payload".
    std::vector<std::string> commands;
    std::vector<std::string> calls;
    // Also performed by the stand-ins (conversations, presence, toggles).
    bool performCommands = true;
    // Called inside every recorded call, after recording.
    std::function<void(const std::string& call)> onCall;
};

// ---- Figures -------------------------------------------------------------------

// An avatar that loads the first node of its file as its mesh, and records
// what the client asks of it.
class FakeAvatar : public AvatarFigure {
public:
    FakeAvatar(bool remote, const float* clock, std::vector<std::string>& log);
    Tnx::Node& GetNode() override { return *m_node; }
    Tnx::Spatial* GetDustNode() override { return m_loaded ? m_dust.get() : nullptr; }
    bool Load(const std::string& file, Tnx::Node* parent, Tnx::Node* dustParent) override;
    void Update(Tnx::Spatial* model, float turnStep, float walkStep) override;
    bool SetEmotion(const std::string& name) override;
    float GetHeading() const override { return m_heading; }
    void SetHeading(float heading) override { m_heading = heading; }
    void SetWalkStep(float step) override { walkStep = step; }
    void ShowShadow(bool show) override { shadowShown = show; }
    void SetWalking(Walk flag, bool on) override { m_walking[static_cast<int>(flag)] = on; }
    bool IsWalking(Walk flag) const override { return m_walking[static_cast<int>(flag)]; }
    void SetTarget(const Tnx::Vector2& target) override;
    Tnx::Vector2 GetTarget() const override { return m_target; }

    bool remote;
    float walkStep = -1.0f;
    float lastTurnStep = 0.0f;
    float lastMoveStep = 0.0f;
    int updates = 0;
    bool shadowShown = false;
    std::vector<std::string> emotions;
    std::string file;

private:
    const float* m_clock;
    std::vector<std::string>& m_log;
    Tnx::RefPointer<Tnx::Node> m_node;
    Tnx::RefPointer<Tnx::Node> m_dust;
    bool m_loaded = false;
    float m_heading = 0.0f;
    bool m_walking[4] = {};
    Tnx::Vector2 m_target = Tnx::Vector2::ZERO;
};

// A box per online buddy, 40 units apart along +x in roster order; picking
// finds the box under the view point.
class FakeBuddyMeshes : public BuddyFigures {
public:
    FakeBuddyMeshes(Tnx::Node* parent, std::vector<std::string>& log);
    Tnx::Node& GetNode() override { return *m_node; }
    void AddBuddy(const chat::Buddy* buddy, Tnx::Spatial* model) override;
    void RemoveBuddy(const chat::Buddy* buddy) override;
    void RemoveAll() override;
    void Relayout(Tnx::Spatial* model) override;
    void ReloadAll(Tnx::Spatial* model) override;
    chat::Buddy* Pick(Tnx::Camera* camera, int x, int y, int width, int height) override;
    // A pixel of the 396 x 297 view over the buddy's figure, or (-1, -1).
    std::pair<int, int> PixelOf(const std::string& jid, Tnx::Camera* camera);

    std::vector<std::string> Shown() const;
    int picks = 0;

private:
    std::vector<std::string>& m_log;
    Tnx::RefPointer<Tnx::Node> m_node;
    std::map<std::string, Tnx::RefPointer<Tnx::Spatial>> m_meshes;
    int m_next = 0;
};

class FakeFigures : public FigureFactory {
public:
    std::unique_ptr<AvatarFigure> MakeAvatar(bool remote, const float* clock) override;
    std::unique_ptr<BuddyFigures> MakeBuddyMeshes(Tnx::Node* parent, Tnx::Spatial* model) override;

    // Everything the figures were asked, in order ("load <file>", "remote
    // target x y", "meshes add <jid>", ...).
    std::vector<std::string> log;
    FakeAvatar* lastLocal = nullptr;
    FakeAvatar* lastRemote = nullptr;
    FakeBuddyMeshes* lastMeshes = nullptr;
    int meshLists = 0;
};

// ---- Content fixtures ----------------------------------------------------------

// The content generator's whole output below the work folder, written once
// per test process.
void WriteGeneratedContent();

// Scene files written with the content generator's building blocks. Paths
// are in internal form. A ground of 2000 x 2000 at z 0 lies under each.
namespace fixtures {
// One mesh ("box") on the ground.
void OneMeshScene(const std::string& folder, const std::string& file);
// A scene whose first object is a camera.
void CameraFirstScene(const std::string& folder, const std::string& file);
// "polySurface12" (RGBA picture, kept in place), "window1" (RGBA picture,
// moved to the transparent objects, placed by a parent node at (100, 0, 0)
// and itself at (0, 50, 10)) and "plain_rgb" (RGB picture).
void AlphaScene(const std::string& folder, const std::string& file);
// A wall 400 wide, 60 thick, 300 high, its near face at y = wallY (facing -y).
void WallScene(const std::string& folder, const std::string& file, float wallY);
// One textured box ("board") whose picture, `picture` beside the scene, is
// all of one grey `shade`.
void PictureScene(const std::string& folder, const std::string& file, const std::string& picture, std::uint8_t shade);
// An avatar: a node holding "body" (with a picture named `skin`, by default
// "skin_<NAME>.tnf", whose red channel is `shade`) and "morph_mouth", and
// one emotion file "<NAME>_SMILE.TNX" beside it.
void Avatar(const std::string& folder, const std::string& name, const std::string& skin = "", std::uint8_t shade = 220);
// A walk-path file: the spacing and a closed loop through the points.
void WalkPath(const std::string& path, int spacing, const std::vector<Tnx::Vector2>& loop);
// Ten wave files in "sounds", each at its own sample rate (SoundRates).
void Sounds(const std::string& programFolder);
const std::map<unsigned, std::string>& SoundRates();
} // namespace fixtures

// ---- The client fixture ----------------------------------------------------------

class ClientFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Writes the default content below the work folder (called by SetUp
    // unless the case set writeDefaultContent false before): the scene
    // "scenes/one/ONE.TNX" with a walk path, the avatars "avatars/AVA/01_AVA.TNX"
    // and "avatars/BEE/01_BEE.TNX", the sounds.
    void WriteDefaultContent();
    // A client over every fake, the renderer and camera made as the frame
    // makes them; `figures` false runs without figures.
    Chat3DClient& MakeClient(bool figures = true);
    // MakeClient and OnInitialize; the connection answers connected.
    Chat3DClient& Start(bool figures = true);
    // Advances the clock by `seconds`, then one frame.
    void Frame(double seconds = 0.02);
    // The names of the sounds played so far (waits until `count` arrived).
    std::vector<std::string> SoundsPlayed(std::size_t count);

    // A roster buddy (own network unless the JID says otherwise).
    chat::Buddy* AddBuddy(const std::string& jid, const std::string& nickname, int status,
                          const std::string& scene = "");

    std::string ScenePath() const { return WorkPath() + "\\scenes\\ONE\\ONE.TNX"; }

    chat::test::FakeClock clock;
    std::unique_ptr<InstalledHost> host;
    chat::test::FakeSocketLayer* sockets = nullptr;
    std::unique_ptr<chat::JabberConnection> connection;
    struct RecordingSender : chat::AdLinkSender {
        void SendAdRequest(const std::string& size, const std::string& node, const std::string&, const std::string&,
                           const std::string&, const std::string&, const std::string&, const std::string&) override
        {
            sent.push_back("ad " + node + " " + size);
        }
        void SendPreferencesRequest() override { sent.push_back("preferences"); }
        void SendFileAvailable(const char*, const std::string&, const std::string&) override {}
        std::vector<std::string> sent;
    } sender;
    int launches = 0;
    std::unique_ptr<chat::AdServerLink> adLink;
    platform::mmsystem::RecordingSink* sink = nullptr;
    std::unique_ptr<platform::mmsystem::WaveOut> waveOut;
    std::unique_ptr<SoundManager> sound;
    std::unique_ptr<WalkPathLibrary> walkPaths;
    RecordingWindows windows;
    FakeFigures figures;
    std::unique_ptr<Chat3DClient> client;
    std::string debug;
    bool writeDefaultContent = true;
    // The generated content in place of the default content.
    bool generatedContent = false;
    // Other windows, another companion link or other figures for the client
    // MakeClient makes.
    StandInWindows* shellWindows = nullptr;
    chat::AdServerLink* linkOverride = nullptr;
    FigureFactory* figureOverride = nullptr;

private:
    platform::win32::DebugSink m_previousSink;
    std::unique_ptr<chat::ClockPort> m_clockPort;
};

// The renderer the client draws with.
Tnx::test::RecordingRenderer& Renderer();

// A ClientApp beside the test program's running application (constructing
// an application object makes it the toolkit's application; the test
// program's stays in place).
std::unique_ptr<ClientApp> MakeClientApp();
// Ends one made by MakeClientApp, if any, as the toolkit would at exit: its
// frame destroyed (and the destruction waited for), then OnExit.
void EndClientApp(std::unique_ptr<ClientApp>& app);

} // namespace korvanth::client::test
