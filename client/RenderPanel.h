#pragma once
// The 3D view: a GL canvas (the device's OpenGL back end shows its frames
// only in one) named "render_panel". Its keyboard and mouse events go on to
// the host frame; it repaints by presenting the last frame again, takes the
// keyboard focus once shown and on every mouse press, and tells the frame
// when the focus goes, so that no walking key stays held.

#include <wx/glcanvas.h>

namespace korvanth::client {

class TnxWxAppFrame;

class RenderPanel : public wxGLCanvas {
public:
    static constexpr const char* WindowName = "render_panel";

    RenderPanel(TnxWxAppFrame* frame, const wxPoint& position, const wxSize& size);
    // The frame is going: its events are no longer handed on.
    void DetachFrame() { m_frame = nullptr; }

private:
    void OnPaint(wxPaintEvent& event);
    void OnKey(wxKeyEvent& event);
    void OnMouse(wxMouseEvent& event);
    void OnKillFocus(wxFocusEvent& event);
    void OnShown(wxShowEvent& event);

    TnxWxAppFrame* m_frame;

    wxDECLARE_EVENT_TABLE();
};

// The canvas attributes: RGBA, double buffer, depth 24, stencil 8.
wxGLAttributes RenderPanelAttributes();

} // namespace korvanth::client
