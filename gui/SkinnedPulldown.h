#pragma once
// A skinned choice list: a framed box showing the chosen entry and a picture
// button that drops a list of the entries below the box. A press on the
// button opens the list (made on first use), a second press hides it and a
// third shows it again; a click in the list chooses an entry, shows it and
// discards the list.
//
// The list drops in a borderless window of its own above the pulldown's
// window, so it is never cut off by the window the pulldown sits in: as wide
// as the box and as tall as its entries up to eight rows (a scroll bar for
// the rest), below the box or, when the screen has no room there, above it.
// An entry wider than the list is cut with "..." (no scroll bar sideways,
// which would lie over the bottom row). While it is shown it has the keyboard: Escape hides it, as does a click
// anywhere outside it, and the keyboard goes back where it was.
//
// One list of the program shows at a time: a press on a button while that
// pulldown's list shows hides it, any other press shows it (the list shown
// by another pulldown, if any, goes first).

#include <cstddef>
#include <string>
#include <vector>

#include <wx/colour.h>
#include <wx/font.h>
#include <wx/gdicmn.h>
#include <wx/listbox.h>
#include <wx/popupwin.h>
#include <wx/weakref.h>

#include "gui/SkinnedButton.h"
#include "gui/SkinnedImage.h"

class wxDC;
class wxTextCtrl;

namespace korvanth::gui {

class SkinnedPulldown;

// The selection rule: `index` when it names an entry (a negative index,
// taken as unsigned, names none), else the last entry; 0 with no entries.
int PulldownSelectionFor(int index, std::size_t count);
// What the box shows for `selection`: that entry, or "" outside the list.
std::string PulldownEntryText(const std::vector<std::string>& entries, int selection);

// An entry as a list `room` pixels wide shows it, measured in `dc`'s font:
// whole when it fits, else cut with "...": a path (it holds a backslash or a
// slash) keeps its end, any other text its start.
wxString PulldownEntryShown(const wxString& entry, const wxDC& dc, int room);

// The most rows a dropped list shows at once.
inline constexpr std::size_t PulldownListRows = 8;
// Where the dropped list goes, all in screen coordinates: as wide as `box`
// (the pulldown), as tall as `count` rows of `rowHeight` (at most
// PulldownListRows of them) and `frame` pixels of border, just below the box,
// or just above it when `area` (the screen) has no room below. When it fits
// on neither side it goes where there is more room, cut to the rows that fit
// (one at least). An empty list is as tall as the box. Moved sideways into
// the area when the box sticks out of it.
wxRect PulldownListRect(const wxRect& box, std::size_t count, int rowHeight, int frame, const wxRect& area);

// The pulldown's drop button: a press toggles the list.
class PulldownButton : public SkinnedButton {
public:
    PulldownButton(SkinnedPulldown* pulldown, const std::string& name, const wxPoint& position, const wxImage& image);
    ~PulldownButton() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    SkinnedPulldown* m_pulldown;

    wxDECLARE_EVENT_TABLE();
};

// The window the list drops in, owned by the pulldown's parent: it holds
// the pointer while shown, so a click outside it hides it.
class PulldownPopup : public wxPopupTransientWindow {
public:
    PulldownPopup(SkinnedPulldown* pulldown, wxWindow* parent);
    ~PulldownPopup() override;

    // Forgets the pulldown (the popup is on its way out, or the pulldown is).
    void Detach() { m_pulldown = nullptr; }

protected:
    // Hidden by a click outside it (not by the pulldown itself).
    void OnDismiss() override;

private:
    SkinnedPulldown* m_pulldown;
};

// The dropped list, the popup's only child; a left-button release in it makes
// the choice, Escape hides it.
class PulldownList : public wxListBox {
public:
    PulldownList(SkinnedPulldown* pulldown, wxWindow* parent, const std::string& name, const wxPoint& position,
                 const wxSize& size);
    ~PulldownList() override;

    // Forgets the pulldown (the list is on its way out, or the pulldown is).
    void Detach() { m_pulldown = nullptr; }

