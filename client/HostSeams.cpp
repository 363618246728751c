/*
 * Gives the host services their default behaviour: the Win32 clock wrappers, the standard thread
 * sleep, the toolkit's key state, message box and tray check, and the DirectX renderer and camera.
 * Each service has one file-level slot that HostSeams reads through Get and writes through
 * Install. The header states the rule: an installed object wins, and null brings back the default.
 * ResetAll clears all five slots at once.
 */
#include "client/HostSeams.h"

#include "DxRenderer/DxCamera.h"
#include "DxRenderer/DxRenderer.h"
#include "chat/PortSlot.h"
#include "platform/win32/Clock.h"

#include <chrono>
#include <cstdlib>
#include <thread>

#include <wx/msgdlg.h>
#include <wx/taskbar.h>
#include <wx/utils.h>

namespace korvanth::client {

std::uint32_t HostClock::Milliseconds()
{
    return platform::win32::TimeGetTime();
}

std::int64_t HostClock::Counter()
{
    return platform::win32::QueryPerformanceCounter();
}

std::int64_t HostClock::CounterFrequency()
{
    return platform::win32::QueryPerformanceFrequency();
}

void HostClock::Sleep(int milliseconds)
{
    // A zero or negative duration returns at once.
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

bool ModifierKeys::IsDown(ModifierKey key)
{
    switch (key) {
    case ModifierKey::Shift: return wxGetKeyState(WXK_SHIFT);
    case ModifierKey::Control: return wxGetKeyState(WXK_CONTROL);
    case ModifierKey::Alt: return wxGetKeyState(WXK_ALT);
    }
    // Reached only for a value outside the three enumerators.
    return false;
}

void FatalPaths::ShowMessage(const std::string& text, const std::string& caption)
{
    wxMessageBox(wxString::FromUTF8(text), wxString::FromUTF8(caption), wxOK | wxCENTRE, nullptr);
}

void FatalPaths::Exit(int status)
{
    // std::exit runs static destructors and atexit handlers but does not unwind the caller's
    // stack.
    std::exit(status);
}

Tnx::RefPointer<Tnx::Renderer> ViewFactory::MakeRenderer(wxWindow* view, int width, int height)
{
    return Tnx::RefPointer<Tnx::Renderer>(new Tnx::DxRenderer(false, view, width, height));
}

Tnx::RefPointer<Tnx::Camera> ViewFactory::MakeCamera(Tnx::Renderer& renderer, float width, float height)
{
    // The static_cast requires a DxRenderer, such as one from MakeRenderer. A replacement renderer
    // must therefore come with its own replacement MakeCamera.
    return Tnx::RefPointer<Tnx::Camera>(new Tnx::DxCamera(static_cast<Tnx::DxRenderer&>(renderer), width, height));
}

bool TrayAvailability::CanShowTrayIcon()
{
    return wxTaskBarIcon::IsAvailable();
}

namespace {

// The slots are plain statics in this file. Install only assigns the pointer and takes no
// ownership.
chat::PortSlot<HostClock, HostClock> g_clock;
chat::PortSlot<ModifierKeys, ModifierKeys> g_keys;
chat::PortSlot<FatalPaths, FatalPaths> g_fatal;
chat::PortSlot<ViewFactory, ViewFactory> g_views;
chat::PortSlot<TrayAvailability, TrayAvailability> g_tray;

} // namespace

HostClock& HostSeams::Clock()
{
    return g_clock.Get();
}
ModifierKeys& HostSeams::Keys()
{
    return g_keys.Get();
}
FatalPaths& HostSeams::Fatal()
{
    return g_fatal.Get();
}
ViewFactory& HostSeams::Views()
{
    return g_views.Get();
}
TrayAvailability& HostSeams::Tray()
{
    return g_tray.Get();
}

void HostSeams::Install(HostClock* clock)
{
    g_clock.installed = clock;
}
void HostSeams::Install(ModifierKeys* keys)
{
    g_keys.installed = keys;
}
void HostSeams::Install(FatalPaths* fatal)
{
    g_fatal.installed = fatal;
}
void HostSeams::Install(ViewFactory* views)
{
    g_views.installed = views;
}
void HostSeams::Install(TrayAvailability* tray)
{
    g_tray.installed = tray;
}

void HostSeams::ResetAll()
{
    // Puts every service back on its default, so one test's fakes do not leak into the next.
    g_clock.installed = nullptr;
    g_keys.installed = nullptr;
    g_fatal.installed = nullptr;
    g_views.installed = nullptr;
    g_tray.installed = nullptr;
}

} // namespace korvanth::client
