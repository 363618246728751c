#pragma once
// Test stand-in for the client's end of the companion link: serves the link
// in the test process and starts the real Mabrel program in a temporary
// working folder, with a private runtime folder of its own. Client and
// server of the link must live in two processes.

#include "platform/dde/DdeLink.h"
#include "platform/paths/tests/support/FileBytes.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace korvanth::assistant::test {

class HarnessServer;

class MabrelHarness {
public:
    MabrelHarness();
    ~MabrelHarness();

    const std::filesystem::path& Work() const { return m_work; }
    // Writes section "Transfer" of the working folder's settings file.
    void WriteTransferSettings(const std::string& ftpHost, const std::string& ftpPassword,
                               const std::string& webHost);

    bool StartServer();
    // Drops the connection (so the assistant sees the disconnect) and the
    // server.
    void StopServer();

    // Starts Mabrel in the working folder; its PID.
    pid_t Launch();
    // Waits (running the toolkit's events) for the process to end; its exit
    // status, or nothing when it did not end within the tests' wait bound.
    std::optional<int> WaitExit(pid_t pid);

    // Waits (running the toolkit's events) until the assistant is connected
    // and has started its advise loop.
    ::testing::AssertionResult WaitConnected();
    bool IsConnected() const;
    bool AdviseStarted() const;
    bool Advise(const std::string& text);
    // Waits until `count` execute texts have arrived.
    ::testing::AssertionResult WaitExecutes(size_t count);
    const std::vector<std::string>& Executes() const;
    // Runs the toolkit's events for a while.
    void Pump(std::chrono::milliseconds duration);

    // The assistant's one-line log, without its line end.
    std::string DebugLine() const;

private:
    platform::paths::test::TempFolder m_temp{"korvanth-mabrel-test"};
    std::filesystem::path m_root = m_temp.Native();
    std::filesystem::path m_work;
    std::optional<std::string> m_oldRuntime;
    std::unique_ptr<HarnessServer> m_server;
    std::vector<pid_t> m_children;
};

// Helpers for files.
using platform::paths::test::PatternBytes;
using platform::paths::test::ReadAll;
using platform::paths::test::WriteAll;

} // namespace korvanth::assistant::test
