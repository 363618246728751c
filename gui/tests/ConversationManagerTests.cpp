// The conversation manager on a stand-in host frame with the generated
// picture set, the real roster and a real connection over the fake socket
// layer; the client shell's switches recorded.

#include "gui/ConversationManager.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <optional>

#include <wx/tooltip.h>

#include "chat/BuddyList.h"
#include "chat/tests/support/ChatFakes.h"
#include "client/base/AppVersion.h"
#include "client/base/Settings.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/MainWindowSupport.h"
#include "gui/tests/support/PeerTextChecks.h"

namespace korvanth::gui::test {

namespace {

// Fixture over the main window. Its helper lists the consoles that are shown and skips
// conversations whose console pointer is null.
class ManagerCase : public MainWindowCase {
protected:
    // The consoles of all conversations that are shown.
    std::vector<ChatConsole*> ShownConsoles()
    {
        std::vector<ChatConsole*> shown;
        for (int i = 0; i < Manager().GetConversationCount(); ++i) {
            ChatConsole* console = Manager().GetConversation(i)->GetConsole();
            if (console != nullptr && console->IsShown())
                shown.push_back(console);
        }
        return shown;
    }
};

// Restores the user's scene setting when the case ends.
class SceneSetting {
public:
    // Writes the scene value into the chat settings section for the case. The destructor deletes
    // the key, so later cases read no scene setting.
    explicit SceneSetting(const char* value)
    {
        client::Settings::Instance().WriteString(client::SETTINGS_CHAT, "scene", value);
    }
    ~SceneSetting() { client::Settings::Instance().DeleteKey(client::SETTINGS_CHAT, "scene"); }
};

} // namespace

// Each row starts from a rebuilt window and an empty roster, then opens A (Bob) and B (Carol), so
// the conversations are world, A and B at indices 0, 1 and 2. After the row's steps run, the test
// checks the count, the current conversation and the switches the shell recorded since the last
// Forget.
TEST_F(ManagerCase, SwitchesFollowTheSelectionAndTheShellSeesEachOnce)
{
    // Steps hands a row's lambda the manager, both buddies and the recording shell. Forget clears
    // what the shell has recorded so far, so only the switches under test are compared.
    struct Steps {
        ConversationManager& manager;
        chat::Buddy* a;
        chat::Buddy* b;
        RecordingShell& shell;
        void Forget() { shell.switches.clear(); }
    };
    // clang-format off
    struct Row {
        const char* what;
        std::function<void(Steps&)> steps;
        const char* current;                 // "world", "A", "B"
        std::vector<const char*> switches;  // after the last Forget
        // The conversation count after the steps, world included.
        int count;
    } rows[] = {
        {"open A and B", [](Steps&) {}, "world", {}, 3},
        {"select B", [](Steps& s) { s.manager.SelectConversation("carol@localhost"); }, "B", {"B"}, 3},
        {"close B while current",
         [](Steps& s) {
             // Closing the current conversation makes the one before it current. Here B at index 2
             // hands over to A at index 1, and the shell sees that one switch.
             s.manager.SelectConversation("carol@localhost");
             s.Forget();
             s.manager.CloseConversation(s.b);
         },
         "A", {"A"}, 2},
        {"close a conversation that is not current",
         [](Steps& s) {
             s.manager.SelectConversation("carol@localhost");
             s.Forget();
             // Closing A while B is current leaves B current and tells the shell nothing.
             s.manager.CloseConversation(s.a);
         },
         "B", {}, 2},
        {"close the current one when only the world is left",
         [](Steps& s) {
             s.manager.CloseConversation(s.a);
             s.manager.SelectConversation("carol@localhost");
             s.Forget();
             s.manager.CloseConversation(s.b);
         },
         "world", {"world"}, 1},
        {"select the current one again",
         [](Steps& s) {
             s.manager.SelectConversation("carol@localhost");
             s.Forget();
             // Selecting the current conversation again, by JID or by pointer, records no switch.
             s.manager.SelectConversation("carol@localhost");
             s.manager.SelectConversation(s.manager.GetConversation(2));
         },
         "B", {}, 3},
        {"cycle forward from the last",
         [](Steps& s) {
             s.manager.SelectConversation("carol@localhost");
             s.Forget();
             // Cycling forward from the last conversation wraps to the world at index 0.
             EXPECT_EQ(s.manager.SelectNextConversation(true), s.manager.GetConversation(0));
         },
         "world", {"world"}, 3},
        {"cycle backward from the world",
         [](Steps& s) { EXPECT_EQ(s.manager.SelectNextConversation(false), s.manager.GetConversation(2)); }, "B",
         {"B"}, 3},
        {"cycle forward from the world",
         [](Steps& s) { EXPECT_EQ(s.manager.SelectNextConversation(true), s.manager.GetConversation(1)); }, "A",
         {"A"}, 3},
        {"close every buddy conversation",
         [](Steps& s) {
             s.manager.SelectConversation("bob@localhost");
             s.Forget();
             // Closing all buddy conversations leaves only the world, which becomes current.
             s.manager.CloseAllBuddyConversations();
         },
         "world", {"world"}, 1},
        {"log out with no line anywhere",
         [](Steps& s) {
             s.manager.SelectConversation("carol@localhost");
             s.Forget();
             // At log-out with no lines written, every buddy conversation closes and the world
             // takes over.
             s.manager.CloseBuddyConversationsAtLogOut();
         },
         "world", {"world"}, 1},
        {"log out: a line of A's buddy keeps A, which takes over from B",
         [](Steps& s) {
             // An incoming line keeps A open at log-out. B closes, so A becomes current.
             s.manager.FindConversation(s.a)->AddLine(IncomingLine, "call me");
             s.manager.SelectConversation("carol@localhost");
             s.Forget();
             s.manager.CloseBuddyConversationsAtLogOut();
         },
         "A", {"A"}, 2},
        {"log out: a line of the user's keeps B current",
         [](Steps& s) {
             s.manager.SelectConversation("carol@localhost");
             // A line the user wrote keeps B, which stays current with no switch.
             s.manager.FindConversation(s.b)->AddLine(OwnLine, "back soon");
             s.Forget();
             s.manager.CloseBuddyConversationsAtLogOut();
         },
         "B", {}, 2},
        {"log out: system lines and blanks keep nothing; the world stays current",
         [](Steps& s) {
             // A system line and a line of only whitespace keep nothing. The world was already
             // current, so nothing is switched.
             s.manager.FindConversation(s.a)->AddLine(SystemLine, "Background download started . . . ");
             s.manager.FindConversation(s.b)->AddLine(IncomingLine, " \t ");
             s.Forget();
             s.manager.CloseBuddyConversationsAtLogOut();
         },
         "world", {}, 1},
        {"close a buddy without a conversation",
         [](Steps& s) {
             // A buddy object other than the one a conversation was opened with closes nothing,
             // even with the same JID, so the lookup goes by object. Null and an unknown JID
             // change nothing either.
             chat::Buddy stranger;
             stranger.SetJid("bob@localhost");  // the same JID, another object
             s.manager.CloseConversation(&stranger);
             s.manager.CloseConversation(nullptr);
             s.manager.SelectConversation("nobody@localhost");
         },
         "world", {}, 3},
    };
    // clang-format on
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Emptying the roster and rebuilding the window gives each row the same starting state.
        chat::BuddyList::Instance().RemoveAll();
        Rebuild();
        chat::Buddy* a = AddBuddy("bob@localhost", "Bob");
        chat::Buddy* b = AddBuddy("carol@localhost", "Carol");
        std::map<std::string, Conversation*> names{{"world", Manager().GetConversation(0)}};
        names["A"] = Manager().OpenConversation(a);
        names["B"] = Manager().OpenConversation(b);
        Steps steps{Manager(), a, b, window->shell};
        row.steps(steps);

        EXPECT_EQ(Manager().GetConversationCount(), row.count);
        // A wrong current conversation stops the whole test here, since the checks after it depend
        // on it.
        ASSERT_EQ(Manager().GetCurrentConversation(), names[row.current]);
        std::vector<Conversation*> expected;
        for (const char* name : row.switches)
            expected.push_back(names[name]);
        EXPECT_EQ(window->shell.Targets(), expected);
        // Each recorded switch noted whether the old console was still shown, and it must already
        // be hidden.
        for (const RecordingShell::Switch& entry : window->shell.switches)
            EXPECT_FALSE(entry.fromConsoleShown) << "the old console is hidden before the shell is told";
        // Exactly one console is shown: the current conversation's.
        EXPECT_EQ(ShownConsoles(), std::vector<ChatConsole*>{Manager().GetCurrentConsole()});
        const bool world = std::string(row.current) == "world";
        // For the world, the current buddy and tab are reported as null.
        EXPECT_EQ(Manager().GetCurrentBuddy(), world ? nullptr : names[row.current]->GetBuddy());
        EXPECT_EQ(Manager().GetCurrentTab(), world ? nullptr : names[row.current]->GetTab());
        EXPECT_EQ(Manager().GetWorldConsole(), names["world"]->GetConsole());
    }
    // Indices outside 0 to count minus one give null.
    EXPECT_EQ(Manager().GetConversation(Manager().GetConversationCount()), nullptr);
    EXPECT_EQ(Manager().GetConversation(-1), nullptr);
}

