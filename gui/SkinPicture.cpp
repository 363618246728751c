/*
 * Implements a borderless window that paints one bitmap at its top-left corner and takes no focus.
 * Create records the requested position and the picture before it tries to create the native
 * window, so the object can still answer queries when that step fails. The overridden wxWindow
 * operations reach the base class only while HasNativeWindow() is true; otherwise they do nothing,
 * return false, report the requested position or report a zero size. SetPicture swaps the bitmap
 * and drops the cached best size, which DoGetBestSize then takes from the picture.
 */
#include "gui/SkinPicture.h"

#include <wx/dcclient.h>
#if wxUSE_TOOLTIPS
#include <wx/tooltip.h>
#endif

namespace korvanth::gui {

namespace {

// Hands a pair of values to the toolkit's optional outputs.
void Report(const wxSize& values, int* first, int* second)
{
    // Either output may be null; a null one is left out.
    if (first != nullptr)
        *first = values.x;
    if (second != nullptr)
        *second = values.y;
}

} // namespace

wxBEGIN_EVENT_TABLE(SkinPicture, wxWindow)
    EVT_PAINT(SkinPicture::OnPaint)
wxEND_EVENT_TABLE()

SkinPicture::SkinPicture() = default;

SkinPicture::~SkinPicture() = default;

bool SkinPicture::Create(wxWindow* parent, wxWindowID id, const wxBitmap& picture, const wxPoint& position,
                         const wxSize& size, long style, const std::string& name)
{
    // Stored before the native Create so that DoGetPosition can still report it if the window
    // never comes into being.
    m_requestedPosition = position;
    m_picture = picture;
    wxSize windowSize = size;
    // With the default size the window takes the picture's size, e.g. a 40x20 bitmap gives a 40x20
    // window; an invalid picture leaves the size at the default.
    if (windowSize == wxDefaultSize && m_picture.IsOk())
        windowSize = m_picture.GetSize();
    // The picture covers the whole window: no background is painted first.
    SetBackgroundStyle(wxBG_STYLE_PAINT);
    // Any border bits in `style` are cleared and wxBORDER_NONE is put in their place, so a
    // wxBORDER_SUNKEN request still yields no border.
    if (!wxWindow::Create(parent, id, position, windowSize, (style & ~wxBORDER_MASK) | wxBORDER_NONE,
                          wxString::FromUTF8(name)))
        return false;
    // Keeps the picture out of keyboard focus.
    SetCanFocus(false);
    return true;
}

void SkinPicture::SetPicture(const wxBitmap& picture)
{
    m_picture = picture;
    // The cached best size is dropped so that layout asks DoGetBestSize again for the new
    // picture's size.
    InvalidateBestSize();
    Refresh();
}

void SkinPicture::PaintPicture(wxDC& dc)
{
    // Drawn unscaled at the origin and without its mask; an invalid picture paints nothing.
    if (m_picture.IsOk())
        dc.DrawBitmap(m_picture, 0, 0, false);
}

void SkinPicture::OnPaint(wxPaintEvent&)
{
    wxPaintDC dc(this);
    PaintPicture(dc);
}

wxSize SkinPicture::DoGetBestSize() const
{
    // An invalid picture asks for no room at all.
    return m_picture.IsOk() ? m_picture.GetSize() : wxSize(0, 0);
}

void SkinPicture::Raise()
{
    if (HasNativeWindow())
        wxWindow::Raise();
}

void SkinPicture::Lower()
{
    if (HasNativeWindow())
        wxWindow::Lower();
}

bool SkinPicture::Show(bool show)
{
    return HasNativeWindow() && wxWindow::Show(show);
}

bool SkinPicture::IsShown() const
{
    return HasNativeWindow() && wxWindow::IsShown();
}

void SkinPicture::SetFocus()
{
    if (HasNativeWindow())
        wxWindow::SetFocus();
}

void SkinPicture::Refresh(bool eraseBackground, const wxRect* rect)
{
    if (HasNativeWindow())
        wxWindow::Refresh(eraseBackground, rect);
}

void SkinPicture::Update()
{
    if (HasNativeWindow())
        wxWindow::Update();
}

void SkinPicture::ClearBackground()
{
    if (HasNativeWindow())
        wxWindow::ClearBackground();
}

bool SkinPicture::SetBackgroundColour(const wxColour& colour)
{
    return HasNativeWindow() && wxWindow::SetBackgroundColour(colour);
}

bool SkinPicture::SetForegroundColour(const wxColour& colour)
{
    return HasNativeWindow() && wxWindow::SetForegroundColour(colour);
}

bool SkinPicture::SetCursor(const wxCursor& cursor)
{
    return HasNativeWindow() && wxWindow::SetCursor(cursor);
}

bool SkinPicture::SetFont(const wxFont& font)
{
    return HasNativeWindow() && wxWindow::SetFont(font);
}

void SkinPicture::WarpPointer(int x, int y)
{
    if (HasNativeWindow())
        wxWindow::WarpPointer(x, y);
}

void SkinPicture::DoClientToScreen(int* x, int* y) const
{
    if (HasNativeWindow())
        wxWindow::DoClientToScreen(x, y);
}

void SkinPicture::DoScreenToClient(int* x, int* y) const
{
    if (HasNativeWindow())
        wxWindow::DoScreenToClient(x, y);
}

void SkinPicture::DoGetPosition(int* x, int* y) const
{
    // With a native window this is the toolkit's position; otherwise it is the position given to
    // Create, e.g. (10,5), while the sizes below report 0x0.
    if (HasNativeWindow())
        wxWindow::DoGetPosition(x, y);
    else
        Report(wxSize(m_requestedPosition.x, m_requestedPosition.y), x, y);
}

void SkinPicture::DoGetSize(int* width, int* height) const
{
    if (HasNativeWindow())
        wxWindow::DoGetSize(width, height);
    else
        Report(wxSize(0, 0), width, height);
}

void SkinPicture::DoGetClientSize(int* width, int* height) const
{
    if (HasNativeWindow())
        wxWindow::DoGetClientSize(width, height);
    else
        Report(wxSize(0, 0), width, height);
}

void SkinPicture::DoSetSize(int x, int y, int width, int height, int sizeFlags)
{
    if (HasNativeWindow())
        wxWindow::DoSetSize(x, y, width, height, sizeFlags);
}

void SkinPicture::DoSetClientSize(int width, int height)
{
    if (HasNativeWindow())
        wxWindow::DoSetClientSize(width, height);
}

void SkinPicture::DoMoveWindow(int x, int y, int width, int height)
{
    if (HasNativeWindow())
        wxWindow::DoMoveWindow(x, y, width, height);
}

void SkinPicture::DoEnable(bool enable)
{
    if (HasNativeWindow())
        wxWindow::DoEnable(enable);
}

void SkinPicture::DoCaptureMouse()
{
    if (HasNativeWindow())
        wxWindow::DoCaptureMouse();
}

void SkinPicture::DoReleaseMouse()
{
    if (HasNativeWindow())
        wxWindow::DoReleaseMouse();
}

#if wxUSE_TOOLTIPS
void SkinPicture::DoSetToolTip(wxToolTip* tip)
{
    if (HasNativeWindow())
        wxWindow::DoSetToolTip(tip);
    else
        wxWindowBase::DoSetToolTip(tip); // kept (and freed) without reaching the native side
}
#endif

} // namespace korvanth::gui