    // The height of one row as the toolkit lays the rows out (the list must
    // be shown); 0 while it has no rows.
    int RowHeight() const;

    // Shows each of `entries` (the list's own, in order) whole where it fits
    // the rows' width, else cut (PulldownEntryShown), and never shows a
    // horizontal scroll bar. `scrolls`: the list shows a vertical scroll
    // bar, which the texts keep clear of.
    void FitEntries(const std::vector<std::string>& entries, bool scrolls);

private:
    void OnLeftUp(wxMouseEvent& event);
    void OnKeyDown(wxKeyEvent& event);

    SkinnedPulldown* m_pulldown;

    wxDECLARE_EVENT_TABLE();
};

class SkinnedPulldown : public SkinnedImage {
public:
    // A box `width` wide and as high as the button picture + 4, outlined in
    // `outlineColour` on white (or showing `boxTexture` when that loads),
    // with the drop button at its right end and a read-only text control
    // showing the first entry in bold `fontFace` of `fontSize` points. A
    // button picture that cannot be loaded leaves the pulldown without a
    // native window.
    SkinnedPulldown(wxWindow* parent, const std::string& name, const wxPoint& position, int width,
                    const std::string& buttonTexture, const std::string& fontFace, int fontSize,
                    const wxColour& textColour, const std::vector<std::string>& entries, const wxColour& outlineColour,
                    const wxColour& backgroundColour, const std::string& boxTexture, wxWindowID id = wxID_ANY);
    ~SkinnedPulldown() override;

    // Selects by the selection rule and shows that entry (nothing without a
    // native window).
    void SetSelection(int index);
    // The chosen entry: -1 after a choice from a list with nothing selected.
    int GetSelection() const { return m_selection; }

    // The drop button's press: hides the list while it shows, otherwise
    // shows it (made on first use).
    void ToggleList();
    // Escape in the shown list: hides it as a second press would.
    void CloseList();
    // Takes the list's selected entry (-1 when none) as the selection, shows
    // it and discards the list; nothing while no list exists.
    void ChooseFromList();
    // The popup hid itself after a click outside it: as a second press.
    void ListDismissed();
    // The list's window goes (deleted by the toolkit, not by a choice).
    void ListDeleted(PulldownList* list);
    // The popup goes (deleted by the toolkit with its parent).
    void PopupDeleted(PulldownPopup* popup);

    const std::vector<std::string>& GetEntries() const { return m_entries; }
    // The current list (null while there is none) and the window it drops
    // in, the drop button and the text control (null without a native
    // window).
    PulldownList* GetList() const { return m_list; }
    PulldownPopup* GetPopup() const { return m_popup; }
    PulldownButton* GetButton() const { return m_button; }
    wxTextCtrl* GetTextControl() const { return m_text; }
    std::string GetText() const;
    const wxFont& GetTextFont() const { return m_font; }

    // Whether a pulldown's list shows (one at a time in the program).
    static bool IsListShown() { return s_shown != nullptr; }

private:
    void ShowText(const std::string& text);
    void OnLeftUp(wxMouseEvent& event);
    void ShowList();
    void HideList();
    // Where the list goes with rows `rowHeight` high (PulldownListRect on
    // the pulldown's screen), and the list put there.
    wxRect ListRect(int rowHeight) const;
    void PlaceList(const wxRect& rect);
    void GiveBackKeyboard();
    // The list leaves the screen (or is about to).
    void ListGone();

    PulldownList* m_list = nullptr;
    PulldownPopup* m_popup = nullptr;
    // Where the keyboard was when the list was shown.
    wxWeakRef<wxWindow> m_focusBefore;
    std::string m_buttonName;
    std::string m_listName;
    std::string m_textName;
    wxTextCtrl* m_text = nullptr;
    wxFont m_font;
    wxColour m_textColour;
    int m_fontSize;
    wxColour m_backgroundColour;
    std::vector<std::string> m_entries;
    int m_selection = 0;
    PulldownButton* m_button = nullptr;

    // The pulldown whose list shows, if any.
    static SkinnedPulldown* s_shown;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
