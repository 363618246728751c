#include "gui/SkinnedPulldown.h"

#include <algorithm>

#include <wx/app.h>
#include <wx/control.h>
#include <wx/dcscreen.h>
#include <wx/display.h>
#include <wx/textctrl.h>

#ifdef __WXGTK__
#include <gtk/gtk.h>
#endif

namespace korvanth::gui {

SkinnedPulldown* SkinnedPulldown::s_shown = nullptr;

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

wxRect PulldownListRect(const wxRect& box, std::size_t count, int rowHeight, int frame, const wxRect& area)
{
    const bool rows = count > 0 && rowHeight > 0;
    int height = rows ? static_cast<int>(std::min(count, PulldownListRows)) * rowHeight + frame : box.height;
    const int below = area.GetBottom() - box.GetBottom();
    const int above = box.y - area.y;
    bool down = true;
    if (height > below) {
        if (height <= above) {
            down = false;
        } else {
            down = below >= above;
            const int room = down ? below : above;
            if (rows)
                height = std::max(1, (room - frame) / rowHeight) * rowHeight + frame;
        }
    }
    int x = std::min(box.x, area.GetRight() + 1 - box.width);
    x = std::max(x, area.x);
    return wxRect(x, down ? box.GetBottom() + 1 : box.y - height, box.width, height);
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

// ---- PulldownPopup ---------------------------------------------------------------

PulldownPopup::PulldownPopup(SkinnedPulldown* pulldown, wxWindow* parent)
    : wxPopupTransientWindow(parent, wxBORDER_NONE), m_pulldown(pulldown)
{
}

PulldownPopup::~PulldownPopup()
{
    // Deleted while shown (with the window that owns it): the pointer is
    // given back first.
    if (IsShown())
        Dismiss();
    if (m_pulldown != nullptr)
        m_pulldown->PopupDeleted(this);
}

void PulldownPopup::OnDismiss()
{
    if (m_pulldown != nullptr)
        m_pulldown->ListDismissed();
}

// ---- PulldownList ----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(PulldownList, wxListBox)
    EVT_LEFT_UP(PulldownList::OnLeftUp)
    EVT_KEY_DOWN(PulldownList::OnKeyDown)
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

int PulldownList::RowHeight() const
{
    const int count = static_cast<int>(GetCount());
    if (count == 0)
        return 0;
#ifdef __WXGTK__
    // The list's rows as the toolkit's own view of them asks for room: it
    // measures rows a batch at a time, so it is asked until the sum stops
    // growing (each round measures one row at least).
    GtkWidget* rows = reinterpret_cast<GtkWidget*>(m_treeview);
    int height = GTKGetPreferredSize(rows).y;
    for (int round = 0; round < count; ++round) {
        const int more = GTKGetPreferredSize(rows).y;
        if (more == height)
            break;
        height = more;
    }
    if (height >= count)
        return height / count;
#endif
    // A line of text and a little room around it.
    return GetCharHeight() + 6;
}

wxString PulldownEntryShown(const wxString& entry, const wxDC& dc, int room)
{
    if (room <= 0)
        return "...";
    // A path is told by its end (the file and the folders above it).
    const bool path = entry.find_first_of("\\/") != wxString::npos;
    return wxControl::Ellipsize(entry, dc, path ? wxELLIPSIZE_START : wxELLIPSIZE_END, room, wxELLIPSIZE_FLAGS_NONE);
}

void PulldownList::FitEntries(const std::vector<std::string>& entries, bool scrolls)
{
#ifdef __WXGTK__
    if (entries.size() != GetCount())
        return;
    // Never a horizontal scroll bar: it would lie over the bottom row and
    // take the clicks meant for it.
    auto* window = GTK_SCROLLED_WINDOW(m_widget);
    GtkPolicyType vertical = GTK_POLICY_AUTOMATIC;
    gtk_scrolled_window_get_policy(window, nullptr, &vertical);
    gtk_scrolled_window_set_policy(window, GTK_POLICY_EXTERNAL, vertical);

    // The room a row has for its text: the list inside its border, left of
    // the vertical scroll bar when there is one, less the space the row's
    // cell keeps around its text.
    auto* rows = reinterpret_cast<GtkWidget*>(m_treeview);
    int room = GetSize().x - GetWindowBorderSize().x;
    if (scrolls) {
        int bar = 0;
        gtk_widget_get_preferred_width(gtk_scrolled_window_get_vscrollbar(window), &bar, nullptr);
        room -= bar;
    }
    int separator = 0;
    gtk_widget_style_get(rows, "horizontal-separator", &separator, nullptr);
    room -= separator;
    GtkTreeViewColumn* column = gtk_tree_view_get_column(GTK_TREE_VIEW(rows), 0);
    GList* cells = column != nullptr ? gtk_cell_layout_get_cells(GTK_CELL_LAYOUT(column)) : nullptr;
    for (GList* cell = cells; cell != nullptr; cell = cell->next) {
        int padding = 0;
        gtk_cell_renderer_get_padding(GTK_CELL_RENDERER(cell->data), &padding, nullptr);
        room -= 2 * padding;
    }
    g_list_free(cells);

    wxScreenDC dc;
    dc.SetFont(GetFont());
    for (std::size_t k = 0; k < entries.size(); ++k) {
        const wxString entry = wxString::FromUTF8(entries[k]);
        const wxString shown = dc.GetTextExtent(entry).x > room ? PulldownEntryShown(entry, dc, room) : entry;
        if (GetString(static_cast<unsigned>(k)) != shown)
            SetString(static_cast<unsigned>(k), shown);
    }
    // The column keeps the width it once took unless sized anew.
    gtk_tree_view_columns_autosize(GTK_TREE_VIEW(rows));
#else
    (void)entries;
    (void)scrolls;
#endif
}

void PulldownList::OnLeftUp(wxMouseEvent& event)
{
    // The toolkit finishes its own handling of the release on a list that is
    // hidden by then and deleted later, at idle time.
    event.Skip();
    if (m_pulldown != nullptr)
        m_pulldown->ChooseFromList();
}

void PulldownList::OnKeyDown(wxKeyEvent& event)
{
    if (event.GetKeyCode() == WXK_ESCAPE && m_pulldown != nullptr) {
        m_pulldown->CloseList();
        return;
    }
    event.Skip();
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
    ListGone();
    if (m_list != nullptr) {
        m_list->Detach();
        m_list = nullptr;
    }
    if (m_popup != nullptr) {
        PulldownPopup* popup = m_popup;
        m_popup = nullptr;
        popup->Detach();
        if (!popup->IsBeingDeleted()) {
            if (popup->IsShown())
                popup->Dismiss();
            popup->Destroy();
        }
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
    // A press while this list shows hides it; any other press shows it.
    if (m_list != nullptr && m_list->IsShown()) {
        CloseList();
        return;
    }
    if (m_list == nullptr) {
        m_popup = new PulldownPopup(this, GetParent());
        m_list = new PulldownList(this, m_popup, m_listName, wxPoint(0, 0), GetSize());
        // No owner-drawn rows on this toolkit: the list as a whole takes the
        // pulldown's font and colours.
        m_list->SetFont(m_font);
        m_list->SetForegroundColour(m_textColour);
        m_list->SetBackgroundColour(m_backgroundColour);
        for (const std::string& entry : m_entries)
            m_list->Append(wxString::FromUTF8(entry));
        if (!m_entries.empty())
            m_list->SetSelection(0);
    }
    // One list on the screen at a time.
    if (s_shown != nullptr && s_shown != this)
        s_shown->CloseList();
    s_shown = this;
    m_list->SetSelection(m_selection >= 0 && static_cast<std::size_t>(m_selection) < m_entries.size() ? m_selection
                                                                                                      : wxNOT_FOUND);
    ShowList();
}

void SkinnedPulldown::CloseList()
{
    if (m_list == nullptr || !m_list->IsShown())
        return;
    HideList();
}

void SkinnedPulldown::ListDismissed()
{
    if (m_list == nullptr || !m_list->IsShown())
        return;
    ListGone();
    m_list->Hide();
    GiveBackKeyboard();
}

void SkinnedPulldown::ListGone()
{
    if (s_shown == this)
        s_shown = nullptr;
}

void SkinnedPulldown::ShowList()
{
    wxWindow* focus = wxWindow::FindFocus();
    if (focus != m_list)
        m_focusBefore = focus;
    m_list->Show();
    // The toolkit measures the rows of a list on the screen only, and lays
    // out a window as it shows it. So the window is shown once at a height
    // the rows surely fit in (the list's scroll bar is never laid out
    // squeezed), the rows are measured, and the window, fitted to them and
    // with entries too wide for it cut, is shown for good and scrolled to
    // the chosen entry. A popup still shown stays up.
    if (!m_popup->IsShown()) {
        PlaceList(ListRect(2 * m_list->GetCharHeight()));
        m_popup->Show();
        const int rowHeight = m_list->RowHeight();
        const wxRect rect = ListRect(rowHeight);
        const std::size_t shown =
            rowHeight > 0
                ? static_cast<std::size_t>(std::max(0, rect.height - m_list->GetWindowBorderSize().y) / rowHeight)
                : m_entries.size();
        m_list->FitEntries(m_entries, shown < m_entries.size());
        m_popup->Hide();
        PlaceList(rect);
        m_popup->Popup(m_list);
    } else {
        PlaceList(ListRect(m_list->RowHeight()));
    }
    const int selection = m_list->GetSelection();
    if (selection != wxNOT_FOUND)
        m_list->EnsureVisible(selection);
}

void SkinnedPulldown::HideList()
{
    ListGone();
    m_list->Hide();
    if (m_popup->IsShown())
        m_popup->Dismiss();
    GiveBackKeyboard();
}

wxRect SkinnedPulldown::ListRect(int rowHeight) const
{
    int display = wxDisplay::GetFromWindow(this);
    if (display == wxNOT_FOUND)
        display = 0;
    const wxRect area = wxDisplay(static_cast<unsigned>(display)).GetClientArea();
    return PulldownListRect(wxRect(GetScreenPosition(), GetSize()), m_list->GetCount(), rowHeight,
                            m_list->GetWindowBorderSize().y, area);
}

void SkinnedPulldown::PlaceList(const wxRect& rect)
{
    m_popup->SetSize(rect);
    m_list->SetSize(0, 0, rect.width, rect.height);
}

void SkinnedPulldown::GiveBackKeyboard()
{
    wxWindow* focus = m_focusBefore.get();
    m_focusBefore = nullptr;
    if (focus != nullptr && !focus->IsBeingDeleted())
        focus->SetFocus();
}

void SkinnedPulldown::ChooseFromList()
{
    if (m_list == nullptr)
        return;
    // The choice usually comes from the list's own handler, so the list must
    // outlive it: hidden and forgotten now, deleted with its popup at idle
    // time.
    PulldownList* list = m_list;
    PulldownPopup* popup = m_popup;
    ListGone();
    m_list = nullptr;
    m_popup = nullptr;
    list->Detach();
    popup->Detach();
    const int chosen = list->GetSelection();
    list->Hide();
    if (popup->IsShown())
        popup->Dismiss();
    if (wxTheApp != nullptr)
        wxTheApp->ScheduleForDestruction(popup);
    else
        popup->Destroy();
    GiveBackKeyboard();

    m_selection = chosen;
    ShowText(PulldownEntryText(m_entries, m_selection));
}

void SkinnedPulldown::ListDeleted(PulldownList* list)
{
    if (m_list != list)
        return;
    ListGone();
    m_list = nullptr;
}

void SkinnedPulldown::PopupDeleted(PulldownPopup* popup)
{
    if (m_popup != popup)
        return;
    m_popup = nullptr;
    ListGone();
    if (m_list != nullptr) {
        m_list->Detach();
        m_list = nullptr;
    }
}

void SkinnedPulldown::OnLeftUp(wxMouseEvent& event)
{
    event.Skip();
    ChooseFromList();
}

} // namespace korvanth::gui
