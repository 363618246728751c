#pragma once
// Test stand-in for the client's end of the companion link: serves the link
// in the test process and starts the real Mabrel program in a temporary
// working folder, with a private runtime folder of its own. Client and
// server of the link must live in two processes.

#include "platform/dde/DdeLink.h"
#include "platform/paths/tests/TempFolder.h"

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
    // status, or nothing at the time-out.
    std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout);

    bool WaitConnected(std::chrono::milliseconds timeout);
    bool IsConnected() const;
    bool AdviseStarted() const;
    bool Advise(const std::string& text);
    // Waits until `count` execute texts have arrived.
    bool WaitExecutes(size_t count, std::chrono::milliseconds timeout);
    const std::vector<std::string>& Executes() const;
    // Runs the toolkit's events for a while.
    void Pump(std::chrono::milliseconds duration);

    // The assistant's one-line log, without its line end.
    std::string DebugLine() const;

private:
    platform::paths::testing::TempFolder m_temp{"korvanth-mabrel-test"};
    std::filesystem::path m_root = m_temp.Native();
    std::filesystem::path m_work;
    std::optional<std::string> m_oldRuntime;
    std::unique_ptr<HarnessServer> m_server;
    std::vector<pid_t> m_children;
};

// Helpers for files.
std::string ReadAll(const std::filesystem::path& path);
void WriteAll(const std::filesystem::path& path, const std::string& bytes);
std::string PatternBytes(size_t size, unsigned seed);

} // namespace korvanth::assistant::test
