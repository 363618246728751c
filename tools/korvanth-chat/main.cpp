// korvanth-chat: runs the chat module without windows. Every call the module
// makes to the windows, the 3D client, the sound manager and the companion
// program is printed as one line on standard output, as are the debug log
// ("debug: ..."), the received stream text ("recv: ...") and changes of the
// connection state and the user's presence. Commands come as lines on
// standard input.

#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "chat/JabberConnection.h"
#include "platform/win32/DebugOutput.h"
#include "tools/korvanth-chat/Options.h"
#include "tools/korvanth-chat/PrintingPorts.h"
#include "tools/korvanth-chat/StanzaAdapters.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <unistd.h>

using namespace korvanth_chat;

namespace {

const char* StateName(JabberConnection::State state)
{
    switch (state) {
    case JabberConnection::State::NeverConnected: return "never-connected";
    case JabberConnection::State::Disconnected: return "disconnected";
    case JabberConnection::State::Connected: return "connected";
    case JabberConnection::State::LoggedOff: return "logged-off";
    }
    return "?";
}

// Prints the connection state and the presence when they changed.
class StateReporter {
public:
    void Report(const JabberConnection& connection)
    {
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

private:
    bool m_first = true;
    JabberConnection::State m_state = JabberConnection::State::NeverConnected;
    int m_presence = 0;
};

// "VERB JID REST" after the four characters of "VERB ": false (with the
// usage printed) when the JID or the rest is missing.
bool SplitJidAndText(const std::string& line, const char* usage, std::string& jid, std::string& text)
{
    const std::size_t space = line.find(' ', 4);
    if (space == std::string::npos || space == 4) {
        PrintLine("error", usage);
        return false;
    }
    jid = line.substr(4, space - 4);
    text = line.substr(space + 1);
    return true;
}

// Runs one command line; false on "quit".
bool RunCommand(const std::string& line, JabberConnection& connection)
{
    if (line.empty())
        return true;
    if (line == "quit")
        return false;
    std::string jid;
    std::string text;
    if (line.rfind("msg ", 0) == 0) {
        if (SplitJidAndText(line, "usage: msg JID TEXT", jid, text))
            connection.SendChatMessage(jid.c_str(), text);
        return true;
    }
    if (line.rfind("add ", 0) == 0) {
        // What the add-buddy dialog sends: the roster entry, then the request.
        if (SplitJidAndText(line, "usage: add JID NAME", jid, text)) {
            connection.SendRosterAdd(jid, text);
            connection.SendSubscribe(jid);
        }
        return true;
    }
    if (line.rfind("raw ", 0) == 0) {
        connection.Send(line.substr(4));
        return true;
    }
    if (line == "presence online" || line == "presence away") {
        const int kind = line == "presence online" ? 1 : 2;
        connection.presenceState = kind;
        connection.SendPresence(kind);
        return true;
    }
    PrintLine("error", "unknown command: " + OneLine(line));
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    const char* environmentPassword = std::getenv("KORVANTH_PASSWORD");
    if (!ParseOptions(argc, argv, environmentPassword, options, error)) {
        std::fprintf(stderr, "korvanth-chat: %s\n%s", error.c_str(), Usage());
        return 2;
    }
    if (options.help) {
        std::fputs(Usage(), stdout);
        return 0;
    }
    // Programs started from here do not inherit the password.
    ::unsetenv("KORVANTH_PASSWORD");

    std::string pendingDebug;
    platform::win32::SetDebugSink([&pendingDebug](const std::string& text) {
        pendingDebug += text;
        for (std::size_t end = pendingDebug.find('\n'); end != std::string::npos; end = pendingDebug.find('\n')) {
            PrintLine("debug", OneLine(pendingDebug.substr(0, end)));
            pendingDebug.erase(0, end + 1);
        }
    });

    PrintingConsole console;
    PrintingConversations conversations;
    DispatchingGui gui(conversations);
    PrintingFrame frame;
    PrintingAds ads;
    PrintingScene scene;
    PrintingSound sound;
    PrintingCompanion companion;
    FolderContent content;
    content.folder = options.contentFolder;
    content.avatarSetting = options.avatarSetting;
    content.sceneSetting = options.sceneSetting;
    PrintingReceiver receiver;
    ChatPorts::Install(&console);
    ChatPorts::Install(&gui);
    ChatPorts::Install(&scene);
    ChatPorts::Install(&sound);
    ChatPorts::Install(&companion);
    ChatPorts::Install(&content);
    ChatPorts::Install(&receiver);
    StanzaPorts::Install(&conversations);
    StanzaPorts::Install(&frame);
    StanzaPorts::Install(&ads);

    JabberConnection& connection = JabberConnection::Instance();
    connection.SetServer(options.server);
    connection.SetCredentials(options.user, options.password);
    options.password.assign(options.password.size(), '\0');
    connection.SetTimeout(options.timeout);
    connection.SetReconnectInterval(options.reconnectInterval);
    // Set by the test server's script only where it cannot give the server
    // port 5222 in a network namespace of its own.
    if (const char* port = std::getenv("KORVANTH_TEST_CHAT_PORT"); port != nullptr && *port != '\0') {
        const long number = std::strtol(port, nullptr, 10);
        if (number > 0 && number < 65536)
            connection.SetServerPortForTest(static_cast<std::uint16_t>(number));
    }

    StateReporter reporter;
    connection.Connect();
    reporter.Report(connection);

    std::string input;
    bool running = true;
    while (running) {
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 20);
        if (ready > 0) {
            char buffer[4096];
            const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
            if (n > 0) {
                input.append(buffer, static_cast<std::size_t>(n));
            } else if (n == 0 || (errno != EINTR && errno != EAGAIN)) {
                running = false;  // end of input
            }
            for (std::size_t end = input.find('\n'); running && end != std::string::npos; end = input.find('\n')) {
                std::string line = input.substr(0, end);
                input.erase(0, end + 1);
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                running = RunCommand(line, connection);
                reporter.Report(connection);
            }
        }
        connection.Poll();
        reporter.Report(connection);
    }

    connection.Disconnect();
    BuddyList::Instance().SetAllStatus(3);
    reporter.Report(connection);
    if (!pendingDebug.empty())
        PrintLine("debug", OneLine(pendingDebug));
    platform::win32::SetDebugSink({});
    ChatPorts::ResetAll();
    StanzaPorts::ResetAll();
    return 0;
}
