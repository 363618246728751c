// The buddy list window on real toolkit windows over the real roster: the
// order, pictures and colours of its rows, its scrollable area, the right
// press that opens a buddy's dialog (also when the dialog deletes the
// buddy, which throws away the row whose handler is running), and its two
// buttons. The left press with the real pointer is in
// screen/ToolWindowScreenTests.cpp.

#include "gui/BuddyListWindow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/stattext.h>
#include <wx/weakref.h>

#include "chat/BuddyList.h"
#include "chat/tests/support/ChatFakes.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

// Drives a buddy list window the way the toolkit and the chat module do, and checks what it lays
// out and sends. `Listed` is a snapshot of one row as shown: its name and transport labels, its
// texture and its name's background. `BuddyListCase` swaps the global buddy dialog opener for one
// that records each call in `SetUp`, and puts the previous opener back in `TearDown`. Each test
// fills the process-wide roster before `Open` builds the window. `BuddyDeletionCase` installs
// `RefreshingScene` as the chat scene, so a roster change made through the real dispatcher
// refreshes the open window by looking it up by name.
struct Listed {
    std::string nickname;
    std::string transport;
    std::string texture;
    wxColour background;
};

// The two row backgrounds, alternating by row position: the first row is Blue, the second White,
// the third Blue again.
const wxColour Blue(237, 243, 254), White(255, 255, 255);

// A press of `type` on `window`, as the toolkit hands it to the window.
void Press(wxWindow* window, wxEventType type)
{
    // The press lands at (2, 2) inside the target, and `ProcessEvent` runs the handlers before
    // returning, so each test can check the effects right after `Press`.
    wxMouseEvent press(type);
    press.SetEventObject(window);
    press.SetPosition(wxPoint(2, 2));
    window->GetEventHandler()->ProcessEvent(press);
}

class BuddyListCase : public ToolWindowCase<BuddyListWindow> {
protected:
    void SetUp() override
    {
        ToolWindowCase::SetUp();
        // Each right press is recorded instead of opening the real dialog; the opener it replaces
        // is kept so that `TearDown` can put it back.
        m_previousOpener = SetBuddyDialogOpener([this](const std::string& jid, const wxPoint& point) {
            openedFor.push_back(jid);
            openedAt.push_back(point);
        });
    }

    void TearDown() override
    {
        // Restored before the base class tears down, so no later test sees this fixture's
        // recorder.
        SetBuddyDialogOpener(m_previousOpener);
        ToolWindowCase::TearDown();
    }

    // The roster is the singleton the window reads. The tests use status 1 as online, 2 as away
    // (the Idle texture) and 3 as offline; status 0 is left out of the list.
    static chat::Buddy* AddBuddy(const std::string& jid, const std::string& nickname, int status)
    {
        chat::Buddy* buddy = chat::BuddyList::Instance().AddBuddy(jid, nickname);
        buddy->SetStatus(status);
        return buddy;
    }

    // The rows in display order, top first.
    std::vector<BuddyRow*> Rows() const { return window->GetList()->GetRows(); }

    // Labels are read back as UTF-8 so that they compare with the `std::string` expectations byte
    // for byte.
    std::vector<Listed> Listing() const
    {
        std::vector<Listed> listing;
        for (BuddyRow* row : Rows())
            listing.push_back({row->GetNameText()->GetLabelText().utf8_string(),
                               row->GetProtocolText()->GetLabelText().utf8_string(), row->GetTexture(),
                               row->GetNameText()->GetBackgroundColour()});
        return listing;
    }

    std::vector<std::string> openedFor;
    std::vector<wxPoint> openedAt;

private:
    BuddyDialogOpener m_previousOpener;
};

} // namespace

TEST(BuddyListOrder, GroupsByStatusThenLowerCasedNicknameKeepingRosterOrderOnTies)
{
    chat::BuddyList roster;
    struct Entry {
        const char* jid;
        const char* nickname;
        int status;
    } entries[] = {
        {"d@x", "dora", 3}, {"z@x", "Zed", 1}, {"q@x", "quiet", 0}, {"a@x", "ann", 2},
        {"y@x", "zED", 1},  {"b@x", "Bob", 1}, {"c@x", "[x]", 1},   {"e@x", "eve", 4},
    };
    // A roster of its own, so the order is computed without touching the singleton the window
    // tests use.
    for (const Entry& entry : entries)
        roster.AddBuddy(entry.jid, entry.nickname)->SetStatus(entry.status);
    // '[' lies between 'Z' and 'a': "[x]" comes before "bob", where it
    // would come after "Bob".
    const std::vector<unsigned> expected = {6, 5, 1, 4, 3, 0};
    // The indices point into `entries`. Status 1 comes first: "[x]"(6), "bob"(5), then "zed" for
    // both 1 and 4, which tie and so keep roster order. Status 2 follows with ann(3), then status
    // 3 with dora(0). Statuses 0 and 4 (quiet, eve) are not listed.
    EXPECT_EQ(BuddyListOrder(roster), expected);
}

