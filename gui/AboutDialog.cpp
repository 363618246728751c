/*
 * Builds the About window on a skinned frame, which gets a dark grey background, a close button
 * and, when the skin's About bitmap loads, a picture control. The version text is drawn into that
 * bitmap in memory before the bitmap becomes the picture, so it is part of the image rather than a
 * separate control. When the frame has no native window, the constructor adds nothing. Closing the
 * window destroys it.
 */
#include "gui/AboutDialog.h"

#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/image.h>
#include <wx/log.h>

#include "client/base/AppVersion.h"
#include "gui/SkinnedImage.h"
#include "platform/paths/Paths.h"

namespace korvanth::gui {

namespace {

// The About picture, read as a Windows bitmap file (no format detection);
// its name resolves whatever its letter case on disk.
bool LoadAboutPicture(wxImage& image)
{
    wxLogNull quiet; // a missing picture only leaves the window without it
    const std::string path = SkinTexturePath("BG_About.bmp");
    if (!platform::paths::FileExists(path))
        return false;
    const std::string native = platform::paths::ToNative(path);
    return image.LoadFile(wxString::FromUTF8(native), wxBITMAP_TYPE_BMP) && image.IsOk();
}

} // namespace

int AboutTextX(int pictureWidth, int textWidth)
{
    // For example, a 201-wide picture and a 60-wide text give 141 / 2 - 5 = 65.
    return (pictureWidth - textWidth) / 2 - 5;
}

std::string AboutVersionText()
{
    return "Version " + client::GetVersionText();
}

int DrawAboutText(wxBitmap& picture, const std::string& text)
{
    wxMemoryDC dc(picture);
    dc.SetFont(wxFont(wxFontInfo(7).Family(wxFONTFAMILY_MODERN).FaceName("Arial").Bold()));
    dc.SetTextForeground(*wxBLACK);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    const wxString label = wxString::FromUTF8(text);
    const int x = AboutTextX(picture.GetWidth(), dc.GetTextExtent(label).x);
    dc.DrawText(label, x, AboutTextY);
    // Deselecting the bitmap lets the finished drawing be used as a bitmap afterwards, as
    // wxMemoryDC requires.
    dc.SelectObject(wxNullBitmap);
    return x;
}

wxBEGIN_EVENT_TABLE(AboutDialog, SkinnedFrame)
    EVT_CLOSE(AboutDialog::OnClose)
wxEND_EVENT_TABLE()

AboutDialog::AboutDialog(wxWindow* parent, const std::string& name, const wxPoint& position)
    : SkinnedFrame(parent, name, position, "textures/gui/BDR_ABT_")
{
    if (!HasNativeWindow())
        return;
    SetBackgroundColour(wxColour(64, 64, 64));
    const std::string version = AboutVersionText();
    wxImage image;
    if (LoadAboutPicture(image)) {
        wxBitmap picture(image);
        // Drawing must happen before the control is created, since the control is given this
        // bitmap.
        DrawAboutText(picture, version);
        auto* control = new SkinPicture;
        // When Create fails, no parent owns the control, so it is deleted here.
        if (control->Create(this, wxID_ANY, picture, wxPoint(17, 29), picture.GetSize(), wxCLIP_CHILDREN,
                            "m_cfg_bkg_bottom"))
            m_picture.Hold(control);
        else
            delete control;
    }
    m_close.Hold(
        new WindowCloseButton(this, "BTN_ABT_Close", wxPoint(241, 5), "BTN_About_Close.tga", "BTN_About_Close_HL.tga"));
    m_close->Show();
    // Raise puts the button above its sibling controls in stacking order.
    m_close->Raise();
}

AboutDialog::~AboutDialog() = default;

void AboutDialog::OnClose(wxCloseEvent&)
{
    Destroy();
}

} // namespace korvanth::gui
