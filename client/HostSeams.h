#pragma once
// The host's services the client framework uses, each behind a small
// interface whose default is the real thing: the program clock and the
// high-resolution counter, the pause of an iconised frame, the modifier
// keys, the message box and process exit of the fatal paths, the making of
// the renderer and its camera, and whether a tray icon can be shown. Tests
// install their own (fake clocks, a recording message box, a recording
// renderer without a window). Installed objects are not owned; installing
// null restores the default.

#include "engine/core/RefPointer.h"

#include <cstdint>
#include <string>

class wxWindow;

namespace Tnx {
class Camera;
class Renderer;
} // namespace Tnx

namespace korvanth::client {

class HostClock {
public:
    virtual ~HostClock() = default;
    // The millisecond clock of the program (it counts from the first call).
    virtual std::uint32_t Milliseconds();
    // The high-resolution counter and its ticks per second; a frequency of
    // 0 means there is no such counter.
    virtual std::int64_t Counter();
    virtual std::int64_t CounterFrequency();
    // The pause of an idle event while the frame is iconised.
    virtual void Sleep(int milliseconds);
};

enum class ModifierKey { Shift, Control, Alt };

class ModifierKeys {
public:
    virtual ~ModifierKeys() = default;
    // Whether the key is held now.
    virtual bool IsDown(ModifierKey key);
};

class FatalPaths {
public:
    virtual ~FatalPaths() = default;
    // A modal message box without parent, with an OK button.
    virtual void ShowMessage(const std::string& text, const std::string& caption);
    // Ends the process with `status`, running the exit steps. (A test's
    // replacement may return; callers then return at once.)
    virtual void Exit(int status);
};

class ViewFactory {
public:
    virtual ~ViewFactory() = default;
    // The renderer drawing into `view` (windowed) at width x height; throws
    // what the device throws when it cannot be made.
    virtual Tnx::RefPointer<Tnx::Renderer> MakeRenderer(wxWindow* view, int width, int height);
    // The camera of that renderer.
    virtual Tnx::RefPointer<Tnx::Camera> MakeCamera(Tnx::Renderer& renderer, float width, float height);
};

class TrayAvailability {
public:
    virtual ~TrayAvailability() = default;
    // Whether the desktop has a notification area a tray icon can live in.
    virtual bool CanShowTrayIcon();
};

class HostSeams {
public:
    static HostClock& Clock();
    static ModifierKeys& Keys();
    static FatalPaths& Fatal();
    static ViewFactory& Views();
    static TrayAvailability& Tray();

    static void Install(HostClock* clock);
    static void Install(ModifierKeys* keys);
    static void Install(FatalPaths* fatal);
    static void Install(ViewFactory* views);
    static void Install(TrayAvailability* tray);
    static void ResetAll();
};

} // namespace korvanth::client
