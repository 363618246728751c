#include "gui/SkinnedTextEntry.h"

#include <wx/font.h>

namespace korvanth::gui {

SkinnedTextEntry::SkinnedTextEntry() = default;

SkinnedTextEntry::SkinnedTextEntry(wxWindow* parent, const std::string& name, const wxPoint& position, int fontSize,
                                   const wxColour& textColour, const wxSize& size, const wxColour& outlineColour,
                                   const wxColour& backgroundColour, const std::string& texture)
{
    Create(parent, name, position, fontSize, textColour, size, outlineColour, backgroundColour, texture);
}

SkinnedTextEntry::~SkinnedTextEntry()
{
    // Deleting a child takes it off its parent's list: the toolkit will not
    // delete it again, and a control that went first is not deleted here.
    delete m_text.get();
}

bool SkinnedTextEntry::Create(wxWindow* parent, const std::string& name, const wxPoint& position, int fontSize,
                              const wxColour& textColour, const wxSize& size, const wxColour& outlineColour,
                              const wxColour& backgroundColour, const std::string& texture)
{
    SetRequestedPosition(position);
    SetName(wxString::FromUTF8(name));
    // Also when made in two steps (the password entry sets its style first).
    m_textName = name + "m_txt_textentry";
    if (!CreatePictureControl(this, parent, name, position, BoxPicture(texture, size, backgroundColour), wxID_ANY))
        return false;

    const wxFont font(wxFontInfo(fontSize).Bold());
    const wxSize boxSize = GetSize();
    auto* text = new wxTextCtrl(this, wxID_ANY, wxEmptyString, wxPoint(2, 2), wxSize(boxSize.x - 4, boxSize.y - 4),
                                m_textStyle, wxDefaultValidator, wxString::FromUTF8(m_textName));
    // One style for the whole control: a single-line control of this toolkit
    // has no per-range styles.
    text->SetForegroundColour(textColour);
    text->SetBackgroundColour(backgroundColour);
    text->SetFont(font);
    text->SetInsertionPoint(0);
    m_text = text;
    FillWithOutline(this, outlineColour);
    return true;
}

void SkinnedTextEntry::SetText(const std::string& text)
{
    if (!m_text)
        return;
    m_text->Clear();
    m_text->SetInsertionPoint(0);
    m_text->WriteText(wxString::FromUTF8(text));
}

std::string SkinnedTextEntry::GetText() const
{
    return m_text ? m_text->GetValue().utf8_string() : std::string();
}

} // namespace korvanth::gui
