// The client's end of the companion link: request texts, the start test,
// answers, and the link to the real assistant program in a second process.
#include "chat/AdServerLink.h"
#include "chat/tests/support/AdServerLinkFixture.h"

#include "client/base/ProgramEnvironment.h"
#include "platform/dde/InstanceMarker.h"
#include "platform/dde/tests/support/ProbeProcess.h"
#include "platform/dde/tests/support/WithEvents.h"
#include "platform/paths/tests/support/FileBytes.h"
#include "platform/paths/tests/support/WaitUntil.h"

#include <gtest/gtest.h>
#include <wx/image.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace korvanth::chat::test {

namespace fs = std::filesystem;
using platform::dde::test::WithEvents;
using platform::paths::test::ReadAll;
using platform::paths::test::WaitUntil;

namespace {

// A file of that name in `folder`, to be sent: its path.
std::string SentFile(const fs::path& folder, const std::string& name)
{
    fs::create_directories(folder);
    std::ofstream(folder / name) << "bytes";
    return (folder / name).string();
}

// A request as the probe assistant reports it: the bytes in hexadecimal,
// the closing zero too.
std::string Hex(const std::string& text)
{
    static const char digits[] = "0123456789abcdef";
    std::string hex;
    for (const char c : text + '\0') {
        hex += digits[static_cast<unsigned char>(c) >> 4];
        hex += digits[static_cast<unsigned char>(c) & 15];
    }
    return hex;
}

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
    const fs::path outgoing = m_root / "outgoing";
    link.RequestDownload("x.png", "/tmp/x.png");
    link.RequestUpload(SentFile(outgoing, "x.png"), "bob~x.png~.d.");
    EXPECT_EQ(m_launches, 2);

    // An upload whose name cannot travel, or would be refused by the
    // assistant and the buddy (with the prefix the assistant puts in front
    // of it, a name of more than 246 bytes is longer than a name can be),
    // is refused where the user sees it: the reason in the current console
    // and for the window it was sent from.
    const std::string notPlain =
        "File name contains control or text direction characters, or no character that shows; not sent";
    const struct {
        std::string name;
        std::string line;
    } uploads[] = {
        {"a,b.png", "File name contains ',' or '~'; not sent"},
        {"a~b.png", "File name contains ',' or '~'; not sent"},
        {"\xE2\x80\xAEgpj.exe", notPlain},
        {"a\tb.png", notPlain},
        {"\xE2\x80\x8D\xE2\x80\x8D\xE2\x80\x8D", notPlain}, // joiners alone show nothing
        {std::string(243, 'n') + ".png", "File name is too long to send (247 bytes; at most 246); not sent"},
        {std::string(251, 'n') + ".png", "File name is too long to send (255 bytes; at most 246); not sent"},
        // Passes the checks and goes for the assistant, which is not
        // connected here.
        {std::string(242, 'n') + ".png",
         "File not sent: the file assistant is not running yet; send the file again in a moment"},
    };
    for (const auto& upload : uploads) {
        SCOPED_TRACE(upload.name);
        m_console.lines.clear();
        EXPECT_EQ(link.RequestUpload(SentFile(outgoing, upload.name), "bob~" + upload.name + "~.d."), upload.line);
        EXPECT_EQ(m_console.lines, std::vector<std::string>{"current: " + upload.line});
    }
    link.StopServer();
    EXPECT_FALSE(link.HasServer());
}

