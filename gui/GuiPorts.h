#pragma once
// What the windows call outside themselves: the running 3D client (the
// client shell) and the chat connection they work with. Same rules as the
// chat module's ports (chat/ChatPorts.h): the program installs adapters over
// the real objects at start-up, tests install recording fakes; installed
// objects are not owned, and whoever installs one keeps it alive until it is
// replaced (installing null restores the default). Nothing installed means a
// quiet default: the shell ignores every call, the connection is the
// process-wide JabberConnection::Instance().
//
// One registry for the windows: later ports are added here.

namespace korvanth::chat {
class JabberConnection;
}

namespace korvanth::gui {

class Conversation;

// The 3D client's operations the windows call.
class ClientShellPort {
public:
    virtual ~ClientShellPort() = default;
    // Called by the conversation manager after the old console is hidden and
    // before `target` becomes current: the 3D view leaves the conversation
    // still current and builds the target's. No result is relied on.
    virtual void SwitchConversation(Conversation& target) = 0;
};

class GuiPorts {
public:
    static ClientShellPort& Shell();
    static chat::JabberConnection& Connection();

    static void Install(ClientShellPort* port);
    static void Install(chat::JabberConnection* connection);
    // Back to every default.
    static void ResetAll();
};

} // namespace korvanth::gui
