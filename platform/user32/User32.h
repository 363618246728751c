#pragma once
// The few window-manager functions of the desktop API the renderer calls:
// the cursor's display counter, a window's rectangle and placing a window.
// A window handle is the toolkit window itself; a null window is no window
// at all (offscreen drawing), for which the window functions do nothing.
//
// Every call is also handed to an observer, so tests can see which calls
// were made. The handle and rectangle types are those of the device layer's
// window types.

#include "platform/d3d8/WinTypes.h"

#include <functional>
#include <string>

namespace platform::user32 {

constexpr UINT SWP_NOSIZE = 0x1;
constexpr UINT SWP_NOMOVE = 0x2;
constexpr UINT SWP_NOZORDER = 0x4;
constexpr UINT SWP_FRAMECHANGED = 0x20;
constexpr UINT SWP_SHOWWINDOW = 0x40;

// Moves the process's cursor display counter by one (up to show, down to
// hide) and returns the new count; the cursor is hidden over the program's
// windows while the count is negative.
int ShowCursor(BOOL show);
// The window's rectangle in screen pixels, right and bottom exclusive. FALSE
// and an empty rectangle for a null window.
BOOL GetWindowRect(HWND window, RECT* rect);
// Places the window at (x, y) in screen pixels (as GetWindowRect reports
// it) with the size cx x cy; SWP_NOMOVE and SWP_NOSIZE keep either,
// SWP_SHOWWINDOW shows the window. The stacking order is not changed. FALSE
// for a null window.
BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags);

// Receives the text of every call above, e.g. "ShowCursor(FALSE)" or
// "SetWindowPos(window, NULL, 10, 20, 0, 0, 0x65)". Returns the previous
// observer; an empty function removes it.
using CallObserver = std::function<void(const std::string& call)>;
CallObserver SetCallObserver(CallObserver observer);

} // namespace platform::user32
