#pragma once
// Skin pictures: where they live, how they load, and the picture control
// every skinned control is made from.
//
// Skin pictures are Targa files below "textures/gui/" in the program folder.
// In a 32-bit picture a pixel whose alpha byte is 0 is transparent (the
// loaded image's mask); 24-bit pictures are opaque. A picture control shows
// its picture as a plain rectangle: only top-level windows are cut to shape.

#include <string>

#include <wx/image.h>

#include "gui/SkinPicture.h"
#include "gui/platform/ShapeRegion.h"

namespace korvanth::gui {

// The program folder, a backslash, "textures/gui/" and `name` (which may
// name a subfolder, "avatars/avatar_01.tga"), in the file layer's form.
std::string SkinTexturePath(const std::string& name);

// A numbered skin picture: `stem`, `number` in at least two digits, "_hl"
// for the highlight, ".tga" ("emoticon_", 8, true -> "emoticon_08_hl.tga").
std::string NumberedSkinName(const std::string& stem, int number, bool highlight);

// Loads the picture at `path` (internal or native form; missing folder and
// file names resolve ignoring case) with automatic format detection, quietly:
// false, and no log output, for a missing or unreadable file.
bool LoadSkinPicture(const std::string& path, wxImage& image);

// Which pixels of `image` are opaque: its mask's (mask colour is
// transparent), or the whole picture when it has no mask.
OpacityGrid OpacityOf(const wxImage& image);

// Creates the native window of an already constructed picture control: as
// large as `image`, showing it (with its mask) as a bitmap of the screen's
// depth, with wxCLIP_CHILDREN and the given window name. False, creating
// nothing, for a missing image; otherwise the toolkit's answer.
bool CreatePictureControl(SkinPicture* control, wxWindow* parent, const std::string& name, const wxPoint& position,
                          const wxImage& image, wxWindowID id = wxID_ANY);

// The picture of a framed box: SkinTexturePath(texture) when the name is
// not empty and that picture loads, otherwise `size` (at least 1 x 1) of
// `background`.
wxImage BoxPicture(const std::string& texture, const wxSize& size, const wxColour& background);

// Paints the control's own picture white over the control's current size,
// outlined by a one-pixel line of `colour`; shown from the next repaint.
void FillWithOutline(SkinPicture* control, const wxColour& colour);

// A control showing one skin picture.
class SkinnedImage : public SkinPicture {
public:
    // Loads SkinTexturePath(texture); an empty name or a picture that cannot
    // be loaded leaves the control without a native window.
    SkinnedImage(wxWindow* parent, const std::string& name, const wxPoint& position, const std::string& texture);
    ~SkinnedImage() override;

protected:
    // For controls that create their window themselves.
    SkinnedImage();
};

} // namespace korvanth::gui
