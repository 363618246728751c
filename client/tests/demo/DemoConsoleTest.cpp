// The real client on the local demo (with-demo-client.sh: the demo's chat
// server and demo buddy in a private network namespace, an X server of its
// own), with no window manager and under openbox: the user opens Demo Buddy
// from Contacts, types a line and Return, and the demo buddy's answer wraps
// to a second row. Every action is real input at the control's place on the
// screen. The screen, grabbed as a whole by the screen-grab tool (xwd -root),
// shows the conversation's console with no glyph on its first or last pixel
// row, the user's line whole and the whole answer below it, and it stays so.
// Each case runs on a demo of its own, started for it: the demo's first
// start, where the world console announces the demo buddy online once.
//
// One client start per case; the pictures go to the build folder's
// screenshots/demo-console.

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "chat/AdServerLink.h"
#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "client/Chat3DClient.h"
#include "client/ClientApp.h"
#include "client/TnxWxAppFrame.h"
#include "client/tests/support/ClientProgram.h"
#include "gui/BuddyListWindow.h"
#include "gui/ChatConsole.h"
#include "gui/ConversationManager.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/ConsoleRows.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "platform/win32/CredentialStore.h"

namespace korvanth::client::test {
namespace {

namespace fs = std::filesystem;
using namespace gui::test;

const char* const BuddyJid = "demobuddy@localhost";
const char* const FirstLine = "Hello buddy, this is my first line here";

std::string Env(const char* name)
{
    const char* value = std::getenv(name);
    return value != nullptr ? value : "";
}

wxWindow* Find(const std::string& name, wxWindow* scope = nullptr)
{
    return gui::FindLiveWindowByName(name, scope);
}

// A real click at `inside` of `target` (its middle by default), once the X
// server has the pointer over it.
::testing::AssertionResult Click(wxUIActionSimulator& simulator, wxWindow* target,
                                 std::optional<wxPoint> inside = std::nullopt)
{
    if (target == nullptr || !target->IsShownOnScreen())
        return ::testing::AssertionFailure() << "the control to click is not shown";
    const wxSize size = target->GetClientSize();
    const wxPoint point = target->ClientToScreen(inside.value_or(wxPoint(size.x / 2, size.y / 2)));
    if (::testing::AssertionResult moved = MovePointer(simulator, point); !moved)
        return moved;
    // The window the X server has under the pointer.
    wxPoint ignored;
    wxWindow* under = wxFindWindowAtPointer(ignored);
    while (under != nullptr && under != target)
        under = under->GetParent();
    if (under == nullptr)
        return ::testing::AssertionFailure() << target->GetName().utf8_string() << " lies under another window";
    simulator.MouseClick();
    return ::testing::AssertionSuccess();
}

// The demo buddy's row in the shown Contacts window, when he is online.
gui::BuddyRow* OnlineRowOfTheDemoBuddy()
{
    auto* list = dynamic_cast<gui::BuddyListWindow*>(Find("m_buddy_window"));
    if (list == nullptr || !list->IsShownOnScreen())
        return nullptr;
    for (gui::BuddyRow* row : list->GetList()->GetRows())
        if (row->GetJid() == BuddyJid && row->GetStatus() == 1)
            return row;
    return nullptr;
}

wxTextCtrl* TheDemoBuddysConsole()
{
    gui::ChatConsole* console = gui::ConversationManager::Instance().FindConsole(BuddyJid);
    return console != nullptr ? console->GetTextControl() : nullptr;
}

// The world console's lines saying that the demo buddy is online.
std::vector<std::string> AnnouncementsOfTheDemoBuddy()
{
    std::vector<std::string> found;
    gui::ChatConsole* world = gui::ConversationManager::Instance().GetWorldConsole();
    if (world == nullptr)
        return found;
    std::istringstream lines(world->GetTextControl()->GetValue().utf8_string());
    for (std::string line; std::getline(lines, line);)
        if (line.find("Demo Buddy (local demo)") != std::string::npos && line.find("now online") != std::string::npos)
            found.push_back(line);
    return found;
}

std::string TextOf(wxWindow* control)
{
    auto* text = dynamic_cast<wxTextCtrl*>(control);
    return text != nullptr ? text->GetValue().utf8_string() : std::string();
}

// The console as the screen shows it: the user's line (white), the answer
// (blue), any text, and where the answer lies in the text view.
struct ConsoleOnScreen {
    wxImage grab;
    TextRows own, answer, any;
    int answerHeight = 0; // the text view's height of the answer's rows

