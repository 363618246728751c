/*
 * Runs the client's end of the link for tests. HarnessServer registers the service in the test
 * process, accepts only topic "AdTexture" and records every execute text and whether an advise
 * loop started. MabrelHarness starts the Mabrel binary in its working folder, with XDG_RUNTIME_DIR
 * pointed at a private folder. It then polls through the toolkit's events for the connection, the
 * answers and the process's exit. StartServer has to come before Launch for the assistant to find
 * a client. The destructor drops the server, ends children still running and restores the
 * environment.
 */
#include "assistant/tests/support/MabrelHarness.h"

#include "platform/dde/tests/support/WithEvents.h"
#include "platform/paths/tests/support/WaitUntil.h"

#include <wx/log.h>

#include <csignal>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The environment is passed explicitly to posix_spawn, so the child sees the XDG_RUNTIME_DIR set
// by the constructor.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace korvanth::assistant::test {

class HarnessConnection;

class HarnessServer : public platform::dde::DdeServer {
public:
    ~HarnessServer() override { DropConnection(); }

    wxConnectionBase* OnAcceptConnection(const wxString& topic) override;

    void DropConnection();

    // At most one current connection. It is created in OnAcceptConnection and either deleted by
    // DropConnection or deletes itself in OnDisconnect.
    HarnessConnection* connection = nullptr;
    bool adviseStarted = false;
    std::vector<std::string> executes;
};

class HarnessConnection : public wxConnection {
public:
    explicit HarnessConnection(HarnessServer* server) : m_server(server) {}

    // Records each execute text unless the connection has been detached from a server that is
    // going away.
    bool OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat) override
    {
        if (m_server)
            m_server->executes.push_back(platform::dde::CopyIpcText(data, size));
        return true;
    }
    bool OnStartAdvise(const wxString&, const wxString&) override
    {
        if (m_server)
            m_server->adviseStarted = true;
        return true;
    }
    bool OnDisconnect() override
    {
        // Clears the server's pointer only when this is still the current connection, then frees
        // itself; nothing may use this object after it returns.
        if (m_server && m_server->connection == this)
            m_server->connection = nullptr;
        delete this;
        return true;
    }
    void Detach() { m_server = nullptr; }

private:
    HarnessServer* m_server;
};

wxConnectionBase* HarnessServer::OnAcceptConnection(const wxString& topic)
{
    // Any other topic is refused by returning no connection.
    if (topic != "AdTexture")
        return nullptr;
    // A new connection replaces the old one, and the advise flag starts over for it.
    DropConnection();
    adviseStarted = false;
    connection = new HarnessConnection(this);
    return connection;
}

void HarnessServer::DropConnection()
{
    if (!connection)
        return;
    // The field is cleared and the connection detached first, so that none of its callbacks reach
    // this server again before it is deleted here.
    HarnessConnection* old = connection;
    connection = nullptr;
    old->Detach();
    old->Disconnect();
    delete old;
}

// ------------------------------------------------------------ harness

MabrelHarness::MabrelHarness()
{
    // The working folder is where the assistant is started, where its settings are written and
    // where it puts its cache and log.
    m_work = m_root / "program";
    fs::create_directories(m_work);
    fs::create_directory(m_root / "runtime");
    // The runtime folder is owner-only, as the XDG base directory rules require of a runtime
    // folder.
    fs::permissions(m_root / "runtime", fs::perms::owner_all, fs::perm_options::replace);
    // The old value is saved so the destructor can restore it, or unset the variable if there was
    // none.
    if (const char* old = std::getenv("XDG_RUNTIME_DIR"))
        m_oldRuntime = old;
    ::setenv("XDG_RUNTIME_DIR", (m_root / "runtime").c_str(), 1);
}

