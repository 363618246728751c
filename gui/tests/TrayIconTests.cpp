// The tray icon through the toolkit's event routing on the icon object (the
// icon's press events and the menu choices of its popup menu), over a
// recording main window and a recording command port.

#include "gui/TrayIcon.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/menu.h>

#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

// Counts the application's idle steps while it lives.
class IdleSteps {
public:
    // Binds to the application object itself, so every idle event the application handles is
    // counted. The destructor unbinds, so the object must not outlive wxTheApp.
    IdleSteps() { wxTheApp->Bind(wxEVT_IDLE, &IdleSteps::OnIdle, this); }
    ~IdleSteps() { wxTheApp->Unbind(wxEVT_IDLE, &IdleSteps::OnIdle, this); }
    int count = 0;

private:
    void OnIdle(wxIdleEvent& event)
    {
        ++count;
        // Skip lets the application's other idle handlers still run.
        event.Skip();
    }
};

// A display is required. SetUp swaps in an availability function and builds the tray icon.
// TearDown destroys the icon before restoring the previous availability function.
class TrayCase : public ::testing::Test {
protected:
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        // The replacement reads the available field on every call, so a case changes tray
        // availability just by setting that field. SetAvailability returns the function it
        // replaced, which is kept for TearDown.
        m_previous = TrayIcon::SetAvailability([this] { return available; });
        tray = std::make_unique<TrayIcon>();
    }
    void TearDown() override
    {
        tray.reset();
        TrayIcon::SetAvailability(m_previous);
    }

    void Click()
    {
        // The event names the tray icon as its source and goes through the icon's own handler
        // chain, as a press on the real icon would.
        wxTaskBarIconEvent press(wxEVT_TASKBAR_LEFT_DOWN, tray.get());
        tray->ProcessEvent(press);
    }

    void Choose(int id)
    {
        // A menu event with the item's id, handled on the icon, as a choice from its popup menu
        // arrives.
        wxCommandEvent choice(wxEVT_MENU, id);
        choice.SetEventObject(tray.get());
        tray->ProcessEvent(choice);
    }

    bool available = true;
    std::unique_ptr<TrayIcon> tray;
    // Both recorders live as long as the fixture, so they outlive the icon that is reset in
    // TearDown.
    RecordingMainWindow mainWindow;
    InstalledCommands commands;

private:
    std::function<bool()> m_previous;
};

} // namespace

TEST_F(TrayCase, TheMenuListsItsFiveItemsInOrder)
{
    // BuildMenu hands over a menu that the caller owns, and unique_ptr deletes it at the end of
    // the test.
    std::unique_ptr<wxMenu> menu(TrayIcon::BuildMenu());
    struct Item {
        int id;
        std::string label;
    } expected[] = {{10005, "&Minimize to tray"},
                    {10002, "&Configuration"},
                    {10004, "Me&ssage Buddy"},
                    {10003, "&About"},
                    {10006, "E&xit"}};
    // Comparing the count first stops FindItemByPosition from being asked for a position past the
    // end.
    ASSERT_EQ(menu->GetMenuItemCount(), std::size(expected));
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        const wxMenuItem* item = menu->FindItemByPosition(i);
        EXPECT_EQ(item->GetId(), expected[i].id);
        EXPECT_EQ(item->GetItemLabel(), expected[i].label);
        EXPECT_EQ(item->GetKind(), wxITEM_NORMAL);
    }
}

