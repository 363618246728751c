/*
 * Spawns the probe program with its standard output on a pipe, reads that pipe without blocking,
 * and splits what arrives into lines. WaitFor and WaitExit poll through WithEvents, so the test's
 * own toolkit events run between reads and the server side keeps answering the probe while the
 * test waits. The destructor terminates and reaps any probe whose exit was never observed.
 */
#pragma once
// Runs korvanth-dde-probe as a second process and collects its report lines
// while the caller's toolkit events keep running.

#include "platform/dde/DdeLink.h"
#include "platform/dde/tests/support/WithEvents.h"
#include "platform/paths/tests/support/WaitUntil.h"

#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace platform::dde::test {

class ProbeProcess {
public:
    explicit ProbeProcess(const std::vector<std::string>& args)
    {
        int fds[2];
        // Both ends are close-on-exec; the dup2 onto descriptor 1 in the child yields a copy
        // without that flag, so the probe keeps its stdout. If pipe2 fails, m_pid and m_out stay
        // -1, Read finds nothing and WaitExit times out.
        if (::pipe2(fds, O_CLOEXEC) != 0)
            return;
        const std::string program = std::string(KORVANTH_BINARY_DIR) + "/bin/korvanth-dde-probe";
        std::vector<std::string> all = {program};
        all.insert(all.end(), args.begin(), args.end());
        // The pointers refer into `all`, which outlives the posix_spawn call.
        std::vector<char*> argv;
        for (auto& a : all)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
        // Passing environ lets the child inherit the XDG_RUNTIME_DIR set by the test, so it
        // resolves the same private folder.
        if (::posix_spawn(&m_pid, program.c_str(), &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
        ::fcntl(m_out, F_SETFL, O_NONBLOCK);
    }
    ~ProbeProcess()
    {
        // Only a probe whose exit was not yet collected is sent SIGTERM and then reaped.
        if (m_pid > 0 && !m_status) {
            ::kill(m_pid, SIGTERM);
            ::waitpid(m_pid, nullptr, 0);
        }
        if (m_out >= 0)
            ::close(m_out);
    }
    ProbeProcess(const ProbeProcess&) = delete;
    ProbeProcess& operator=(const ProbeProcess&) = delete;

    // Waits, running events, until the probe has reported `line`.
    ::testing::AssertionResult WaitFor(const std::string& line)
    {
        // clang-format off
        return paths::test::WaitUntil(WithEvents([&] { Read(); return Has(line); }),
                                      "the probe reports \"" + line + "\"");
        // clang-format on
    }
    // Waits, running events, for the probe to end; its exit status (nothing
    // when it did not end within the bound).
    std::optional<int> WaitExit()
    {
        // clang-format off
        EXPECT_TRUE(paths::test::WaitUntil(WithEvents([&] {
            Read();
            int status = 0;
            // WNOHANG keeps the poll from blocking; once a status is recorded, waitpid is not
            // called again.
            if (!m_status && m_pid > 0 && ::waitpid(m_pid, &status, WNOHANG) == m_pid)
                m_status = WIFEXITED(status) ? WEXITSTATUS(status) : 128;
            return m_status.has_value();
        }), "the probe ends"));
        // clang-format on
        Read();
        return m_status;
    }
    bool Has(const std::string& line) const
    {
        for (const auto& l : m_lines)
            if (l == line)
                return true;
        return false;
    }
    const std::vector<std::string>& Lines() const { return m_lines; }

private:
    void Read()
    {
        char buffer[4096];
        ssize_t n;
        // The loop stops on end of file (0) or when the pipe is empty (-1 with EAGAIN).
        while (m_out >= 0 && (n = ::read(m_out, buffer, sizeof buffer)) > 0)
            m_pending.append(buffer, static_cast<size_t>(n));
        size_t end;
        // A partial line stays in m_pending until its newline arrives.
        while ((end = m_pending.find('\n')) != std::string::npos) {
            m_lines.push_back(m_pending.substr(0, end));
            m_pending.erase(0, end + 1);
        }
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_pending;
    std::vector<std::string> m_lines;
    std::optional<int> m_status;
};

} // namespace platform::dde::test
