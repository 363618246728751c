// The client's end of the companion link: request texts, the start test,
// answers, and the link to the real assistant program in a second process.
#include "chat/AdServerLink.h"
#include "chat/EngineAdScene.h"

#include "engine/core/EngineClasses.h"
#include "engine/core/Node.h"
#include "engine/core/TriMesh.h"
#include "engine/effects/TextureState.h"
#include "platform/dde/InstanceMarker.h"
#include "platform/dde/tests/probe/ProbeProcess.h"
#include "platform/paths/tests/TempFolder.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>
#include <wx/image.h>
#include <wx/init.h>

#include <algorithm>
#include <functional>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

struct LinkSender : AdLinkSender {
    std::vector<std::string> sent;
    void SendAdRequest(const std::string&, const std::string&, const std::string&, const std::string&,
                       const std::string&, const std::string&, const std::string&, const std::string&) override
    {
        sent.push_back("ad");
    }
    void SendPreferencesRequest() override { sent.push_back("prefs"); }
    void SendFileAvailable(const char* to, const std::string& file, const std::string& message) override
    {
        sent.push_back(std::string(to) + "|" + file + "|" + message);
    }
};

struct LinkConsole : ChatConsolePort {
    std::vector<std::string> lines;
    void AddWorldLine(const std::string& text) override { lines.push_back("world: " + text); }
    void AddCurrentLine(const std::string& text) override { lines.push_back("current: " + text); }
    std::vector<std::string> GetBuddyConversationJids() override { return {}; }
};

struct LinkScene : AdScenePort {
    std::vector<std::string> applied;  // node and picture name
    std::vector<AdPicture> pictures;
    bool HasSpatial(const std::string& name) override { return name != "missing"; }
    void ApplyPicture(const std::string& name, AdPicture picture) override
    {
        applied.push_back(name + " " + picture.name);
        pictures.push_back(std::move(picture));
    }
};

// A private runtime folder and a working folder for the assistant; the
// link's seams point at recording fakes.
class AdServerLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_toolkit = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_toolkit->IsOk());
        fs::create_directories(m_root / "runtime");
        fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
        fs::create_directories(m_root / "program" / "cache");
        ::setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { m_log += text; });
        ChatPorts::Install(&m_console);
        AdServerLink& link = AdServerLink::Instance();
        link.SetSender(&m_sender);
        link.SetScene(&m_scene);
        link.SetCacheFolder((m_root / "program" / "cache").string());
        link.SetAssistantLauncher([this] { ++m_launches; });
    }
    void TearDown() override
    {
        AdServerLink& link = AdServerLink::Instance();
        link.StopServer();
        link.SetSender(nullptr);
        link.SetScene(nullptr);
        link.SetAssistantLauncher(nullptr);
        ChatPorts::ResetAll();
        for (pid_t pid : m_children) {
            if (::waitpid(pid, nullptr, WNOHANG) == 0) {
                ::kill(pid, SIGTERM);
                ::waitpid(pid, nullptr, 0);
            }
        }
        platform::win32::SetDebugSink(m_previousSink);
        ::unsetenv("XDG_RUNTIME_DIR");
        m_toolkit.reset();
    }

    // Starts the real assistant in the working folder.
    void LaunchAssistant()
    {
        const std::string program = std::string(KORVANTH_BINARY_DIR) + "/bin/Mabrel";
        const std::string work = (m_root / "program").string();
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = -1;
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        m_children.push_back(pid);
    }

    std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout)
    {
        int status = 0;
        if (!platform::dde::PumpEventsUntil([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }, timeout))
            return std::nullopt;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::unique_ptr<wxInitializer> m_toolkit;
    platform::paths::testing::TempFolder m_temp{"korvanth-link"};
    fs::path m_root = m_temp.Native();
    platform::win32::DebugSink m_previousSink;
    std::string m_log;
    LinkSender m_sender;
    LinkConsole m_console;
    LinkScene m_scene;
    int m_launches = 0;
    std::vector<pid_t> m_children;
};

} // namespace