TEST_F(TrayCase, PressesAndMenuChoicesOnTheMainWindow)
{
    enum Event { LeftDown, MinimizeToTray, About, Configuration, MessageBuddy };
    // trayAvailable feeds the availability function. iconised and shown set the window's starting
    // state. changes and commands are the expected calls. The last three fields are the window
    // state expected afterwards.
    struct Case {
        const char* what;
        bool trayAvailable;
        bool iconised, shown;
        Event event;
        std::vector<std::string> changes;
        std::vector<std::string> commands;
        bool iconisedAfter, shownAfter, onTopAfter;
    } cases[] = {
        {"left press on an iconised, hidden window",
         true,
         true,
         false,
         LeftDown,
         {"Iconise(false)", "Show", "Raise"},
         {},
         false,
         true,
         true},
        {"left press on a shown window behind others",
         false,
         false,
         true,
         LeftDown,
         {"Show", "Raise"},
         {},
         false,
         true,
         true},
        {"minimize to tray with a tray",
         true,
         false,
         true,
         MinimizeToTray,
         {"Iconise(true)", "Hide"},
         {},
         true,
         false,
         false},
        {"minimize to tray without a tray keeps the window reachable",
         false,
         false,
         true,
         MinimizeToTray,
         {"Iconise(true)"},
         {},
         true,
         true,
         false},
        {"minimize to tray when iconised already", true, true, true, MinimizeToTray, {}, {}, true, true, false},
        {"about restores an iconised window first",
         true,
         true,
         false,
         About,
         {"Iconise(false)", "Show"},
         {"556"},
         false,
         true,
         false},
        {"configuration on a shown window", true, false, true, Configuration, {}, {"501"}, false, true, false},
        {"message buddy", false, true, true, MessageBuddy, {"Iconise(false)", "Show"}, {"558"}, false, true, false},
    };
    // Each case resets the window's state, its recorded calls and the command port, so no case
    // sees the previous one's leftovers.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        available = c.trayAvailable;
        mainWindow.iconised = c.iconised;
        mainWindow.shown = c.shown;
        // onTop starts false every time, and the table expects it true only after a left press,
        // which raises the window.
        mainWindow.onTop = false;
        mainWindow.calls.clear();
        commands.port.commands.clear();
        commands.port.lengths.clear();
        std::vector<std::string> order;
        // Snapshots the window calls at the moment a command is sent, so the test can tell whether
        // the restore came before or after the command.
        commands.port.onCommand = [&](short) { order = mainWindow.Changes(); };
        switch (c.event) {
        case LeftDown: Click(); break;
        case MinimizeToTray: Choose(TrayIcon::MinimizeToTrayId); break;
        case About: Choose(TrayIcon::AboutId); break;
        case Configuration: Choose(TrayIcon::ConfigurationId); break;
        case MessageBuddy: Choose(TrayIcon::MessageBuddyId); break;
        }
        EXPECT_EQ(mainWindow.Changes(), c.changes);
        EXPECT_EQ(commands.port.commands, c.commands);
        // Checked only when a command is expected. One command with payload length 0 must have
        // been sent.
        if (!c.commands.empty()) {
            EXPECT_EQ(commands.port.lengths, std::vector<int>{0});
            // For example, About on an iconised hidden window: "Iconise(false)" and "Show" must
            // both be recorded before command 556 is sent, so the snapshot equals the full list.
            EXPECT_EQ(order, c.changes) << "the window is restored before the command";
        }
        EXPECT_EQ(mainWindow.iconised, c.iconisedAfter);
        EXPECT_EQ(mainWindow.shown, c.shownAfter);
        EXPECT_EQ(mainWindow.onTop, c.onTopAfter);
    }
}

// A left button release restores exactly as a press does: un-iconise, show, raise.
TEST_F(TrayCase, AReleaseOfTheLeftButtonAlsoBringsTheWindowBack)
{
    mainWindow.iconised = true;
    mainWindow.shown = false;
    wxTaskBarIconEvent release(wxEVT_TASKBAR_LEFT_UP, tray.get());
    tray->ProcessEvent(release);
    EXPECT_EQ(mainWindow.Changes(), (std::vector<std::string>{"Iconise(false)", "Show", "Raise"}));
}

// Exit only closes the main window, with no command. The application then runs exactly one idle
// step while the test waits.
TEST_F(TrayCase, ExitClosesTheMainWindowAndRunsOneIdleStep)
{
    IdleSteps idle;
    mainWindow.iconised = true;
    Choose(TrayIcon::ExitId);
    EXPECT_EQ(mainWindow.Changes(), std::vector<std::string>{"Close"});
    EXPECT_EQ(idle.count, 1);
    EXPECT_TRUE(commands.port.commands.empty());
}

// Move and both double-click events leave the window untouched and send no command.
TEST_F(TrayCase, OtherIconEventsDoNothing)
{
    // (A right press is the toolkit's: it pops the menu up.)
    for (wxEventType type : {wxEVT_TASKBAR_MOVE, wxEVT_TASKBAR_LEFT_DCLICK, wxEVT_TASKBAR_RIGHT_DCLICK}) {
        wxTaskBarIconEvent event(type, tray.get());
        tray->ProcessEvent(event);
    }
    EXPECT_TRUE(mainWindow.Changes().empty());
    EXPECT_TRUE(commands.port.commands.empty());
}

} // namespace korvanth::gui::test