// A conversation kept at log-out says that the user is offline: once,
// however often the user logs out, and again after it went on. Its tab
// stays; the world console is not written.
TEST_F(ManagerCase, AConversationKeptAtLogOutSaysOnceThatTheUserIsOffline)
{
    // Reads a conversation's whole transcript as UTF-8.
    const auto text = [](const Conversation* c) { return c->GetConsole()->GetTextControl()->GetValue().utf8_string(); };
    Conversation* bob = Manager().OpenConversation(AddBuddy("bob@localhost", "Bob"));
    bob->AddLine(IncomingLine, "call me");
    const std::string world = text(Manager().GetConversation(0));

    Manager().CloseBuddyConversationsAtLogOut();
    // A second log-out in a row adds nothing, so the offline notice appears once.
    Manager().CloseBuddyConversationsAtLogOut();
    EXPECT_EQ(text(bob), IncomingLineText("bob", "call me") + "You are now offline\n");
    bob->AddLine(OwnLine, "later then");
    // After a new line, the next log-out writes the notice again. The user's own line carries the
    // user name the window was built with.
    Manager().CloseBuddyConversationsAtLogOut();
    EXPECT_EQ(text(bob),
              IncomingLineText("bob", "call me") + "You are now offline\nalice: later then\nYou are now offline\n");

    // The kept conversation stays at index 1 with its tab on page 0, and the world transcript is
    // unchanged.
    ASSERT_EQ(Manager().GetConversationCount(), 2);
    EXPECT_EQ(Manager().GetConversation(1), bob);
    ASSERT_NE(bob->GetTab(), nullptr);
    EXPECT_EQ(bob->GetTab()->GetParent(), Manager().GetListBar()->GetPage(0));
    EXPECT_EQ(text(Manager().GetConversation(0)), world);
}

