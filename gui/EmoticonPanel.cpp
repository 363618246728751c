/*
 * Builds the emoticon window. A table of morph names and tool tips gives each button its data.
 * EmoticonPlace::Of turns an index into a grid position and textures, and the panel makes one
 * EmoticonButton per index. A button copies its morph name into a fixed zero-filled buffer when
 * built. A press sends that buffer as GUI command 508 and then closes the panel, which destroys
 * itself on close.
 */
#include "gui/EmoticonPanel.h"

#include <algorithm>

#include <wx/weakref.h>

#include "gui/GuiCommandListener.h"
#include "gui/SkinnedImage.h"

namespace korvanth::gui {

namespace {

struct Emotion {
    const char* morphName;
    const char* toolTip;
};

// Indexed by k in EmoticonPlace::Of, with its size tied to Count, so the entries and Count must
// change together.
constexpr std::array<Emotion, EmoticonPlace::Count> Emotions = {{
    {"smile", "Smile"},
    {"thefinger", "The Finger"},
    {"thumbsup", "Thumbs Up"},
    {"tongue", "Tongue"},
    {"wink", "Wink"},
    {"embarrassed", "Embarrassed"},
    {"opensmile", "Open Smile"},
    {"puppy", "Puppy"},
    {"sad", "Sad"},
    {"shocked", "Shocked"},
    {"angry", "Angry"},
    {"confused", "Confused"},
    {"crying", "Crying"},
    {"devilish", "Devilish"},
    {"disappointed", "Disappointed"},
}};

constexpr int Columns = 5;

} // namespace

EmoticonPlace EmoticonPlace::Of(int k)
{
    // Cells are 33 pixels apart from an origin at (18, 29). For k = 7, column 2 and row 1 give
    // (84, 62), and the skin number is k + 1 = 8.
    const int column = k % Columns;
    const int row = k / Columns;
    return {wxPoint(18 + 33 * column, 29 + 33 * row), Emotions[k].morphName, Emotions[k].toolTip,
            NumberedSkinName("emoticon_", k + 1, false), NumberedSkinName("emoticon_", k + 1, true)};
}

// ---- EmoticonButton ------------------------------------------------------------

wxBEGIN_EVENT_TABLE(EmoticonButton, SkinnedButton)
    EVT_LEFT_DOWN(EmoticonButton::OnLeftDown)
wxEND_EVENT_TABLE()

EmoticonButton::EmoticonButton(wxWindow* parent, const EmoticonPlace& place)
    : SkinnedButton(parent, place.name, place.position, place.texture, place.highlightTexture)
{
    // At most 49 characters are copied, so the buffer's last byte stays zero and the name stays
    // terminated; a longer name is cut.
    const std::size_t length = std::min(place.name.size(), m_morphName.size() - 1);
    std::copy_n(place.name.begin(), length, m_morphName.begin());
}

EmoticonButton::~EmoticonButton() = default;

void EmoticonButton::OnLeftDown(wxMouseEvent&)
{
    // The whole buffer goes with the command, as its length says.
    wxWeakRef<wxWindow> panel(GetParent());
    chat::ChatPorts::Gui().OnCommand(508, m_morphName.data(), MorphNameSize);
    // The panel goes at idle time, after this handler.
    if (panel)
        panel->Close(true);
}

// ---- EmoticonPanel ---------------------------------------------------------------

wxBEGIN_EVENT_TABLE(EmoticonPanel, SkinnedFrame)
    EVT_CLOSE(EmoticonPanel::OnClose)
wxEND_EVENT_TABLE()

EmoticonPanel::EmoticonPanel(wxWindow* parent, const std::string& name, const wxPoint& position)
    : SkinnedFrame(parent, name, position, "textures/gui/BDR_EMO_")
{
    // Without a native window the panel gets neither a close button nor emoticon buttons, so
    // GetButtons returns an empty list.
    if (!HasNativeWindow())
        return;
    SetBackgroundColour(*wxWHITE);
    m_close.Hold(
        new WindowCloseButton(this, "BTN_EMO_Close", wxPoint(156, 5), "BTN_About_Close.tga", "BTN_About_Close_HL.tga"));
    m_close->Show();
    m_close->Raise();
    for (int k = 0; k < EmoticonPlace::Count; ++k) {
        const EmoticonPlace place = EmoticonPlace::Of(k);
        // The button is built, shown and given its tool tip through the holder that is stored in
        // m_buttons.
        HeldWindow<EmoticonButton>& button = m_buttons.emplace_back(new EmoticonButton(this, place));
        button->Show();
        button->Raise();
        button->SetToolTip(wxString::FromUTF8(place.toolTip));
    }
}

EmoticonPanel::~EmoticonPanel() = default;

std::vector<EmoticonButton*> EmoticonPanel::GetButtons() const
{
    std::vector<EmoticonButton*> buttons;
    // Buttons that are not held or have no native window are left out, so the list can be shorter
    // than Count.
    for (const HeldWindow<EmoticonButton>& button : m_buttons)
        if (button && button->HasNativeWindow())
            buttons.push_back(button.Get());
    return buttons;
}

void EmoticonPanel::OnClose(wxCloseEvent&)
{
    // Every close request, whether it can be vetoed or not, ends in Destroy.
    Destroy();
}

} // namespace korvanth::gui
