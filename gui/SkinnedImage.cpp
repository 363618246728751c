/*
 * Finds and loads skin pictures and turns a loaded image into a SkinPicture's native window.
 * SkinTexturePath and LoadSkinPicture supply the image, and CreatePictureControl makes the window;
 * SkinnedImage and other skinned controls call it after setting their requested position and name.
 * BoxPicture and FillWithOutline build and repaint the picture of framed boxes.
 */
#include "gui/SkinnedImage.h"

#include <algorithm>
#include <cstdio>

#include <wx/dcmemory.h>
#include <wx/log.h>

#include "client/services/ResourcePaths.h"
#include "platform/paths/Paths.h"

namespace korvanth::gui {

std::string SkinTexturePath(const std::string& name)
{
    return client::ResourcePaths::Instance().GetProgramFolder() + "\\" + "textures/gui/" + name;
}

std::string NumberedSkinName(const std::string& stem, int number, bool highlight)
{
    char digits[16];
    // The number is zero-padded to at least two digits: 8 gives "08" and 123 stays "123". Sixteen
    // bytes hold any int.
    std::snprintf(digits, sizeof digits, "%02d", number);
    return stem + digits + (highlight ? "_hl" : "") + ".tga";
}

bool LoadSkinPicture(const std::string& path, wxImage& image)
{
    wxLogNull quiet; // a missing picture is the caller's to report
    const std::string native = platform::paths::ToNative(path);
    // FileExists is asked about the path as given, not its native form.
    if (native.empty() || !platform::paths::FileExists(path))
        return false;
    return image.LoadFile(wxString::FromUTF8(native), wxBITMAP_TYPE_ANY) && image.IsOk();
}

OpacityGrid OpacityOf(const wxImage& image)
{
    // An invalid image gives an empty 0 x 0 grid, and an image without a mask counts as opaque
    // everywhere.
    if (!image.IsOk())
        return OpacityGrid(0, 0);
    if (!image.HasMask())
        return OpacityGrid::Unmasked(image.GetWidth(), image.GetHeight());
    OpacityGrid grid(image.GetWidth(), image.GetHeight());
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            grid.SetOpaque(x, y, !image.IsTransparent(x, y));
    return grid;
}

bool CreatePictureControl(SkinPicture* control, wxWindow* parent, const std::string& name, const wxPoint& position,
                          const wxImage& image, wxWindowID id)
{
    if (control == nullptr || !image.IsOk())
        return false;
    const wxBitmap picture(image);
    // The window is exactly the image's size. wxCLIP_CHILDREN keeps the picture from painting over
    // child windows.
    return control->Create(parent, id, picture, position, image.GetSize(), wxCLIP_CHILDREN, name);
}

wxImage BoxPicture(const std::string& texture, const wxSize& size, const wxColour& background)
{
    wxImage box;
    if (!texture.empty() && LoadSkinPicture(SkinTexturePath(texture), box))
        return box;
    // Each side is at least 1, so the image is valid even for a zero or negative size. SetRGB then
    // fills every pixel with the background colour.
    box = wxImage(std::max(size.x, 1), std::max(size.y, 1));
    box.SetRGB(wxRect(box.GetSize()), background.Red(), background.Green(), background.Blue());
    return box;
}

void FillWithOutline(SkinPicture* control, const wxColour& colour)
{
    if (control == nullptr || !control->HasNativeWindow() || !control->Picture().IsOk())
        return;
    // The strips follow the control's size, not the picture's. For 100 x 20 they cover rows 0 and
    // 19 and columns 0 and 99.
    const wxSize size = control->GetSize();
    {
        // Memory contexts draw through an anti-aliasing renderer, where a
        // one-pixel pen straddles pixel edges: the outline is drawn as four
        // one-pixel strips, which land on whole pixels.
        wxMemoryDC dc(control->Picture());
        dc.SetPen(*wxTRANSPARENT_PEN);
        dc.SetBrush(*wxWHITE_BRUSH);
        dc.DrawRectangle(0, 0, size.x, size.y);
        dc.SetBrush(wxBrush(colour, wxBRUSHSTYLE_SOLID));
        dc.DrawRectangle(0, 0, size.x, 1);
        dc.DrawRectangle(0, size.y - 1, size.x, 1);
        dc.DrawRectangle(0, 0, 1, size.y);
        dc.DrawRectangle(size.x - 1, 0, 1, size.y);
        // The bitmap is deselected inside the block, so it is free again before the repaint.
        dc.SelectObject(wxNullBitmap);
    }
    control->Refresh();
}

SkinnedImage::SkinnedImage() = default;

SkinnedImage::SkinnedImage(wxWindow* parent, const std::string& name, const wxPoint& position,
                           const std::string& texture)
{
    // As in the button, the position and name are set first so a control without a window still
    // reports them.
    SetRequestedPosition(position);
    SetName(wxString::FromUTF8(name));
    wxImage image;
    if (texture.empty() || !LoadSkinPicture(SkinTexturePath(texture), image))
        return;
    CreatePictureControl(this, parent, name, position, image, wxID_ANY);
}

SkinnedImage::~SkinnedImage() = default;

} // namespace korvanth::gui
