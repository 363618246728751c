/*
 * Each test of AdServerLink gets the toolkit running, a temporary root holding an owner-only
 * runtime folder and a program folder with a cache, and the link singleton's sender, scene, cache
 * folder and launcher pointed at this fixture. TearDown works in reverse. It stops the link's
 * server and clears its seams, resets the ports, ends any spawned assistant still running,
 * restores the debug sink and removes the environment variable. LaunchAssistant and WaitExit let a
 * test run the real assistant in the program folder and wait, with a bound, for it to end.
 */
#pragma once
// The client's end of the companion link in a test: a private runtime folder
// and a working folder for the assistant, the link's seams pointing at
// recording fakes, and the real assistant program started on request. Used
// by the link's own tests and by the client's test of the link on a real
// scene.

#include "chat/AdServerLink.h"
#include "chat/ChatPorts.h"
#include "platform/dde/DdeLink.h"
#include "platform/dde/tests/support/WithEvents.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/win32/DebugOutput.h"

#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/init.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <memory>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace korvanth::chat::test {

// Records "ad" for every ad request whatever its eight arguments, "prefs" for preference requests,
// and "to|file|message" for file notices, so tests compare the kind and order of outgoing
// requests.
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

// Prefixes each line with the console it went to, so one vector keeps world and current lines
// interleaved in call order; it reports no buddy conversations.
struct LinkConsole : ChatConsolePort {
    std::vector<std::string> lines;
    void AddWorldLine(const std::string& text) override { lines.push_back("world: " + text); }
    void AddCurrentLine(const std::string& text) override { lines.push_back("current: " + text); }
    std::vector<std::string> GetBuddyConversationJids() override { return {}; }
};

// Every node exists except one named "missing", which lets a test take the link down its branch
// for an absent spatial.
struct LinkScene : AdScenePort {
    std::vector<std::string> applied; // node and picture name
    std::vector<AdPicture> pictures;
    bool HasSpatial(const std::string& name) override { return name != "missing"; }
    // Keeps a readable "node picture" record and also the picture itself, moved in, for checks on
    // its contents.
    void ApplyPicture(const std::string& name, AdPicture picture) override
    {
        applied.push_back(name + " " + picture.name);
        pictures.push_back(std::move(picture));
    }
};

class AdServerLinkTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A test program that started the toolkit itself keeps it.
        if (wxTheApp == nullptr) {
            m_toolkit = std::make_unique<wxInitializer>();
            ASSERT_TRUE(m_toolkit->IsOk());
        }
        std::filesystem::create_directories(m_root / "runtime");
        // Replacing the permissions leaves the runtime folder with owner-only access, the mode the
        // XDG base directory rules require of XDG_RUNTIME_DIR.
        std::filesystem::permissions(m_root / "runtime", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        std::filesystem::create_directories(m_root / "program" / "cache");
        ::setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
        // The lambda captures this, so the previous sink is kept and put back in TearDown, before
        // the fixture that m_log belongs to is destroyed.
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { m_log += text; });
        ChatPorts::Install(&m_console);
        AdServerLink& link = AdServerLink::Instance();
        link.SetSender(&m_sender);
        link.SetScene(&m_scene);
        link.SetCacheFolder((m_root / "program" / "cache").string());
        // Stands in for starting the assistant: it counts each call in m_launches and reports
        // success without starting anything.
        link.SetAssistantLauncher([this] {
            ++m_launches;
            return true;
        });
    }
    void TearDown() override
    {
        AdServerLink& link = AdServerLink::Instance();
        // The singleton outlives the fixture, so its server is stopped and every seam that points
        // at this fixture's members is cleared before those members are destroyed.
        link.StopServer();
        link.SetSender(nullptr);
        link.SetScene(nullptr);
        link.SetAssistantLauncher(nullptr);
        ChatPorts::ResetAll();
        for (pid_t pid : m_children) {
            // A WNOHANG wait returning 0 means the child still runs; only then is it sent SIGTERM
            // and waited for, while a child that already ended is reaped by this first call.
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
        // The child starts in the program folder, whose cache subfolder is the one given to the
        // link in SetUp.
        posix_spawn_file_actions_addchdir_np(&actions, work.c_str());
        char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
        pid_t pid = -1;
        // Passing environ hands the child this process's environment, including the
        // XDG_RUNTIME_DIR set in SetUp, so the assistant uses the same private runtime folder.
        ASSERT_EQ(::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // Recorded so TearDown can end and reap it if the test did not.
        m_children.push_back(pid);
    }

    std::optional<int> WaitExit(pid_t pid)
    {
        int status = 0;
        // Polls waitpid without blocking until it reaps this child; if WaitUntil's bound passes
        // first the result is nullopt.
        if (!platform::paths::test::WaitUntil(
                platform::dde::test::WithEvents([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }),
                "the assistant ends"))
            return std::nullopt;
        // A normal exit gives its exit code; any other end, such as a signal, gives -1.
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    std::unique_ptr<wxInitializer> m_toolkit;
    platform::paths::test::TempFolder m_temp{"korvanth-link"};
    // Initialised from m_temp, which is declared just above and so is constructed first.
    std::filesystem::path m_root = m_temp.Native();
    platform::win32::DebugSink m_previousSink;
    std::string m_log;
    LinkSender m_sender;
    LinkConsole m_console;
    LinkScene m_scene;
    int m_launches = 0;
    std::vector<pid_t> m_children;
};

} // namespace korvanth::chat::test
