#pragma once
// The base of every skinned control: a borderless window that shows one
// picture at its top-left corner, unmasked, and is as large as that picture.
// It holds child windows, receives every mouse event (enter and leave too)
// and never takes the keyboard focus, so a click on a picture leaves the
// focus in the text control where the user types.
//
// A skinned control whose picture cannot be loaded exists without a native
// window: it shows nothing and every operation on it does nothing; its size
// reads 0 x 0 and its position is the one it was asked for. Such an object
// never became a child of its parent, so whoever made it deletes it (keep it
// in a std::unique_ptr until it has a window, or let the would-be parent own
// it); once it has a window, its parent owns it as usual.

#include <string>

#include <wx/bitmap.h>
#include <wx/window.h>

namespace korvanth::gui {

class SkinPicture : public wxWindow {
public:
    // No native window until Create.
    SkinPicture();
    ~SkinPicture() override;

    // Makes the native window showing `picture` (the picture's size unless
    // `size` is given). Always borderless, never focusable.
    bool Create(wxWindow* parent, wxWindowID id, const wxBitmap& picture, const wxPoint& position,
                const wxSize& size = wxDefaultSize, long style = 0, const std::string& name = "staticBitmap");

    // True once the native window exists.
    bool HasNativeWindow() const { return GetHandle() != nullptr; }

    // The picture the control shows; draw into it through a memory context
    // (deselect it afterwards) and Refresh to show the change.
    wxBitmap& Picture() { return m_picture; }
    const wxBitmap& GetPicture() const { return m_picture; }
    void SetPicture(const wxBitmap& picture);

    // Draws what the control shows onto `dc`: the picture at (0, 0), unmasked.
    virtual void PaintPicture(wxDC& dc);

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // Operations that need the native window do nothing without one.
    void Raise() override;
    void Lower() override;
    bool Show(bool show = true) override;
    bool IsShown() const override;
    void SetFocus() override;
    void Refresh(bool eraseBackground = true, const wxRect* rect = nullptr) override;
    void Update() override;
    void ClearBackground() override;
    bool SetBackgroundColour(const wxColour& colour) override;
    bool SetForegroundColour(const wxColour& colour) override;
    bool SetCursor(const wxCursor& cursor) override;
    bool SetFont(const wxFont& font) override;
    void WarpPointer(int x, int y) override;

protected:
    // The position a control without a native window reports.
    void SetRequestedPosition(const wxPoint& position) { m_requestedPosition = position; }

    wxSize DoGetBestSize() const override;
    void DoClientToScreen(int* x, int* y) const override;
    void DoScreenToClient(int* x, int* y) const override;
    void DoGetPosition(int* x, int* y) const override;
    void DoGetSize(int* width, int* height) const override;
    void DoGetClientSize(int* width, int* height) const override;
    void DoSetSize(int x, int y, int width, int height, int sizeFlags = wxSIZE_AUTO) override;
    void DoSetClientSize(int width, int height) override;
    void DoMoveWindow(int x, int y, int width, int height) override;
    void DoEnable(bool enable) override;
    void DoCaptureMouse() override;
    void DoReleaseMouse() override;
#if wxUSE_TOOLTIPS
    void DoSetToolTip(wxToolTip* tip) override;
#endif

private:
    void OnPaint(wxPaintEvent& event);

    wxBitmap m_picture;
    wxPoint m_requestedPosition{0, 0};

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
