/*
 * Shows the avatar pictures as skinned buttons in a frame. AvatarPicture::For works out each
 * picture's place, textures, tooltip and window name. A press reads the button's window name back
 * as a number and passes it to Choose. Choose selects that item in the pulldown and closes the
 * frame, and the close handler destroys it.
 */
#include "gui/AvatarChooserDialog.h"

#include "client/base/StringUtil.h"
#include "gui/SkinnedImage.h"
#include "gui/SkinnedPulldown.h"

namespace korvanth::gui {

namespace {

// Indexed by picture number, so it holds exactly AvatarPictureCount entries.
constexpr std::array<const char*, AvatarPictureCount> ToolTips = {
    "70s Guy", "Basketballer", "Breaker", "Diablo", "Gangsta", "Graffiti",    "Grim Reaper", "Hobo",
    "Juicer",  "Mummy",        "Nighter", "Pimp",   "Skater",  "Soccer Dude", "Soldier",     "Viking",
};

} // namespace

AvatarPicture AvatarPicture::For(int k)
{
    // For example, k = 6 gives row 1 and column 2, so the position is (18 + 66, 29 + 33) = (84,
    // 62), and the textures are numbered 7.
    const int row = k / 4;
    const int column = k % 4;
    AvatarPicture picture;
    picture.position = wxPoint(18 + 33 * column, 29 + 33 * row);
    // OnLeftDown parses this decimal name back with TextToInt, so the name is the picture's only
    // link to its index.
    picture.name = std::to_string(k);
    picture.texture = NumberedSkinName("avatars/avatar_", k + 1, false);
    picture.highlight = NumberedSkinName("avatars/avatar_", k + 1, true);
    // Outside 0 ... 15 the position, name and textures are still made, but the tooltip stays
    // empty.
    if (k >= 0 && k < AvatarPictureCount)
        picture.toolTip = ToolTips[static_cast<std::size_t>(k)];
    return picture;
}

wxBEGIN_EVENT_TABLE(AvatarPictureButton, SkinnedButton)
    EVT_LEFT_DOWN(AvatarPictureButton::OnLeftDown)
wxEND_EVENT_TABLE()

AvatarPictureButton::AvatarPictureButton(wxWindow* parent, const AvatarPicture& picture)
    : SkinnedButton(parent, picture.name, picture.position, picture.texture, picture.highlight)
{
}

AvatarPictureButton::~AvatarPictureButton() = default;

void AvatarPictureButton::OnLeftDown(wxMouseEvent&)
{
    // The chooser closes by destroying itself at idle time: this button
    // outlives its handler.
    if (auto* chooser = dynamic_cast<AvatarChooserDialog*>(GetParent()))
        chooser->Choose(client::TextToInt(GetName().utf8_string()));
}

wxBEGIN_EVENT_TABLE(AvatarChooserDialog, SkinnedFrame)
    EVT_CLOSE(AvatarChooserDialog::OnClose)
wxEND_EVENT_TABLE()

AvatarChooserDialog::AvatarChooserDialog(wxWindow* parent, const std::string& name, const wxPoint& position,
                                         SkinnedPulldown* avatars)
    : SkinnedFrame(parent, name, position, "textures/gui/BDR_AVT_"), m_avatars(avatars)
{
    // Without a native window, no controls are created and every entry in m_pictures stays empty.
    if (!HasNativeWindow())
        return;
    SetBackgroundColour(wxColour(255, 255, 255));
    m_close.Hold(
        new WindowCloseButton(this, "BTN_AVT_Close", wxPoint(123, 5), "BTN_About_Close.tga", "BTN_About_Close_HL.tga"));
    m_close->Show();
    m_close->Raise();
    for (int k = 0; k < AvatarPictureCount; ++k) {
        const AvatarPicture picture = AvatarPicture::For(k);
        HeldWindow<AvatarPictureButton>& button = m_pictures[static_cast<std::size_t>(k)];
        button.Hold(new AvatarPictureButton(this, picture));
        button->Show();
        button->Raise();
        button->SetToolTip(wxString::FromUTF8(picture.toolTip));
    }
}

AvatarChooserDialog::~AvatarChooserDialog() = default;

void AvatarChooserDialog::Choose(int index)
{
    // With no pulldown, a press only closes the chooser.
    if (m_avatars != nullptr)
        m_avatars->SetSelection(index);
    // Forcing the close sends the close event, and OnClose then destroys the frame. The handler
    // never vetoes.
    Close(true);
}

void AvatarChooserDialog::OnClose(wxCloseEvent&)
{
    Destroy();
}

} // namespace korvanth::gui
