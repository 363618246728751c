// The real client on an X server of its own, with no window manager and
// with one: each window the GUI commands open (and the Help button's
// tooltip) comes up over the main window while its 3D view keeps drawing,
// and the screen, grabbed as a whole, shows in the window's place what the
// window itself holds. The screen is grabbed twice: read from the X server's
// screen, and by the screen-grab tool (xwd -root), which puts the screen
// together from each window's contents in the window's own visual. A last
// row opens a window over another program's window instead.
//
// Skinned tool windows also carry the shape their border pictures give them
// and stay out of the desktop's task list.
//
// One client start per case; the pictures go to the build folder's
// screenshots/over-the-view.

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include <wx/app.h>
#include <wx/dialog.h>
#include <wx/frame.h>
#include <wx/uiaction.h>
#include <wx/weakref.h>

#include "chat/AdServerLink.h"
#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "chat/JabberConnection.h"
#include "client/Chat3DClient.h"
#include "client/ClientApp.h"
#include "client/TnxWxAppFrame.h"
#include "client/tests/support/ClientProgram.h"
#include "gui/GuiPorts.h"
#include "gui/SkinnedFrame.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/DialogSupport.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ScreenSupport.h"

namespace korvanth::client::test {
namespace {

namespace fs = std::filesystem;
using namespace gui::test;

constexpr std::chrono::seconds ToolGrabBound{10};

int RunToEnd(std::vector<std::string> arguments)
{
    const pid_t pid = Spawn(std::move(arguments));
    int status = 0;
    if (pid <= 0 || ::waitpid(pid, &status, 0) != pid)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// A loopback port nobody listens on: the client's log-in is refused at once.
std::uint16_t UnusedPort()
{
    const int probe = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    std::uint16_t port = 0;
    if (::bind(probe, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        ::getsockname(probe, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(probe);
    return port;
}

// Which pixels of a window belong to it, from its shape's rectangles.
class Shape {
public:
    Shape() = default;
    Shape(const wxSize& size, const std::vector<wxRect>& rects)
        : m_size(size), m_inside(static_cast<std::size_t>(size.x * size.y), false)
    {
        for (const wxRect& r : rects)
            for (int y = std::max(r.y, 0); y < std::min(r.GetBottom() + 1, size.y); ++y)
                for (int x = std::max(r.x, 0); x < std::min(r.GetRight() + 1, size.x); ++x)
                    m_inside[static_cast<std::size_t>(y * size.x + x)] = true;
    }
    const wxSize& Size() const { return m_size; }
    bool Contains(int x, int y) const
    {
        return x >= 0 && y >= 0 && x < m_size.x && y < m_size.y && m_inside[static_cast<std::size_t>(y * m_size.x + x)];
    }

private:
    wxSize m_size;
    std::vector<bool> m_inside;
};

const unsigned char* Pixel(const wxImage& image, int x, int y)
{
    return image.GetData() +
           3 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(image.GetWidth()) + static_cast<std::size_t>(x));
}

// Pixels of the window's shape where `screen` shows something else than
// `own` (all of them when either is not of the shape's size).
int Differences(const wxImage& own, const wxImage& screen, const Shape& shape)
{
    const wxSize size = shape.Size();
    if (!own.IsOk() || !screen.IsOk() || own.GetSize() != size || screen.GetSize() != size)
        return size.x * size.y;
    int differences = 0;
    for (int y = 0; y < size.y; ++y)
        for (int x = 0; x < size.x; ++x)
            if (shape.Contains(x, y) && std::memcmp(Pixel(own, x, y), Pixel(screen, x, y), 3) != 0)
                ++differences;
    return differences;
}

// How many colours the window shows inside its shape.
std::size_t Colours(const wxImage& image, const Shape& shape)
{
    std::set<std::uint32_t> colours;
    if (!image.IsOk() || image.GetSize() != shape.Size())
        return 0;
    for (int y = 0; y < image.GetHeight(); ++y)
        for (int x = 0; x < image.GetWidth(); ++x)
            if (shape.Contains(x, y)) {
                const unsigned char* p = Pixel(image, x, y);
                colours.insert(std::uint32_t{p[0]} << 16 | std::uint32_t{p[1]} << 8 | p[2]);
            }
    return colours.size();
}

// A window a row opens and looks at.
struct Row {
    std::string name;
    std::function<void()> open;
    std::function<std::optional<ServerWindow>()> find;
    std::function<void()> close;
    std::string borders; // a skinned tool window's border prefix
    std::string modal; // the window name of a dialog shown modally
    std::string dialog; // the window name of a dialog shown without a modal loop
};

class OverTheView : public ::testing::TestWithParam<WindowManager> {
protected:
    void SetUp() override
    {
        const char* display = std::getenv("DISPLAY");
        if (display == nullptr || *display == '\0')
            GTEST_SKIP() << "needs an X display";
        ::setenv("GDK_BACKEND", "x11", 1);
        ::setenv("NO_AT_BRIDGE", "1", 1);
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        ::unsetenv("KORVANTH_DEVICE");

        char folder[] = "/tmp/korvanth-over-the-view-XXXXXX";
        ASSERT_NE(::mkdtemp(folder), nullptr);
        program = folder;
        fs::create_directories(program / "runtime");
        ::chmod((program / "runtime").c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", (program / "runtime").c_str(), 1);
        ASSERT_EQ(RunToEnd({KORVANTH_MKCONTENT_PROGRAM, program.string()}), 0) << "mkcontent";
        std::ofstream(program / "korvanth.ini") << "[Chat]\njabber_server=localhost\nusername=alice\n";
        ASSERT_EQ(::chdir(program.c_str()), 0);
        const std::uint16_t port = UnusedPort();
        ASSERT_NE(port, 0);
        chat::JabberConnection::Instance().SetServerPortForTest(port);
        chat::AdServerLink::Instance().SetAssistantLauncher([] { return true; });

        shots = fs::path(KORVANTH_BINARY_DIR) / "screenshots" / "over-the-view";
        SetScreenshotFolder(shots);

        ASSERT_TRUE(StartWindowManager(GetParam(), manager));
    }

    void TearDown() override
    {
        Stop(other);
        manager.reset();
        chat::AdServerLink::Instance().SetAssistantLauncher(nullptr);
        std::error_code ignored;
        if (!program.empty())
            fs::remove_all(program, ignored);
    }

    std::string Prefix() const { return CaseName({GetParam(), 0}); }

    static void Command(short code) { chat::ChatPorts::Gui().OnCommand(code, nullptr, 0); }

    static std::function<std::optional<ServerWindow>()> Titled(const std::string& title)
    {
        return [title] { return FindServerWindow(title); };
    }

    // The toggle row of a skinned tool window.
    Row Toggled(const std::string& name, short code, const std::string& title, const std::string& borders)
    {
        return {name, [code] { Command(code); }, Titled(title), [code] { Command(code); }, borders, "", ""};
    }

    // The popup that shows up at the Help button (over the 3D view) while
    // the pointer rests on the button.
    std::optional<ServerWindow> HelpTooltip() const
    {
        for (const ServerWindow& popup : PopupServerWindows())
            if (popup.rect.width > 8 && popup.rect.height > 8 && popup.rect.Intersects(wxRect(helpArea).Inflate(40)))
                return popup;
        return std::nullopt;
    }

    // The row's window is shown, painted, and the screen shows it as it is.
    void Check(const Row& row)
    {
        SCOPED_TRACE(row.name);
        std::optional<ServerWindow> window;
        Shape shape;
        wxImage own, screen;
        // Found where it settles (a tool window moves once after it is
        // first shown), painted, and its place on the screen read back.
        const bool painted = WaitUntil(Pumped([&] {
                                           window = row.find();
                                           if (!window)
                                               return false;
                                           shape = Shape(window->rect.GetSize(), WindowShape(window->id));
                                           own = GrabWindow(window->id);
                                           screen = GrabScreen(window->rect);
                                           return Colours(own, shape) > 1 && Differences(own, screen, shape) == 0;
                                       }),
                                       "the window to be painted on the X server's screen");
        if (!window) {
            ADD_FAILURE() << "the window is not mapped";
            return;
        }
        const std::string name = Prefix() + "-" + row.name;
        if (!painted) {
            SavePng(own, name + "-own");
            SavePng(screen, name + "-screen");
            ADD_FAILURE() << Colours(own, shape) << " colours; " << Differences(own, screen, shape)
                          << " pixels differ on the X server's screen";
            return;
        }

        // The tool's grab reaches a little beyond the window, for the picture.
        const wxRect around = wxRect(window->rect).Inflate(16).Intersect(wxRect(wxGetDisplaySize()));
        wxImage grab;
        int differences = 0;
        EXPECT_TRUE(WaitUntil(
            Pumped([&] {
                // The window as it was before the tool ran or after (a text
                // caret may blink meanwhile).
                const wxImage before = GrabWindow(window->id);
                grab = GrabScreenWithTool(around);
                const wxImage after = GrabWindow(window->id);
                const wxRect inGrab(window->rect.GetPosition() - around.GetPosition(), window->rect.GetSize());
                screen = grab.IsOk() && wxRect(grab.GetSize()).Contains(inGrab) ? grab.GetSubImage(inGrab) : wxImage();
                differences = std::min(Differences(before, screen, shape), Differences(after, screen, shape));
                return differences == 0;
            }),
            "the screen-grab tool to show the window", ToolGrabBound))
            << differences << " pixels of the window differ in the tool's grab of the screen";
        EXPECT_NE(SavePng(grab, name), "");

        // A dialog's controls lie whole inside the window the X server
        // shows, also under a window manager's title bar and borders.
        const std::string dialogName = !row.modal.empty() ? row.modal : row.dialog;
        if (!dialogName.empty()) {
            wxWindow* dialog = gui::FindLiveWindowByName(dialogName);
            ASSERT_NE(dialog, nullptr) << dialogName;
            const wxRect shown(window->rect.GetSize());
            for (const wxWindow* control : dialog->GetChildren())
                EXPECT_TRUE(shown.Contains(control->GetRect()))
                    << control->GetName().utf8_string() << " at " << control->GetRect().y << ".."
                    << control->GetRect().GetBottom() << " reaches out of the " << shown.height << " pixels shown";
        }

        if (!row.borders.empty()) {
            gui::BorderSet pieces;
            ASSERT_TRUE(gui::SkinnedFrame::BuildBorders(row.borders, pieces));
            int outside = 0;
            for (int y = 0; y < window->rect.height; ++y)
                for (int x = 0; x < window->rect.width; ++x)
                    if (shape.Contains(x, y) != pieces.region.GetRegion().Contains(x, y))
                        ++outside;
            EXPECT_EQ(outside, 0) << "pixels where the window's shape on the screen is not its pictures' region";
            EXPECT_TRUE(SkipsTaskList(window->id)) << "a tool window in the task list";
        }
    }

    void Run(const Row& row)
    {
        if (row.modal.empty()) {
            row.open();
            Check(row);
            row.close();
        } else {
            bool checked = false;
            WhenModal(row.modal, [&](wxDialog& dialog) {
                Check(row);
                checked = true;
                dialog.EndModal(wxID_CANCEL);
            });
            row.open();
            EXPECT_TRUE(checked) << row.name << " was not shown modally";
        }
        EXPECT_TRUE(WaitUntil(Pumped([&] { return !row.find(); }), "the window to go")) << row.name;
    }

    fs::path program, shots;
    std::optional<gui::test::Openbox> manager;
    pid_t other = -1;
    wxRect helpArea;
};

TEST_P(OverTheView, EveryWindowShowsOnTheScreenWhatItHolds)
{
    ASSERT_TRUE(StartClientProgram((program / "Korvanth").string()));
    wxWeakRef<wxFrame> frame(ClientApp::Get()->GetClient()->GetFrame());
    ASSERT_TRUE(frame);
    ASSERT_TRUE(WaitUntil(Pumped([&] {
                              const std::optional<ServerWindow> main = FindServerWindow(Chat3DClient::Caption);
                              return main && Colours(GrabScreen(main->rect),
                                                     Shape(main->rect.GetSize(), WindowShape(main->id))) > 8;
                          }),
                          "the main window and its 3D view on the screen"));

    wxUIActionSimulator simulator;
    wxWindow* help = gui::FindLiveWindowByName("APP_BDR_Help", frame.get());
    ASSERT_NE(help, nullptr);
    helpArea = help->GetScreenRect();
    wxWindow* view = ClientApp::Get()->GetClient()->GetFrame()->GetView();
    ASSERT_NE(view, nullptr);
    // Out of every window's way: a button under the pointer lights up.
    const wxPoint away(1275, 1019);
    simulator.MouseMove(away);

    // The other program's window, beside the main window, and the About
    // window's saved place over it.
    const wxRect otherPlace(890, 150, 320, 260);

    std::vector<Row> rows = {
        Toggled("buddy-list", 558, "m_buddy_window", "textures/gui/BDR_BDY_"),
        Toggled("about", 556, "m_about_window", "textures/gui/BDR_ABT_"),
        Toggled("emoticons", 557, "m_emoticon_window", "textures/gui/BDR_EMO_"),
        Toggled("status", 565, "m_status_window", "textures/gui/BDR_STS_"),
        Toggled("configuration", 501, "m_config_window", "textures/gui/BDR_CFG_"),
        {"avatar-chooser",
         [] {
             Command(501);
             wxWindow* config = nullptr;
             ASSERT_TRUE(WaitUntil(Pumped([&] { return (config = gui::FindLiveWindowByName("m_config_window")); }),
                                   "the configuration window"));
             wxWindow* pick = gui::FindLiveWindowByName("BTN_CFG_PickAvatar", config);
             ASSERT_NE(pick, nullptr);
             wxMouseEvent press(wxEVT_LEFT_DOWN);
             press.SetEventObject(pick);
             pick->GetEventHandler()->ProcessEvent(press);
         },
         Titled("m_avatar_window"), [] { Command(501); }, "textures/gui/BDR_AVT_", "", ""},
        {"file-transfer",
         [] {
             // Sending a file needs a buddy of the own network online.
             chat::BuddyList::Instance().AddBuddy("bob@localhost", "bob")->SetStatus(1);
             Command(567);
         },
         Titled("m_filetxr_window"), [] { Command(567); }, "textures/gui/BDR_TXR_", "", ""},
        {"add-buddy", [] { Command(561); }, Titled("Add Buddy"), [] {}, "", "AddBuddyDialog", ""},
        {"file-offer",
         [] {
             gui::GuiPorts::FileOffer().ShowFileOffer("holiday.jpg", "for you", "bob@localhost",
                                                      [](const std::string&) {});
         },
         Titled("Download File"),
         [] {
             if (wxWindow* offer = gui::FindLiveWindowByName("AcceptFileDialog"))
                 offer->Close();
         },
         "", "", "AcceptFileDialog"},
        {"help-tooltip",
         [&] { simulator.MouseMove(helpArea.GetLeftTop() + wxPoint(helpArea.width / 2, helpArea.height / 2)); },
         [this] { return HelpTooltip(); }, [&] { simulator.MouseMove(away); }, "", "", ""},
        {"about-over-another-program",
         [&] {
             other = Spawn({"xlogo", "-geometry",
                            std::to_string(otherPlace.width) + "x" + std::to_string(otherPlace.height) + "+" +
                                std::to_string(otherPlace.x) + "+" + std::to_string(otherPlace.y)});
             std::optional<ServerWindow> logo;
             ASSERT_TRUE(WaitUntil(Pumped([&] { return (logo = FindServerWindow("xlogo")).has_value(); }),
                                   "the other program's window"));
             SaveFramePosition("m_about_window",
                               (std::to_string(logo->rect.x + 20) + "," + std::to_string(logo->rect.y + 20)).c_str());
             // Back to the client, as the user who presses its About button
             // is: a window manager opens a window of a program that is not
             // the active one below the active one.
             ASSERT_TRUE(MovePointer(simulator, view->GetScreenRect().GetLeftTop() + wxPoint(100, 100)));
             simulator.MouseClick();
             ASSERT_TRUE(WaitUntil(Pumped([&] { return wxWindow::FindFocus() == view; }), "the 3D view to be active"));
             simulator.MouseMove(away);
             Command(556);
             std::optional<ServerWindow> about;
             ASSERT_TRUE(WaitUntil(Pumped([&] {
                                       about = FindServerWindow("m_about_window");
                                       return about && logo->rect.Contains(about->rect);
                                   }),
                                   "the About window over the other program's window"));
         },
         Titled("m_about_window"), [] { Command(556); }, "textures/gui/BDR_ABT_", "", ""},
    };
    for (const Row& row : rows)
        Run(row);
    EXPECT_NE(SavePng(GrabScreenWithTool(wxRect(0, 0, 1280, 1024)), Prefix() + "-screen"), "");

    frame->Close(true);
    EXPECT_TRUE(WaitUntil(Pumped([&] { return !frame; }), "the main window to go"));
    wxTheApp->OnExit();
    wxEntryCleanup();
}

INSTANTIATE_TEST_SUITE_P(Screen, OverTheView, ::testing::Values(WindowManager::None, WindowManager::Openbox), CaseName);

} // namespace
} // namespace korvanth::client::test