TEST_F(BuddyListCase, RowsReadOnlineAwayOfflineWithAlternatingColours)
{
    struct Case {
        const char* what;
        std::vector<std::tuple<std::string, std::string, int>> roster; // JID, nickname, status
        std::vector<Listed> rows;
    } cases[] = {
        {"online, offline, online",
         {{"bob@localhost", "bob", 1}, {"alice@localhost", "Alice", 3}, {"carol@localhost", "carol", 1}},
         {{"bob", "KOR", "IMG_BDY_Online_Blue.tga", Blue},
          {"carol", "KOR", "IMG_BDY_Online_White.tga", White},
          {"Alice", "KOR", "IMG_BDY_Offline_Blue.tga", Blue}}},
        {"names differing in case keep roster order; away after online; transports",
         {{"zed@localhost", "Zed", 1}, {"ann@aim.localhost", "ann", 2}, {"zoe@icq.localhost", "zED", 1}},
         {{"Zed", "KOR", "IMG_BDY_Online_Blue.tga", Blue},
          {"zED", "ICQ", "IMG_BDY_Online_White.tga", White},
          {"ann", "AIM", "IMG_BDY_Idle_Blue.tga", Blue}}},
        {"texts shown as sent",
         {{"cafe@localhost", "caf\xc3\xa9 & co", 1}},
         {{"caf\xc3\xa9 & co", "KOR", "IMG_BDY_Online_Blue.tga", Blue}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The roster singleton keeps its entries between cases, so each case starts from an empty
        // roster.
        chat::BuddyList::Instance().RemoveAll();
        for (const auto& [jid, nickname, status] : c.roster)
            AddBuddy(jid, nickname, status);
        // A fresh window per case, so its rows come only from this case's roster.
        Open("m_buddy_window");
        const std::vector<Listed> listing = Listing();
        ASSERT_EQ(listing.size(), c.rows.size());
        const std::vector<BuddyRow*> rows = Rows();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE("row " + std::to_string(i));
            EXPECT_EQ(listing[i].nickname, c.rows[i].nickname);
            EXPECT_EQ(listing[i].transport, c.rows[i].transport);
            EXPECT_EQ(listing[i].texture, c.rows[i].texture);
            EXPECT_EQ(listing[i].background, c.rows[i].background);
            EXPECT_EQ(rows[i]->GetProtocolText()->GetBackgroundColour(), c.rows[i].background);
            EXPECT_EQ(rows[i]->GetNameText()->GetForegroundColour(), *wxBLACK);
            // Rows are stacked 35 pixels apart from the top of the list: row 2 sits at y 70.
            EXPECT_EQ(rows[i]->GetPosition(), wxPoint(0, 35 * static_cast<int>(i)));
            EXPECT_EQ(rows[i]->GetSize(), wxSize(BuddyRowWidth, BuddyRowHeight));
            EXPECT_EQ(rows[i]->GetName(), "BTN_BDY_Buddy");
            EXPECT_EQ(rows[i]->GetNameText()->GetName(), "staticText");
            EXPECT_EQ(rows[i]->GetProtocolText()->GetName(), "protocolText");
            EXPECT_EQ(rows[i]->GetNameText()->GetPosition(), wxPoint(30, 10));
            EXPECT_EQ(rows[i]->GetProtocolText()->GetPosition(), wxPoint(3, 22));
        }
        // The window is destroyed and fully gone before the next case opens another under the same
        // name.
        DestroyAndWait(window.get());
    }
}

TEST_F(BuddyListCase, ANameWiderThanItsRowIsCutWithAnEllipsis)
{
    // Lengths from a modest overflow up to a very long name; each must still fit its row and end
    // in "...".
    for (const std::size_t length : {std::size_t{40}, std::size_t{5000}, std::size_t{300000}}) {
        SCOPED_TRACE(length);
        chat::BuddyList::Instance().RemoveAll();
        AddBuddy("mallory@localhost", std::string(length, 'W'), 1);
        Open("m_buddy_window");
        const std::vector<BuddyRow*> rows = Rows();
        ASSERT_EQ(rows.size(), 1u);
        wxStaticText* name = rows[0]->GetNameText();
        // The right edge of the name label may not pass the row's width.
        EXPECT_LE(name->GetPosition().x + name->GetSize().x, BuddyRowWidth);
        const std::string shown = name->GetLabelText().utf8_string();
        EXPECT_EQ(shown.substr(shown.size() - 3), "...") << shown;
        EXPECT_EQ(shown.substr(0, 3), "WWW");
        DestroyAndWait(window.get());
    }
}

// Six of the seven entries are listed, yet the height is 7 × 35 = 245, so the unlisted ghost still
// adds a row's height.
TEST_F(BuddyListCase, TheScrollableHeightCountsEveryRosterEntry)
{
    // Seven entries, one of them not listed: 245 pixels, more than the
    // list's 215.
    for (int i = 0; i < 6; ++i)
        AddBuddy("b" + std::to_string(i) + "@localhost", "b" + std::to_string(i), 1 + i % 3);
    AddBuddy("ghost@localhost", "ghost", 0);
    Open("m_buddy_window");
    EXPECT_EQ(Rows().size(), 6u);
    EXPECT_EQ(window->GetList()->GetVirtualSize(), wxSize(175, 245));
    int x = 0, y = 0;
    window->GetList()->GetScrollPixelsPerUnit(&x, &y);
    // Scrolling moves 10 pixels per unit, so unit 8 is 80 pixels down.
    EXPECT_EQ(wxSize(x, y), wxSize(10, 10));

    // Nothing listed, nothing to scroll.
    chat::BuddyList::Instance().RemoveAll();
    window->RefreshBuddies();
    EXPECT_TRUE(Rows().empty());
    // With no rows there is no virtual height beyond the view, so a scroll of 5 units leaves the
    // view at the top.
    window->GetList()->Scroll(0, 5);
    EXPECT_EQ(window->GetList()->GetViewStart(), wxPoint(0, 0));
}

TEST_F(BuddyListCase, ARefreshWhileScrolledDownStartsAtTheTopAgain)
{
    // Twelve rows, 420 pixels, are more than the list shows, so the list can scroll.
    for (int i = 0; i < 12; ++i)
        AddBuddy("b" + std::to_string(i) + "@localhost", "b" + std::to_string(10 + i), 1);
    Open("m_buddy_window");
    BuddyScrollWindow* list = window->GetList();
    list->Scroll(0, 8);
    ASSERT_EQ(list->GetViewStart(), wxPoint(0, 8));
    // After scrolling 8 units (80 pixels), row 0 sits 80 pixels above the visible top.
    ASSERT_EQ(Rows()[0]->GetPosition(), wxPoint(0, -80));

    // A weak reference turns null when the row is deleted, which shows when the old rows actually
    // go.
    wxWeakRef<BuddyRow> old(Rows()[0]);
    window->RefreshBuddies();
    EXPECT_EQ(list->GetViewStart(), wxPoint(0, 0));
    EXPECT_EQ(Rows()[0]->GetPosition(), wxPoint(0, 0));
    // The last of the twelve rows at 11 × 35 = 385, measured from an unscrolled top.
    EXPECT_EQ(Rows()[11]->GetPosition(), wxPoint(0, 385));
    ASSERT_TRUE(old) << "the old rows go at idle time";
    // The old row still exists just after the refresh, but is hidden until idle time deletes it.
    EXPECT_FALSE(old->IsShown());
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !old; }), "the old rows to be deleted"));
}