TEST(AdServerLinkFormat, OnlyFieldsThatArriveIntactAreSent)
{
    struct Case { std::vector<std::string> fields; std::optional<std::string> text; };
    const Case cases[] = {
        {{"f.png", "board", "camp"}, "f.png,board,camp"},
        {{"DL", "x.png", "/home/ann/in/x.png"}, "DL,x.png,/home/ann/in/x.png"},
        {{"UL", "/home/ann/my file.txt", "bob@localhost~my file.txt~.hi."},
         "UL,/home/ann/my file.txt,bob@localhost~my file.txt~.hi."},
        {{"f.png", "board", ""}, std::nullopt},            // an empty campaign would vanish
        {{"UL", "/home/a,b/x.txt", "n"}, std::nullopt},    // a comma splits the path
        {{"f.png", " board", "camp"}, std::nullopt},       // the far side trims white space
        {{"f.png", "board", "camp\t"}, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(AdServerLink::FormatRequest(c.fields), c.text);
}

TEST_F(AdServerLinkTest, AnswersAreReadByTheirNumberOfFields)
{
    AdServerLink& link = AdServerLink::Instance();
    const std::string cache = (m_root / "program" / "cache").string();
    link.HandleReply("bob@localhost~1a2b3c4d_x.png~.hi.");
    link.HandleReply("a.png,b,c");
    link.HandleReply("a.png,b,c2,d");
    link.HandleReply("a.png,b");           // two fields: nothing
    link.HandleReply("");                  // none: nothing
    link.HandleReply("a~b");               // too few parts: ignored
    link.HandleReply("../a.png,b,c3");     // not a plain name: ignored
    link.HandleReply("x.png,missing,c4");  // no such object: campaign only
    link.HandleReply("bob@localhost~x.png~.a~b.");

    EXPECT_EQ(m_sender.sent, (std::vector<std::string>{"bob@localhost|1a2b3c4d_x.png|.hi.",
                                                       "bob@localhost|x.png|.a~b."}));
    const std::string line = "Upload complete: Notifying recipient . . . ";
    EXPECT_EQ(m_console.lines, (std::vector<std::string>{"world: " + line, "current: " + line, "world: " + line,
                                                         "current: " + line}));
    // The picture names come from the absolute cache folder; the files do
    // not exist, so nothing reaches the scene.
    EXPECT_TRUE(m_scene.applied.empty());
    EXPECT_EQ(link.GetCampaign(), "c4");
}

TEST_F(AdServerLinkTest, TheStartTestLaunchesTheAssistantOnlyWhenItIsNotRunning)
{
    AdServerLink& link = AdServerLink::Instance();
    link.StartServer();
    EXPECT_TRUE(link.HasServer());
    EXPECT_EQ(m_launches, 1);
    // Not connected: requests are dropped after the start test.
    link.RequestAdTexture("f.png", "board", "camp");
    EXPECT_EQ(m_launches, 2);
    EXPECT_TRUE(fs::exists(m_root / "runtime" / "korvanth" / "AdServerClient"));

    auto marker = platform::dde::InstanceMarker::Acquire("Quorvale");
    ASSERT_TRUE(marker);
    link.RequestDownload("x.png", "/tmp/x.png");
    link.RequestUpload("/tmp/x.png", "bob~x.png~.d.");
    EXPECT_EQ(m_launches, 2);

    // An upload whose name cannot travel is refused where the user sees it.
    link.RequestUpload("/tmp/a,b.png", "bob~a,b.png~.d.");
    link.RequestUpload("/tmp/a~b.png", "bob~a~b.png~.d.");
    EXPECT_EQ(m_console.lines, (std::vector<std::string>{"current: File name contains ',' or '~'; not sent",
                                                         "current: File name contains ',' or '~'; not sent"}));
    link.StopServer();
    EXPECT_FALSE(link.HasServer());
}

TEST_F(AdServerLinkTest, ConnectionsComeAndGoAndRequestsArriveAsTheyWereSent)
{
    using platform::dde::test::ProbeProcess;
    auto marker = platform::dde::InstanceMarker::Acquire("Quorvale");  // no assistant is started
    AdServerLink& link = AdServerLink::Instance();
    link.StartServer();
    EXPECT_EQ(m_launches, 0);

    ProbeProcess other({"AdServerClient", "Other"});
    EXPECT_EQ(other.WaitExit(), 2);
    EXPECT_FALSE(link.HasConnection());
    EXPECT_EQ(m_log, "");

    ProbeProcess first({"AdServerClient", "AdTexture", "--advise", "AdTexture"});
    ASSERT_TRUE(first.WaitFor("advise-started"));
    ASSERT_TRUE(link.IsAssistantReady());
    EXPECT_EQ(m_log, "IPC Connection made\n");
    struct Case { std::function<void()> request; std::string hex; };
    const Case cases[] = {
        {[&] { link.RequestAdTexture("f.png", "board", "camp"); }, "662e706e672c626f6172642c63616d7000"},
        {[&] { link.RequestDownload("x.png", "/in/x.png"); }, "444c2c782e706e672c2f696e2f782e706e6700"},
        {[&] { link.RequestUpload("/o/x.png", "b~x.png~.d."); }, "554c2c2f6f2f782e706e672c627e782e706e677e2e642e00"},
    };
    for (const auto& c : cases) {
        c.request();
        EXPECT_TRUE(first.WaitFor("advise 1 " + c.hex)) << c.hex;
    }
    // A field that cannot travel is not sent at all.
    link.RequestAdTexture("f.png", "board", "");
    EXPECT_EQ(m_log.find("field that cannot be sent") != std::string::npos, true);

    // A new assistant connection replaces the old one, which is told.
    ProbeProcess second({"AdServerClient", "AdTexture", "--advise", "AdTexture", "--execute", "a.png,b,winter"});
    EXPECT_EQ(first.WaitExit(), 0);
    EXPECT_TRUE(first.Has("disconnected"));
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return link.GetCampaign() == "winter"; }, 20000ms));

    // Its own end is noticed as well.
    link.StopServer();
    EXPECT_EQ(second.WaitExit(), 0);
    EXPECT_FALSE(link.HasConnection());
    size_t disconnects = 0;
    for (size_t at = m_log.find("IPC Client disconnected\n"); at != std::string::npos;
         at = m_log.find("IPC Client disconnected\n", at + 1))
        ++disconnects;
    EXPECT_EQ(disconnects, 2u);
}

