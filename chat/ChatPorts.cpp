/*
 * Backs each ChatPorts accessor with a PortSlot that pairs an installed pointer with a built-in
 * default class. The defaults are quiet objects that drop calls, a performance-counter clock,
 * empty content paths, a companion that reports transfers as started, and a sink forwarding to the
 * process-wide stream parser. Install only stores the raw pointer, without taking ownership, and
 * ResetAll clears all eight.
 */
#include "chat/ChatPorts.h"

#include "chat/PortSlot.h"
#include "chat/XMLCommandParser.h"
#include "platform/win32/Clock.h"

#include <cstdint>

namespace korvanth::chat {

namespace {

class QuietConsole final : public ChatConsolePort {
public:
    void AddWorldLine(const std::string&) override {}
    void AddCurrentLine(const std::string&) override {}
    std::vector<std::string> GetBuddyConversationJids() override { return {}; }
};

class QuietGui final : public GuiCommandPort {
public:
    void OnCommand(short, const char*, int) override {}
};

class QuietScene final : public SceneHooksPort {
public:
    void SetRemoteAvatarTarget(float, float) override {}
    void PlayRemoteEmoticon(const std::string&) override {}
    void NotifyBuddyAvatarChanged(const Buddy&) override {}
    void UpdateConversationType(const Buddy*) override {}
    void NotifyBuddyStatusChanged(const Buddy&) override {}
    void RefreshBuddyWindow() override {}
    void StartCutCamera() override {}
    // Returns 1, the value the port gives for cuts off.
    int GetCameraCuts() override { return 1; }
    void LogOut(bool) override {}
};

class QuietSound final : public SoundPort {
public:
    // False: nothing was played.
    bool PlaySoundFile(const std::string&, bool) override { return false; }
};

// Seconds since the first reading, from the 64-bit monotonic counter, so
// the clock neither wraps nor loses precision however long the client runs.
class ProgramClock final : public ClockPort {
public:
    double Now() override
    {
        // A function-local static, so the epoch is read once, safely across threads, on the first
        // call, and that first Now() returns about 0.
        static const std::int64_t epoch = platform::win32::QueryPerformanceCounter();
        // Subtracting in 64-bit integers before converting keeps the difference exact: 3,000,000
        // ticks at a frequency of 1,000,000 give 3.0 seconds.
        return static_cast<double>(platform::win32::QueryPerformanceCounter() - epoch) /
               static_cast<double>(platform::win32::QueryPerformanceFrequency());
    }
};

class NoContent final : public ContentPathsPort {
public:
    std::string GetAvatarsFolder() override { return ""; }
    std::string GetScenesFolder() override { return ""; }
    // The same "nothing" a missing setting reads as.
    std::string GetAvatarSetting() override { return "nothing"; }
    std::string GetSceneSetting() override { return "nothing"; }
    std::string GetBuddyAvatarFile(const std::string&) override { return ""; }
    std::string GetDefaultScene() override { return ""; }
};

class NoCompanion final : public CompanionLinkPort {
public:
    // By the port's contract an empty string means the upload is on its way.
    std::string RequestUpload(const std::string&, const std::string&) override { return {}; }
    bool RequestDownload(const std::string&, const std::string&) override { return true; }
};

// The stream parser, built the first time the connection needs it.
class StreamParserSink final : public ReceivedTextSink {
public:
    // Each call reaches the parser through XMLCommandParser::Instance(), never through a stored
    // pointer.
    void Feed(const char* text) override { XMLCommandParser::Instance().Feed(text); }
    void Reset() override { XMLCommandParser::Instance().Reset(); }
    bool TakeStreamBroken() override { return XMLCommandParser::Instance().TakeStreamBroken(); }
};

// One slot per port, with the class named second as its default.
PortSlot<ChatConsolePort, QuietConsole> g_console;
PortSlot<GuiCommandPort, QuietGui> g_gui;
PortSlot<SceneHooksPort, QuietScene> g_scene;
PortSlot<SoundPort, QuietSound> g_sound;
PortSlot<ClockPort, ProgramClock> g_clock;
PortSlot<ContentPathsPort, NoContent> g_content;
PortSlot<CompanionLinkPort, NoCompanion> g_companion;
PortSlot<ReceivedTextSink, StreamParserSink> g_received;

} // namespace

ChatConsolePort& ChatPorts::Console() { return g_console.Get(); }
GuiCommandPort& ChatPorts::Gui() { return g_gui.Get(); }
SceneHooksPort& ChatPorts::Scene() { return g_scene.Get(); }
SoundPort& ChatPorts::Sound() { return g_sound.Get(); }
ClockPort& ChatPorts::Clock() { return g_clock.Get(); }
ContentPathsPort& ChatPorts::Content() { return g_content.Get(); }
CompanionLinkPort& ChatPorts::Companion() { return g_companion.Get(); }
ReceivedTextSink& ChatPorts::Received() { return g_received.Get(); }
// Goes past any installed sink to this slot's own StreamParserSink.
ReceivedTextSink& ChatPorts::DefaultReceived() { return g_received.Fallback(); }

// Storing null returns the port to its default.
void ChatPorts::Install(ChatConsolePort* port) { g_console.installed = port; }
void ChatPorts::Install(GuiCommandPort* port) { g_gui.installed = port; }
void ChatPorts::Install(SceneHooksPort* port) { g_scene.installed = port; }
void ChatPorts::Install(SoundPort* port) { g_sound.installed = port; }
void ChatPorts::Install(ClockPort* port) { g_clock.installed = port; }
void ChatPorts::Install(ContentPathsPort* port) { g_content.installed = port; }
void ChatPorts::Install(CompanionLinkPort* port) { g_companion.installed = port; }
void ChatPorts::Install(ReceivedTextSink* sink) { g_received.installed = sink; }

void ChatPorts::ResetAll()
{
    g_console.installed = nullptr;
    g_gui.installed = nullptr;
    g_scene.installed = nullptr;
    g_sound.installed = nullptr;
    g_clock.installed = nullptr;
    g_content.installed = nullptr;
    g_companion.installed = nullptr;
    g_received.installed = nullptr;
}

} // namespace korvanth::chat