TEST_F(BuddyListCase, ARightPressOpensTheBuddysDialogAtTheRowsTopRightCorner)
{
    AddBuddy("ann@localhost", "ann", 1);
    AddBuddy("bob@localhost", "bob", 1);
    AddBuddy("cid@localhost", "cid", 2);
    AddBuddy("dan@localhost", "dan", 3);
    Open("m_buddy_window");
    // Ann and bob are online, cid is away and dan offline, so cid is the third row, at y 70.
    BuddyRow* third = Rows()[2];
    ASSERT_EQ(third->GetJid(), "cid@localhost");
    // The top-right corner of the third row in screen coordinates: the list's screen origin plus
    // (row width, 2 × 35).
    const wxPoint expected = window->GetList()->GetScreenPosition() + wxPoint(BuddyRowWidth, 70);

    // On the row, and on each of its texts.
    for (wxWindow* target : {static_cast<wxWindow*>(third), static_cast<wxWindow*>(third->GetNameText()),
                             static_cast<wxWindow*>(third->GetProtocolText())}) {
        SCOPED_TRACE(target->GetName().utf8_string());
        openedFor.clear();
        openedAt.clear();
        Press(target, wxEVT_RIGHT_DOWN);
        EXPECT_EQ(openedFor, std::vector<std::string>{"cid@localhost"});
        EXPECT_EQ(openedAt, std::vector<wxPoint>{expected});
    }
}

