#include "gui/platform/UrlOpener.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>
#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>

#include "client/base/DebugLog.h"
#include "client/base/ProgramEnvironment.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/win32/DebugOutput.h"

namespace korvanth::gui::test {

namespace {

// Records what reaches the opener and the debug output while it lives.
class WebPageOpening : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Every debug line written during a test collects in `log`; the previous sink is kept to
        // be reinstalled in TearDown.
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { log += text; });
        m_previousOpener = SetUrlOpener([this](const std::string& url) {
            opened.push_back(url);
            // `openerAnswer` is read at each call, so a test can change it after SetUp to make the
            // browser fail.
            return openerAnswer;
        });
    }
    void TearDown() override
    {
        // Restored in the reverse order of SetUp.
        SetUrlOpener(m_previousOpener);
        platform::win32::SetDebugSink(m_previousSink);
    }

    std::vector<std::string> opened;
    std::string log;
    bool openerAnswer = true;

private:
    platform::win32::DebugSink m_previousSink;
    UrlOpenerFunction m_previousOpener;
};

} // namespace

TEST_F(WebPageOpening, OnlyWebAddressesWithAHostReachTheBrowser)
{
    struct Case {
        std::string url;
        bool opens;
    } cases[] = {
        {"https://www.example.org/help/index.html", true},
        {"http://example.org", true},
        {"HTTP://Example.org/Download?v=1.0.4#top", true},
        {"http://user@example.org:8080/", true},
        {"http://[::1]:8080/", true},
        {"file:///etc/passwd", false},
        {"javascript:alert(1)", false},
        {"/usr/bin/xterm", false},
        {"http://", false},
        {"https:///path", false},
        {"http://:80/", false},
        {"http://user@/", false},
        {"", false},
        {"http://example.org/a b", false},
        {"http://example.org/\n--evil", false},
        {"http://example.org/\t", false},
        {"ftp://example.org/file", false},
        {" http://example.org", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        opened.clear();
        log.clear();
        EXPECT_EQ(IsOpenableWebAddress(c.url), c.opens);
        // With an opener that answers true, OpenWebPage succeeds exactly for the addresses
        // IsOpenableWebAddress allows.
        EXPECT_EQ(OpenWebPage(c.url), c.opens);
        if (c.opens) {
            EXPECT_EQ(opened, std::vector<std::string>{c.url});
            EXPECT_EQ(log, "");
        } else {
            EXPECT_TRUE(opened.empty());
            // rfind from position 0 tests that the log starts with this prefix.
            EXPECT_EQ(log.rfind("OpenWebPage: refused address \"", 0), 0u) << log;
            // The only newline is the last character, so the line break inside the "\n--evil"
            // address must not reach the log raw.
            EXPECT_EQ(log.find('\n'), log.size() - 1) << "one line, the address's own line breaks shown as '?'";
        }
    }
}

TEST_F(WebPageOpening, AFailingBrowserIsLogged)
{
    openerAnswer = false;
    EXPECT_FALSE(OpenWebPage("https://example.org/"));
    EXPECT_EQ(opened.size(), 1u);
    // A refusal by the browser still counts as reaching it, and the exact message ends in one
    // newline.
    EXPECT_EQ(log, "OpenWebPage: cannot open \"https://example.org/\"\n");
}

namespace {

namespace fs = std::filesystem;

// What a stand-in browser found when it was started: its name, the address
// it was given and its environment.
struct Started {
    std::string program;
    std::string url;
    std::map<std::string, std::string> environment;
};

// A stand-in browser named `program`: a script that writes its name, its
// address and its environment into `output` (whole, by a rename) and ends.
void WriteStandIn(const fs::path& script, const std::string& program, const fs::path& output)
{
    // The output is written to a ".part" file and renamed, so a waiter polling for the file never
    // reads it half written. The script's output lists its name, then the first argument, the
    // address, then `env`.
    std::ofstream(script) << "#!/bin/sh\n{ echo " << program << "; echo \"$1\"; env; } > '" << output.string()
                          << ".part'\nmv '" << output.string() << ".part' '" << output.string() << "'\n";
    // The script must be executable to be started as a browser.
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
}

// The first line is the program and the second the address. Each further line splits at its first
// '=', so values may hold '='; lines without one are skipped.
Started ReadStarted(const fs::path& output)
{
    std::ifstream in(output);
    Started started;
    std::getline(in, started.program);
    std::getline(in, started.url);
    for (std::string line; std::getline(in, line);) {
        const std::size_t equals = line.find('=');
        if (equals != std::string::npos)
            started.environment[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return started;
}

// std::nullopt means the variable was absent, which differs from set to an empty string.
std::optional<std::string> Value(const Started& started, const std::string& name)
{
    const auto found = started.environment.find(name);
    return found == started.environment.end() ? std::nullopt : std::optional<std::string>(found->second);
}

// A null value means the user had no such variable.
void SetOrUnset(const char* name, const char* value)
{
    if (value != nullptr)
        ::setenv(name, value, 1);
    else
        ::unsetenv(name);
}

} // namespace

// The browser gets the environment the user started the client with: the
// user's own values of what the client sets for itself (or none, as the user
// had none), and everything else of the user's. Through the desktop's handler
// of web addresses, and through xdg-open where the desktop names none. Each
// case is a client of its own (a child process), with the toolkit started
// where there is a display.
TEST(BrowserStart, TheBrowserGetsTheUsersEnvironmentWithoutTheClientsOwnSettings)
{
    platform::paths::test::TempFolder folder("korvanth-browser");
    const fs::path root = folder.Native();
    const fs::path started = root / "started";
    fs::create_directories(root / "data" / "applications");
    fs::create_directories(root / "config");
    fs::create_directories(root / "nothing");
    fs::create_directories(root / "bin");
    WriteStandIn(root / "handler", "handler", started);
    WriteStandIn(root / "bin" / "xdg-open", "xdg-open", started);
    std::ofstream(root / "data" / "applications" / "korvanth-test-browser.desktop")
        << "[Desktop Entry]\nType=Application\nName=Test browser\nExec=" << (root / "handler").string()
        << " %u\nStartupNotify=true\nMimeType=x-scheme-handler/http;x-scheme-handler/https;\n";
    std::ofstream(root / "config" / "mimeapps.list")
        << "[Default Applications]\nx-scheme-handler/http=korvanth-test-browser.desktop\n"
           "x-scheme-handler/https=korvanth-test-browser.desktop\n";
    const char* display = std::getenv("DISPLAY");
    // The toolkit is started only where DISPLAY is set and non-empty.
    const bool toolkit = display != nullptr && *display != '\0';

    struct User {
        const char* gdkGl;
        const char* lpNumThreads;
    } const users[] = {{nullptr, nullptr}, {"gles", "4"}, {"always", nullptr}, {nullptr, "2"}};
    for (const bool desktopHandler : {true, false}) {
        for (const User& user : users) {
            SCOPED_TRACE(std::string(desktopHandler ? "desktop handler" : "xdg-open") + ", GDK_GL " +
                         (user.gdkGl ? user.gdkGl : "unset") + ", LP_NUM_THREADS " +
                         (user.lpNumThreads ? user.lpNumThreads : "unset"));
            // Removes the previous case's output, so the wait below sees only this case's browser.
            fs::remove(started);
            // Each case runs in a forked child, so its environment changes and the toolkit's start
            // never reach the test process. The child ends with _exit, which skips the exit
            // handlers and stdio flushing it shares with the parent.
            const pid_t child = ::fork();
            if (child == 0) {
                // The user's environment.
                SetOrUnset("GDK_GL", user.gdkGl);
                SetOrUnset("LP_NUM_THREADS", user.lpNumThreads);
                ::unsetenv("GDK_BACKEND");
                ::setenv("KORVANTH_TEST_USER_SETTING", "kept", 1);
                // Without the handler, the data and config homes point at the empty folder, so
                // only the xdg-open on PATH is left to start a browser.
                const fs::path desktop = desktopHandler ? root : root / "nothing";
                ::setenv("XDG_DATA_HOME", (desktop / "data").c_str(), 1);
                ::setenv("XDG_CONFIG_HOME", (desktop / "config").c_str(), 1);
                ::setenv("XDG_DATA_DIRS", (root / "nothing").c_str(), 1);
                ::setenv("XDG_CONFIG_DIRS", (root / "nothing").c_str(), 1);
                ::setenv("PATH", ((root / "bin").string() + ":" + std::getenv("PATH")).c_str(), 1);
                // No session bus, and none started for the display.
                ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/korvanth-bus", 1);
                ::setenv("NO_AT_BRIDGE", "1", 1);
                // What the client sets for itself.
                client::SetForThisProgram("GDK_BACKEND", "x11");
                // These are set after the user's own values, over GDK_GL and LP_NUM_THREADS where
                // the user had them.
                client::SetForThisProgram("GDK_GL", "disable");
                client::SetForThisProgram("LP_NUM_THREADS", "0");
                if (toolkit) {
                    int argc = 0;
                    wxApp::SetInstance(new wxApp);
                    // An exit status of 2 reports that the toolkit did not start.
                    if (!wxEntryStart(argc, static_cast<wxChar**>(nullptr)))
                        ::_exit(2);
                }
                ::_exit(OpenWebPage("https://example.org/help?page=1") ? 0 : 1);
            }
            int status = 0;
            ASSERT_EQ(::waitpid(child, &status, 0), child);
            ASSERT_TRUE(WIFEXITED(status));
            // The exit status encodes the child's outcome: 0 opened, 1 refused or failed, 2 no
            // toolkit.
            ASSERT_EQ(WEXITSTATUS(status), 0) << "1: not opened, 2: the toolkit did not start";
            // The browser may start after the child has exited, so the script's output is awaited
            // rather than read at once.
            ASSERT_TRUE(platform::paths::test::WaitUntil([&] { return fs::exists(started); }, "the browser starts"));
            const Started browser = ReadStarted(started);
            EXPECT_EQ(browser.program, desktopHandler ? "handler" : "xdg-open");
            EXPECT_EQ(browser.url, "https://example.org/help?page=1");
            // The browser gets exactly the user's value, or no variable when the user had none,
            // never the client's own.
            EXPECT_EQ(Value(browser, "GDK_GL"), user.gdkGl ? std::optional<std::string>(user.gdkGl) : std::nullopt);
            EXPECT_EQ(Value(browser, "LP_NUM_THREADS"),
                      user.lpNumThreads ? std::optional<std::string>(user.lpNumThreads) : std::nullopt);
            // The user had no GDK_BACKEND, so the client's x11 must not reach the browser.
            EXPECT_EQ(Value(browser, "GDK_BACKEND"), std::nullopt);
            EXPECT_EQ(Value(browser, "KORVANTH_TEST_USER_SETTING"), "kept");
            // Through the toolkit's display, as the toolkit opens pages: the
            // browser's window is told of its start (and so gets the focus).
            if (toolkit && desktopHandler) {
                // The desktop entry asks for startup notification, which gives the browser a
                // startup id when it is started through the toolkit.
                EXPECT_NE(Value(browser, "DESKTOP_STARTUP_ID"), std::nullopt);
            }
        }
    }
}

} // namespace korvanth::gui::test
