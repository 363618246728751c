#pragma once
// What the windows call outside themselves: the running 3D client (the
// client shell), the chat connection they work with and the sound manager.
// Same rules as the chat module's ports (chat/ChatPorts.h): the program
// installs adapters over the real objects at start-up, tests install
// recording fakes; installed objects are not owned, and whoever installs one
// keeps it alive until it is replaced (installing null restores the
// default). Nothing installed means a quiet default: the shell ignores every
// call, the connection is the process-wide JabberConnection::Instance(), the
// sound manager SoundManager::Instance().
//
// One registry for the windows: later ports are added here. What the chat
// module's own ports already carry (the conversation type, the camera-cut
// mode read back, console lines) is called there, not repeated here.

#include <string>

namespace korvanth::chat {
class JabberConnection;
}

namespace korvanth::client {
class SoundManager;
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

    // Closes the buddy conversations and ends the connection; keeps the
    // roster with every buddy offline (true) or empties it (false).
    virtual void LogOut(bool keepRoster) = 0;
    // Releases the current scene and loads the scene file at `path`.
    virtual void LoadScene(const std::string& path) = 0;
    // Replaces the user's own avatar (remote false) or the current buddy's
    // (remote true) by the one at `path`; the old position is kept when
    // asked, else the new avatar stands at the origin. True when it loaded.
    virtual bool LoadAvatar(const std::string& path, bool keepPosition, bool remote) = 0;
    // Re-places the lobby figures on the scene.
    virtual void RelayoutBuddyMeshes() = 0;
    // 1 off, 2 emoticons cut, 3 incoming messages and emoticons cut.
    virtual void SetCameraCuts(int mode) = 0;
    // The speed of the day/night cycle, read every frame.
    virtual float GetDayNightSpeed() = 0;
    virtual void SetDayNightSpeed(float speed) = 0;
};

class GuiPorts {
public:
    static ClientShellPort& Shell();
    static chat::JabberConnection& Connection();
    static client::SoundManager& Sound();

    static void Install(ClientShellPort* port);
    static void Install(chat::JabberConnection* connection);
    static void Install(client::SoundManager* sound);
    // Back to every default.
    static void ResetAll();
};

} // namespace korvanth::gui
