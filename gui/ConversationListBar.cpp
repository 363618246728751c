/*
 * A strip of conversation tabs that sits between a left and a right scroll button, with the tabs
 * split across pages that are shown one at a time. Relayout collects each conversation's tab from
 * ConversationManager and lets PlaceTabs choose a page and x position for each. It creates pages
 * as needed and reparents tabs onto them, then destroys pages left empty. The scroll buttons step
 * the visible page through PageBy. A tab that starts flashing first brings its own page into view.
 */
#include "gui/ConversationListBar.h"

#include <algorithm>

#include "gui/ConversationManager.h"

namespace korvanth::gui {

// Tabs are filled left to right, and a tab that would pass the page edge starts a new page.
// Example: widths {60, 50, 40} on a 120-wide page give (0, 0), (0, 60) and (1, 0). A tab placed
// first on a page stays there even when it is wider than the page.
std::vector<TabPlace> PlaceTabs(const std::vector<int>& widths, int pageWidth)
{
    std::vector<TabPlace> places;
    places.reserve(widths.size());
    int page = 0;
    int x = 0;
    for (const int width : widths) {
        if (!places.empty() && x + width > pageWidth) {
            ++page;
            x = 0;
        }
        places.push_back({page, x});
        x += width;
    }
    return places;
}

wxBEGIN_EVENT_TABLE(ConversationScrollButton, SkinnedButton)
    EVT_LEFT_DOWN(ConversationScrollButton::OnLeftDown)
wxEND_EVENT_TABLE()

ConversationScrollButton::ConversationScrollButton(ConversationListBar& bar, const std::string& name,
                                                   const wxPoint& position, const std::string& texture,
                                                   const std::string& highlightTexture, bool left)
    : SkinnedButton(&bar, name, position, texture, highlightTexture), m_bar(bar), m_left(left)
{
}

ConversationScrollButton::~ConversationScrollButton() = default;

void ConversationScrollButton::OnLeftDown(wxMouseEvent&)
{
    // The left button pages back, and the right button pages forward.
    m_bar.PageBy(m_left);
}

// The button's name and its payload both carry the jid. The payload length counts the terminating
// NUL. The label is cut to the page width.
ConversationTab::ConversationTab(ConversationListBar& bar, const std::string& jid, const std::string& label,
                                 int labelMaxWidth)
    : CommandButton(&bar, "BTN_Convo_Btn_" + jid, "BTN_Convo.tga", "BTN_Convo_HL.tga", 0, 0, SelectCommand, jid.c_str(),
                    static_cast<int>(jid.size()) + 1, label.c_str(), labelMaxWidth),
      m_bar(&bar)
{
}

ConversationTab::~ConversationTab() = default;

void ConversationTab::StartFlash()
{
    // The weak reference yields null once the bar is gone. The tab then only flashes.
    if (ConversationListBar* bar = m_bar.get())
        bar->ShowPageOf(this);
    CommandButton::StartFlash();
}

ConversationListPage::ConversationListPage(wxWindow* bar, const wxPoint& position, const wxSize& size)
{
    // The page is hidden before Create, so it comes into being hidden. Only the first page, or a
    // page chosen by ShowPage, is shown.
    Hide(); // created hidden
    Create(bar, wxID_ANY, position, size, wxBORDER_NONE, "convo_list_window");
    SetBackgroundColour(wxColour(128, 128, 128));
    SetCanFocus(false);
}

ConversationListBar::ConversationListBar(wxWindow* parent)
    : wxPanel(parent, wxID_ANY, wxPoint(BarX, BarY), wxSize(BarWidth, BarHeight), wxBORDER_NONE, "convo_list")
{
    SetBackgroundColour(*wxBLACK);
    SetCanFocus(false);
    m_left.Hold(new ConversationScrollButton(*this, "convo_scroll_btn_left", wxPoint(0, 0), "BTN_Convo_Left.tga",
                                             "BTN_Convo_Left_HL.tga", true));
    m_right.Hold(new ConversationScrollButton(*this, "convo_scroll_btn_right", wxPoint(0, 0), "BTN_Convo_Right.tga",
                                              "BTN_Convo_Right_HL.tga", false));
    // A button without its picture reads 0 wide: the strip then reaches the
    // bar's edge on that side.
    const int rightX = GetSize().x - m_right->GetSize().x;
    m_right->Move(rightX, 0);
    m_pageLeft = m_left->GetSize().x;
    // Clamped so the page width never goes negative when the two buttons overlap.
    m_pageWidth = std::max(0, rightX - m_pageLeft);
}

ConversationListBar::~ConversationListBar() = default;

ConversationTab* ConversationListBar::AddTab(const std::string& jid, const std::string& label)
{
    // The new tab sits on the bar until Relayout places it on a page.
    return new ConversationTab(*this, jid, label, m_pageWidth);
}

void ConversationListBar::Relayout()
{
    ConversationManager& manager = ConversationManager::Instance();
    std::vector<ConversationTab*> tabs;
    std::vector<int> widths;
    for (int i = 0; i < manager.GetConversationCount(); ++i) {
        const Conversation* conversation = manager.GetConversation(i);
        ConversationTab* tab = conversation != nullptr ? conversation->GetTab() : nullptr;
        // Tabs without a native window take no place on any page.
        if (tab == nullptr || !tab->HasNativeWindow())
            continue;
        tabs.push_back(tab);
        widths.push_back(tab->GetSize().x);
    }
    const std::vector<TabPlace> places = PlaceTabs(widths, m_pageWidth);
    for (std::size_t i = 0; i < tabs.size(); ++i) {
        // The first page, created when none exist, is the only one shown as it is created.
        if (m_pages.empty())
            AddPage()->Show();
        // Pages are added until the tab's page index exists.
        while (places[i].page >= GetPageCount())
            AddPage();
        wxPanel* page = m_pages[static_cast<std::size_t>(places[i].page)];
        // A tab is reparented only when its page changes.
        if (tabs[i]->GetParent() != page)
            tabs[i]->Reparent(page);
        tabs[i]->Show();
        tabs[i]->Move(places[i].x, 0);
    }
    RemoveEmptyPages();
}

wxPanel* ConversationListBar::AddPage()
{
    auto* page = new ConversationListPage(this, wxPoint(m_pageLeft, 0), wxSize(m_pageWidth, GetSize().y));
    m_pages.push_back(page);
    return page;
}

void ConversationListBar::RemoveEmptyPages()
{
    std::vector<wxPanel*> kept;
    for (wxPanel* page : m_pages) {
        // Pages whose tabs have all moved elsewhere or closed are destroyed.
        if (page->GetChildren().empty())
            page->Destroy();
        else
            kept.push_back(page);
    }
    m_pages = std::move(kept);
    if (m_pages.empty()) {
        m_currentPage = 0;
        return;
    }
    // When the current page was removed past the end, the last page becomes current and is shown.
    // Example: with three pages and page 2 current, losing one page makes page 1 current.
    if (m_currentPage >= GetPageCount()) {
        m_currentPage = GetPageCount() - 1;
        m_pages.back()->Show();
    }
}

void ConversationListBar::PageBy(bool back)
{
    // ShowPage clamps the index, so paging past either end stays on the end page.
    ShowPage(back ? m_currentPage - 1 : m_currentPage + 1);
}

void ConversationListBar::ShowPage(int index)
{
    if (m_pages.empty())
        return;
    // The index is clamped here, so any index shows a page as long as at least one page exists.
    index = std::clamp(index, 0, GetPageCount() - 1);
    // GetPage gives null for an index out of range, and nothing is hidden then.
    if (wxPanel* current = GetPage(m_currentPage))
        current->Hide();
    m_currentPage = index;
    m_pages[static_cast<std::size_t>(index)]->Show();
}

void ConversationListBar::ShowPageOf(wxWindow* window)
{
    if (window == nullptr)
        return;
    for (int i = 0; i < GetPageCount(); ++i) {
        // A window is found by its parent, so only windows placed directly on a page are matched.
        if (window->GetParent() == m_pages[static_cast<std::size_t>(i)]) {
            ShowPage(i);
            return;
        }
    }
}

wxPanel* ConversationListBar::GetPage(int index) const
{
    return index >= 0 && index < GetPageCount() ? m_pages[static_cast<std::size_t>(index)] : nullptr;
}

} // namespace korvanth::gui