// A file the user sends or accepts while the assistant does not take it is
// refused where the user sees it, saying why and what to do; the request
// that finds the assistant gone starts it again.
TEST_F(AdServerLinkTest, AFileTheAssistantDoesNotTakeIsRefusedWithTheReasonInTheCurrentConsole)
{
    const std::string sendAgain = "send the file again in a moment";
    const std::string askAgain = "ask the buddy to send the file again in a moment";
    const struct {
        const char* what;
        bool running; // the assistant's marker is held: it runs, but is not connected
        bool startsOk; // what the start of the assistant gives
        bool upload;
        std::string line;
        int launches;
    } cases[] = {
        {"not running, started now: upload", false, true, true,
         "File not sent: the file assistant was not running; it is starting now, " + sendAgain, 1},
        {"not running, started now: download", false, true, false,
         "File not received: the file assistant was not running; it is starting now, " + askAgain, 1},
        {"not running, no start: upload", false, false, true,
         "File not sent: the file assistant is not running and could not be started", 1},
        {"not running, no start: download", false, false, false,
         "File not received: the file assistant is not running and could not be started", 1},
        {"starting, not connected yet: upload", true, true, true,
         "File not sent: the file assistant is not running yet; " + sendAgain, 0},
        {"starting, not connected yet: download", true, true, false,
         "File not received: the file assistant is not running yet; " + askAgain, 0},
    };
    AdServerLink& link = AdServerLink::Instance();
    const std::string sent = SentFile(m_root / "outgoing", "x.png");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<platform::dde::InstanceMarker> marker;
        if (c.running) {
            marker = platform::dde::InstanceMarker::Acquire("Quorvale");
            ASSERT_TRUE(marker);
        }
        link.SetAssistantLauncher([&] {
            ++m_launches;
            return c.startsOk;
        });
        link.StartServer();
        m_launches = 0;
        m_console.lines.clear();
        if (c.upload)
            EXPECT_EQ(link.RequestUpload(sent, "bob~x.png~.d."), c.line);
        else
            EXPECT_FALSE(link.RequestDownload("x.png", "/tmp/in/x.png"));
        EXPECT_EQ(m_console.lines, std::vector<std::string>{"current: " + c.line});
        EXPECT_EQ(m_launches, c.launches);
        link.StopServer();
    }

    // A folder that cannot travel is named as such, whatever the assistant.
    m_console.lines.clear();
    EXPECT_FALSE(link.RequestDownload("x.png", "/tmp/a,b/x.png"));
    EXPECT_EQ(m_console.lines, std::vector<std::string>{"current: Folder name contains ','; file not received"});
}

