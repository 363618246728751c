// The tool windows with the real pointer (the input simulator) on an X
// server of their own: a press on a buddy's nickname, a press on an
// emoticon; and the windows' pictures for review.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <optional>

#include <wx/frame.h>
#include <wx/stattext.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "chat/BuddyList.h"
#include "chat/PeerText.h"
#include "chat/tests/support/ChatFakes.h"
#include "client/base/AppVersion.h"
#include "gui/AboutDialog.h"
#include "gui/AcceptFileDialog.h"
#include "gui/BuddyListWindow.h"
#include "gui/EmoticonPanel.h"
#include "gui/FileTransferWindow.h"
#include "gui/FirstTimeUserDialog.h"
#include "gui/NewVersionUpdate.h"
#include "gui/StatusWindow.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

// Keeps each command's code, payload (as many bytes as its length) and length.
struct PayloadBytes : chat::GuiCommandPort {
    // Every command in order of arrival, as "code:payload:length"; tests compare the whole vector,
    // so an extra or missing command fails them.
    std::vector<std::string> commands;
    void OnCommand(short code, const char* payload, int length) override
    {
        // Exactly `length` bytes of the payload are taken, so zero bytes inside it stay in the
        // text; a null payload gives an empty middle, and its length is still written.
        commands.push_back(std::to_string(code) + ":" +
                           (payload != nullptr ? std::string(payload, static_cast<std::size_t>(length)) : "") + ":" +
                           std::to_string(length));
    }
};

// Whether the window at `point` is `target` or one of its children.
bool IsAt(wxWindow* target, const wxPoint& point)
{
    // Starts at the innermost window the toolkit finds at that screen point and walks up through
    // its parents, so a point on a child label still counts for the target; no window there gives
    // false.
    for (wxWindow* found = wxFindWindowAtPoint(point); found != nullptr; found = found->GetParent())
        if (found == target)
            return true;
    return false;
}

// A click at `inside` of `target`, once the pointer is there and the window
// under it is the target.
::testing::AssertionResult ClickOn(wxUIActionSimulator& simulator, wxWindow* target, const wxPoint& inside)
{
    const wxPoint point = target->ClientToScreen(inside);
    // This check runs before the pointer moves, so a covering window is reported instead of
    // clicked.
    if (!IsAt(target, point))
        return ::testing::AssertionFailure() << "another window lies over " << target->GetName();
    ::testing::AssertionResult moved = MovePointer(simulator, point);
    // The click happens only once MovePointer reports the pointer has arrived; otherwise its
    // failure is returned as it is.
    if (moved)
        simulator.MouseClick();
    return moved;
}

class ToolWindowScreen : public chat::test::ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        KORVANTH_GUI_REQUIRE_DISPLAY();
        // If simulated input does not reach the server, the test fails here, before any window is
        // made.
        ASSERT_TRUE(ProveSimulatedClicksArrive(simulator));
        // The skins are written before any tool window is built, so each window finds its
        // pictures.
        WriteToolWindowSkins();
        // The host sits at (900, 800), outside the areas the tests grab, and is parent to every
        // tool window.
        host = new wxFrame(nullptr, wxID_ANY, "host frame", wxPoint(900, 800), wxSize(200, 100));
        chat::ChatPorts::Install(&commands);
    }
    void TearDown() override
    {
        // The command port is cleared before the host closes, so nothing sent during teardown
        // lands in `commands`.
        chat::ChatPorts::Install(static_cast<chat::GuiCommandPort*>(nullptr));
        // The weak reference is null if the host is already gone.
        if (host)
            DestroyAndWait(host.get());
        ChatFixture::TearDown();
    }

    // Shows `window` at its saved place `at` and waits until the server has
    // it there.
    ::testing::AssertionResult ShowAt(wxTopLevelWindow* window, const wxPoint& at)
    {
        window->Raise();
        window->Show();
        // Compares the X server's own position for the window, found by its title, so it checks
        // the placement the server really applied.
        if (!WaitUntil(WithEvents([&] { return ServerWindowPosition(window->GetTitle().utf8_string()) == at; }),
                       "the window at its place"))
            return ::testing::AssertionFailure() << window->GetName() << " is not at its place";
        return ::testing::AssertionSuccess();
    }

    wxUIActionSimulator simulator;
    wxWeakRef<wxFrame> host;
    PayloadBytes commands;
};

} // namespace

