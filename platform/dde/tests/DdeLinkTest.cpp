// The link in two processes: this test serves, korvanth-dde-probe connects.
#include "platform/dde/DdeLink.h"
#include "platform/dde/tests/support/ProbeProcess.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

#include <filesystem>
#include <memory>
#include <sys/stat.h>

namespace fs = std::filesystem;
using platform::dde::test::ProbeProcess;
using platform::dde::test::WithEvents;
using platform::paths::test::WaitUntil;

namespace {

// State shared by the server, its connections and the test; `connection` is cleared by
// OnDisconnect when the peer disconnects.
struct Served {
    std::vector<std::string> executes;
    wxConnection* connection = nullptr;
    bool adviseStarted = false;
};

class ServedConnection : public wxConnection {
public:
    explicit ServedConnection(Served& served) : m_served(served) {}
    bool OnExecute(const wxString&, const void* data, size_t size, wxIPCFormat) override
    {
        m_served.executes.push_back(platform::dde::CopyIpcText(data, size));
        return true;
    }
    bool OnStartAdvise(const wxString&, const wxString&) override
    {
        m_served.adviseStarted = true;
        return true;
    }
    // A connection dropped by the peer clears the shared pointer before deleting itself, so
    // TearDown does not touch it again.
    bool OnDisconnect() override
    {
        m_served.connection = nullptr;
        delete this;
        return true;
    }

private:
    Served& m_served;
};

class TopicServer : public platform::dde::DdeServer {
public:
    explicit TopicServer(Served& served) : m_served(served) {}
    wxConnectionBase* OnAcceptConnection(const wxString& topic) override
    {
        // Only this topic is accepted. Returning null refuses the connection, which the probe
        // reports as "refused" with exit status 2.
        if (topic != "AdTexture")
            return nullptr;
        m_served.connection = new ServedConnection(m_served);
        return m_served.connection;
    }

private:
    Served& m_served;
};

class DdeLinkTest : public ::testing::Test {
protected:
    // XDG_RUNTIME_DIR is set before the toolkit starts and the server registers, so the socket
    // lands under the temporary folder.
    void SetUp() override
    {
        ::setenv("XDG_RUNTIME_DIR", m_runtime.c_str(), 1);
        m_toolkit = std::make_unique<wxInitializer>();
        ASSERT_TRUE(m_toolkit->IsOk());
        m_server = std::make_unique<TopicServer>(m_served);
        // Logging is silenced only for this scope, around Register.
        wxLogNull noLog;
        ASSERT_TRUE(m_server->Register("LinkTest"));
    }
    void TearDown() override
    {
        // A connection still open at the end is closed and deleted here. The server goes next and
        // the toolkit last, since both the server and its connections use it.
        if (m_served.connection) {
            m_served.connection->Disconnect();
            delete m_served.connection;
        }
        m_server.reset();
        m_toolkit.reset();
        ::unsetenv("XDG_RUNTIME_DIR");
    }

    platform::paths::test::TempFolder m_temp{"korvanth-dde-link"};
    fs::path m_runtime = m_temp.Native();
    std::unique_ptr<wxInitializer> m_toolkit;
    Served m_served;
    std::unique_ptr<TopicServer> m_server;
};

} // namespace

TEST_F(DdeLinkTest, TheServiceIsASocketInThePrivateFolder)
{
    struct stat st {};
    // The expected socket path is the runtime folder, then the folder name, then the service name
    // given to Register.
    const fs::path socket = m_runtime / "korvanth" / "LinkTest";
    ASSERT_EQ(::lstat(socket.c_str(), &st), 0);
    EXPECT_TRUE(S_ISSOCK(st.st_mode));
    ASSERT_EQ(::lstat(socket.parent_path().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A known service with an unknown topic is refused by OnAcceptConnection.
    ProbeProcess other({"LinkTest", "Other"});
    EXPECT_EQ(other.WaitExit(), 2);
    EXPECT_TRUE(other.Has("refused"));
    // No socket exists for this service, so the connection fails and the probe exits with 2.
    ProbeProcess missing({"NoSuchService", "AdTexture"});
    EXPECT_EQ(missing.WaitExit(), 2);
}

TEST_F(DdeLinkTest, TextsCrossWithEveryByteAndTheirTerminator)
{
    // The arguments are handled in order, so the advise loop starts before the execute text is
    // sent.
    ProbeProcess probe({"LinkTest", "AdTexture", "--advise", "AdTexture", "--execute", "\xe4\xf6\xfc,x~y"});
    // Waiting for "advise-started" ensures the probe has its advise loop before this side advises.
    ASSERT_TRUE(probe.WaitFor("advise-started"));
    // The execute arrives as a toolkit event in this process, so events must run while waiting for
    // it.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return m_served.executes.size() == 1; }), "the probe's execute arrives"));
    // The bytes are compared exactly as sent, with no conversion in either direction.
    EXPECT_EQ(m_served.executes[0], "\xe4\xf6\xfc,x~y");

    // Set by OnAcceptConnection when the probe connected.
    ASSERT_TRUE(m_served.connection);
    ASSERT_TRUE(platform::dde::AdviseText(*m_served.connection, "AdTexture", "f.png,board,camp"));
    // wxIPC_TEXT (1), the text and its terminating zero.
    EXPECT_TRUE(probe.WaitFor("advise 1 662e706e672c626f6172642c63616d7000"));

    // Dropping the connection on this side is seen on the other.
    m_served.connection->Disconnect();
    // The connection is deleted here and the pointer cleared, so TearDown finds nothing left to
    // close.
    delete m_served.connection;
    m_served.connection = nullptr;
    // Status 0 means the probe saw the disconnect before its wait bound ran out.
    EXPECT_EQ(probe.WaitExit(), 0);
    EXPECT_TRUE(probe.Has("disconnected"));
}
