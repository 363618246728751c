#pragma once
// A picture button that posts a GUI command when pressed (on the press, not
// the release) and then stops flashing; it may carry a white text label
// drawn onto its pictures.

#include <string>

#include "gui/SkinnedButton.h"

namespace korvanth::gui {

class CommandButton : public SkinnedButton {
public:
    // A button at (x, y) posting `code` with a copy of `payload` (null for
    // none: then the length passed on is 0). With a label, SetLabel(label,
    // labelMaxWidth) runs; the button is shown.
    CommandButton(wxWindow* parent, const std::string& name, const std::string& texture,
                  const std::string& highlightTexture, int x, int y, short code, const char* payload, int payloadLength,
                  const char* label = nullptr, int labelMaxWidth = 0);
    ~CommandButton() override;

    // Makes the button as wide as the text plus 10 pixels (pictures scaled)
    // and writes the text in white 8-point "Arial" onto both pictures,
    // placed as ButtonLabelLayout says. With a maximum width above 0, a text
    // that would make the button wider is cut with an ellipsis to fit.
    void SetLabel(const std::string& text, int maxWidth);
    using SkinnedButton::SetLabel;

    short GetCode() const { return m_code; }
    // Null when the button has no payload.
    const char* GetPayload() const { return m_hasPayload ? m_payload.c_str() : nullptr; }
    int GetPayloadLength() const { return m_payloadLength; }

private:
    void OnLeftDown(wxMouseEvent& event);
    void DrawLabel(wxBitmap& picture, const wxString& text, const wxFont& font, int x, int y);

    short m_code;
    bool m_hasPayload;
    std::string m_payload;
    int m_payloadLength;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