TEST_F(ToolWindowScreen, APressOnABuddysNicknameOpensTheChat)
{
    chat::BuddyList& roster = chat::BuddyList::Instance();
    // Statuses 1, 3 and 1; the test relies on carol being at index 1 of the rows.
    roster.AddBuddy("bob@localhost", "bob")->SetStatus(1);
    roster.AddBuddy("alice@localhost", "Alice")->SetStatus(3);
    roster.AddBuddy("carol@localhost", "carol")->SetStatus(1);
    // The saved place (60,60) differs from the constructor's (50,50), and ShowAt expects the saved
    // one.
    SaveFramePosition("m_buddy_window", "60,60");
    wxWeakRef<BuddyListWindow> window(new BuddyListWindow(host.get(), "m_buddy_window", wxPoint(50, 50)));
    ASSERT_TRUE(ShowAt(window.get(), wxPoint(60, 60)));
    const std::vector<BuddyRow*> rows = window->GetList()->GetRows();
    ASSERT_EQ(rows.size(), 3u);
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        const std::string colour = RowPictureColour(rows[i]->GetTexture());
        // Three pixels in from the row's right edge and three down lies on the row's picture, away
        // from the name text.
        const wxPoint point = rows[i]->ClientToScreen(wxPoint(BuddyRowWidth - 3, 3));
        // Each row is waited for separately, since rows may paint after the window is shown.
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(point) == colour; }), "the row's picture"));
    }
    // An empty file name from SavePng counts as a failure.
    EXPECT_NE(SavePng(GrabScreen(wxRect(60, 60, BuddyWindowWidth, BuddyWindowHeight)), "buddy-list"), "");

    // On the text, not on the row's picture around it.
    wxStaticText* carol = rows[1]->GetNameText();
    // Checking the label guards the index: if the order changes, the test stops before clicking a
    // different buddy.
    ASSERT_EQ(carol->GetLabelText(), "carol");
    ASSERT_TRUE(ClickOn(simulator, carol, wxPoint(4, carol->GetSize().y / 2)));
    // 15 is the byte length of "carol@localhost" (5 + 1 + 9), with no terminating zero counted.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !commands.commands.empty(); }), "the press to arrive"));
    EXPECT_EQ(commands.commands, std::vector<std::string>{"502:carol@localhost:15"});
    DestroyAndWait(window.get());
}

TEST_F(ToolWindowScreen, APressOnAnEmoticonPlaysItAndClosesThePanel)
{
    SaveFramePosition("m_emoticon_window", "60,60");
    wxWeakRef<EmoticonPanel> panel(new EmoticonPanel(host.get(), "m_emoticon_window", wxPoint(50, 50)));
    ASSERT_TRUE(ShowAt(panel.get(), wxPoint(60, 60)));
    // Index 7 is the eighth button, the "picture 8" awaited below.
    EmoticonButton* puppy = panel->GetButtons()[7];
    ASSERT_EQ(puppy->GetName(), "puppy");
    const wxPoint corner = puppy->ClientToScreen(wxPoint(2, 2));
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(corner) == "80,90,170"; }), "picture 8 drawn"));
    EXPECT_NE(SavePng(GrabScreen(wxRect(60, 60, 200, 145)), "emoticons"), "");

    ASSERT_TRUE(ClickOn(simulator, puppy, wxPoint(15, 15)));
    // The weak reference becomes null once the panel is destroyed, so this wait ends when the
    // press has closed the panel.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !panel; }), "the panel to close"));
    // The payload has a fixed 50 bytes: the five letters of the name, then 45 zero bytes, all of
    // which PayloadBytes keeps.
    EXPECT_EQ(commands.commands, std::vector<std::string>{"508:puppy" + std::string(45, '\0') + ":50"});
}

