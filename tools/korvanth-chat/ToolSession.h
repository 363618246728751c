#pragma once
// The session pieces the console programs on the chat module share: the
// connection configured from the options, the connection state and
// presence printed when they change, and the debug log printed line by
// line.

#include "chat/JabberConnection.h"
#include "tools/korvanth-chat/Options.h"

#include <string>

namespace korvanth::chat_tool {

// Prints the connection state and the presence when they changed.
class StateReporter {
public:
    void Report(const chat::JabberConnection& connection);

private:
    bool m_first = true;
    chat::JabberConnection::State m_state = chat::JabberConnection::State::NeverConnected;
    int m_presence = 0;
};

// The debug log, printed as one "debug" line per line of it.
class DebugPrinter {
public:
    void Install();
    // Prints an unfinished last line and stops printing.
    void Finish();

private:
    std::string m_pending;
};

// Server, account and timing from the options; the password is wiped from
// them once the connection holds it.
void ConfigureConnection(chat::JabberConnection& connection, Options& options);

} // namespace korvanth::chat_tool