TEST_F(ManagerCase, ConversationsAreFoundByTheChatModulesRule)
{
    // Lookups compare the bare JID without regard to case and ignore anything after "/". A longer
    // or shorter host, a missing domain, an extra prefix or the world's JID find nothing.
    chat::Buddy* bob = AddBuddy("bob@srv", "Bob");
    Conversation* conversation = Manager().OpenConversation(bob);
    ASSERT_NE(conversation, nullptr);
    struct Case {
        const char* text;
        bool found;
    } cases[] = {
        {"bob@srv", true},     {"bob@srv/res", true}, {"BOB@Srv", true},   {"Bob@SRV/Home", true},
        {"bob@srvxyz", false}, {"bob@srv2", false},   {"bob@sr", false},   {"bob", false},
        {"", false},           {"Buddies", false},    {"xbob@srv", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Manager().FindConversation(c.text), c.found ? conversation : nullptr) << c.text;
        EXPECT_EQ(Manager().FindConsole(c.text), c.found ? conversation->GetConsole() : nullptr) << c.text;
    }
    // A null JID text finds nothing.
    EXPECT_EQ(Manager().FindConversation(static_cast<const char*>(nullptr)), nullptr);
    EXPECT_EQ(Manager().FindConversation(bob), conversation);
    EXPECT_EQ(Manager().FindConsole(bob), conversation->GetConsole());

    Manager().SelectConversation("BOB@srv/res");
    EXPECT_EQ(Manager().GetCurrentConversation(), conversation);
    // Selecting "Buddies" makes the world current, although FindConversation does not return it
    // for that text.
    Manager().SelectConversation("Buddies");
    EXPECT_EQ(Manager().GetCurrentConversation(), Manager().GetConversation(0));
}