TEST_F(ToolWindowScreen, TheOtherWindowsAsTheUserSeesThem)
{
    EnsureDialogResources();
    chat::BuddyList::Instance().AddBuddy("bob@localhost", "bob")->SetStatus(1);
    // The shared version is copied before Parse changes it, and restored at the end.
    const client::AppVersion version = client::AppVersion::Instance();
    client::AppVersion::Instance().Parse("1", "0", "3");
    wxImage about(300, 80);
    about.SetRGB(wxRect(0, 0, 300, 80), 200, 210, 230);
    const std::filesystem::path picture = WorkFolder() / "textures" / "gui" / "BG_About.bmp";
    // The About dialog's background picture is written as a plain 300 × 80 colour and removed at
    // the end.
    ASSERT_TRUE(about.SaveFile(picture.string(), wxBITMAP_TYPE_BMP));

    // Each window with a point of its last drawn control and that
    // control's colour.
    struct Shown {
        const char* name;
        wxPoint at;
        wxSize size;
        wxTopLevelWindow* window;
        wxPoint drawn;
        const char* colour;
    };
    SaveFramePosition("m_about_window", "20,20");
    SaveFramePosition("m_status_window", "400,20");
    SaveFramePosition("m_filetxr_window", "20,200");
    // All three windows are built before any is shown; each entry holds its saved place, grab
    // size, a pixel offset and that pixel's colour.
    const Shown shown[] = {
        {"about",
         {20, 20},
         {340, 130},
         new AboutDialog(host.get(), "m_about_window", wxPoint(50, 50)),
         {249, 13},
         "200,40,40"},
        {"status",
         {400, 20},
         {135, 120},
         new StatusWindow(host.get(), "m_status_window", wxPoint(50, 50)),
         {23, 86},
         "120,120,120"},
        {"file-transfer",
         {20, 200},
         {300, 250},
         new FileTransferWindow(host.get(), "m_filetxr_window", wxPoint(50, 50)),
         {27, 214},
         "30,150,150"},
    };
    for (const Shown& one : shown) {
        ASSERT_TRUE(ShowAt(one.window, one.at));
        // The awaited pixel is the place plus the offset: for the About dialog, (20,20) + (249,13)
        // gives (269,33).
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(one.at + one.drawn) == one.colour; }),
                              "the window's last control drawn"));
        EXPECT_NE(SavePng(GrabScreen(wxRect(one.at, one.size)), one.name), "");
    }
    // These two windows are moved explicitly rather than placed from saved settings.
    auto* notice = new NewVersionUpdate(host.get(), "Version 99 is out", "https://example.invalid/get");
    notice->Move(400, 200);
    notice->Show();
    auto* first = new FirstTimeUserDialog(host.get());
    first->Move(750, 20);
    first->Show();
    // Both are awaited by title before their pixels are read.
    ASSERT_TRUE(WaitUntilMapped("New Version Notification"));
    ASSERT_TRUE(WaitUntilMapped("First Time User"));
    // Their grey backgrounds (the notice's has a red of 213).
    EXPECT_TRUE(
        WaitUntil(WithEvents([&] { return ScreenPixel(wxPoint(402, 380)) == "213,208,200"; }), "the notice drawn"));
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return ScreenPixel(wxPoint(752, 330)) == "212,208,200"; }),
                          "the first-time dialog drawn"));
    // With no rectangle given, the whole screen is grabbed, so every window shown so far appears
    // in one picture.
    EXPECT_NE(SavePng(GrabScreen(), "notices"), "");

    for (const Shown& one : shown)
        DestroyAndWait(one.window);
    DestroyAndWait(notice);
    DestroyAndWait(first);
    client::AppVersion::Instance() = version;
    std::filesystem::remove(picture);
}