TEST_F(AdServerLinkTest, TheAssistantBesideTheProgramIsStartedInItsFolder)
{
    const fs::path folder = m_root / "program";
    fs::copy_file(fs::path(KORVANTH_BINARY_DIR) / "bin" / "Mabrel", folder / "Mabrel");
    AdServerLink& link = AdServerLink::Instance();
    link.SetAssistantLauncher([&] { ++m_launches; StartAssistantProgram(folder.string()); });
    link.StartServer();
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return link.IsAssistantReady(); }, 20000ms));
    EXPECT_EQ(m_launches, 1);
    EXPECT_TRUE(fs::is_directory(folder / "cache"));
    link.StopServer();
    EXPECT_TRUE(platform::dde::PumpEventsUntil([] { return !platform::dde::IsInstanceRunning("Quorvale"); }, 20000ms));
    // The toolkit's child-process watch outlives its shutdown in this
    // process; later cases start children of their own.
    std::signal(SIGCHLD, SIG_DFL);
}

TEST_F(AdServerLinkTest, TheRealAssistantAnswersAnAdRequestAndEndsWithTheServer)
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    // A cached picture above 1024 bytes: the assistant answers it without
    // any network access.
    wxImage image(64, 32);
    unsigned seed = 1;
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 64; ++x) {
            seed = seed * 1103515245u + 12345u;
            image.SetRGB(x, y, static_cast<unsigned char>(seed >> 16), static_cast<unsigned char>(seed >> 8),
                         static_cast<unsigned char>(seed >> 24));
        }
    const fs::path picture = m_root / "program" / "cache" / "ad.png";
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8(picture.string()), wxBITMAP_TYPE_PNG));
    ASSERT_GT(fs::file_size(picture), 1024u);

    // The picture goes onto a real scene: a mesh "board" below the root.
    Tnx::RegisterEngineClasses();
    Tnx::RefPointer<Tnx::Node> root = new Tnx::Node;
    root->SetName("scene");
    Tnx::RefPointer<Tnx::TriMesh> board =
        new Tnx::TriMesh(3, new Tnx::Vector3[3]{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, nullptr, nullptr, nullptr, 1,
                         new std::int32_t[3]{0, 1, 2});
    board->SetName("board");
    root->AttachChild(board);
    root->UpdateWorld(0.0f, true);
    root->UpdateRenderStates();
    EngineAdScene scene([&] { return root.get(); });
    auto boardTexture = [&]() -> const Tnx::Texture* {
        auto* state = static_cast<Tnx::TextureState*>(board->GetRenderState(Tnx::RenderState::TEXTURE));
        return state ? state->Get(0) : nullptr;
    };

    AdServerLink& link = AdServerLink::Instance();
    link.SetScene(&scene);
    link.SetAssistantLauncher([this] { ++m_launches; LaunchAssistant(); });
    link.StartServer();
    ASSERT_EQ(m_launches, 1);
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return link.IsAssistantReady(); }, 20000ms));
    EXPECT_NE(m_log.find("IPC Connection made\n"), std::string::npos);
    // The assistant holds its marker now: no second start.
    ASSERT_TRUE(platform::dde::PumpEventsUntil([] { return platform::dde::IsInstanceRunning("Quorvale"); }, 5000ms));

    link.RequestAdTexture("ad.png", "board", "spring");
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return boardTexture() != nullptr; }, 20000ms))
        << m_log << std::ifstream(m_root / "program" / "debug.txt").rdbuf();
    EXPECT_EQ(m_launches, 1);
    EXPECT_EQ(link.GetCampaign(), "spring");
    const Tnx::Image* applied = boardTexture()->image.get();
    ASSERT_NE(applied, nullptr);
    const std::string name = picture.string().substr(0, picture.string().size() - 7) + "//ad.png";
    EXPECT_STREQ(applied->GetName(), name.c_str());
    ASSERT_EQ(applied->GetWidth(), 64);
    ASSERT_EQ(applied->GetHeight(), 32);
    // The picture's top row is the scene image's last row.
    for (int x = 0; x < 64; ++x) {
        const std::uint8_t* pixel = applied->GetPixels() + (31 * 64 + x) * 3;
        EXPECT_EQ(pixel[0], image.GetRed(x, 0));
        EXPECT_EQ(pixel[1], image.GetGreen(x, 0));
        EXPECT_EQ(pixel[2], image.GetBlue(x, 0));
    }

    // Ending the server tells the assistant, which ends.
    link.StopServer();
    link.SetScene(nullptr);
    EXPECT_NE(m_log.find("IPC Client disconnected\n"), std::string::npos);
    EXPECT_EQ(WaitExit(m_children.at(0), 20000ms), 0);
}

