#pragma once
// The About window ("m_about_window"): a dark frame holding the About
// picture ("BG_About.bmp"), with the program's version printed on it, and a
// close button.

#include <string>

#include <wx/bitmap.h>

#include "gui/HeldWindow.h"
#include "gui/SkinPicture.h"
#include "gui/SkinnedFrame.h"
#include "gui/WindowCloseButton.h"

namespace korvanth::gui {

// Where the version text starts on the About picture: x centres a text of
// `textWidth` on `pictureWidth`, then 5 pixels to the left (the division
// truncating toward zero); y is fixed.
int AboutTextX(int pictureWidth, int textWidth);
inline constexpr int AboutTextY = 39;

// "Version " and the program's version text.
std::string AboutVersionText();

// Prints `text` onto `picture` as the About window does: black bold 7-point
// "Arial" (modern family) over a transparent background at (AboutTextX,
// AboutTextY). Returns the text's x.
int DrawAboutText(wxBitmap& picture, const std::string& text);

class AboutDialog : public SkinnedFrame {
public:
    AboutDialog(wxWindow* parent, const std::string& name, const wxPoint& position);
    ~AboutDialog() override;

    // The picture, null when "BG_About.bmp" could not be loaded.
    SkinPicture* GetPicture() const { return m_picture.Get(); }

private:
    void OnClose(wxCloseEvent& event);

    HeldWindow<SkinPicture> m_picture;
    HeldWindow<WindowCloseButton> m_close;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