TEST_F(ManagerCase, ABuddyConversationStartsInTheStateOfItsScene)
{
    // The scene setting as an earlier version stored it (mixed separators);
    // the buddies' scenes as their choices are resolved.
    SceneSetting scene("\\opt\\k\\scenes/\\CITY\\City.tnx");
    // JIDs on the aim. and icq. hosts get NoPresence whatever their scene. For other JIDs the
    // scene path is compared with the setting without regard to case or separator style, so
    // Carol's upper-case path is SameScene. Another scene, or none, is OtherScene.
    struct Case {
        const char* jid;
        const char* scene;
        int state;
    } cases[] = {
        {"bob@aim.localhost", "\\opt\\k\\scenes\\CITY\\City.tnx", Conversation::NoPresence},
        {"gw@icq.localhost", "\\opt\\k\\scenes\\BEACH\\Beach.tnx", Conversation::NoPresence},
        {"carol@localhost", "\\OPT\\K\\SCENES\\city\\CITY.TNX", Conversation::SameScene},
        {"dora@localhost", "\\opt\\k\\scenes\\BEACH\\Beach.tnx", Conversation::OtherScene},
        {"erin@localhost", "", Conversation::OtherScene},
    };
    for (const Case& c : cases) {
        chat::Buddy* buddy = AddBuddy(c.jid, c.jid);
        buddy->SetSceneFile(c.scene);
        const Conversation* conversation = Manager().OpenConversation(buddy);
        ASSERT_NE(conversation, nullptr);
        EXPECT_EQ(conversation->GetState(), c.state) << c.jid;
        ChatConsole* console = conversation->GetConsole();
        ASSERT_NE(console, nullptr);
        // Each console is named "buddy_" plus the JID, and holds the JID and the buddy's name,
        // which here is the JID too.
        EXPECT_EQ(console->GetName().utf8_string(), std::string("buddy_") + c.jid);
        EXPECT_EQ(console->buddyJid, c.jid);
        EXPECT_EQ(console->nickname, c.jid);
        EXPECT_FALSE(console->IsShown());
    }
    EXPECT_EQ(Manager().GetCurrentConversation(), Manager().GetConversation(0)) << "opening selects nothing";
    // Opening conversations records no switch on the shell.
    EXPECT_TRUE(window->shell.switches.empty());
}

