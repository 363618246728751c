#pragma once
// Everything the chat module calls outside itself goes through the narrow
// interfaces below: the conversations' consoles, the GUI command dispatcher,
// the 3D client's hooks, the sound manager, the program clock, the content
// folders and settings, the companion program's link and the consumer of the
// received stream text. The program installs adapters over the real objects;
// tests install recording fakes. Nothing installed means a quiet default
// (lines and commands are dropped, the clock is the real program clock, every
// setting reads "nothing").
//
// Installed objects are not owned; whoever installs one keeps it alive until
// it is replaced (installing null restores the default).

#include <string>
#include <vector>

namespace korvanth::chat {

class Buddy;

// The conversation manager's consoles and conversations.
class ChatConsolePort {
public:
    virtual ~ChatConsolePort() = default;
    // A system line (kind 0) in the world conversation's console.
    virtual void AddWorldLine(const std::string& text) = 0;
    // A system line in the current conversation's console (the world console
    // again when the world conversation is current).
    virtual void AddCurrentLine(const std::string& text) = 0;
    // The buddy JIDs of the open buddy conversations (all but the world
    // conversation), in conversation order.
    virtual std::vector<std::string> GetBuddyConversationJids() = 0;
};

// The GUI command dispatcher: code, payload (null or fields joined by ","),
// payload length (0 without payload). Performed before it returns.
class GuiCommandPort {
public:
    virtual ~GuiCommandPort() = default;
    virtual void OnCommand(short code, const char* payload, int length) = 0;
};

// The running 3D client. A buddy passed here is only valid during the call;
// adapters that need it later keep its JID.
class SceneHooksPort {
public:
    virtual ~SceneHooksPort() = default;
    virtual void SetRemoteAvatarTarget(float x, float y) = 0;
    virtual void PlayRemoteEmoticon(const std::string& emotion) = 0;
    virtual void NotifyBuddyAvatarChanged(const Buddy& buddy) = 0;
    // Null: the current conversation.
    virtual void UpdateConversationType(const Buddy* buddy) = 0;
    virtual void NotifyBuddyStatusChanged(const Buddy& buddy) = 0;
    virtual void RefreshBuddyWindow() = 0;
    virtual void StartCutCamera() = 0;
    // 1 off, 2 emoticons cut, 3 incoming messages and emoticons cut.
    virtual int GetCameraCuts() = 0;
    // The connection was ended for the user (the account logged in
    // elsewhere): close the buddy conversations and mark the roster offline
    // (keepRoster) or empty it.
    virtual void LogOut(bool keepRoster) = 0;
};

class SoundPort {
public:
    virtual ~SoundPort() = default;
    // Plays a wave file of the sound folder without waiting.
    virtual bool PlaySoundFile(const std::string& name, bool loop) = 0;
};

// The program clock in seconds; it measures every interval of the module.
class ClockPort {
public:
    virtual ~ClockPort() = default;
    virtual double Now() = 0;
};

// Content folders and the user's content choices.
class ContentPathsPort {
public:
    virtual ~ContentPathsPort() = default;
    // Program folder + "\avatars" and + "\scenes" (internal path form).
    virtual std::string GetAvatarsFolder() = 0;
    virtual std::string GetScenesFolder() = 0;
    // The settings "avatar" and "scene" of section "Chat"; "nothing" when missing.
    virtual std::string GetAvatarSetting() = 0;
    virtual std::string GetSceneSetting() = 0;
    // The avatar file kept for a buddy (chosen and stored on first sight).
    virtual std::string GetBuddyAvatarFile(const std::string& jid) = 0;
    // The first scene file of the scenes folder.
    virtual std::string GetDefaultScene() = 0;
};

// The companion program's link (file transfers).
class CompanionLinkPort {
public:
    virtual ~CompanionLinkPort() = default;
    // The file is not sent: the line that told the user why (in the current
    // console); empty when the file is on its way.
    virtual std::string RequestUpload(const std::string& localPath, const std::string& notification) = 0;
    // False when the file is not received; the user has been told why.
    virtual bool RequestDownload(const std::string& remoteName, const std::string& localPath) = 0;
};

// Consumer of the text the connection receives: the stream parser.
class ReceivedTextSink {
public:
    virtual ~ReceivedTextSink() = default;
    // One received chunk, zero-terminated; chunks may end inside a stanza.
    virtual void Feed(const char* text) = 0;
    // Forget any pending partial text (new socket, disconnect).
    virtual void Reset() = 0;
    // True once after text arrived that can never become a stanza; the
    // connection then treats the stream as lost.
    virtual bool TakeStreamBroken() { return false; }
};

class ChatPorts {
public:
    static ChatConsolePort& Console();
    static GuiCommandPort& Gui();
    static SceneHooksPort& Scene();
    static SoundPort& Sound();
    static ClockPort& Clock();
    static ContentPathsPort& Content();
    static CompanionLinkPort& Companion();
    static ReceivedTextSink& Received();
    // The built-in consumer of received text (the stream parser once it is
    // part of the module), whatever is installed; a sink installed on top,
    // such as a tracing one, hands the text on to it.
    static ReceivedTextSink& DefaultReceived();

    static void Install(ChatConsolePort* port);
    static void Install(GuiCommandPort* port);
    static void Install(SceneHooksPort* port);
    static void Install(SoundPort* port);
    static void Install(ClockPort* port);
    static void Install(ContentPathsPort* port);
    static void Install(CompanionLinkPort* port);
    static void Install(ReceivedTextSink* sink);
    // Back to every default.
    static void ResetAll();
};

} // namespace korvanth::chat
