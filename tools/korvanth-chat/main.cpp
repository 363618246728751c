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
#include "tools/korvanth-chat/ToolSession.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <poll.h>
#include <string>
#include <unistd.h>

using namespace korvanth::chat;
using namespace korvanth::chat_tool;

namespace {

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

// Every port of the chat module, each printing what reaches it.
class ToolPorts {
public:
    explicit ToolPorts(const Options& options) : m_gui(m_conversations)
    {
        m_content.folder = options.contentFolder;
        m_content.avatarSetting = options.avatarSetting;
        m_content.sceneSetting = options.sceneSetting;
    }
    void Install()
    {
        ChatPorts::Install(&m_console);
        ChatPorts::Install(&m_gui);
        ChatPorts::Install(&m_scene);
        ChatPorts::Install(&m_sound);
        ChatPorts::Install(&m_companion);
        ChatPorts::Install(&m_content);
        ChatPorts::Install(&m_receiver);
        StanzaPorts::Install(&m_conversations);
        StanzaPorts::Install(&m_frame);
        StanzaPorts::Install(&m_ads);
    }
    static void Reset()
    {
        ChatPorts::ResetAll();
        StanzaPorts::ResetAll();
    }

private:
    PrintingConsole m_console;
    PrintingConversations m_conversations;
    DispatchingGui m_gui;
    PrintingFrame m_frame;
    PrintingAds m_ads;
    PrintingScene m_scene;
    PrintingSound m_sound;
    PrintingCompanion m_companion;
    FolderContent m_content;
    PrintingReceiver m_receiver;
};

// Command lines from standard input, taken as they arrive.
class CommandInput {
public:
    // Waits up to `waitMs` for input and runs each complete line; false once
    // the input has ended or a line said "quit".
    bool RunArrivedCommands(int waitMs, JabberConnection& connection, StateReporter& reporter)
    {
        pollfd entry{STDIN_FILENO, POLLIN, 0};
        if (::poll(&entry, 1, waitMs) <= 0)
            return true;
        bool running = true;
        char buffer[4096];
        const ssize_t n = ::read(STDIN_FILENO, buffer, sizeof buffer);
        if (n > 0)
            m_input.append(buffer, static_cast<std::size_t>(n));
        else if (n == 0 || (errno != EINTR && errno != EAGAIN))
            running = false; // end of input
        for (std::size_t end = m_input.find('\n'); running && end != std::string::npos; end = m_input.find('\n')) {
            std::string line = m_input.substr(0, end);
            m_input.erase(0, end + 1);
            if (!line.empty() && line.back() == '\r')
                line.pop_back();
            running = RunCommand(line, connection);
            reporter.Report(connection);
        }
        return running;
    }

private:
    std::string m_input;
};

// Connects, then polls the connection between commands until the input ends
// or says "quit"; logs off at the end.
void RunSession(JabberConnection& connection)
{
    StateReporter reporter;
    connection.Connect();
    reporter.Report(connection);

    CommandInput input;
    bool running = true;
    while (running) {
        running = input.RunArrivedCommands(20, connection, reporter);
        connection.Poll();
        reporter.Report(connection);
    }

    connection.Disconnect();
    BuddyList::Instance().SetAllStatus(3);
    reporter.Report(connection);
}

} // namespace

int main(int argc, char** argv)
{
    Options options;
    std::string error;
    if (!ParseOptions(argc, argv, std::getenv("KORVANTH_PASSWORD"), options, error)) {
        std::fprintf(stderr, "korvanth-chat: %s\n%s", error.c_str(), Usage());
        return 2;
    }
    if (options.help) {
        std::fputs(Usage(), stdout);
        return 0;
    }
    // Programs started from here do not inherit the password.
    ::unsetenv("KORVANTH_PASSWORD");

    DebugPrinter debug;
    debug.Install();
    ToolPorts ports(options);
    ports.Install();
    JabberConnection& connection = JabberConnection::Instance();
    ConfigureConnection(connection, options);

    RunSession(connection);

    debug.Finish();
    ToolPorts::Reset();
    return 0;
}