TEST_F(BuddyListCase, AddSendsItsCommandAndCloseClosesTheWindowSavingItsPlace)
{
    InstalledCommands commands;
    // A saved position is applied when the window opens, as the following assertion checks.
    SaveFramePosition("m_buddy_window", "120,130");
    AddBuddy("ann@localhost", "ann", 1);
    Open("m_buddy_window");
    ASSERT_EQ(window->GetPosition(), wxPoint(120, 130));
    wxWindow* add = FindLiveWindowByName("BTN_BDY_Add", window.get());
    wxWindow* close = FindLiveWindowByName("BTN_BDY_Close", window.get());
    ASSERT_NE(add, nullptr);
    ASSERT_NE(close, nullptr);
    EXPECT_EQ(add->GetPosition(), wxPoint(13, 250));
    EXPECT_EQ(close->GetPosition(), wxPoint(184, 5));
    EXPECT_EQ(window->GetList()->GetPosition(), wxPoint(18, 30));
    EXPECT_EQ(window->GetList()->GetName(), "buddy scroll");

    Press(add, wxEVT_LEFT_DOWN);
    // The add button sends command "561" with no argument, so its length is 0.
    EXPECT_EQ(commands.port.commands, std::vector<std::string>{"561"});
    EXPECT_EQ(commands.port.lengths, std::vector<int>{0});

    // Moved after opening, so the saved position must come from the window's place at close time.
    window->Move(140, 150);
    Press(close, wxEVT_LEFT_DOWN);
    // `window` is a weak reference, so it turns false once the close has deleted the window.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !window; }), "the window to be deleted"));
    EXPECT_EQ(SavedFramePosition("m_buddy_window"), "140,150");
}

TEST_F(BuddyListCase, ALeftPressOnARowOrItsTextsSendsTheBuddysJid)
{
    InstalledCommands commands;
    AddBuddy("ann@localhost", "ann", 1);
    AddBuddy("bob@localhost", "bob", 3);
    Open("m_buddy_window");
    // Bob is offline, so he is the second row; an offline row still sends its JID.
    BuddyRow* offline = Rows()[1];
    for (wxWindow* target : {static_cast<wxWindow*>(offline), static_cast<wxWindow*>(offline->GetNameText()),
                             static_cast<wxWindow*>(offline->GetProtocolText())})
        Press(target, wxEVT_LEFT_DOWN);
    EXPECT_EQ(commands.port.commands, std::vector<std::string>(3, "502:bob@localhost"));
    // 13 is the length of "bob@localhost", the text after "502:".
    EXPECT_EQ(commands.port.lengths, std::vector<int>(3, 13));
}

// ---- Deleting a buddy from its dialog ------------------------------------------------

namespace {

// The 3D client's refresh of an open buddy list window, as the client does
// it: the window looked up by name.
struct RefreshingScene : chat::test::RecordingScene {
    void RefreshBuddyWindow() override
    {
        // The recording is kept so tests can count refreshes. The window is then looked up by
        // name, so a refresh reaches only a window that is still alive.
        RecordingScene::RefreshBuddyWindow();
        if (auto* open = dynamic_cast<BuddyListWindow*>(FindLiveWindowByName("m_buddy_window")))
            open->RefreshBuddies();
    }
};

// The buddy list on the main window's host frame, with the real dispatcher
// and the client's refresh.
class BuddyDeletionCase : public DispatchingWindowCase {
protected:
    void SetUp() override
    {
        DispatchingWindowCase::SetUp();
        // On a skipped or failed base setup nothing is built, and `TearDown` finds `list` empty.
        if (IsSkipped() || HasFatalFailure())
            return;
        WriteToolWindowSkins();
        // Roster changes dispatched through the chat module call this scene, which refreshes the
        // list.
        chat::ChatPorts::Install(&refreshing);
        AddBuddy("ann@localhost", "ann", 1);
        AddBuddy("bob@localhost", "bob", 1);
        AddBuddy("cid@localhost", "cid", 1);
        // Parented to the host frame; held only through a weak reference, since the toolkit owns
        // it.
        list = new BuddyListWindow(Frame(), "m_buddy_window", wxPoint(50, 50));
        ASSERT_TRUE(list->HasNativeWindow());
    }
    void TearDown() override
    {
        // Destroyed only if still alive; a test may already have closed it.
        if (list)
            DestroyAndWait(list.get());
        DispatchingWindowCase::TearDown();
    }

