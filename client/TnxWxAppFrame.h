#pragma once
// The host frame: turns the toolkit's events into Application3D calls and
// builds the 3D view (a RenderPanel, the renderer on it and its camera).
// Its destructor terminates the application while the view still exists.

#include <wx/frame.h>

namespace korvanth::client {

class Application3D;
class WxApplication3D;

class TnxWxAppFrame : public wxFrame {
public:
    TnxWxAppFrame();
    TnxWxAppFrame(Application3D* application, WxApplication3D* host, wxWindow* parent, wxWindowID id,
                  const wxString& title, const wxPoint& position, const wxSize& size, long style, const wxString& name);
    ~TnxWxAppFrame() override;

    // Stores the frame as the module's window; without `view` creates a
    // RenderPanel at (20, 30) of width x height; makes the renderer on the
    // view and its camera; registers the image handlers; runs the
    // application's OnInitialize (closing the frame when it fails); places
    // the frame (PlaceOnScreen). False when the view's renderer or camera could not be made
    // (the frame is then closed; nothing of the device is left).
    bool CreateView(int width, int height, wxWindow* view);

    wxWindow* GetView() const { return m_view; }
    // Iconised, as the window system or the last iconise event says.
    bool IsIconisedNow() const { return m_iconised || IsIconized(); }
    Application3D* GetApplication() const { return m_application; }

    // Event handlers, public for the render panel, which hands its events on.
    void OnIdle(wxIdleEvent& event);
    void OnMove(wxMoveEvent& event);
    void OnPaint(wxPaintEvent& event);
    void OnSize(wxSizeEvent& event);
    void OnChar(wxKeyEvent& event);
    void OnKeyDown(wxKeyEvent& event);
    void OnKeyUp(wxKeyEvent& event);
    void OnMouseDown(wxMouseEvent& event);
    void OnMouseUp(wxMouseEvent& event);
    void OnMouseMotion(wxMouseEvent& event);
    void OnEraseBackground(wxEraseEvent& event);
    void OnIconize(wxIconizeEvent& event);
    void OnFocusLost();

private:
    // Centres the frame on the screen, unless the settings keep a place for
    // it as for the skinned windows (section "Dialogs", key window name +
    // "_pos", "x,y"; only ever written by hand or by the local demo, which
    // opens a second client beside the first): it then goes there, kept
    // inside the desktop.
    void PlaceOnScreen();
    // A key going down or up: translated, then to the special-key or the
    // plain-key operation.
    void OnKey(wxKeyEvent& event, bool down);
    // A press (state 1) or release (0) as Application3D::OnMouseClick.
    void OnMouseButton(wxMouseEvent& event, int state);
    // The mouse modifiers of Application3D::OnMouseClick.
    static int MouseModifiers(const wxMouseEvent& event);
    // Runs `step` as an event handler: an exception escaping it takes the
    // fatal path.
    template <typename Step>
    void Guarded(Step&& step);

    Application3D* m_application = nullptr;
    WxApplication3D* m_host = nullptr;
    wxWindow* m_view = nullptr;
    bool m_viewReady = false;
    // As the last iconise event told (some desktops report nothing else).
    bool m_iconised = false;

    wxDECLARE_DYNAMIC_CLASS(TnxWxAppFrame);
    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::client
