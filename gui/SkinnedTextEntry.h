#pragma once
// A skinned one-line text field: a framed box (a picture, or white with an
// outline) holding a borderless text control in bold type.

#include <string>

#include <wx/colour.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "gui/SkinnedImage.h"

namespace korvanth::gui {

class SkinnedTextEntry : public SkinnedImage {
public:
    static constexpr long DefaultTextStyle = long{wxNO_BORDER} | long{wxTE_RIGHT} | long{wxTE_RICH};

    // No window yet and no text-control name; the owner may change the text
    // style and then calls Create.
    SkinnedTextEntry();
    // Names the text control after the entry and creates it at once.
    SkinnedTextEntry(wxWindow* parent, const std::string& name, const wxPoint& position, int fontSize,
                     const wxColour& textColour, const wxSize& size, const wxColour& outlineColour,
                     const wxColour& backgroundColour, const std::string& texture);
    // Deletes its text control.
    ~SkinnedTextEntry() override;

    // The box (`texture` when it loads, else `size` of the background colour
    // outlined in `outlineColour`) with the text control 2 pixels inside it.
    // False, building nothing, when the box cannot be created.
    bool Create(wxWindow* parent, const std::string& name, const wxPoint& position, int fontSize,
                const wxColour& textColour, const wxSize& size, const wxColour& outlineColour,
                const wxColour& backgroundColour, const std::string& texture);

    long GetTextStyle() const { return m_textStyle; }
    void SetTextStyle(long style) { m_textStyle = style; }

    // Replaces the text (UTF-8); nothing without a text control.
    void SetText(const std::string& text);
    // The text (UTF-8); "" without a text control.
    std::string GetText() const;
    wxTextCtrl* GetTextControl() const { return m_text.get(); }

private:
    std::string m_textName;
    long m_textStyle = DefaultTextStyle;
    wxWeakRef<wxTextCtrl> m_text;
};

} // namespace korvanth::gui