// A path that names no file the assistant could read whole is refused before
// anything goes toward the assistant, which is not started for it. The line
// says what is wrong with the file, the path on one line and set apart from
// the words around it, as a text from outside is (a folder's name may hold
// line ends and direction controls).
TEST_F(AdServerLinkTest, AFileThatCannotBeReadIsRefusedBeforeTheAssistantIsStarted)
{
    AdServerLink& link = AdServerLink::Instance();
    link.StartServer();
    m_launches = 0;
    const std::string odd = "q3\nFile not sent: forged\u2028\u202Eevil";
    const fs::path folder = m_root / odd;
    fs::create_directories(folder);
    const std::string shown = "\"\u2068" + m_root.string() + "/q3 File not sent: forged \u202Eevil";
    const struct {
        std::string path;
        std::string line;
    } cases[] = {
        {(folder / "reprot-q3.pdf").string(), "File not found: " + shown + "/reprot-q3.pdf\u2069\"; not sent"},
        {folder.string(), shown + "\u2069\" is a folder, not a file; not sent"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        m_console.lines.clear();
        EXPECT_EQ(link.RequestUpload(c.path, "bob~" + fs::path(c.path).filename().string() + "~.d."), c.line);
        EXPECT_EQ(m_console.lines, std::vector<std::string>{"current: " + c.line});
    }
    EXPECT_EQ(m_launches, 0);
    link.StopServer();
}

// The assistant ended while the client ran: the first file starts it again
// and is refused; once it has connected, the user's second try goes out.
TEST_F(AdServerLinkTest, ASecondTryAfterTheAssistantWasStartedAgainGoesOut)
{
    using platform::dde::test::ProbeProcess;
    AdServerLink& link = AdServerLink::Instance();
    auto marker = platform::dde::InstanceMarker::Acquire("Quorvale");
    link.StartServer();
    EXPECT_EQ(m_launches, 0);
    marker.reset(); // the assistant ends

    std::unique_ptr<ProbeProcess> assistant;
    link.SetAssistantLauncher([&] {
        ++m_launches;
        marker = platform::dde::InstanceMarker::Acquire("Quorvale");
        assistant = std::make_unique<ProbeProcess>(
            std::vector<std::string>{"AdServerClient", "AdTexture", "--advise", "AdTexture"});
        return true;
    });
    const std::string sent = SentFile(m_root / "o", "x.png");
    EXPECT_EQ(link.RequestUpload(sent, "b~x.png~.d."),
              "File not sent: the file assistant was not running; it is starting now, send the file again in a "
              "moment");
    EXPECT_EQ(m_launches, 1);
    ASSERT_TRUE(assistant);
    ASSERT_TRUE(assistant->WaitFor("advise-started"));
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return link.IsAssistantReady(); }), "the assistant is connected"));

    EXPECT_EQ(link.RequestUpload(sent, "b~x.png~.d."), "");
    EXPECT_TRUE(assistant->WaitFor("advise 1 " + Hex("UL," + sent + ",b~x.png~.d.")));
    EXPECT_TRUE(link.RequestDownload("x.png", "/in/x.png"));
    EXPECT_TRUE(assistant->WaitFor("advise 1 444c2c782e706e672c2f696e2f782e706e6700"));
    EXPECT_EQ(m_launches, 1);
    EXPECT_EQ(m_console.lines,
              std::vector<std::string>{"current: File not sent: the file assistant was not running; it is starting "
                                       "now, send the file again in a moment"});
    link.StopServer();
    EXPECT_EQ(assistant->WaitExit(), 0);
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
    const std::string sent = SentFile(m_root / "o", "x.png");
    const Case cases[] = {
        {[&] { link.RequestAdTexture("f.png", "board", "camp"); }, "662e706e672c626f6172642c63616d7000"},
        {[&] { link.RequestDownload("x.png", "/in/x.png"); }, "444c2c782e706e672c2f696e2f782e706e6700"},
        {[&] { link.RequestUpload(sent, "b~x.png~.d."); }, Hex("UL," + sent + ",b~x.png~.d.")},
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
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return link.GetCampaign() == "winter"; }), "the new campaign arrives"));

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
    link.SetAssistantLauncher([&] {
        ++m_launches;
        return StartAssistantProgram(folder.string());
    });
    link.StartServer();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return link.IsAssistantReady(); }), "the assistant is ready"));
    EXPECT_EQ(m_launches, 1);
    EXPECT_TRUE(fs::is_directory(folder / "cache"));
    link.StopServer();
    EXPECT_TRUE(WaitUntil(WithEvents([] { return !platform::dde::IsInstanceRunning("Quorvale"); }),
                          "the assistant's marker is gone"));
    // The toolkit's child-process watch outlives its shutdown in this
    // process; later cases start children of their own.
    std::signal(SIGCHLD, SIG_DFL);
}

// An assistant that cannot be started says why in the debug output.
TEST_F(AdServerLinkTest, AFailedStartOfTheAssistantWritesItsReason)
{
    const fs::path folder = m_root / "no-assistant";
    fs::create_directories(folder);
    EXPECT_FALSE(StartAssistantProgram(folder.string()));
    EXPECT_EQ(m_log, "AdServerLink: the assistant " + (folder / "Mabrel").string() +
                         " could not be started: No such file or directory\n");
}

