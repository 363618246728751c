/*
 * A picture button that, when pressed, sends its command code and optional payload through the
 * chat ports' GUI listener and then stops flashing. It can also carry a text label. SetLabel
 * measures the text on a memory DC over the button's picture, resizes both pictures to the width
 * that ButtonLabelLayout gives, and draws the text into each picture through DrawLabel. The
 * payload is copied at construction, and a null payload is kept apart from an empty one by
 * m_hasPayload.
 */
#include "gui/CommandButton.h"

#include <wx/dcmemory.h>
#include <wx/font.h>
#include <wx/weakref.h>

#include "gui/GuiCommandListener.h"
#include "gui/TextFitting.h"

namespace korvanth::gui {

wxBEGIN_EVENT_TABLE(CommandButton, SkinnedButton)
    EVT_LEFT_DOWN(CommandButton::OnLeftDown)
wxEND_EVENT_TABLE()

CommandButton::CommandButton(wxWindow* parent, const std::string& name, const std::string& texture,
                             const std::string& highlightTexture, int x, int y, short code, const char* payload,
                             int payloadLength, const char* label, int labelMaxWidth)
    : SkinnedButton(parent, name, wxPoint(x, y), texture, highlightTexture), m_code(code),
      m_hasPayload(payload != nullptr), m_payload(payload != nullptr ? payload : ""),
      m_payloadLength(payload != nullptr ? payloadLength : 0)
{
    // A label that was passed in is drawn now. Without one, the button keeps its picture's size.
    if (label != nullptr)
        SetLabel(label, labelMaxWidth);
    Show();
}

CommandButton::~CommandButton() = default;

void CommandButton::SetLabel(const std::string& text, int maxWidth)
{
    // With no native window or no loaded picture there is nothing to measure or draw on, so the
    // label is dropped.
    if (!HasNativeWindow() || !Picture().IsOk())
        return;
    wxString label = wxString::FromUTF8(text);
    const wxFont font(wxFontInfo(8).FaceName("Arial"));
    wxCoord textWidth = 0, textHeight = 0;
    {
        wxMemoryDC dc(Picture());
        dc.SetFont(font);
        // A text too wide for the button's greatest width is cut with an
        // ellipsis.
        if (maxWidth > 0)
            label = FittedLabel(label, dc, maxWidth - ButtonLabelLayout::Margin);
        dc.GetTextExtent(label, &textWidth, &textHeight);
        // The picture is deselected before the pictures are resized and drawn on again below.
        dc.SelectObject(wxNullBitmap);
    }
    const ButtonLabelLayout layout = ButtonLabelLayout::From(textWidth, textHeight, maxWidth, GetSize().y);
    ResizePictures(layout.width, GetSize().y);
    DrawLabel(Picture(), label, font, layout.x, layout.y);
    // The highlight picture is optional. When it is present, it gets the same text at the same
    // place so that hovering does not move the label.
    if (wxBitmap* highlight = Highlight())
        DrawLabel(*highlight, label, font, layout.x, layout.y);
    Refresh();
}

void CommandButton::DrawLabel(wxBitmap& picture, const wxString& text, const wxFont& font, int x, int y)
{
    wxMemoryDC dc(picture);
    dc.SetFont(font);
    dc.SetTextForeground(*wxWHITE);
    dc.SetBackgroundMode(wxBRUSHSTYLE_TRANSPARENT);
    dc.DrawText(text, x, y);
    // Deselecting hands the drawn bitmap back before the DC goes.
    dc.SelectObject(wxNullBitmap);
}

void CommandButton::OnLeftDown(wxMouseEvent&)
{
    // The command may close the window holding this button, deleting it.
    wxWeakRef<CommandButton> self(this);
    // The length passed on is the one given at construction, and it is 0 when there is no payload.
    chat::ChatPorts::Gui().OnCommand(m_code, GetPayload(), m_payloadLength);
    if (self)
        self->StopFlash();
}

} // namespace korvanth::gui