    std::vector<std::string> ListedJids() const
    {
        std::vector<std::string> jids;
        for (BuddyRow* row : list->GetList()->GetRows())
            jids.push_back(row->GetJid());
        return jids;
    }

    RefreshingScene refreshing;
    wxWeakRef<BuddyListWindow> list;
};

} // namespace

TEST_F(BuddyDeletionCase, ADeletionFromTheDialogThrowsAwayTheRowWhoseHandlerRuns)
{
    BuddyRow* second = list->GetList()->GetRows()[1];
    wxWeakRef<BuddyRow> pressed(second);
    wxWeakRef<wxStaticText> pressedText(second->GetNameText());
    // The dialog deletes the buddy (command 562, which refreshes the list);
    // its modal loop then runs idle time, where the old rows are deleted,
    // before it returns into the row's handler and reads what it was given.
    std::vector<std::string> given;
    // The opener stands in for the dialog: it deletes the buddy through the dispatcher and lets
    // idle time delete the old rows. Only then does it use the JID, which must still read
    // correctly with its row gone.
    const BuddyDialogOpener previous = SetBuddyDialogOpener([&](const std::string& jid, const wxPoint&) {
        chat::ChatPorts::Gui().OnCommand(562, jid.c_str(), 0);
        wxTheApp->ProcessIdle();
        given.push_back(jid);
    });
    Press(second->GetNameText(), wxEVT_RIGHT_DOWN);
    SetBuddyDialogOpener(previous);

    EXPECT_EQ(given, std::vector<std::string>{"bob@localhost"});
    EXPECT_FALSE(pressed) << "the row was deleted under its handler";
    EXPECT_FALSE(pressedText);
    EXPECT_EQ(ListedJids(), (std::vector<std::string>{"ann@localhost", "cid@localhost"}));
    EXPECT_EQ(chat::BuddyList::Instance().Find("bob@localhost"), nullptr);
    // The deletion reached the server as a roster item with subscription 'remove'.
    EXPECT_NE(sockets->peer.find("<item jid='bob@localhost' subscription='remove'"), std::string::npos)
        << sockets->peer;
    // The single deletion caused exactly one refresh.
    EXPECT_EQ(std::count(refreshing.calls.begin(), refreshing.calls.end(), "refresh"), 1);
}

TEST_F(BuddyDeletionCase, TheRealDialogOpensAtTheRowAndDeletesTheBuddy)
{
    BuddyRow* third = list->GetList()->GetRows()[2];
    wxWeakRef<BuddyRow> pressed(third);
    // Moved first, so the corner is computed from the list's new screen place.
    list->Move(200, 150);
    const wxPoint corner = list->GetList()->GetScreenPosition() + wxPoint(BuddyRowWidth, 70);
    wxPoint placed;
    // Runs when the real configuration dialog becomes modal: records where it opened, ticks the
    // delete box and accepts.
    WhenModal("BuddyConfigDialog", [&](wxDialog& dialog) {
        placed = dialog.GetPosition();
        EXPECT_TRUE(ClickCheckBox(&dialog, "m_cb_delete_buddy", true));
        EXPECT_TRUE(PressButton(&dialog, "m_btn_accept"));
    });
    Press(third, wxEVT_RIGHT_DOWN);
    EXPECT_EQ(placed, corner);
    EXPECT_EQ(ListedJids(), (std::vector<std::string>{"ann@localhost", "bob@localhost"}));
    EXPECT_EQ(chat::BuddyList::Instance().Find("cid@localhost"), nullptr);
    // The pressed row outlives its handler and is deleted later, at idle time.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !pressed; }), "the pressed row to be deleted"));
}

} // namespace korvanth::gui::test
