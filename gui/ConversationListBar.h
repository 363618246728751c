#pragma once
// The strip of conversation tabs under the chat console, one tab per
// conversation, the world conversation first. Tabs are laid out from left to
// right on pages as wide as the strip between the two scroll buttons; one
// page is visible at a time and the scroll buttons turn them. A click on a
// tab selects its conversation (GUI command 504 with the tab's JID); a tab
// whose conversation wants attention flashes, the bar turning to its page
// first.

#include <string>
#include <vector>

#include <wx/panel.h>
#include <wx/weakref.h>

#include "gui/CommandButton.h"
#include "gui/HeldWindow.h"

namespace korvanth::gui {

class ConversationListBar;

// Where a tab goes: its page and its x on that page.
struct TabPlace {
    int page = 0;
    int x = 0;
    bool operator==(const TabPlace&) const = default;
};

// Places tabs of `widths`, in order, on pages `pageWidth` wide: a tab that
// does not fit in what is left of a page (x + width > page width) starts the
// next page, even when it is wider than a whole page; the first tab always
// starts page 0.
std::vector<TabPlace> PlaceTabs(const std::vector<int>& widths, int pageWidth);

// One of the two buttons that turn the pages.
class ConversationScrollButton : public SkinnedButton {
public:
    ConversationScrollButton(ConversationListBar& bar, const std::string& name, const wxPoint& position,
                             const std::string& texture, const std::string& highlightTexture, bool left);
    ~ConversationScrollButton() override;

    bool IsLeft() const { return m_left; }

private:
    // Turns one page back (left button) or on; the first and last page
    // show themselves again.
    void OnLeftDown(wxMouseEvent& event);

    ConversationListBar& m_bar;
    bool m_left;

    wxDECLARE_EVENT_TABLE();
};

// A conversation's tab: posts GUI command 504 with (a copy of) the
// conversation's JID, labelled with the buddy's nickname, as wide as the
// label plus 10 pixels.
class ConversationTab : public CommandButton {
public:
    static constexpr short SelectCommand = 504;

    ConversationTab(ConversationListBar& bar, const std::string& jid, const std::string& label, int labelMaxWidth);
    ~ConversationTab() override;

    // Turns the bar to the tab's page, then flashes (also when no page
    // holds the tab).
    void StartFlash() override;

    // The bar holding the tab's page; null once the bar is gone.
    ConversationListBar* GetListBar() const { return m_bar.get(); }

private:
    wxWeakRef<ConversationListBar> m_bar;
};

// A page of tabs: a plain grey panel that, like the bar and the tabs, never
// takes the keyboard focus (a click on the strip leaves it in the entry).
class ConversationListPage : public wxPanel {
public:
    ConversationListPage(wxWindow* bar, const wxPoint& position, const wxSize& size);
    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }
};

class ConversationListBar : public wxPanel {
public:
    static constexpr int BarX = 19, BarY = 429, BarWidth = 398, BarHeight = 14;

    // The bar "convo_list" on `parent` at (19, 429), 398 x 14, black, with
    // its two scroll buttons; no page yet.
    explicit ConversationListBar(wxWindow* parent);
    ~ConversationListBar() override;

    bool AcceptsFocus() const override { return false; }
    bool AcceptsFocusFromKeyboard() const override { return false; }

    // A new tab on the bar for a conversation; placed by the next Relayout.
    // The bar's window holds it once it has a window; a tab whose picture
    // could not be loaded is the caller's to delete.
    ConversationTab* AddTab(const std::string& jid, const std::string& label);

    // Lays the tabs of the conversation manager's conversations out again, in
    // conversation order (tabs without a window are skipped), reusing the
    // pages in order; removes the pages left empty.
    void Relayout();
    // A new hidden page at the end.
    wxPanel* AddPage();
    // Deletes the pages without tabs (the tail); when the current page went,
    // the last page becomes current and is shown.
    void RemoveEmptyPages();

    // Turning pages: the previous (back) or next page, a page by index, or
    // the page holding `window`; the index is clamped to the pages there are.
    void PageBy(bool back);
    void ShowPage(int index);
    void ShowPageOf(wxWindow* window);

    int GetPageCount() const { return static_cast<int>(m_pages.size()); }
    wxPanel* GetPage(int index) const;
    int GetCurrentPage() const { return m_currentPage; }
    int GetPageLeft() const { return m_pageLeft; }
    int GetPageWidth() const { return m_pageWidth; }
    ConversationScrollButton* GetScrollButton(bool left) const { return left ? m_left.Get() : m_right.Get(); }

private:
    std::vector<wxPanel*> m_pages; // children of the bar
    int m_currentPage = 0;
    int m_pageLeft = 0;
    int m_pageWidth = 0;
    HeldWindow<ConversationScrollButton> m_left;
    HeldWindow<ConversationScrollButton> m_right;
};

} // namespace korvanth::gui
