/*
 * Routes the canvas's paint, key, mouse, focus and show events. Key and mouse events are queued as
 * copies to the frame's handler with AddPendingEvent, and they reach the frame only while m_frame
 * is set; DetachFrame stops this. Mouse events are also skipped so the canvas's default handling
 * still runs. Key events are not skipped.
 */
#include "client/RenderPanel.h"

#include "client/Application3D.h"
#include "client/TnxWxAppFrame.h"
#include "engine/core/Renderer.h"

#include <wx/dcclient.h>
#include <wx/weakref.h>

namespace korvanth::client {

wxBEGIN_EVENT_TABLE(RenderPanel, wxGLCanvas)
    EVT_PAINT(RenderPanel::OnPaint)
    EVT_CHAR(RenderPanel::OnKey)
    EVT_KEY_DOWN(RenderPanel::OnKey)
    EVT_KEY_UP(RenderPanel::OnKey)
    EVT_LEFT_DOWN(RenderPanel::OnMouse)
    EVT_LEFT_UP(RenderPanel::OnMouse)
    EVT_MIDDLE_DOWN(RenderPanel::OnMouse)
    EVT_MIDDLE_UP(RenderPanel::OnMouse)
    EVT_RIGHT_DOWN(RenderPanel::OnMouse)
    EVT_RIGHT_UP(RenderPanel::OnMouse)
    EVT_MOTION(RenderPanel::OnMouse)
    EVT_KILL_FOCUS(RenderPanel::OnKillFocus)
    EVT_SHOW(RenderPanel::OnShown)
wxEND_EVENT_TABLE()

wxGLAttributes RenderPanelAttributes()
{
    wxGLAttributes attributes;
    attributes.PlatformDefaults().RGBA().DoubleBuffer().Depth(24).Stencil(8).EndList();
    return attributes;
}

RenderPanel::RenderPanel(TnxWxAppFrame* frame, const wxPoint& position, const wxSize& size)
    : wxGLCanvas(frame, RenderPanelAttributes(), wxID_ANY, position, size, wxWANTS_CHARS | wxBORDER_NONE, WindowName),
      m_frame(frame)
{
}

void RenderPanel::OnPaint(wxPaintEvent&)
{
    // A paint DC must be created in every paint handler even when nothing is drawn, or the area
    // stays invalid. Presenting happens only while this panel is the frame's current view.
    wxPaintDC dc(this);
    // The device draws into a buffer of its own; showing it again repaints
    // the last frame.
    if (Tnx::Renderer* renderer = Application3D::GetRenderer();
        renderer != nullptr && m_frame != nullptr && m_frame->GetView() == this)
        renderer->PresentBackBuffer();
}

void RenderPanel::OnKey(wxKeyEvent& event)
{
    if (m_frame != nullptr)
        m_frame->GetEventHandler()->AddPendingEvent(event);
}

void RenderPanel::OnMouse(wxMouseEvent& event)
{
    // A press takes the keyboard focus so that later keys reach this panel.
    if (event.ButtonDown())
        SetFocus();
    if (m_frame != nullptr)
        m_frame->GetEventHandler()->AddPendingEvent(event);
    event.Skip();
}

void RenderPanel::OnKillFocus(wxFocusEvent& event)
{
    if (m_frame != nullptr)
        m_frame->OnFocusLost();
    // Skipped so the toolkit's own focus handling still runs.
    event.Skip();
}

void RenderPanel::OnShown(wxShowEvent& event)
{
    if (event.IsShown()) {
        // Focus is taken after the show has finished. The weak reference turns the deferred call
        // into a no-op if the panel is destroyed first.
        wxWeakRef<RenderPanel> self(this);
        CallAfter([self] {
            if (self)
                self->SetFocus();
        });
    }
    event.Skip();
}

} // namespace korvanth::client