    bool Whole() const
    {
        // The answer's glyphs reach over more than one row: its second row
        // is shown too.
        return grab.IsOk() && any.WholeIn(grab) && own.WholeIn(grab) && answer.WholeIn(grab) &&
               own.last < answer.first && 2 * (answer.last - answer.first + 1) > answerHeight;
    }
    std::string Described() const
    {
        return "the user's line " + RowsText(own) + ", the answer " + RowsText(answer) + " (" +
               std::to_string(answerHeight) + " pixels in the view), all text " + RowsText(any) + " of " +
               std::to_string(grab.IsOk() ? grab.GetHeight() : 0) + " rows";
    }
};

ConsoleOnScreen Look(wxTextCtrl* text)
{
    ConsoleOnScreen seen;
    seen.grab = GrabScreenWithTool(text->GetScreenRect());
    if (!seen.grab.IsOk())
        return seen;
    seen.own = RowsOf(seen.grab, Ink::White);
    seen.answer = RowsOf(seen.grab, Ink::Blue);
    seen.any = RowsOf(seen.grab, Ink::Any);
    // The answer is the last line: from the start of its text to the empty
    // row after it.
    const long answerStart = text->XYToPosition(0, text->GetNumberOfLines() - 2);
    seen.answerHeight = text->PositionToCoords(text->GetLastPosition()).y - text->PositionToCoords(answerStart).y;
    return seen;
}

class DemoConsole : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override
    {
        if (Env("KORVANTH_DEMO_PROGRAM").empty())
            GTEST_SKIP() << "run through client/tests/demo/with-demo-client.sh";
        if (Env("DISPLAY").empty())
            GTEST_SKIP() << "needs an X display";
        program = Env("KORVANTH_DEMO_PROGRAM");
        ::setenv("GDK_BACKEND", "x11", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::unsetenv("KORVANTH_DEVICE");
        ASSERT_EQ(::chdir(program.c_str()), 0);

        // The password the demo hands its client, kept in memory for the
        // run as the program keeps it.
        std::string password;
        std::ifstream in(Env("KORVANTH_PASSWORD_FILE"));
        ASSERT_TRUE(std::getline(in, password)) << "no password file from the demo";
        ::unsetenv("KORVANTH_PASSWORD_FILE");
        auto store = platform::win32::MakeMemoryCredentialStore();
        store->Store("zizuzad", password);
        platform::win32::SetCredentialStore(std::move(store));
        chat::AdServerLink::Instance().SetAssistantLauncher([] { return true; });

        shots = fs::path(KORVANTH_BINARY_DIR) / "screenshots" / "demo-console";
        fs::create_directories(shots);
        SetScreenshotFolder(shots);

        ASSERT_TRUE(StartWindowManager(GetParam(), manager));
    }

    void TearDown() override
    {
        // The program's end, also after a failed step.
        if (started) {
            if (frame) {
                frame->Close(true);
                EXPECT_TRUE(WaitUntil(Pumped([&] { return !frame; }), "the main window to go"));
            }
            wxTheApp->OnExit();
            wxEntryCleanup();
        }
        manager.reset();
        chat::AdServerLink::Instance().SetAssistantLauncher(nullptr);
        platform::win32::SetCredentialStore(nullptr);
    }

    std::string Prefix() const { return CaseName({GetParam(), 0}); }

