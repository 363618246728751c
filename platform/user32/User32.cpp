/*
 * Implements the cursor counter and window rectangle and placement calls over toolkit windows.
 * Each public call first hands its text to one process-wide observer, which SetCallObserver swaps.
 */
#include "platform/user32/User32.h"

#include <wx/app.h>
#include <wx/cursor.h>
#include <wx/window.h>

#include <cstdio>

namespace platform::user32 {

namespace {

CallObserver& Observer()
{
    // A function-local static exists before its first use, whatever the order of static
    // initialisation.
    static CallObserver observer;
    return observer;
}

void Tell(const std::string& call)
{
    if (Observer())
        Observer()(call);
}

std::string WindowText(HWND window)
{
    return window ? "window" : "NULL";
}

// Whether toolkit windows exist that a cursor or a placement could reach.
bool ToolkitRunning()
{
    return wxTheApp != nullptr && wxTheApp->IsGUI();
}

} // namespace

int ShowCursor(BOOL show)
{
    // The cursor changes only when the count crosses between 0 and -1: FALSE from 0 blanks it, a
    // further FALSE to -2 does nothing, and TRUE from -1 to 0 restores it.
    static int count = 0;
    Tell(std::string("ShowCursor(") + (show ? "TRUE" : "FALSE") + ")");
    const bool wasHidden = count < 0;
    count += show ? 1 : -1;
    const bool hidden = count < 0;
    if (hidden != wasHidden && ToolkitRunning())
        wxSetCursor(hidden ? wxCursor(wxCURSOR_BLANK) : wxNullCursor);
    return count;
}

BOOL GetWindowRect(HWND window, RECT* rect)
{
    Tell("GetWindowRect(" + WindowText(window) + ")");
    // A null rect fails before anything is written; a null window still gets rect cleared to
    // zeros.
    if (!rect)
        return FALSE;
    *rect = RECT{0, 0, 0, 0};
    if (!window)
        return FALSE;
    // Origin plus size becomes exclusive right and bottom, e.g. x 800 with width 437 gives right
    // 1237.
    const wxRect r = window->GetScreenRect();
    *rect = RECT{r.x, r.y, r.x + r.width, r.y + r.height};
    return TRUE;
}

BOOL SetWindowPos(HWND window, HWND insertAfter, int x, int y, int cx, int cy, UINT flags)
{
    char text[160];
    std::snprintf(text, sizeof text, "SetWindowPos(%s, %s, %d, %d, %d, %d, 0x%X)", WindowText(window).c_str(),
                  WindowText(insertAfter).c_str(), x, y, cx, cy, flags);
    Tell(text);
    if (!window)
        return FALSE;
    if (!(flags & SWP_NOSIZE))
        window->SetSize(wxSize(cx, cy));
    if (!(flags & SWP_NOMOVE)) {
        // Child windows are placed relative to their parent's client area.
        wxPoint at(x, y);
        if (wxWindow* parent = window->GetParent(); parent && !window->IsTopLevel())
            at = parent->ScreenToClient(at);
        window->Move(at);
    }
    if (flags & SWP_SHOWWINDOW)
        window->Show();
    return TRUE;
}

CallObserver SetCallObserver(CallObserver observer)
{
    // The old observer is moved out before the new one goes in, so the caller can put it back.
    CallObserver previous = std::move(Observer());
    Observer() = std::move(observer);
    return previous;
}

} // namespace platform::user32