TEST_F(ManagerCase, TheStatusDisplayFollowsThePresenceAndIsWrittenOnlyOnChange)
{
    // The display has three status pictures.
    StatusImageSet* pictures = Manager().GetStatusImageSet();
    ASSERT_NE(pictures, nullptr);
    ASSERT_EQ(pictures->GetCount(), 3);
    auto shown = [&] {
        std::vector<std::string> names;
        for (int i = 0; i < pictures->GetCount(); ++i) {
            if (pictures->GetPicture(i)->IsShown())
                names.push_back(pictures->GetPicture(i)->GetName().utf8_string());
        }
        return names;
    };
    wxStaticText* status = Manager().GetStatusText();
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetLabel(), "Unknown") << "before the first frame";

    using Names = std::vector<std::string>;
    struct Step {
        int presence;
        const char* text;
        Names pictures;
    } steps[] = {
        {0, "Unknown", {}},
        {1, "Online", {"IMG_Status_Online.tga1"}},
        {1, "Online", {"IMG_Status_Online.tga1"}},
        {2, "Away", {"IMG_Status_Away.tga2"}},
        {3, "Offline", {"IMG_Status_Offline.tga3"}},
        {7, "Unknown", {}},
        {1, "Online", {"IMG_Status_Online.tga1"}},
    };
    for (const Step& step : steps) {
        connection->presenceState = step.presence;
        Manager().UpdateStatusDisplay();
        EXPECT_EQ(status->GetLabel().utf8_string(), step.text) << step.presence;
        EXPECT_EQ(shown(), step.pictures) << step.presence;
        // As large as its text in its font.
        EXPECT_EQ(status->GetSize(), status->GetTextExtent(status->GetLabel()) + wxSize(1, 0)) << step.presence;
    }

    // Two frames with the same presence: the second writes nothing.
    status->SetLabel("marker");
    // Overwriting the label and hiding the pictures reveals whether an update with an unchanged
    // presence writes anything. The checks below expect that it writes nothing.
    for (int i = 0; i < pictures->GetCount(); ++i)
        pictures->GetPicture(i)->Hide();
    Manager().UpdateStatusDisplay();
    EXPECT_EQ(status->GetLabel(), "marker");
    EXPECT_EQ(shown(), Names{});

    // The user name follows changed credentials, once.
    wxStaticText* user = Manager().GetUserNameText();
    ASSERT_NE(user, nullptr);
    EXPECT_EQ(user->GetLabel(), "alice") << "the user name when the window was built";
    // A multi-byte UTF-8 name comes back as the same UTF-8 text.
    connection->SetCredentials("bj\xc3\xb6rn", "pw");
    Manager().UpdateStatusDisplay();
    EXPECT_EQ(user->GetLabel().utf8_string(), "bj\xc3\xb6rn");
    // As large as its text in its font; a long name ends before the main
    // window's right border.
    EXPECT_EQ(user->GetSize(), user->GetTextExtent(user->GetLabel()) + wxSize(1, 0));
    // A name too long for the room is cut so that its right edge stays at least a pixel left of
    // the right border button. Its height stays the text height.
    connection->SetCredentials("a.very.long.user.name.indeed", "pw");
    Manager().UpdateStatusDisplay();
    ASSERT_NE(Manager().GetButton("APP_BDR_Right"), nullptr);
    EXPECT_LE(user->GetRect().GetRight(), Manager().GetButton("APP_BDR_Right")->GetPosition().x - 1);
    EXPECT_EQ(user->GetSize().y, user->GetTextExtent(user->GetLabel()).y);
    // As with the presence, an unchanged user name is not written again.
    user->SetLabel("marker");
    Manager().UpdateStatusDisplay();
    EXPECT_EQ(user->GetLabel(), "marker");
}