    fs::path program, shots;
    std::optional<gui::test::Openbox> manager;
    bool started = false;
    wxWeakRef<wxFrame> frame;
};

TEST_P(DemoConsole, TheAnswerToTheFirstLineIsWholeOnTheScreen)
{
    started = true;
    ASSERT_TRUE(StartClientProgram((program / "Korvanth").string()));
    frame = ClientApp::Get()->GetClient()->GetFrame();
    ASSERT_TRUE(frame);
    wxUIActionSimulator simulator;
    // Logged in, with the demo buddy online.
    ASSERT_TRUE(WaitUntil(Pumped([&] {
                              const chat::Buddy* buddy = chat::BuddyList::Instance().Find(BuddyJid);
                              return frame->IsShownOnScreen() && FindServerWindow(Chat3DClient::Caption).has_value() &&
                                     chat::JabberConnection::Instance().presenceState == 1 && buddy != nullptr &&
                                     buddy->IsOnline();
                          }),
                          "the client logged in to the demo, with the demo buddy online"));

    // Contacts, then the demo buddy's row: his conversation opens.
    ASSERT_TRUE(Click(simulator, Find("ADD_BTN_BuddyList")));
    gui::BuddyRow* row = nullptr;
    ASSERT_TRUE(
        WaitUntil(Pumped([&] { return (row = OnlineRowOfTheDemoBuddy()) != nullptr; }), "the demo buddy in Contacts"));
    wxStaticText* name = row->GetNameText();
    ASSERT_TRUE(Click(simulator, name, wxPoint(3, name->GetSize().y / 2)));
    ASSERT_TRUE(WaitUntil(Pumped([&] {
                              const chat::Buddy* current = gui::ConversationManager::Instance().GetCurrentBuddy();
                              return current != nullptr && current->GetJid() == BuddyJid &&
                                     TheDemoBuddysConsole() != nullptr && TheDemoBuddysConsole()->IsShownOnScreen();
                          }),
                          "the conversation with the demo buddy"));
    // Contacts closed again, so that it covers nothing of the console.
    ASSERT_TRUE(Click(simulator, Find("ADD_BTN_BuddyList")));
    ASSERT_TRUE(WaitUntil(Pumped([&] { return !FindServerWindow("m_buddy_window"); }), "Contacts to close"));

    // The line, typed into the entry, and Return.
    wxWindow* entry = Find("m_chat_entry_box");
    ASSERT_TRUE(Click(simulator, entry, wxPoint(10, 8)));
    simulator.Text(FirstLine);
    ASSERT_TRUE(WaitUntil(Pumped([&] { return TextOf(entry) == FirstLine; }), "the typed line"));
    simulator.Char(WXK_RETURN);
    wxTextCtrl* console = TheDemoBuddysConsole();
    ASSERT_NE(console, nullptr);
    ASSERT_TRUE(WaitUntil(
        Pumped([&] { return TextOf(console).find(std::string("You wrote: ") + FirstLine) != std::string::npos; }),
        "the demo buddy's answer"));

    // Whole on the screen, and still so after the client has run on.
    ConsoleOnScreen seen;
    const bool whole = WaitUntil(Pumped([&] { return (seen = Look(console)).Whole(); }),
                                 "the user's line and the whole answer in the console");
    SavePng(seen.grab, Prefix() + "-console");
    SavePng(GrabScreenWithTool(wxRect(0, 0, 1280, 1024)), Prefix() + "-screen");
    ASSERT_TRUE(whole) << seen.Described();
    for (int round = 0; round < 30; ++round)
        Pumped([] { return true; })();
    seen = Look(console);
    EXPECT_TRUE(seen.Whole()) << "after the client ran on: " << seen.Described();
    // The view's top edge lies on the top of a row.
    long top = 0;
    console->HitTest(wxPoint(1, 0), &top);
    EXPECT_EQ(console->PositionToCoords(top).y, 0);

    // The demo buddy came online once. (His answer came after everything the
    // server sent about him at the log-in.)
    EXPECT_EQ(AnnouncementsOfTheDemoBuddy().size(), 1u)
        << "the world console says:\n"
        << gui::ConversationManager::Instance().GetWorldConsole()->GetTextControl()->GetValue().utf8_string();
}

INSTANTIATE_TEST_SUITE_P(Screen, DemoConsole, ::testing::Values(WindowManager::None, WindowManager::Openbox), CaseName);

} // namespace
} // namespace korvanth::client::test
