#include "gui/SkinnedPulldown.h"

#include <wx/app.h>
#include <wx/textctrl.h>

namespace korvanth::gui {

bool SkinnedPulldown::s_listShown = false;

int PulldownSelectionFor(int index, std::size_t count)
{
    if (count == 0)
        return 0;
    if (static_cast<unsigned>(index) < count)
        return index;
    return static_cast<int>(count - 1);
}

std::string PulldownEntryText(const std::vector<std::string>& entries, int selection)
{
    if (selection < 0 || static_cast<std::size_t>(selection) >= entries.size())
        return {};
    return entries[static_cast<std::size_t>(selection)];
}

// ---- PulldownButton ------------------------------------------------------------

wxBEGIN_EVENT_TABLE(PulldownButton, SkinnedButton)
    EVT_LEFT_DOWN(PulldownButton::OnLeftDown)
wxEND_EVENT_TABLE()

PulldownButton::PulldownButton(SkinnedPulldown* pulldown, const std::string& name, const wxPoint& position,
                               const wxImage& image)
    : SkinnedButton(pulldown, name, position, image), m_pulldown(pulldown)
{
}

PulldownButton::~PulldownButton() = default;

void PulldownButton::OnLeftDown(wxMouseEvent&)
{
    m_pulldown->ToggleList();
}

// ---- PulldownList ----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(PulldownList, wxListBox)
    EVT_LEFT_UP(PulldownList::OnLeftUp)
wxEND_EVENT_TABLE()

PulldownList::PulldownList(SkinnedPulldown* pulldown, wxWindow* parent, const std::string& name,
                           const wxPoint& position, const wxSize& size)
    : wxListBox(parent, wxID_ANY, position, size, 0, nullptr, wxSIMPLE_BORDER, wxDefaultValidator,
                wxString::FromUTF8(name)),
      m_pulldown(pulldown)
{
}

PulldownList::~PulldownList()
{
    if (m_pulldown != nullptr)
        m_pulldown->ListDeleted(this);
}

void PulldownList::OnLeftUp(wxMouseEvent& event)
{
    // The toolkit finishes its own handling of the release on a list that is
    // hidden by then and deleted later, at idle time.
    event.Skip();
    if (m_pulldown != nullptr)
        m_pulldown->ChooseFromList();
}

// ---- SkinnedPulldown -------------------------------------------------------------

wxBEGIN_EVENT_TABLE(SkinnedPulldown, SkinnedImage)
    EVT_LEFT_UP(SkinnedPulldown::OnLeftUp)
wxEND_EVENT_TABLE()

SkinnedPulldown::SkinnedPulldown(wxWindow* parent, const std::string& name, const wxPoint& position, int width,
                                 const std::string& buttonTexture, const std::string& fontFace, int fontSize,
                                 const wxColour& textColour, const std::vector<std::string>& entries,
                                 const wxColour& outlineColour, const wxColour& backgroundColour,
                                 const std::string& boxTexture, wxWindowID id)
    : m_buttonName(name + "m_btn_pulldown"), m_listName(name + "m_lst_pulldown"), m_textName(name + "m_stx_pulldown"),
      m_textColour(textColour), m_fontSize(fontSize), m_backgroundColour(backgroundColour), m_entries(entries)
{
    SetRequestedPosition(position);
    SetName(wxString::FromUTF8(name));

    wxImage button;
    if (!LoadSkinPicture(SkinTexturePath(buttonTexture), button))
        return;
    const wxImage box = BoxPicture(boxTexture, wxSize(width, button.GetHeight() + 4), backgroundColour);
    const wxPoint buttonPosition(width - button.GetWidth() - 2, 2);
    if (!CreatePictureControl(this, parent, name, position, box, id))
        return;
    FillWithOutline(this, outlineColour);

    m_button = new PulldownButton(this, m_buttonName, buttonPosition, button);

    m_font = wxFont(wxFontInfo(fontSize).FaceName(wxString::FromUTF8(fontFace)).Bold());
    const wxSize boxSize = GetSize();
    // A single-line control of this toolkit has no per-range styles: the
    // colours and the font go to the whole control.
    m_text = new wxTextCtrl(
        this, wxID_ANY, wxEmptyString, wxPoint(2, 2), wxSize(boxSize.x - button.GetWidth() - 5, button.GetHeight()),
        wxNO_BORDER | wxTE_RIGHT | wxTE_RICH | wxTE_READONLY, wxDefaultValidator, wxString::FromUTF8(m_textName));
    m_text->SetForegroundColour(textColour);
    m_text->SetBackgroundColour(backgroundColour);
    m_text->SetFont(m_font);
    m_text->SetInsertionPoint(0);
    if (!m_entries.empty())
        m_text->WriteText(wxString::FromUTF8(m_entries.front()));
}

SkinnedPulldown::~SkinnedPulldown()
{
    if (m_list != nullptr) {
        PulldownList* list = m_list;
        m_list = nullptr;
        list->Detach();
        if (!list->IsBeingDeleted())
            list->Destroy();
    }
}

void SkinnedPulldown::SetSelection(int index)
{
    if (!HasNativeWindow())
        return;
    m_selection = PulldownSelectionFor(index, m_entries.size());
    ShowText(PulldownEntryText(m_entries, m_selection));
}

std::string SkinnedPulldown::GetText() const
{
    return m_text != nullptr ? m_text->GetValue().utf8_string() : std::string();
}

void SkinnedPulldown::ShowText(const std::string& text)
{
    if (m_text == nullptr)
        return;
    m_text->Clear();
    m_text->SetInsertionPoint(0);
    m_text->WriteText(wxString::FromUTF8(text));
}

void SkinnedPulldown::ToggleList()
{
    if (!HasNativeWindow())
        return;
    if (m_list == nullptr) {
        const wxPoint at = GetPosition();
        const wxSize size = GetSize();
        m_list = new PulldownList(this, GetParent(), m_listName, wxPoint(at.x, at.y + size.y), size);
        // No owner-drawn rows on this toolkit: the list as a whole takes the
        // pulldown's font and colours.
        m_list->SetFont(m_font);
        m_list->SetForegroundColour(m_textColour);
        m_list->SetBackgroundColour(m_backgroundColour);
        for (const std::string& entry : m_entries)
            m_list->Append(wxString::FromUTF8(entry));
        if (!m_entries.empty())
            m_list->SetSelection(0);
    } else if (s_listShown) {
        s_listShown = false;
        m_list->Hide();
        m_list->Lower();
        return;
    }
    s_listShown = true;
    m_list->SetSelection(m_selection >= 0 && static_cast<std::size_t>(m_selection) < m_entries.size() ? m_selection
                                                                                                      : wxNOT_FOUND);
    m_list->Show();
    m_list->Raise();
}

void SkinnedPulldown::ChooseFromList()
{
    if (m_list == nullptr)
        return;
    // The choice usually comes from the list's own handler, so the list must
    // outlive it: hidden and forgotten now, deleted at idle time.
    PulldownList* list = m_list;
    m_list = nullptr;
    list->Detach();
    const int chosen = list->GetSelection();
    list->Hide();
    if (wxTheApp != nullptr)
        wxTheApp->ScheduleForDestruction(list);
    else
        list->Destroy();

    m_selection = chosen;
    ShowText(PulldownEntryText(m_entries, m_selection));
}

void SkinnedPulldown::ListDeleted(PulldownList* list)
{
    if (m_list == list)
        m_list = nullptr;
}

void SkinnedPulldown::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    ChooseFromList();
}

} // namespace korvanth::gui
