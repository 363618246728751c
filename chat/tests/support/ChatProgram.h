#pragma once
// Helpers of the tests against a real Prosody server: a korvanth-chat
// process driven through pipes, and the fixture that finds the server that
// prosody-service.sh started. Header only; a test target that includes it
// defines KORVANTH_CHAT_PROGRAM (the korvanth-chat to run).

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <gtest/gtest.h>
#include <poll.h>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "platform/paths/tests/support/WaitUntil.h"

namespace korvanth::chat::test {

using platform::paths::test::WaitBound;
using platform::paths::test::WaitUntil;

inline std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

// One korvanth-chat process (or another program on the chat module taking
// its options) with its standard input and output on pipes.
class ChatProgram {
public:
    ChatProgram(const std::string& name, std::vector<std::string> arguments, const std::string& passwordEnv,
                std::string executable = KORVANTH_CHAT_PROGRAM)
        : m_name(name)
    {
        int input[2];
        int output[2];
        EXPECT_EQ(::pipe2(input, O_CLOEXEC), 0);
        EXPECT_EQ(::pipe2(output, O_CLOEXEC), 0);
        // Everything the child needs is made before the fork.
        std::vector<char*> argv;
        argv.push_back(executable.data());
        for (std::string& argument : arguments)
            argv.push_back(argument.data());
        argv.push_back(nullptr);
        m_pid = ::fork();
        if (m_pid == 0) {
            ::dup2(input[0], STDIN_FILENO);
            ::dup2(output[1], STDOUT_FILENO);
            ::dup2(output[1], STDERR_FILENO);
            if (passwordEnv.empty())
                ::unsetenv("KORVANTH_PASSWORD");
            else
                ::setenv("KORVANTH_PASSWORD", passwordEnv.c_str(), 1);
            ::execv(executable.c_str(), argv.data());
            ::_exit(127);
        }
        ::close(input[0]);
        ::close(output[1]);
        m_input = input[1];
        m_output = output[0];
    }

    ~ChatProgram()
    {
        Quit();
        ::close(m_input);
        ::close(m_output);
    }

    void Write(const std::string& line)
    {
        const std::string text = line + "\n";
        EXPECT_EQ(::write(m_input, text.data(), text.size()), static_cast<ssize_t>(text.size()));
    }

    // Waits for a line holding every one of `parts`, reading from where the
    // last wait stopped. The line, or "" when none came within bound.
    std::string WaitFor(const std::vector<std::string>& parts, std::chrono::milliseconds bound = WaitBound)
    {
        return WaitFor(
            [&](const std::string& line) {
                for (const std::string& part : parts) {
                    if (line.find(part) == std::string::npos)
                        return false;
                }
                return true;
            },
            bound);
    }

    // Waits for a received start tag of `element` carrying every one of
    // `attributes` (the server writes attributes in any order).
    std::string WaitForTag(const std::string& element, const std::vector<std::string>& attributes)
    {
        return WaitFor(
            [&](const std::string& line) {
                if (line.rfind("recv: ", 0) != 0)
                    return false;
                const std::string open = "<" + element;
                for (std::size_t at = line.find(open); at != std::string::npos; at = line.find(open, at + 1)) {
                    const std::string tag = line.substr(at, line.find('>', at) - at);
                    if (tag.size() > open.size() && tag[open.size()] != ' ' && tag[open.size()] != '/')
                        continue;
                    bool all = true;
                    for (const std::string& attribute : attributes)
                        all = all && tag.find(attribute) != std::string::npos;
                    if (all)
                        return true;
                }
                return false;
            },
            WaitBound);
    }

    template <typename Predicate>
    std::string WaitFor(Predicate matches, std::chrono::milliseconds bound)
    {
        std::string found;
        WaitUntil(
            [&] {
                while (m_next < m_lines.size()) {
                    const std::string& line = m_lines[m_next++];
                    if (matches(line)) {
                        found = line;
                        return true;
                    }
                }
                // A program that has closed its output prints nothing more.
                return !ReadSome(50) && m_closed;
            },
            m_name + " prints the awaited line", bound);
        return found;
    }

    // Makes the next wait look at every line again.
    void Rewind() { m_next = 0; }

    // Everything the program printed so far (for failure messages and
    // whole-output checks).
    std::string Output()
    {
        while (ReadSome(0)) {}
        std::string all;
        for (const std::string& line : m_lines)
            all += m_name + "| " + line + "\n";
        return all;
    }

    // Sends "quit" (or, with `terminate`, the termination signal) and waits
    // (bounded) for the exit; kills the process by its id when it does not
    // end. The exit status, or -1 when killed.
    int Quit(bool terminate = false)
    {
        if (m_pid <= 0)
            return m_status;
        if (terminate) {
            ::kill(m_pid, SIGTERM);
        } else {
            const std::string text = "quit\n";
            [[maybe_unused]] const ssize_t ignored = ::write(m_input, text.data(), text.size());
        }
        int status = 0;
        const bool ended = WaitUntil(
            [&] {
                if (::waitpid(m_pid, &status, WNOHANG) == m_pid)
                    return true;
                ReadSome(50);
                return false;
            },
            m_name + " ends");
        if (ended) {
            m_pid = 0;
            m_status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return m_status;
        }
        ::kill(m_pid, SIGKILL);
        ::waitpid(m_pid, nullptr, 0);
        m_pid = 0;
        m_status = -1;
        return m_status;
    }

private:
    bool ReadSome(int milliseconds)
    {
        pollfd entry{m_output, POLLIN, 0};
        if (::poll(&entry, 1, milliseconds) <= 0)
            return false;
        char buffer[65536];
        const ssize_t n = ::read(m_output, buffer, sizeof buffer);
        if (n == 0)
            m_closed = true;
        if (n <= 0)
            return false;
        m_partial.append(buffer, static_cast<std::size_t>(n));
        for (std::size_t end = m_partial.find('\n'); end != std::string::npos; end = m_partial.find('\n')) {
            m_lines.push_back(m_partial.substr(0, end));
            m_partial.erase(0, end + 1);
        }
        return true;
    }

    std::string m_name;
    pid_t m_pid = -1;
    int m_status = -1;
    int m_input = -1;
    int m_output = -1;
    std::string m_partial;
    bool m_closed = false;
    std::vector<std::string> m_lines;
    std::size_t m_next = 0;
};

class ProsodyLive : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = Env("KORVANTH_PROSODY_DIR");
        if (m_dir.empty())
            GTEST_SKIP() << "run through prosody-service.sh";
    }

    std::string ServerLog() const
    {
        std::ifstream file(m_dir + "/prosody.log");
        std::stringstream text;
        text << file.rdbuf();
        return text.str();
    }

    // Starts or stops the server through the service script.
    void Service(const char* action)
    {
        const pid_t pid = ::fork();
        if (pid == 0) {
            const std::string script = Env("KORVANTH_PROSODY_SERVICE");
            ::execl("/bin/bash", "bash", script.c_str(), action, m_dir.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        int status = 0;
        ::waitpid(pid, &status, 0);
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << action;
    }

    std::string m_dir;
};

inline std::string WaitForLogin(ChatProgram& program)
{
    return program.WaitForTag("iq", {"id='auth2'", "type='result'"});
}

} // namespace korvanth::chat::test
