/*
 * Drags a borderless top-level window with the mouse through one shared WindowMover, so only one
 * move exists at a time. Begin records where the pointer and the window started on screen, binds
 * motion, button-up, capture-lost and destroy handlers on the window, and captures the mouse. Each
 * motion places the window at its start plus the pointer's travel, and End unbinds the handlers.
 * The weak reference empties itself if the window is deleted, which is what Active reports.
 */
#include "gui/platform/WindowMove.h"

#include <wx/toplevel.h>
#include <wx/utils.h>
#include <wx/weakref.h>

namespace korvanth::gui {

namespace {

// The one move in progress (there is one pointer).
class WindowMover {
public:
    bool Begin(wxTopLevelWindow* window)
    {
        // Drops the previous move's handlers and capture before this window's are bound, so two
        // moves never run together.
        End();
        if (window == nullptr || window->GetHandle() == nullptr)
            return false;
        m_window = window;
        // Screen coordinates stay fixed while the window moves under the pointer, unlike
        // coordinates relative to the window.
        m_pointerStart = wxGetMousePosition();
        m_windowStart = window->GetPosition();
        window->Bind(wxEVT_MOTION, &WindowMover::OnMotion, this);
        window->Bind(wxEVT_LEFT_UP, &WindowMover::OnLeftUp, this);
        window->Bind(wxEVT_MOUSE_CAPTURE_LOST, &WindowMover::OnCaptureLost, this);
        window->Bind(wxEVT_DESTROY, &WindowMover::OnDestroy, this);
        window->CaptureMouse();
        return true;
    }

    bool Active() const { return m_window != nullptr; }

    // Unhooks from the window; releases the capture unless it is gone already.
    void End(bool releaseCapture = true)
    {
        wxTopLevelWindow* window = m_window;
        if (window == nullptr)
            return;
        // Cleared first, so Active is false from here on and a nested or repeated End returns at
        // once.
        m_window = nullptr;
        window->Unbind(wxEVT_MOTION, &WindowMover::OnMotion, this);
        window->Unbind(wxEVT_LEFT_UP, &WindowMover::OnLeftUp, this);
        window->Unbind(wxEVT_MOUSE_CAPTURE_LOST, &WindowMover::OnCaptureLost, this);
        window->Unbind(wxEVT_DESTROY, &WindowMover::OnDestroy, this);
        if (releaseCapture && window->HasCapture())
            window->ReleaseMouse();
    }

private:
    void OnMotion(wxMouseEvent& event)
    {
        if (m_window == nullptr) {
            event.Skip();
            return;
        }
        const wxPoint pointer = wxGetMousePosition();
        // E.g. the pointer started at (100, 50) with the window at (300, 200); the pointer now at
        // (110, 45) puts the window at (310, 195).
        m_window->Move(m_windowStart + (pointer - m_pointerStart));
    }

    void OnLeftUp(wxMouseEvent& event)
    {
        // The release position is applied as a last motion before the move ends.
        if (m_window != nullptr)
            OnMotion(event);
        End();
    }

    // The capture is already gone, so End must not try to release it.
    void OnCaptureLost(wxMouseCaptureLostEvent&) { End(false); }

    void OnDestroy(wxWindowDestroyEvent& event)
    {
        event.Skip();
        // Only the moved window's own destruction ends the move.
        if (event.GetEventObject() == m_window.get())
            End();
    }

    wxWeakRef<wxTopLevelWindow> m_window;
    wxPoint m_pointerStart;
    wxPoint m_windowStart;
};

WindowMover& Mover()
{
    static WindowMover mover;
    return mover;
}

} // namespace

bool BeginWindowMove(wxTopLevelWindow* window)
{
    return Mover().Begin(window);
}

bool IsWindowMoveActive()
{
    return Mover().Active();
}

} // namespace korvanth::gui