// Each named button must be the live window found under the frame and the same object the manager
// returns. It must sit at its layout position with its tooltip; the border pieces have an empty
// tooltip.
TEST_F(ManagerCase, TheChromeStandsWhereTheLayoutPutsIt)
{
    struct Case {
        const char* name;
        wxPoint position;
        const char* tooltip;
    } buttons[] = {
        {"APP_BDR_Top", {0, 0}, ""},
        {"APP_BDR_Right", {416, 30}, ""},
        {"APP_BDR_Left", {0, 30}, ""},
        {"APP_BDR_Help", {346, 0}, "Help"},
        {"APP_BDR_Minimize", {371, 0}, "Minimize Application"},
        {"ADD_BTN_Close", {398, 0}, "Exit Application"},
        {"ADD_BTN_Emoticon", {20, 443}, "Emoticons"},
        {"ADD_BTN_BuddyList", {55, 443}, "Contacts"},
        {"ADD_BTN_Status", {92, 443}, "Status"},
        {"ADD_BTN_Config", {129, 443}, "Configuration"},
        {"ADD_BTN_File", {167, 443}, "Send File"},
        {"ADD_BTN_About", {206, 443}, "About"},
        {"ADD_BTN_ChatClose", {245, 443}, "Close Current Chat"},
        {"ADD_BTN_Send", {377, 389}, "Send Message"},
    };
    for (const Case& c : buttons) {
        wxWindow* window = FindLiveWindowByName(c.name, Frame());
        ASSERT_NE(window, nullptr) << c.name;
        EXPECT_EQ(window, Manager().GetButton(c.name)) << c.name;
        EXPECT_EQ(window->GetPosition(), c.position) << c.name;
        EXPECT_EQ(window->GetToolTipText().utf8_string(), c.tooltip) << c.name;
    }
    struct Placed {
        const char* name;
        wxPoint position;
        wxSize size; // wxDefaultSize: not checked
    } windows[] = {
        {"IMG_Sep_Render", {20, 327}, {396, 10}},
        {"IMG_Sep_Entry", {20, 389}, {396, 14}},
        {"IMG_Sep_Convo", {20, 420}, {396, 9}},
        {"IMG_Spacer_01", {282, 443}, {13, 40}},
        {"IMG_Spacer_02", {316, 443}, {13, 40}},
        {"IMG_Status_Online.tga1", {295, 443}, {20, 20}},
        {"IMG_Status_Offline.tga3", {295, 443}, {20, 20}},
        {"IMG_Status_Away.tga2", {295, 443}, {20, 20}},
        {"TXT_UserName", {318, 455}, wxDefaultSize},
        {"TXT_OnlineStatus", {318, 466}, wxDefaultSize},
        {"m_chat_entry_box", {20, 403}, {357, 17}},
        {"convo_list", {19, 429}, {398, 14}},
        {"default_console", {20, 337}, {396, 52}},
    };
    // Placed windows must be direct children of the frame; a size of wxDefaultSize skips the size
    // check.
    for (const Placed& p : windows) {
        wxWindow* window = FindLiveWindowByName(p.name, Frame());
        ASSERT_NE(window, nullptr) << p.name;
        EXPECT_EQ(window->GetParent(), Frame()) << p.name;
        EXPECT_EQ(window->GetPosition(), p.position) << p.name;
        if (p.size != wxDefaultSize) {
            EXPECT_EQ(window->GetSize(), p.size) << p.name;
        }
    }
    // The status text starts as "Unknown", in bold 8-point white on black.
    wxWindow* status = FindLiveWindowByName("TXT_OnlineStatus", Frame());
    EXPECT_EQ(status->GetLabel(), "Unknown");
    EXPECT_TRUE(status->GetFont().GetWeight() == wxFONTWEIGHT_BOLD);
    EXPECT_EQ(status->GetFont().GetPointSize(), 8);
    EXPECT_EQ(status->GetForegroundColour(), *wxWHITE);
    EXPECT_EQ(status->GetBackgroundColour(), *wxBLACK);

    // The world conversation: its tab, its console with the banner and rule.
    Conversation* world = Manager().GetConversation(0);
    ASSERT_NE(world, nullptr);
    EXPECT_EQ(world->GetState(), Conversation::World);
    EXPECT_EQ(world->GetBuddy()->GetJid(), "Buddies");
    EXPECT_EQ(Manager().GetCurrentConversation(), world);
    EXPECT_EQ(FindLiveWindowByName("BTN_Convo_Btn_Buddies", Frame()), world->GetTab());
    const std::string transcript = world->GetConsole()->GetTextControl()->GetValue().utf8_string();
    // The world console begins with the program name and version, then a rule of 36 underscores.
    EXPECT_EQ(transcript, "Korvanth " + client::GetVersionText() + "\n" + std::string(36, '_') + "\n");
    EXPECT_TRUE(world->GetConsole()->IsShown());

    // A press on the Send button posts 500 without payload.
    InstalledCommands commands;
    // Send posts command 500 with a payload length of 0, unlike the tab commands, whose length
    // counts a terminating byte.
    wxMouseEvent press(wxEVT_LEFT_DOWN);
    CommandButton* send = Manager().GetButton("ADD_BTN_Send");
    press.SetEventObject(send);
    send->GetEventHandler()->ProcessEvent(press);
    EXPECT_EQ(commands.port.commands, std::vector<std::string>{"500"});
    EXPECT_EQ(commands.port.lengths, std::vector<int>{0});
}

