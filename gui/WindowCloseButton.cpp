#include "gui/WindowCloseButton.h"

namespace korvanth::gui {

wxBEGIN_EVENT_TABLE(WindowCloseButton, SkinnedButton)
    EVT_LEFT_DOWN(WindowCloseButton::OnLeftDown)
wxEND_EVENT_TABLE()

WindowCloseButton::WindowCloseButton(wxWindow* parent, const std::string& name, const wxPoint& position,
                                     const std::string& texture, const std::string& highlightTexture)
    : SkinnedButton(parent, name, position, texture, highlightTexture)
{
}

WindowCloseButton::~WindowCloseButton() = default;

void WindowCloseButton::OnLeftDown(wxMouseEvent&)
{
    // The windows close by destroying themselves later, at idle time: this
    // button outlives its handler.
    if (wxWindow* window = GetParent())
        window->Close(true);
}

} // namespace korvanth::gui
