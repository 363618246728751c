// A stand-alone peer of the link for tests that need the other end in a
// second process:
//
//   korvanth-dde-probe <service> <topic> [--advise <item>] [--execute <text>]...
//
// Connects, optionally starts an advise loop and sends execute texts, then
// reports on stdout, one line each: "refused", "connected",
// "advise-started" / "advise-failed", "advise <hex bytes as received>",
// "disconnected". It ends when the other side disconnects (status 0), when
// the connection is refused (2) or after the tests' wait bound (3).
#include "platform/dde/DdeLink.h"
#include "platform/dde/tests/support/WithEvents.h"
#include "platform/paths/tests/support/WaitUntil.h"

#include <wx/init.h>
#include <wx/log.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool g_disconnected = false;

void Say(const std::string& line)
{
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

class ProbeConnection : public wxConnection {
public:
    bool OnAdvise(const wxString&, const wxString&, const void* data, size_t size, wxIPCFormat format) override
    {
        static const char hex[] = "0123456789abcdef";
        std::string line = "advise " + std::to_string(static_cast<int>(format)) + " ";
        const auto* bytes = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < size; ++i) {
            line += hex[bytes[i] >> 4];
            line += hex[bytes[i] & 15];
        }
        Say(line);
        return true;
    }
    bool OnDisconnect() override
    {
        g_disconnected = true;
        Say("disconnected");
        return true;  // kept until the end of main
    }
};

class ProbeClient : public platform::dde::DdeClient {
public:
    wxConnectionBase* OnMakeConnection() override { return new ProbeConnection; }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3)
        return 64;
    wxInitializer toolkit;
    if (!toolkit.IsOk())
        return 65;
    wxLogNull noLog;
    ProbeClient client;
    wxConnectionBase* connection = client.Connect(argv[1], argv[2]);
    if (!connection) {
        Say("refused");
        return 2;
    }
    Say("connected");
    for (int i = 3; i + 1 < argc; i += 2) {
        if (std::strcmp(argv[i], "--advise") == 0)
            Say(connection->StartAdvise(argv[i + 1]) ? "advise-started" : "advise-failed");
        else if (std::strcmp(argv[i], "--execute") == 0)
            platform::dde::ExecuteText(*connection, argv[i + 1]);
    }
    const bool ended = platform::paths::test::WaitUntil(platform::dde::test::WithEvents([] { return g_disconnected; }),
                                                        "the other side disconnects");
    if (!g_disconnected)
        connection->Disconnect();
    delete connection;
    return ended ? 0 : 3;
}
