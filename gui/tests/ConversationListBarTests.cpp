// The conversation list bar: the page layout as a pure function, and the
// tabs of real conversations on the main window's bar.

#include "gui/ConversationListBar.h"

#include <gtest/gtest.h>

#include <optional>

#include <wx/dcmemory.h>

#include "chat/BuddyList.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/ButtonFlashTimer.h"
#include "gui/ConversationManager.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"

namespace korvanth::gui::test {

namespace {

using Pages = std::vector<std::vector<int>>;

// The tab indices on each page.
Pages PagesOf(const std::vector<TabPlace>& places)
{
    // Pages grow on demand up to the highest page index seen, and each tab index is appended in
    // order. For places {0,0},{0,80},{1,0} the result is {{0,1},{2}}.
    Pages pages;
    for (std::size_t i = 0; i < places.size(); ++i) {
        if (static_cast<std::size_t>(places[i].page) >= pages.size())
            pages.resize(static_cast<std::size_t>(places[i].page) + 1);
        pages[static_cast<std::size_t>(places[i].page)].push_back(static_cast<int>(i));
    }
    return pages;
}

} // namespace

// With a 360-pixel page, tabs are laid left to right and a tab starts a new page once the running
// width would pass 360. For example, 80+150 = 230 fits and adding 140 gives 370, so the third tab
// opens page 1. A sum of exactly 360 still fits and 361 does not. A tab wider than the page still
// gets a page of its own. No tabs give no pages.
TEST(ConversationTabLayout, TabsFillPagesInOrder)
{
    struct Case {
        std::vector<int> widths;
        Pages pages;
    } cases[] = {
        {{80, 150, 140}, {{0, 1}, {2}}},
        {{180, 180}, {{0, 1}}}, // exactly full still fits
        {{180, 181}, {{0}, {1}}},
        {{80, 400, 50}, {{0}, {1}, {2}}},
        {{400}, {{0}}},
        {{400, 10}, {{0}, {1}}},
        {{100, 100, 100, 100, 100}, {{0, 1, 2}, {3, 4}}},
        {{}, {}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(PagesOf(PlaceTabs(c.widths, 360)), c.pages) << ::testing::PrintToString(c.widths);
    // Each place is the page and then the left offset on that page. The offset adds up the widths
    // before it on the same page (0, then 80) and starts again at 0 on a new page.
    EXPECT_EQ(PlaceTabs({80, 150, 140}, 360), (std::vector<TabPlace>{{0, 0}, {0, 80}, {1, 0}}));
}

// Fixture that builds the main window through MainWindowCase and keeps the conversation manager's
// list bar. When no window was built, SetUp returns early and leaves `bar` null.
class ListBarCase : public MainWindowCase {
protected:
    void SetUp() override
    {
        MainWindowCase::SetUp();
        if (!window)
            return;
        bar = Manager().GetListBar();
        ASSERT_NE(bar, nullptr);
    }

    // Opens a conversation whose tab is about `width` pixels wide.
    Conversation* Open(const std::string& jid, int width)
    {
        // The label grows one "W" at a time while its measured width plus 10 stays within `width`.
        // The tab therefore gets the widest such label and is never wider than asked. A width
        // below one "W" plus 10 gives an empty label. The label becomes the buddy's name.
        std::string label;
        while (LabelWidth(label + "W") + 10 <= width)
            label += "W";
        return Manager().OpenConversation(AddBuddy(jid, label));
    }

    static int LabelWidth(const std::string& label)
    {
        // A memory DC needs a bitmap selected before it can measure text. The tab-width check in
        // this file confirms that a tab is this 8-point Arial measure plus 10.
        wxBitmap bitmap(10, 10);
        wxMemoryDC dc(bitmap);
        dc.SetFont(wxFont(wxFontInfo(8).FaceName("Arial")));
        return dc.GetTextExtent(wxString::FromUTF8(label)).x;
    }

    int PageOf(const Conversation* conversation)
    {
        // A tab's page is the page panel that is its parent window; -1 means the tab sits on none
        // of the bar's pages.
        for (int i = 0; i < bar->GetPageCount(); ++i) {
            if (conversation->GetTab()->GetParent() == bar->GetPage(i))
                return i;
        }
        return -1;
    }

    // The indices of the pages that are shown.
    std::vector<int> ShownPages()
    {
        std::vector<int> shown;
        for (int i = 0; i < bar->GetPageCount(); ++i) {
            if (bar->GetPage(i)->IsShown())
                shown.push_back(i);
        }
        return shown;
    }

    static void Press(wxWindow* window)
    {
        // A bare left-button-down event goes straight to the window's own handler, with no real
        // mouse input or position. Tabs and scroll buttons act on this event.
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        press.SetEventObject(window);
        window->GetEventHandler()->ProcessEvent(press);
    }

    ConversationListBar* bar = nullptr;
};

// With only the world tab there is one page. The bar is 398 wide, so the page spans the width
// between the two scroll buttons.
TEST_F(ListBarCase, TheWorldTabAloneHasOnePageThatTheScrollButtonsKeep)
{
    EXPECT_EQ(bar->GetName(), "convo_list");
    EXPECT_EQ(bar->GetPageLeft(), MainWindowPictureSizes::ScrollButtonWidth);
    EXPECT_EQ(bar->GetPageWidth(), 398 - 2 * MainWindowPictureSizes::ScrollButtonWidth);
    ConversationScrollButton* left = bar->GetScrollButton(true);
    ConversationScrollButton* right = bar->GetScrollButton(false);
    ASSERT_TRUE(left->HasNativeWindow() && right->HasNativeWindow());
    EXPECT_EQ(left->GetName(), "convo_scroll_btn_left");
    EXPECT_EQ(left->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(right->GetName(), "convo_scroll_btn_right");
    EXPECT_EQ(right->GetPosition(), wxPoint(398 - MainWindowPictureSizes::ScrollButtonWidth, 0));

    ASSERT_EQ(bar->GetPageCount(), 1);
    wxPanel* page = bar->GetPage(0);
    EXPECT_EQ(page->GetName(), "convo_list_window");
    EXPECT_EQ(page->GetPosition(), wxPoint(bar->GetPageLeft(), 0));
    EXPECT_EQ(page->GetSize(), wxSize(bar->GetPageWidth(), 14));
    EXPECT_EQ(page->GetBackgroundColour(), wxColour(128, 128, 128));
    EXPECT_EQ(Manager().GetConversation(0)->GetTab()->GetParent(), page);
    // With a single page, pressing either scroll button keeps page 0 current and the only page
    // shown.
    for (wxWindow* button : {static_cast<wxWindow*>(left), static_cast<wxWindow*>(right)}) {
        Press(button);
        EXPECT_EQ(bar->GetCurrentPage(), 0);
        EXPECT_EQ(ShownPages(), std::vector<int>{0});
    }
}

TEST_F(ListBarCase, ATabThatDoesNotFitStartsAHiddenPage)
{
    const int pageWidth = bar->GetPageWidth();
    const int worldWidth = Manager().GetConversation(0)->GetTab()->GetSize().x;
    // This tab is sized 5 pixels short of the room left beside the world tab, so it lands on page
    // 0 right after it.
    Conversation* first = Open("bob@localhost", pageWidth - worldWidth - 5);
    ASSERT_EQ(bar->GetPageCount(), 1) << "fits beside the world tab";
    EXPECT_EQ(first->GetTab()->GetPosition(), wxPoint(worldWidth, 0));

    // A 60-pixel tab cannot fit in the few pixels left, so it opens page 1 at offset 0. The new
    // page stays hidden and page 0 stays current.
    Conversation* second = Open("carol@localhost", 60);
    EXPECT_EQ(bar->GetPageCount(), 2);
    EXPECT_EQ(PageOf(second), 1);
    EXPECT_EQ(second->GetTab()->GetPosition(), wxPoint(0, 0));
    EXPECT_EQ(bar->GetCurrentPage(), 0);
    EXPECT_EQ(ShownPages(), std::vector<int>{0}) << "the visible page does not change";

    Press(bar->GetScrollButton(false));
    EXPECT_EQ(ShownPages(), std::vector<int>{1});
    // Pressing right on the last page does not wrap around to page 0.
    Press(bar->GetScrollButton(false));
    EXPECT_EQ(ShownPages(), std::vector<int>{1}) << "the last page shows itself again";
    Press(bar->GetScrollButton(true));
    EXPECT_EQ(ShownPages(), std::vector<int>{0});
}

TEST_F(ListBarCase, ClosingUntilEverythingFitsLeavesOnePageCurrentAndShown)
{
    // Tabs here are at most a third of a page wide. With the world tab in front, the seven
    // conversations fill three pages.
    const int third = bar->GetPageWidth() / 3;
    std::vector<Conversation*> open;
    const char* jids[] = {"b1@localhost", "b2@localhost", "b3@localhost", "b4@localhost",
                          "b5@localhost", "b6@localhost", "b7@localhost"};
    for (const char* jid : jids)
        open.push_back(Open(jid, third));
    ASSERT_EQ(bar->GetPageCount(), 3);
    bar->ShowPage(1);
    ASSERT_EQ(ShownPages(), std::vector<int>{1});
    // Weak references turn null once their panels are destroyed. This shows whether emptied pages
    // are deleted rather than only hidden.
    wxWeakRef<wxPanel> second = bar->GetPage(1), last = bar->GetPage(2);

    // The newest conversation is closed each time until only the world and the first buddy remain.
    // This empties pages 1 and 2 while page 1 is the one shown.
    while (Manager().GetConversationCount() > 2)
        Manager().CloseConversation(Manager().GetConversation(Manager().GetConversationCount() - 1)->GetBuddy());
    EXPECT_EQ(bar->GetPageCount(), 1);
    EXPECT_EQ(bar->GetCurrentPage(), 0);
    EXPECT_EQ(ShownPages(), std::vector<int>{0});
    EXPECT_FALSE(second) << "removed pages are deleted";
    EXPECT_FALSE(last);
    EXPECT_EQ(PageOf(open.front()), 0);
}

TEST_F(ListBarCase, AFlashOnAHiddenPageTurnsToItFirst)
{
    // Bob's tab is nearly a page wide, so it cannot sit beside the world tab and takes page 1.
    // Carol's 80 pixels do not fit after it, so her tab goes to page 2.
    Open("bob@localhost", bar->GetPageWidth() - 20);
    Conversation* carol = Open("carol@localhost", 80);
    ASSERT_EQ(PageOf(carol), 2);
    ASSERT_EQ(ShownPages(), std::vector<int>{0});
    // Flashing a tab on a hidden page makes that page current and the only one shown, and
    // registers the tab with the flash timer.
    Manager().FlashConversationTab(carol->GetBuddy());
    EXPECT_EQ(bar->GetCurrentPage(), 2);
    EXPECT_EQ(ShownPages(), std::vector<int>{2});
    EXPECT_TRUE(ButtonFlashTimer::Instance().Contains(carol->GetTab()));

    // A press selects (through the dispatcher) and stops the flashing.
    InstalledCommands commands;
    Press(carol->GetTab());
    EXPECT_FALSE(ButtonFlashTimer::Instance().Contains(carol->GetTab()));
    // The press posts command 504 with the buddy's JID as payload.
    EXPECT_EQ(commands.port.commands, std::vector<std::string>{"504:carol@localhost"});
}

TEST_F(ListBarCase, ATabPostsACopyOfItsJidAndIsAsWideAsItsLabel)
{
    InstalledCommands commands;
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob the Builder");
    Conversation* conversation = Manager().OpenConversation(bob);
    ConversationTab* tab = conversation->GetTab();
    ASSERT_TRUE(tab->HasNativeWindow());
    // The tab's name is the fixed prefix followed by the JID.
    EXPECT_EQ(tab->GetName(), "BTN_Convo_Btn_bob@localhost");
    EXPECT_EQ(tab->GetSize().x, LabelWidth("Bob the Builder") + 10);
    EXPECT_EQ(tab->GetSize().y, 14);
    EXPECT_EQ(tab->GetListBar(), bar);

    Press(tab);
    // The tab keeps the JID it had when the conversation opened. After the buddy's JID changes, a
    // press still posts the old one.
    bob->SetJid("robert@localhost");
    Press(tab);
    Press(Manager().GetConversation(0)->GetTab());
    EXPECT_EQ(commands.port.commands,
              (std::vector<std::string>{"504:bob@localhost", "504:bob@localhost", "504:Buddies"}));
    // Each length is the payload plus one terminating byte. For example, "bob@localhost" has 13
    // characters and posts 14, and "Buddies" has 7 and posts 8.
    EXPECT_EQ(commands.port.lengths, (std::vector<int>{14, 14, 8}));
}

} // namespace korvanth::gui::test