// Each case rewrites the full picture set, removes some files and rebuilds, and a missing border's
// room goes to the render area. The full set gives 396x297 with a left border of 20 and a top of
// 30. With no left border the width is 416. With no top or right border the size is 417x327. An
// empty folder gives 396+20+21 = 437 by 297+30 = 327. A missing separator changes nothing.
TEST_F(ManagerCase, MissingPicturesLeaveTheirControlsOutAndTheMetricsReadThem)
{
    struct Case {
        const char* what;
        std::vector<std::string> removed; // "*": the whole folder
        int width, height, left, top;
    } cases[] = {
        {"every picture", {}, 396, 297, 20, 30},
        {"no left border", {"BDR_Left.tga"}, 416, 297, 0, 30},
        {"no top border, no right border", {"BDR_Top.tga", "BDR_Right.tga"}, 417, 327, 20, 0},
        {"no render separator", {"IMG_Sep_Render.tga"}, 396, 297, 20, 30},
        {"an empty picture folder", {"*"}, 437, 327, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteMainWindowPictures();
        for (const std::string& name : c.removed) {
            if (name == "*")
                RemoveSkinPictures();
            else
                std::filesystem::remove(WorkFolder() / "textures" / "gui" / name);
        }
        Rebuild(wxPoint(40, 40), false);
        EXPECT_EQ(Manager().GetRenderWidth(), c.width);
        EXPECT_EQ(Manager().GetRenderHeight(), c.height);
        EXPECT_EQ(Manager().GetLeftBorderWidth(), c.left);
        EXPECT_EQ(Manager().GetTopBorderHeight(), c.top);
        // The viewport stays the full 0 to 1 range in every case.
        EXPECT_EQ(Manager().GetViewportLeft(), 0.0f);
        EXPECT_EQ(Manager().GetViewportRight(), 1.0f);
        EXPECT_EQ(Manager().GetViewportTop(), 0.0f);
        EXPECT_EQ(Manager().GetViewportBottom(), 1.0f);
        for (const std::string& name : c.removed) {
            // Only border pictures have a matching button to check, so the folder marker and the
            // separator are skipped.
            if (name == "*" || name.rfind("BDR_", 0) != 0)
                continue;
            const std::string button = name == "BDR_Top.tga"    ? "APP_BDR_Top"
                                       : name == "BDR_Left.tga" ? "APP_BDR_Left"
                                                                : "APP_BDR_Right";
            // A border whose picture is missing gets no window under that name.
            EXPECT_EQ(FindLiveWindowByName(button, Frame()), nullptr) << button;
        }
    }
    // With nothing to show, the main window still works: the world
    // conversation and its console, no tooltip on window-less buttons, no
    // page without a tab, conversations open and close.
    CommandButton* help = Manager().GetButton("APP_BDR_Help");
    // After the empty-folder case, the help button has no native window and no tooltip, and the
    // list bar has no page.
    ASSERT_NE(help, nullptr);
    EXPECT_FALSE(help->HasNativeWindow());
    EXPECT_EQ(help->GetToolTip(), nullptr);
    EXPECT_EQ(Manager().GetListBar()->GetPageCount(), 0);
    ASSERT_NE(Manager().GetWorldConsole(), nullptr);
    EXPECT_NE(Manager().GetWorldConsole()->GetTextControl()->GetValue(), "");
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob");
    // Opening, selecting, updating and closing still work with nothing drawn, leaving just the
    // world.
    ASSERT_NE(Manager().OpenConversation(bob), nullptr);
    Manager().SelectConversation("bob@localhost");
    Manager().UpdateStatusDisplay();
    Manager().CloseConversation(bob);
    EXPECT_EQ(Manager().GetConversationCount(), 1);
    // Puts the full picture set back for the tests that follow.
    WriteMainWindowPictures();
}

TEST_F(ManagerCase, AManagerThatOutlivesItsWindowsOnlyForgetsThem)
{
    chat::Buddy* bob = AddBuddy("bob@localhost", "Bob");
    chat::Buddy* carol = AddBuddy("carol@localhost", "Carol");
    Manager().OpenConversation(bob);
    Manager().OpenConversation(carol);
    Manager().SelectConversation("carol@localhost");
    Manager().FlashConversationTab(bob);

    // Once the frame is destroyed, the manager's current console, tabs and chat entry read null.
    window->Frame().Destroy();
    EXPECT_EQ(Manager().GetCurrentConsole(), nullptr);
    EXPECT_EQ(Manager().GetConversation(1)->GetTab(), nullptr);
    EXPECT_EQ(Manager().GetChatEntry(), nullptr);
    // Everything the client shell and the stanza handling still call.
    Manager().UpdateStatusDisplay();
    // The render width is 437, the same value as with no border pictures.
    EXPECT_EQ(Manager().GetRenderWidth(), 437);
    Manager().FlashConversationTab(carol);
    // With no frame, opening a new conversation gives null.
    EXPECT_EQ(Manager().OpenConversation(AddBuddy("dora@localhost", "Dora")), nullptr);
    Manager().CloseConversation(carol);
    // Closing Carol, the current one, makes Bob at index 1 current even without windows.
    EXPECT_EQ(Manager().GetCurrentConversation(), Manager().GetConversation(1));
    // CloseAll removes every conversation, the world included, and leaves none current.
    Manager().CloseAll();
    EXPECT_EQ(Manager().GetCurrentConversation(), nullptr);
    EXPECT_EQ(Manager().GetConversationCount(), 0);
    ConversationManager::ResetInstance(); // the manager's own teardown
}

TEST_F(ManagerCase, TheManagerGoesWithOpenConversationsWhileTheFrameStays)
{
    Manager().OpenConversation(AddBuddy("bob@localhost", "Bob"));
    Manager().SelectConversation("bob@localhost");
    wxWeakRef<wxWindow> console = Manager().GetCurrentConsole();
    wxWeakRef<wxWindow> tab = Manager().GetCurrentTab();
    // Resetting the manager while the frame lives deletes the conversation consoles. The tabs,
    // which belong to the list bar's pages, and the chrome remain.
    ConversationManager::ResetInstance();
    EXPECT_FALSE(console) << "the manager deletes the consoles of its conversations";
    EXPECT_TRUE(tab) << "tabs stay with the frame";
    EXPECT_NE(FindLiveWindowByName("APP_BDR_Top", Frame()), nullptr);
}

} // namespace korvanth::gui::test
