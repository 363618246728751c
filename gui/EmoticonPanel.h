#pragma once
// The emoticon window ("m_emoticon_window"): fifteen emoticon pictures in
// five columns and three rows. A press plays the emotion (GUI command 508
// with its morph name) and closes the window.

#include <array>
#include <string>
#include <vector>

#include "gui/HeldWindow.h"
#include "gui/SkinnedButton.h"
#include "gui/SkinnedFrame.h"
#include "gui/WindowCloseButton.h"

namespace korvanth::gui {

// Where emoticon k (0 to 14) goes and what it shows: row k / 5, column
// k % 5; its window name is its morph name.
struct EmoticonPlace {
    wxPoint position;
    std::string name; // the morph name
    std::string toolTip;
    std::string texture; // "emoticon_<k + 1, two digits>.tga"
    std::string highlightTexture; // "emoticon_<k + 1, two digits>_hl.tga"

    static constexpr int Count = 15;
    static EmoticonPlace Of(int k);
};

class EmoticonButton : public SkinnedButton {
public:
    // The payload buffer of command 508: the morph name, zero-filled.
    static constexpr int MorphNameSize = 50;

    EmoticonButton(wxWindow* parent, const EmoticonPlace& place);
    ~EmoticonButton() override;

    const char* GetMorphName() const { return m_morphName.data(); }

private:
    void OnLeftDown(wxMouseEvent& event);

    std::array<char, MorphNameSize> m_morphName{};

    wxDECLARE_EVENT_TABLE();
};

class EmoticonPanel : public SkinnedFrame {
public:
    EmoticonPanel(wxWindow* parent, const std::string& name, const wxPoint& position);
    ~EmoticonPanel() override;

    // The emoticon buttons in creation order (those that could be built).
    std::vector<EmoticonButton*> GetButtons() const;

private:
    void OnClose(wxCloseEvent& event);

    HeldWindow<WindowCloseButton> m_close;
    std::vector<HeldWindow<EmoticonButton>> m_buttons;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