MabrelHarness::~MabrelHarness()
{
    StopServer();
    for (pid_t pid : m_children) {
        // WNOHANG returns 0 only while the child still runs. Those are sent SIGTERM and reaped;
        // children already reaped by WaitExit are skipped.
        if (::waitpid(pid, nullptr, WNOHANG) == 0) {
            ::kill(pid, SIGTERM);
            ::waitpid(pid, nullptr, 0);
        }
    }
    if (m_oldRuntime)
        ::setenv("XDG_RUNTIME_DIR", m_oldRuntime->c_str(), 1);
    else
        ::unsetenv("XDG_RUNTIME_DIR");
}

void MabrelHarness::WriteTransferSettings(const std::string& ftpHost, const std::string& ftpPassword,
                                          const std::string& webHost)
{
    WriteAll(m_work / "korvanth.ini", "[Transfer]\nftp_host=" + ftpHost + "\nftp_password=" +
                                          ftpPassword + "\nweb_host=" + webHost + "\n");
}

bool MabrelHarness::StartServer()
{
    // Keeps toolkit log messages out of the test output while registering.
    wxLogNull noLog;
    m_server = std::make_unique<HarnessServer>();
    // A failed registration leaves no server, so IsConnected and Executes stay empty.
    if (!m_server->Register("AdServerClient")) {
        m_server.reset();
        return false;
    }
    return true;
}

void MabrelHarness::StopServer()
{
    m_server.reset();
}

pid_t MabrelHarness::Launch()
{
    const std::string program = std::string(KORVANTH_BINARY_DIR) + "/bin/Mabrel";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes to the working folder before exec, so relative paths in the assistant
    // resolve there.
    posix_spawn_file_actions_addchdir_np(&actions, m_work.c_str());
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    pid_t pid = -1;
    if (::posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0)
        pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    // Only started children are remembered for the destructor to end.
    if (pid > 0)
        m_children.push_back(pid);
    return pid;
}

std::optional<int> MabrelHarness::WaitExit(pid_t pid)
{
    int status = 0;
    const bool ended = platform::paths::test::WaitUntil(
        platform::dde::test::WithEvents([&] { return ::waitpid(pid, &status, WNOHANG) == pid; }), "Mabrel ends");
    if (!ended)
        return std::nullopt;
    // A signal death maps to 128 plus the signal, so SIGTERM (15) gives 143 and cannot pass for a
    // clean exit 0.
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

::testing::AssertionResult MabrelHarness::WaitConnected()
{
    return platform::paths::test::WaitUntil(
        platform::dde::test::WithEvents([&] { return IsConnected() && AdviseStarted(); }),
        "Mabrel connects and starts its advise loop");
}

bool MabrelHarness::IsConnected() const { return m_server && m_server->connection; }
bool MabrelHarness::AdviseStarted() const { return m_server && m_server->adviseStarted; }

bool MabrelHarness::Advise(const std::string& text)
{
    // False without a connection, so a test can assert on the send.
    return IsConnected() && platform::dde::AdviseText(*m_server->connection, "AdTexture", text);
}

::testing::AssertionResult MabrelHarness::WaitExecutes(size_t count)
{
    return platform::paths::test::WaitUntil(
        platform::dde::test::WithEvents([&] { return m_server && m_server->executes.size() >= count; }),
        std::to_string(count) + " execute texts have arrived");
}

const std::vector<std::string>& MabrelHarness::Executes() const
{
    // A static empty list gives a valid reference even after StopServer has dropped the recorded
    // texts.
    static const std::vector<std::string> none;
    return m_server ? m_server->executes : none;
}

void MabrelHarness::Pump(std::chrono::milliseconds duration)
{
    // The predicate never holds, so events run for the whole duration.
    platform::dde::PumpEventsUntil([] { return false; }, duration);
}

std::string MabrelHarness::DebugLine() const
{
    // The log keeps one line. A missing file reads as empty text.
    std::string text = ReadAll(m_work / "debug.txt");
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

} // namespace korvanth::assistant::test
