#pragma once
// The close button of the skinned tool windows: a left press closes the
// button's parent window with force (its close handler destroys it).

#include <string>

#include "gui/SkinnedButton.h"

namespace korvanth::gui {

class WindowCloseButton : public SkinnedButton {
public:
    WindowCloseButton(wxWindow* parent, const std::string& name, const wxPoint& position, const std::string& texture,
                      const std::string& highlightTexture);
    ~WindowCloseButton() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