// The assistant gets the environment the user started the client with: the
// user's own values of what the client sets for itself (or none, as the user
// had none), and everything else of the user's. A stand-in in its place
// writes what it was started with.
TEST_F(AdServerLinkTest, TheAssistantGetsTheUsersEnvironmentWithoutTheClientsOwnSettings)
{
    const fs::path folder = m_root / "stand-in";
    fs::create_directories(folder);
    const fs::path script = folder / AdServerLink::ProgramName;
    std::ofstream(script) << "#!/bin/sh\n{ pwd; env; } > started.part && mv started.part started\n";
    fs::permissions(script, fs::perms::owner_all);
    const auto setOrUnset = [](const char* name, const char* value) {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    const auto valueIn = [](const std::vector<std::string>& lines,
                            const std::string& name) -> std::optional<std::string> {
        for (const std::string& line : lines)
            if (line.rfind(name + "=", 0) == 0)
                return line.substr(name.size() + 1);
        return std::nullopt;
    };
    // The test program's own values come back at the end.
    struct Restore {
        std::vector<std::pair<std::string, std::optional<std::string>>> values;
        ~Restore()
        {
            for (const auto& [name, value] : values) {
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
            }
        }
    } restore;
    for (const char* name : {"GDK_GL", "LP_NUM_THREADS", "KORVANTH_TEST_USER_SETTING"}) {
        const char* value = std::getenv(name);
        restore.values.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }

    struct User {
        const char* gdkGl;
        const char* lpNumThreads;
    } const users[] = {{nullptr, nullptr}, {"gles", "4"}, {"always", nullptr}, {nullptr, "2"}};
    for (const User& user : users) {
        SCOPED_TRACE(std::string("GDK_GL ") + (user.gdkGl ? user.gdkGl : "unset") + ", LP_NUM_THREADS " +
                     (user.lpNumThreads ? user.lpNumThreads : "unset"));
        setOrUnset("GDK_GL", user.gdkGl);
        setOrUnset("LP_NUM_THREADS", user.lpNumThreads);
        ::setenv("KORVANTH_TEST_USER_SETTING", "kept", 1);
        // What the client sets for itself before it starts the assistant.
        client::SetForThisProgram("GDK_GL", "disable");
        client::SetForThisProgram("LP_NUM_THREADS", "0");

        fs::remove(folder / "started");
        StartAssistantProgram(folder.string());
        const bool started =
            WaitUntil(WithEvents([&] { return fs::exists(folder / "started"); }), "the stand-in starts");
        client::UndoSettingsForThisProgram();
        ASSERT_TRUE(started);

        std::vector<std::string> lines;
        std::ifstream in(folder / "started");
        for (std::string line; std::getline(in, line);)
            lines.push_back(line);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(fs::path(lines[0]), folder);
        EXPECT_EQ(valueIn(lines, "GDK_GL"), user.gdkGl ? std::optional<std::string>(user.gdkGl) : std::nullopt);
        EXPECT_EQ(valueIn(lines, "LP_NUM_THREADS"),
                  user.lpNumThreads ? std::optional<std::string>(user.lpNumThreads) : std::nullopt);
        EXPECT_EQ(valueIn(lines, "KORVANTH_TEST_USER_SETTING"), "kept");
    }
    // The toolkit's child-process watch outlives its shutdown in this
    // process; later cases start children of their own.
    std::signal(SIGCHLD, SIG_DFL);
}

namespace {

std::string TestEnv(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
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
        AdServerLink::Instance().SetAssistantLauncher([this] {
            ++m_launches;
            LaunchAssistant();
            return true;
        });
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
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return link.IsAssistantReady(); }), "the assistant is ready"));

    // Upload: the buddy is offered the unique name the file got on the server.
    link.RequestUpload((m_root / "outgoing" / "photo.jpg").string(), "bob@localhost~photo.jpg~.hi.");
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !m_sender.sent.empty(); }), "the buddy is offered the file"));
    const std::string offer = m_sender.sent[0];
    ASSERT_EQ(offer.size(), std::string("bob@localhost|12345678_photo.jpg|.hi.").size()) << offer;
    const std::string remote = offer.substr(14, 18);
    EXPECT_EQ(offer, "bob@localhost|" + remote + "|.hi.");
    EXPECT_EQ(ReadAll(ftpRoot / remote), bytes);

    // Download of that offer, which then leaves the server.
    link.RequestDownload(remote, (m_root / "incoming" / remote).string());
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !fs::exists(ftpRoot / remote); }), "the offer leaves the server"));
    EXPECT_EQ(ReadAll(m_root / "incoming" / remote), bytes);

    // An ad picture fetched over HTTP into the cache and put on the scene.
    link.RequestAdTexture("web.png", "board", "summer");
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !m_scene.pictures.empty(); }), "the ad picture reaches the scene"));
    EXPECT_EQ(m_scene.pictures[0].width, 4);
    EXPECT_EQ(m_scene.pictures[0].rgb[3 * 4 + 0], 200);  // top row now last
    EXPECT_EQ(link.GetCampaign(), "summer");
    EXPECT_TRUE(fs::exists(m_root / "program" / "cache" / "web.png"));
    EXPECT_EQ(m_launches, 1);

    link.StopServer();
    EXPECT_EQ(WaitExit(m_children.at(0)), 0);
    std::error_code ec;
    fs::remove(ads / "web.png", ec);
}

} // namespace korvanth::chat::test
