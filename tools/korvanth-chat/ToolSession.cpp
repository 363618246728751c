/*
 * StateReporter keeps the last state and presence it printed and prints only on a change, with
 * both printed on the first call. DebugPrinter installs a debug sink that buffers text and prints
 * each complete line; Finish prints the rest and removes the sink. ConfigureConnection copies the
 * options into the connection and then wipes the password from them.
 */
#include "tools/korvanth-chat/ToolSession.h"

#include "platform/win32/DebugOutput.h"
#include "tools/korvanth-chat/PrintingPorts.h"

#include <cstdint>
#include <cstdlib>

namespace korvanth::chat_tool {

using chat::JabberConnection;

namespace {

const char* StateName(JabberConnection::State state)
{
    switch (state) {
    case JabberConnection::State::NeverConnected: return "never-connected";
    case JabberConnection::State::Disconnected: return "disconnected";
    case JabberConnection::State::Connected: return "connected";
    case JabberConnection::State::LoggedOff: return "logged-off";
    }
    // Covers any value outside the four named states.
    return "?";
}

} // namespace

void StateReporter::Report(const JabberConnection& connection)
{
    // m_first makes the first call print both lines even when they equal the initial
    // NeverConnected and 0.
    if (connection.GetState() != m_state || m_first) {
        m_state = connection.GetState();
        PrintLine("state", StateName(m_state));
    }
    if (connection.presenceState != m_presence || m_first) {
        m_presence = connection.presenceState;
        PrintLine("presence", std::to_string(m_presence));
    }
    m_first = false;
}

void DebugPrinter::Install()
{
    platform::win32::SetDebugSink([this](const std::string& text) {
        m_pending += text;
        // Example: receiving "a\nb" prints "a" and keeps "b". A later "c\n" then prints "bc".
        for (std::size_t end = m_pending.find('\n'); end != std::string::npos; end = m_pending.find('\n')) {
            PrintLine("debug", OneLine(m_pending.substr(0, end)));
            m_pending.erase(0, end + 1);
        }
    });
}

void DebugPrinter::Finish()
{
    if (!m_pending.empty())
        PrintLine("debug", OneLine(m_pending));
    m_pending.clear();
    // The sink captures this, so Finish must run before the DebugPrinter is destroyed.
    platform::win32::SetDebugSink({});
}

void ConfigureConnection(JabberConnection& connection, Options& options)
{
    connection.SetServer(options.server);
    connection.SetCredentials(options.user, options.password);
    // The characters are overwritten in place only after SetCredentials has taken the password.
    options.password.assign(options.password.size(), '\0');
    connection.SetTimeout(options.timeout);
    connection.SetReconnectInterval(options.reconnectInterval);
    // Set by the test server's script only where it cannot give the server
    // port 5222 in a network namespace of its own.
    if (const char* port = std::getenv("KORVANTH_TEST_CHAT_PORT"); port != nullptr && *port != '\0') {
        // No end check is made: "8080x" gives 8080, while text with no digits gives 0 and fails
        // the range test.
        const long number = std::strtol(port, nullptr, 10);
        if (number > 0 && number < 65536)
            connection.SetServerPortForTest(static_cast<std::uint16_t>(number));
    }
}

} // namespace korvanth::chat_tool