namespace {

std::string TestEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

std::string ReadBytes(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// With the FTP and HTTP servers of with-transfer-servers.sh. Its cases are
// registered only when the script has started the servers, so a plain run
// does not list them at all.
class AdServerLinkServers : public AdServerLinkTest {
protected:
    void SetUp() override
    {
        AdServerLinkTest::SetUp();
        std::ofstream(m_root / "program" / "korvanth.ini")
            << "[Transfer]\nftp_host=" << TestEnv("KORVANTH_TEST_FTP_HOST")
            << "\nftp_password=" << TestEnv("KORVANTH_TEST_FTP_PASSWORD")
            << "\nweb_host=" << TestEnv("KORVANTH_TEST_WEB_HOST") << "\n";
        AdServerLink::Instance().SetAssistantLauncher([this] { ++m_launches; LaunchAssistant(); });
    }
};

class FilesAndAdPicturesTravelThroughTheAssistant : public AdServerLinkServers {
    void TestBody() override;
};

const bool g_serverCasesRegistered = [] {
    if (TestEnv("KORVANTH_TEST_FTP_HOST").empty())
        return false;
    ::testing::RegisterTest("AdServerLinkServers", "FilesAndAdPicturesTravelThroughTheAssistant", nullptr,
                            nullptr, __FILE__, __LINE__,
                            []() -> AdServerLinkServers* { return new FilesAndAdPicturesTravelThroughTheAssistant; });
    return true;
}();

} // namespace

void FilesAndAdPicturesTravelThroughTheAssistant::TestBody()
{
    if (!wxImage::FindHandler(wxBITMAP_TYPE_PNG))
        wxImage::AddHandler(new wxPNGHandler);
    const fs::path ftpRoot = TestEnv("KORVANTH_TEST_FTP_ROOT");
    const fs::path ads = fs::path(TestEnv("KORVANTH_TEST_WEB_ROOT")) / "dav" / "ads";
    wxImage image(4, 2);
    image.SetRGB(0, 0, 200, 10, 20);
    ASSERT_TRUE(image.SaveFile(wxString::FromUTF8((ads / "web.png").string()), wxBITMAP_TYPE_PNG));
    fs::create_directories(m_root / "outgoing");
    fs::create_directories(m_root / "incoming");
    const std::string bytes(5000, '\x7f');
    std::ofstream(m_root / "outgoing" / "photo.jpg", std::ios::binary) << bytes;

    AdServerLink& link = AdServerLink::Instance();
    link.StartServer();
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return link.IsAssistantReady(); }, 20000ms));

    // Upload: the buddy is offered the unique name the file got on the server.
    link.RequestUpload((m_root / "outgoing" / "photo.jpg").string(), "bob@localhost~photo.jpg~.hi.");
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return !m_sender.sent.empty(); }, 20000ms));
    const std::string offer = m_sender.sent[0];
    ASSERT_EQ(offer.size(), std::string("bob@localhost|12345678_photo.jpg|.hi.").size()) << offer;
    const std::string remote = offer.substr(14, 18);
    EXPECT_EQ(offer, "bob@localhost|" + remote + "|.hi.");
    EXPECT_EQ(ReadBytes(ftpRoot / remote), bytes);

    // Download of that offer, which then leaves the server.
    link.RequestDownload(remote, (m_root / "incoming" / remote).string());
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return !fs::exists(ftpRoot / remote); }, 20000ms));
    EXPECT_EQ(ReadBytes(m_root / "incoming" / remote), bytes);

    // An ad picture fetched over HTTP into the cache and put on the scene.
    link.RequestAdTexture("web.png", "board", "summer");
    ASSERT_TRUE(platform::dde::PumpEventsUntil([&] { return !m_scene.pictures.empty(); }, 20000ms));
    EXPECT_EQ(m_scene.pictures[0].width, 4);
    EXPECT_EQ(m_scene.pictures[0].rgb[3 * 4 + 0], 200);  // top row now last
    EXPECT_EQ(link.GetCampaign(), "summer");
    EXPECT_TRUE(fs::exists(m_root / "program" / "cache" / "web.png"));
    EXPECT_EQ(m_launches, 1);

    link.StopServer();
    EXPECT_EQ(WaitExit(m_children.at(0), 20000ms), 0);
    std::error_code ec;
    fs::remove(ads / "web.png", ec);
}
