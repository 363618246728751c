#pragma once
// What the windows call outside themselves: the running 3D client (the
// client shell), the main window as the tray icon sees it, the chat
// connection they work with, the sound manager and the accept dialog of file
// offers. Same rules as the chat module's ports (chat/ChatPorts.h): the
// program installs adapters over the real objects at start-up, tests install
// recording fakes; installed objects are not owned, and whoever installs one
// keeps it alive until it is replaced (installing null restores the
// default). Nothing installed means a quiet default: the shell has no host
// frame and ignores every call, the main window is never iconised and
// ignores every call, the connection is the process-wide
// JabberConnection::Instance(), the sound manager SoundManager::Instance(),
// a file offer is dropped with a debug line.
//
// One registry for the windows: later ports are added here. What the chat
// module's own ports already carry (the conversation type, the camera-cut
// mode read back, console lines) is called there, not repeated here.

#include <functional>
#include <string>

class wxFrame;

namespace korvanth::chat {
class JabberConnection;
}

namespace korvanth::client {
class SoundManager;
}

namespace korvanth::gui {

class Conversation;

// The client shell's key numbering, which its key handlers take (the shell
// translates the toolkit's keys into it): Escape 27, F1 to F12 342 to 353.
inline constexpr int ShellKeyEscape = 27;
inline constexpr int ShellKeyF4 = 345;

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
    // Loads the scene file at `path` in place of the current scene; false
    // (the scene shown stays) when it does not load.
    virtual bool LoadScene(const std::string& path) = 0;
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

    // The host frame, parent of the main window's chrome and of the tool
    // windows; null before start-up.
    virtual wxFrame* GetHostFrame() = 0;
    // The user's own avatar plays the named emotion (a name it lacks
    // changes nothing).
    virtual void PlayOwnEmotion(const std::string& name) = 0;
    // The 3D client's key handlers, keys in the shell's numbering (above);
    // the modifiers are read from the keyboard at the time of the call.
    // Escape closes the host frame; F4 iconises and hides it, with Ctrl
    // held closes the current buddy conversation, with Alt the host frame.
    virtual void OnKeyDown(int key) = 0;
    virtual void OnSpecialKeyDown(int key) = 0;

    // The window toggles: a window of that name that is open is retitled
    // "[-destroyed-]" and closed, otherwise a new one is made on the host
    // frame and shown, never modal.
    virtual void ToggleConfigWindow() = 0;
    virtual void ToggleFirstTimeUserDialog() = 0;
    virtual void ToggleAboutWindow() = 0;
    virtual void ToggleEmoticonWindow() = 0;
    virtual void ToggleBuddyWindow() = 0;
    virtual void ToggleStatusWindow() = 0;
    // Shows a notice instead when no buddy of the own network is online.
    virtual void ToggleFileTransferWindow() = 0;
    virtual void ToggleNewVersionDialog(const std::string& message, const std::string& address) = 0;
};

// A shell that does nothing, as before the client starts and after it ends:
// no host frame, no loads, the client's own day/night speed kept. The
// default shell, and a base for fakes that record only some calls.
class QuietClientShell : public ClientShellPort {
public:
    void SwitchConversation(Conversation&) override {}
    void LogOut(bool) override {}
    bool LoadScene(const std::string&) override { return false; }
    bool LoadAvatar(const std::string&, bool, bool) override { return false; }
    void RelayoutBuddyMeshes() override {}
    void SetCameraCuts(int) override {}
    float GetDayNightSpeed() override { return m_dayNightSpeed; }
    void SetDayNightSpeed(float speed) override { m_dayNightSpeed = speed; }
    wxFrame* GetHostFrame() override { return nullptr; }
    void PlayOwnEmotion(const std::string&) override {}
    void OnKeyDown(int) override {}
    void OnSpecialKeyDown(int) override {}
    void ToggleConfigWindow() override {}
    void ToggleFirstTimeUserDialog() override {}
    void ToggleAboutWindow() override {}
    void ToggleEmoticonWindow() override {}
    void ToggleBuddyWindow() override {}
    void ToggleStatusWindow() override {}
    void ToggleFileTransferWindow() override {}
    void ToggleNewVersionDialog(const std::string&, const std::string&) override {}

private:
    float m_dayNightSpeed = 0.3f;
};

// The main window as the tray icon sees it.
class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;
    virtual bool IsIconised() = 0;
    // Iconises the window (true) or brings it back from its icon (false).
    virtual void Iconise(bool iconise) = 0;
    virtual void Show() = 0;
    virtual void Hide() = 0;
    virtual void Raise() = 0;
    // Closes the main window, which shuts the client down.
    virtual void Close() = 0;
};

// The accept dialog of a buddy's file offer.
class FileOfferPort {
public:
    // Called with the local path the user chose to save an accepted file at.
    using Accepted = std::function<void(const std::string& localPath)>;

    virtual ~FileOfferPort() = default;
    // Puts the offer of `file` (a plain file name) from `sender` (the
    // buddy's stored JID) with its message before the user, who answers it
    // now or later; `accepted` runs when the user accepts it, never when
    // the user declines.
    virtual void ShowFileOffer(const std::string& file, const std::string& message, const std::string& sender,
                               Accepted accepted) = 0;
    // Takes back every offer from `sender` (a stored JID, any letter case)
    // that the user has not answered yet, the one shown included: the buddy
    // was blocked or removed. None of them can be accepted any more.
    virtual void WithdrawOffersFrom(const std::string& sender) { (void)sender; }
};

class GuiPorts {
public:
    static ClientShellPort& Shell();
    // The host frame as the tray sees it; without one installed it is never
    // iconised and ignores every call.
    static MainWindowPort& MainWindow();
    static chat::JabberConnection& Connection();
    static client::SoundManager& Sound();
    static FileOfferPort& FileOffer();

    static void Install(ClientShellPort* port);
    static void Install(MainWindowPort* port);
    static void Install(chat::JabberConnection* connection);
    static void Install(client::SoundManager* sound);
    static void Install(FileOfferPort* port);
    // Back to every default.
    static void ResetAll();
};

} // namespace korvanth::gui
