#pragma once
// The avatar chooser ("m_avatar_window"): sixteen avatar pictures in four
// rows of four. A click on picture k selects item k of the configuration
// window's avatar pulldown (the k-th listed avatar; the last one when there
// are fewer) and closes the chooser. It is a child of the configuration
// window and goes with it.

#include <array>
#include <string>

#include <wx/gdicmn.h>

#include "gui/HeldWindow.h"
#include "gui/SkinnedButton.h"
#include "gui/SkinnedFrame.h"
#include "gui/WindowCloseButton.h"

namespace korvanth::gui {

class SkinnedPulldown;

// Where picture k (0 ... 15) goes and what it shows.
struct AvatarPicture {
    wxPoint position; // (18 + 33 x column, 29 + 33 x row), four per row
    std::string name; // its window name, k in decimal
    std::string texture; // "avatars/avatar_%02d.tga" with k + 1
    std::string highlight; // "avatars/avatar_%02d_hl.tga" with k + 1
    std::string toolTip;

    static AvatarPicture For(int k);
};

inline constexpr int AvatarPictureCount = 16;

// A picture: a press selects its number in the chooser's pulldown.
class AvatarPictureButton : public SkinnedButton {
public:
    AvatarPictureButton(wxWindow* parent, const AvatarPicture& picture);
    ~AvatarPictureButton() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

class AvatarChooserDialog : public SkinnedFrame {
public:
    // `avatars` (not owned) is the configuration window's avatar pulldown;
    // the chooser, that window's child, never outlives it.
    AvatarChooserDialog(wxWindow* parent, const std::string& name, const wxPoint& position, SkinnedPulldown* avatars);
    ~AvatarChooserDialog() override;

    // Selects item `index` in the pulldown and closes the chooser.
    void Choose(int index);

    // Picture k (0 ... 15).
    AvatarPictureButton* GetPicture(int k) const { return m_pictures.at(static_cast<std::size_t>(k)).Get(); }

private:
    void OnClose(wxCloseEvent& event);

    // Controls that could not be built are the window's to delete.
    HeldWindow<WindowCloseButton> m_close;
    std::array<HeldWindow<AvatarPictureButton>, AvatarPictureCount> m_pictures;
    SkinnedPulldown* m_avatars;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