// A file that was not sent: the window says why where its help text was,
// white on its background, the longest reason too, and a path that goes on
// over the next lines; the pictures are for review. What stands there is
// the reason, not the help text: the text's place (from the help text's top
// to the Send button, between the margins) looks other than with the help
// text, and all that is drawn in it lies within the reason's lines.
TEST_F(ToolWindowScreen, TheReasonAFileWasNotSentShowsInTheWindow)
{
    chat::BuddyList::Instance().AddBuddy("bob@localhost", "bob")->SetStatus(1);
    std::unique_ptr<chat::JabberConnection> connection = MakeConnection();
    // Sending goes through this connection, and the companion is set to refuse uploads, so every
    // send below ends in a refusal.
    GuiPorts::Install(connection.get());
    companion.refuseUploads = true;
    ScriptedChoosers choosers;
    SaveFramePosition("m_filetxr_window", "20,200");
    wxWeakRef<FileTransferWindow> window(new FileTransferWindow(host.get(), "m_filetxr_window", wxPoint(50, 50)));
    ASSERT_TRUE(ShowAt(window.get(), wxPoint(20, 200)));
    wxStaticText* help = window->GetHelpText();
    wxWindow* send = FindLiveWindowByName("BTN_TXR_Send", window.get());
    ASSERT_NE(help, nullptr);
    ASSERT_NE(send, nullptr);
    // The help text's x position serves as the margin on both sides: with a margin of 10 and a
    // client width of 300, the area is 280 wide.
    const int margin = help->GetPosition().x;
    const wxRect place(window->ClientToScreen(wxPoint(margin, help->GetPosition().y)),
                       wxSize(window->GetClientSize().x - 2 * margin, send->GetPosition().y - help->GetPosition().y));
    // True as soon as any pixel is pure white.
    const auto white = [](const wxImage& image) {
        for (int y = 0; y < image.GetHeight(); ++y)
            for (int x = 0; x < image.GetWidth(); ++x)
                if (PixelText(image, x, y) == "255,255,255")
                    return true;
        return false;
    };
    std::optional<wxImage> withHelp;
    // Grabs repeat until white appears, and the last grab stays in `withHelp` as the picture of
    // the area with the help text.
    EXPECT_TRUE(WaitUntil(WithEvents([&] {
                              withHelp = GrabScreen(place);
                              return white(*withHelp);
                          }),
                          "the help text drawn"));
    const wxColour colour = window->GetBackgroundColour();
    // The background is turned into the same "r,g,b" form that PixelText gives, so pixels can be
    // compared as text.
    const std::string background =
        std::to_string(colour.Red()) + "," + std::to_string(colour.Green()) + "," + std::to_string(colour.Blue());
    const std::string path = "/home/alice/Documents/quarterly reports/reprot-q3.pdf";
    const std::string pathReason = "File not found: \"" + chat::IsolatedPeerText(path) + "\"; not sent";
    const struct {
        const char* picture;
        std::string reason;
    } refusals[] = {
        {"file-transfer-refused", "File name is too long to send (251 bytes; at most 246); not sent"},
        {"file-transfer-refused-longest",
         "File not sent: the file assistant was not running; it is starting now, send the file again in a moment"},
        {"file-transfer-refused-path", pathReason},
    };
    for (const auto& refusal : refusals) {
        SCOPED_TRACE(refusal.picture);
        // Each pass sets the companion's reason and gives the chooser one file before pressing
        // Send.
        companion.uploadRefusal = refusal.reason;
        choosers.files = {"/home/alice/photo.jpg"};
        window->OnSend();
        // The window has to survive the refusal, because the reason is read from it.
        ASSERT_TRUE(window);
        wxStaticText* reason = window->GetRefusal();
        ASSERT_NE(reason, nullptr);
        // The reason's lines, in the place's own coordinates.
        const wxRect lines(reason->GetScreenPosition() - place.GetTopLeft(), reason->GetSize());
        std::string problem;
        const auto shown = [&] {
            const wxImage drawn = GrabScreen(place);
            problem.clear();
            if (withHelp && drawn.IsOk() &&
                std::equal(drawn.GetData(), drawn.GetData() + 3 * drawn.GetWidth() * drawn.GetHeight(),
                           withHelp->GetData()))
                problem = "the help text stands there";
            // Any pixel outside the reason's rectangle that is not background fails, and the first
            // one found is reported.
            for (int y = 0; y < drawn.GetHeight() && problem.empty(); ++y)
                for (int x = 0; x < drawn.GetWidth() && problem.empty(); ++x)
                    if (!lines.Contains(x, y) && PixelText(drawn, x, y) != background)
                        problem = "drawn beside the reason's lines at " + std::to_string(x) + "," + std::to_string(y);
            // The rectangle is clipped to the picture so the sub-image never reaches past its
            // edges.
            if (problem.empty() && !white(drawn.GetSubImage(lines.Intersect(wxRect(drawn.GetSize())))))
                problem = "no white text in the reason's lines";
            return problem.empty();
        };
        // `problem` keeps the cause from the final attempt and is printed with the failure.
        EXPECT_TRUE(WaitUntil(WithEvents(shown), "the reason drawn")) << problem;
        EXPECT_NE(SavePng(GrabScreen(wxRect(20, 200, 300, 250)), refusal.picture), "");
    }
    DestroyAndWait(window.get());
    // The connection is uninstalled after the window is destroyed, so the window never works with
    // a cleared port.
    GuiPorts::Install(static_cast<chat::JabberConnection*>(nullptr));
}

} // namespace korvanth::gui::test
