// The application's start-up in real windows (on the recording device or a
// device that fails), the host frame's event routing, and the window
// toggles over the stand-in windows.

#include "client/tests/support/ClientTestSupport.h"

#include "chat/BuddyList.h"
#include "chat/StanzaPorts.h"
#include "client/ClientApp.h"
#include "client/ClientWiring.h"
#include "client/RenderPanel.h"
#include "client/TnxWxAppFrame.h"
#include "client/base/ProgramEnvironment.h"
#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "client/services/TargaImageHandler.h"
#include "engine/core/Object.h"
#include "engine/effects/RenderState.h"
#include "gui/GuiPorts.h"
#include "gui/platform/WindowLookup.h"
#include "gui/resource/DialogResources.h"
#include "gui/resource/ResourceTable.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "platform/d3d8/DeviceLayer.h"
#include "platform/d3d8/Recorder.h"
#include "platform/paths/Paths.h"
#include "tools/mkcontent/ContentWriter.h"

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <sstream>

#include <wx/dialog.h>
#include <wx/display.h>
#include <wx/glcanvas.h>
#include <wx/weakref.h>

namespace korvanth::client::test {
namespace {

using gui::test::Pump;
using gui::test::WaitUntil;
using gui::test::WithEvents;

// The real renderer factory, remembering what it was asked.
struct WatchedViews : ViewFactory {
    // Records the window and size it was asked for, then still builds the renderer through the
    // base factory, so the start-up runs the real renderer while the case can check that it was
    // made for the render panel at the panel's own size.
    Tnx::RefPointer<Tnx::Renderer> MakeRenderer(wxWindow* window, int w, int h) override
    {
        view = window;
        width = w;
        height = h;
        return ViewFactory::MakeRenderer(window, w, h);
    }
    // These stay null and zero until MakeRenderer runs, so a start-up that never reaches the view
    // leaves them at these values.
    wxWindow* view = nullptr;
    int width = 0;
    int height = 0;
};

// Reads the whole of korvanth.ini afresh on each call, so it sees whatever the settings wrote
// during the case.
std::string SettingsText()
{
    std::ifstream in(WorkFolder() / "korvanth.ini");
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The program's start-up with the generated content, as ClientApp runs it.
class ClientAppTest : public ::testing::Test {
protected:
    // The order matters: the display check comes first so a case without a display skips before
    // touching files. The old ini is removed so the settings written next start a fresh file. The
    // fatal and view seams are installed before any ClientApp is made, so start-up reports through
    // them.
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        WriteGeneratedContent();
        std::error_code ignored;
        // Passing an error_code means a missing file is not an error on the first run.
        std::filesystem::remove(WorkFolder() / "korvanth.ini", ignored);
        // Nothing answers here, and the connect gives up soon.
        Settings::Instance().WriteString(SETTINGS_CHAT, "jabber_server", "127.0.0.1");
        // Written as text; the start-up case later finds it in the file as "timeout=0.200000" even
        // under a German locale, so the value is written back with a point, not a comma.
        Settings::Instance().WriteString(SETTINGS_CHAT, "timeout", "0.2");
        ::setenv("KORVANTH_DEVICE", "record", 1);
        HostSeams::Install(&fatal);
        HostSeams::Install(&views);
        // Replaces the real launcher with a counter; the lambda captures this, so TearDown clears
        // it before the fixture goes.
        chat::AdServerLink::Instance().SetAssistantLauncher([this] {
            ++launches;
            return true;
        });
        // The previous sink is kept so TearDown can put it back; the new one writes into this
        // object's debug string, which later cases must not reach.
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { debug += text; });
        // Defaults made on first use live to the end of the process.
        for (int type = 0; type < Tnx::RenderState::MAX_STATE; ++type)
            Tnx::RenderState::GetDefault(type);
        // Taken after the defaults above exist, so the start-up case's final count compares only
        // objects the client made and should have freed.
        liveBefore = Tnx::Object::GetLiveCount();
    }

    void TearDown() override
    {
        // The app is ended first, while the recording device, ad server and seams it may still use
        // are in place. The buddy list is a shared singleton and is emptied for the next case. The
        // locale goes back to "C" because the start-up case may switch it to German. The working
        // folder is reset in case start-up changed it.
        EndClientApp(app);
        d3d8::StopRecording();
        chat::AdServerLink::Instance().StopServer();
        chat::AdServerLink::Instance().SetAssistantLauncher(nullptr);
        chat::BuddyList::Instance().RemoveAll();
        HostSeams::ResetAll();
        ::unsetenv("KORVANTH_DEVICE");
        platform::win32::SetDebugSink(m_previousSink);
        std::setlocale(LC_ALL, "C");
        platform::paths::SetWorkingFolder(WorkPath());
    }

    // Collects each fatal message and exit code, so a failing start-up returns from OnInit and the
    // case checks what was reported, with the process still running.
    RecordingFatal fatal;
    WatchedViews views;
    // Held here so TearDown can end the app even when an ASSERT leaves the case early.
    std::unique_ptr<ClientApp> app;
    std::int64_t liveBefore = 0;
    // Counts assistant launches through the launcher set in SetUp; a normal start-up launches
    // once.
    int launches = 0;
    std::string debug;

private:
    platform::win32::DebugSink m_previousSink;
};

TEST_F(ClientAppTest, StartsTheFrameAndItsViewOnTheDeviceAndShutsDownInOrder)
{
    // setlocale returns null when the German locale is not installed; only the settings-file check
    // depends on it, and the rest of the case runs either way.
    const bool german = std::setlocale(LC_ALL, "de_DE.UTF-8") != nullptr;
    app = MakeClientApp();
    ASSERT_TRUE(app->OnInit()) << debug;
    Chat3DClient* client = app->GetClient();
    ASSERT_NE(client, nullptr);
    TnxWxAppFrame* frame = client->GetFrame();
    ASSERT_NE(frame, nullptr);

    // Even with every category set to German before OnInit, the numeric locale is "C" afterwards.
    EXPECT_EQ(std::string(std::setlocale(LC_NUMERIC, nullptr)), "C");
    if (german) {
        EXPECT_NE(SettingsText().find("timeout=0.200000\n"), std::string::npos) << SettingsText();
    }

    EXPECT_EQ(frame->GetName(), "frame");
    EXPECT_EQ(wxString(frame->GetClassInfo()->GetClassName()), "TnxWxAppFrame");
    EXPECT_EQ(wxString(frame->GetClassInfo()->GetBaseClassName1()), "wxFrame");
    EXPECT_EQ(frame->GetSize(), wxSize(437, 494));
    const long style = frame->GetWindowStyleFlag();
    EXPECT_TRUE(style & wxBORDER_NONE);
    EXPECT_TRUE(style & wxFRAME_SHAPED);
    // The frame leaves the task bar only when a tray icon can be shown; without a tray it keeps
    // its entry and says so in the debug output.
    EXPECT_EQ((style & wxFRAME_NO_TASKBAR) != 0, TrayAvailability().CanShowTrayIcon());
    if (!TrayAvailability().CanShowTrayIcon()) {
        EXPECT_NE(debug.find("No system tray: the main window minimises to the task bar"), std::string::npos);
    }

    // Looked up by name under the frame and required to be a GL canvas; its place and size must
    // match what the view factory recorded, so the renderer was made for this panel.
    auto* panel = dynamic_cast<wxGLCanvas*>(gui::FindLiveWindowByName("render_panel", frame));
    ASSERT_NE(panel, nullptr);
    EXPECT_EQ(panel->GetPosition(), wxPoint(20, 30));
    EXPECT_EQ(panel->GetSize(), wxSize(396, 297));
    EXPECT_EQ(views.view, panel);
    EXPECT_EQ(views.width, 396);
    EXPECT_EQ(views.height, 297);
    ASSERT_NE(Application3D::GetRenderer(), nullptr);
    // The renderer and the application share one camera.
    EXPECT_EQ(Application3D::GetRenderer()->GetCamera(), Application3D::GetCamera());
    EXPECT_NE(Application3D::GetCamera(), nullptr);

    // Ours is the only Targa reader.
    int targa = 0;
    // Walks every registered image handler; the extension is lowered so "TGA" would count as well.
    // Exactly one match, of the client's own class, means no second Targa reader was registered.
    for (wxList::compatibility_iterator node = wxImage::GetHandlers().GetFirst(); node; node = node->GetNext()) {
        auto* handler = static_cast<wxImageHandler*>(node->GetData());
        if (handler->GetExtension().Lower() == "tga") {
            ++targa;
            EXPECT_NE(dynamic_cast<wxTargaImageHandler*>(handler), nullptr);
        }
    }
    EXPECT_EQ(targa, 1);
    // The dialog resources were registered exactly once, and before the frame was built.
    EXPECT_EQ(app->GetWiring()->Windows().GetDialogResourceRegistrations(), 1);
    EXPECT_FALSE(app->GetWiring()->Windows().WasFrameBuiltAtRegistration());
    // The seven resource texts, by name.
    for (const gui::DialogResourceText& text : gui::DialogResourceTexts())
        EXPECT_NE(gui::ResourceTable::Default().Find(text.name), nullptr) << text.name;
    EXPECT_EQ(gui::DialogResourceTexts().size(), 7u);
    EXPECT_EQ(launches, 1);

    // Frames follow from idle events once the frame is shown.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return client->GetFramesRun() >= 3; }), "three frames"));
    // The weak reference turns null when the frame is deleted; CloseFrame does not delete it at
    // once, so the wait pumps events until it goes.
    wxWeakRef<wxWindow> alive(frame);
    client->CloseFrame();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the frame to go"));
    // Shut-down ran the client's OnTerminate, cleared the renderer and released every object on
    // the recording device.
    EXPECT_NE(debug.find("Chat3DClient::OnTerminate ()"), std::string::npos);
    EXPECT_EQ(Application3D::GetRenderer(), nullptr);
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);

    // After OnExit and deleting the app, the host frame is cleared, the scene has had one camera
    // cut, the frame is not marked minimised, and no engine objects remain beyond those counted in
    // SetUp.
    app->OnExit();
    app.reset();
    EXPECT_EQ(gui::GuiPorts::Shell().GetHostFrame(), nullptr);
    EXPECT_EQ(chat::ChatPorts::Scene().GetCameraCuts(), 1);
    EXPECT_FALSE(chat::StanzaPorts::Frame().IsMinimised());
    EXPECT_EQ(Tnx::Object::GetLiveCount(), liveBefore);
}

// The main window opens centred, unless the settings keep a place for it
// (the local demo opens its second client beside the first); that place is
// kept inside the desktop, and a value that is not "x,y" centres the frame.
struct FramePlace {
    // Used as the case's name suffix by the name generator in INSTANTIATE_TEST_SUITE_P.
    const char* name;
    const char* saved; // nullptr: no key
    // The expected place: the centre, or x and y where a negative number
    // counts from the desktop's far edge less the frame's size.
    std::optional<wxPoint> at;
};

// Inherits ClientAppTest's SetUp and TearDown, so each place runs a full start-up on the recording
// device.
class FramePlaceTest : public ClientAppTest, public ::testing::WithParamInterface<FramePlace> {};

TEST_P(FramePlaceTest, TheFrameOpensCentredOrAtThePlaceTheSettingsKeepInsideTheDesktop)
{
    // The centre is computed from the desktop size and the 437 by 494 frame: on a 1920 by 1080
    // desktop, (1920 - 437) / 2 = 741 and (1080 - 494) / 2 = 293. For "5000,-20" the expected
    // point is (-1, 0), so x becomes 1920 - 437 = 1483 at the right edge and y stays 0, which
    // means the saved values are pulled inside the desktop.
    int width = 0;
    int height = 0;
    ASSERT_TRUE(ResourcePaths::Instance().GetDesktopSize(&width, &height));
    wxPoint expected((width - 437) / 2, (height - 494) / 2);
    if (const std::optional<wxPoint> at = GetParam().at)
        expected = wxPoint(at->x < 0 ? width - 437 : at->x, at->y < 0 ? height - 494 : at->y);
    // Only written when a value is given; with the ini removed in SetUp, the NoPlace case has no
    // key at all.
    if (GetParam().saved != nullptr)
        Settings::Instance().WriteString(SETTINGS_DIALOGS, "frame_pos", GetParam().saved);
    app = MakeClientApp();
    ASSERT_TRUE(app->OnInit()) << debug;
    const wxPoint at = app->GetClient()->GetFrame()->GetPosition();
    // One pixel either way covers a centring that rounds an odd half the other way.
    EXPECT_NEAR(at.x, expected.x, 1);
    EXPECT_NEAR(at.y, expected.y, 1);
}

// "120" has no comma and so centres the frame like a missing key; "5000,-20" checks that values
// lying outside the desktop are pulled inside it.
INSTANTIATE_TEST_SUITE_P(Places, FramePlaceTest,
                         ::testing::Values(FramePlace{"NoPlace", nullptr, std::nullopt},
                                           FramePlace{"NotAPlace", "120", std::nullopt},
                                           FramePlace{"APlace", "100,80", wxPoint(100, 80)},
                                           FramePlace{"BeyondTheDesktop", "5000,-20", wxPoint(-1, 0)}),
                         [](const ::testing::TestParamInfo<FramePlace>& info) { return info.param.name; });

TEST_F(ClientAppTest, ADeviceThatCannotBeMadeEndsStartUpWithOneBoxAndNoDeviceLeft)
{
    // Recording is started here, before the app, so the recorder can be told to fail the device's
    // CreateDevice call.
    std::shared_ptr<d3d8::Recorder> recorder = d3d8::StartRecording();
    recorder->FailCall("CreateDevice", 1);
    app = MakeClientApp();
    EXPECT_FALSE(app->OnInit());
    ASSERT_EQ(fatal.messages.size(), 1u);
    // rfind at position 0 tests for a prefix, so only the start of the message is fixed.
    EXPECT_EQ(fatal.messages[0].rfind("Korvanth: Korvanth could not start: unable to create the 3D view", 0), 0u)
        << fatal.messages[0];
    EXPECT_EQ(fatal.exits, std::vector<int>{1});
    EXPECT_NE(debug.find("Unable to create the 3D view"), std::string::npos);
    // Pumping lets windows deleted at idle time go before the live device objects are counted.
    Pump();
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST_F(ClientAppTest, ASceneThatDoesNotLoadEndsStartUpWithOneBoxNamingIt)
{
    // The temporary stream closes at the end of the statement, so the file is complete before
    // start-up reads it.
    std::ofstream(WorkFolder() / "broken.tnx") << "not a scene";
    Settings::Instance().WriteString(SETTINGS_CHAT, "scene", (WorkPath() + "\\broken.tnx").c_str());
    app = MakeClientApp();
    EXPECT_FALSE(app->OnInit());
    ASSERT_EQ(fatal.messages.size(), 1u);
    // The message must name the exact path from the settings, joined with a backslash as written
    // above.
    EXPECT_EQ(fatal.messages[0],
              "Korvanth: Korvanth could not start: unable to load scene " + WorkPath() + "\\broken.tnx");
    EXPECT_EQ(fatal.exits, std::vector<int>{1});
    EXPECT_EQ(d3d8::GetLiveObjects().Total(), 0);
}

TEST(ToolkitAssertions, TheProgramWritesThemToItsDebugOutputInsteadOfShowingTheBox)
{
    std::string debug;
    const auto previousSink = platform::win32::SetDebugSink([&](const std::string& text) { debug += text; });
    // The case's own handler (which fails the case) comes back at once.
    const wxAssertHandler_t caseHandler = wxTheAssertHandler;
    SendToolkitAssertionsToDebugOutput();
    // A changed handler pointer is the only sign that a handler was installed.
    const bool installed = wxTheAssertHandler != caseHandler;
    wxFAIL_MSG("a probe of the assertion handler");
    wxSetAssertHandler(caseHandler);
    platform::win32::SetDebugSink(previousSink);
    // Checked only after the handler and the sink are put back, so nothing further is written into
    // this local string.
    EXPECT_TRUE(installed);
    EXPECT_NE(debug.find("toolkit assertion in "), std::string::npos) << debug;
    EXPECT_NE(debug.find("a probe of the assertion handler"), std::string::npos) << debug;
}

// The client's settings of the toolkit and the graphics driver are made
// where the user made none and the user's are kept; only the ones made are
// kept from the programs the client starts.
TEST(ToolkitEnvironment, TheClientsSettingsAreMadeWhereTheUserMadeNone)
{
    // The destructor puts both variables back on any exit from the case: it sets those that had a
    // value and unsets those that had none.
    struct Saved {
        std::vector<std::pair<std::string, std::optional<std::string>>> values;
        ~Saved()
        {
            for (const auto& [name, value] : values) {
                if (value)
                    ::setenv(name.c_str(), value->c_str(), 1);
                else
                    ::unsetenv(name.c_str());
            }
        }
    } saved;
    // Captured before any case changes them.
    for (const char* name : {"GDK_GL", "LP_NUM_THREADS"}) {
        const char* value = std::getenv(name);
        saved.values.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
    }
    // A null value means that the user set nothing, so the variable is unset.
    const auto setOrUnset = [](const char* name, const char* value) {
        if (value != nullptr)
            ::setenv(name, value, 1);
        else
            ::unsetenv(name);
    };
    // Returns nullopt for an unset variable, so the checks below can tell a made value from an
    // absent one.
    const auto valueOf = [](const char* name) {
        const char* value = std::getenv(name);
        return value ? std::optional<std::string>(value) : std::nullopt;
    };

    // The user's values, with null for unset, and the names the client should report as set by
    // itself, in order.
    struct Case {
        const char* gdkGl;
        const char* lpNumThreads;
        std::vector<std::string> madeForTheClient;
    } const cases[] = {
        {nullptr, nullptr, {"GDK_GL", "LP_NUM_THREADS"}},
        {"gles", "4", {}},
        {"always", nullptr, {"LP_NUM_THREADS"}},
        {nullptr, "2", {"GDK_GL"}},
    };
    // Each case sets the user's values, lets the client fill in the gaps with "disable" and "0",
    // and then undoes only what it made. For {"always", unset}, GDK_GL stays "always",
    // LP_NUM_THREADS becomes "0", only LP_NUM_THREADS is listed, and after the undo it is unset
    // again while GDK_GL is still "always".
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("GDK_GL ") + (c.gdkGl ? c.gdkGl : "unset") + ", LP_NUM_THREADS " +
                     (c.lpNumThreads ? c.lpNumThreads : "unset"));
        setOrUnset("GDK_GL", c.gdkGl);
        setOrUnset("LP_NUM_THREADS", c.lpNumThreads);
        SetEnvironmentForTheToolkit();
        EXPECT_EQ(valueOf("GDK_GL"), c.gdkGl ? c.gdkGl : "disable");
        EXPECT_EQ(valueOf("LP_NUM_THREADS"), c.lpNumThreads ? c.lpNumThreads : "0");
        EXPECT_EQ(NamesSetForThisProgram(), c.madeForTheClient);
        UndoSettingsForThisProgram();
        EXPECT_EQ(valueOf("GDK_GL"), c.gdkGl ? std::optional<std::string>(c.gdkGl) : std::nullopt);
        EXPECT_EQ(valueOf("LP_NUM_THREADS"),
                  c.lpNumThreads ? std::optional<std::string>(c.lpNumThreads) : std::nullopt);
    }
}

// Run under a 16-bit X server by its own test command; skipped elsewhere.
TEST(Display16, AShallowDisplayIsRefusedWithTheColourDepthBox)
{
    KORVANTH_GUI_REQUIRE_DISPLAY();
    // The ASSERT comes before the skip, so under the 16-bit command a deep display fails the case,
    // while elsewhere it only skips.
    if (wxDisplay(0u).GetDepth() >= 24) {
        // The 16-bit test command insists on a shallow display.
        ASSERT_EQ(std::getenv("KORVANTH_EXPECT_SHALLOW_DISPLAY"), nullptr) << "the display has 24 bits or more";
        GTEST_SKIP() << "the display has 24 bits or more";
    }
    // This case has no fixture, so it installs and removes its own fatal seam and debug sink.
    RecordingFatal fatal;
    HostSeams::Install(&fatal);
    std::string debug;
    const auto previous = platform::win32::SetDebugSink([&](const std::string& text) { debug += text; });
    {
        // The inner block deletes the app before the sink and seams are put back.
        std::unique_ptr<ClientApp> app = MakeClientApp();
        EXPECT_FALSE(app->OnInit());
        EXPECT_EQ(app->GetClient(), nullptr);
    }
    platform::win32::SetDebugSink(previous);
    HostSeams::ResetAll();
    // Exactly one box, carrying the depth text. No client was made, a sound was asked for before
    // the sound manager existed, and no frame window is left.
    EXPECT_EQ(fatal.messages, std::vector<std::string>{std::string("Error!: ") + ClientApp::DepthText});
    EXPECT_NE(debug.find("Error: PlaySoundFile called before initializing SoundManager"), std::string::npos) << debug;
    EXPECT_EQ(gui::FindLiveWindowByName("frame"), nullptr);
}

// ---- The host frame's event routing ------------------------------------------

// An application recording the calls the frame makes.
class RecordingApplication : public WxApplication3D {
public:
    // Each override appends one line to calls, so cases compare the exact sequence the frame
    // produced.
    RecordingApplication()
        : WxApplication3D(nullptr, "events", 600, 100, 437, 494, Tnx::ColorRGB(0, 0, 0), wxBORDER_NONE)
    {
    }
    bool OnInitialize() override
    {
        calls.push_back("OnInitialize");
        // Forwards to the base so the frame still finishes its own set-up.
        return WxApplication3D::OnInitialize();
    }
    void OnTerminate() override
    {
        // Recorded before the base terminates, so it shows whether the render panel still existed
        // when termination began.
        panelAtTerminate = gui::FindLiveWindowByName("render_panel") != nullptr;
        calls.push_back("OnTerminate");
        WxApplication3D::OnTerminate();
    }
    // Records the call without calling the base.
    void OnIdle() override { calls.push_back("OnIdle"); }
    void OnKeyDown(int key, int, int) override { calls.push_back("KeyDown " + std::to_string(key)); }
    void OnKeyUp(int key, int, int) override { calls.push_back("KeyUp " + std::to_string(key)); }
    void OnSpecialKeyDown(int key, int, int) override { calls.push_back("SpecialKeyDown " + std::to_string(key)); }
    void OnSpecialKeyUp(int key, int, int) override { calls.push_back("SpecialKeyUp " + std::to_string(key)); }
    void OnMouseClick(int button, int state, int x, int y, int modifiers) override
    {
        // Written as button, state, x, y and modifiers. The routing case shows left as 0, middle
        // as 1, right as 2, press as state 1 and release as state 0.
        calls.push_back("Click " + std::to_string(button) + " " + std::to_string(state) + " " + std::to_string(x) +
                        " " + std::to_string(y) + " " + std::to_string(modifiers));
    }
    // Reached when the motion event has the left button held; motion with no button held arrives
    // as OnPassiveMotion instead.
    void OnMotion(int x, int y, int) override
    {
        calls.push_back("Motion " + std::to_string(x) + " " + std::to_string(y));
    }
    void OnPassiveMotion(int x, int y) override
    {
        calls.push_back("PassiveMotion " + std::to_string(x) + " " + std::to_string(y));
    }
    void OnIconize() override { calls.push_back("Iconize"); }
    void OnRestore() override { calls.push_back("Restore"); }
    void ReleaseMovementKeys() override { calls.push_back("ReleaseMovementKeys"); }

    std::vector<std::string> calls;
    bool panelAtTerminate = false;
};

class FrameEventsTest : public ::testing::Test {
protected:
    // The host with the fake clock is installed before the application, because the frame's idle
    // handling sleeps through that clock. Calls are cleared after CreateFrame, so OnInitialize and
    // other construction calls do not count.
    void SetUp() override
    {
        KORVANTH_GUI_REQUIRE_DISPLAY();
        host = std::make_unique<InstalledHost>(clock);
        application = std::make_unique<RecordingApplication>();
        application->CreateFrame(application.get(), 396, 297, nullptr);
        frame = application->GetFrame();
        ASSERT_NE(frame, nullptr);
        panel = frame->GetView();
        application->calls.clear();
    }
    void TearDown() override
    {
        // The frame is deleted and waited for before the application is reset, since deleting the
        // frame calls OnTerminate on the application.
        if (frame != nullptr)
            gui::test::DestroyAndWait(frame);
        application.reset();
        host.reset();
    }

    void Key(wxWindow* target, wxEventType type, int code)
    {
        // Sent straight through the target's handler, so no real keyboard or focus is involved.
        wxKeyEvent event(type);
        event.m_keyCode = code;
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    }
    void Mouse(wxWindow* target, wxEventType type, int x, int y, bool leftHeld = false)
    {
        wxMouseEvent event(type);
        event.m_x = x;
        event.m_y = y;
        // This flag decides whether the frame reports Motion or PassiveMotion.
        event.m_leftDown = leftHeld;
        event.SetEventObject(target);
        target->GetEventHandler()->ProcessEvent(event);
    }

    chat::test::FakeClock clock;
    std::unique_ptr<InstalledHost> host;
    std::unique_ptr<RecordingApplication> application;
    TnxWxAppFrame* frame = nullptr;
    wxWindow* panel = nullptr;
};

TEST_F(FrameEventsTest, KeysAreTranslatedAndSplitIntoSpecialAndPlainOnes)
{
    // F1 becomes special key 342 both down and up, and 'A' and Escape stay plain 65 and 27. The
    // numpad up arrow gives 317, the same code the routing case gets from the plain up arrow.
    // Control alone produces no call.
    Key(frame, wxEVT_KEY_DOWN, WXK_F1);
    Key(frame, wxEVT_KEY_UP, WXK_F1);
    Key(frame, wxEVT_KEY_DOWN, 'A');
    Key(frame, wxEVT_KEY_DOWN, WXK_NUMPAD_UP);
    Key(frame, wxEVT_KEY_DOWN, WXK_CONTROL);
    Key(frame, wxEVT_KEY_DOWN, WXK_ESCAPE);
    EXPECT_EQ(application->calls, (std::vector<std::string>{"SpecialKeyDown 342", "SpecialKeyUp 342", "KeyDown 65",
                                                            "SpecialKeyDown 317", "KeyDown 27"}));
}

TEST_F(FrameEventsTest, ThePanelHandsItsEventsToTheFrame)
{
    // Every event is sent to the panel, not the frame, so each recorded call shows that the panel
    // passed it on.
    Key(panel, wxEVT_KEY_DOWN, WXK_UP);
    Mouse(panel, wxEVT_LEFT_DOWN, 10, 20);
    Mouse(panel, wxEVT_LEFT_UP, 10, 20);
    Mouse(panel, wxEVT_RIGHT_DOWN, 11, 21);
    Mouse(panel, wxEVT_MIDDLE_UP, 12, 22);
    Mouse(panel, wxEVT_MOTION, 30, 40);
    Mouse(panel, wxEVT_MOTION, 31, 41, true);
    // Waiting and pumping give any routing that finishes only during event processing the chance
    // to arrive before the check.
    ASSERT_TRUE(
        WaitUntil(WithEvents([&] { return application->calls.size() >= 7; }), "the panel's events at the frame"));
    Pump();
    std::vector<std::string> routed;
    for (const std::string& call : application->calls) {
        // The window manager's own focus changes may come in between.
        if (call != "OnIdle" && call != "ReleaseMovementKeys")
            routed.push_back(call);
    }
    // Read against Mouse's arguments: the motion without a held button is passive, and the one
    // with the left button held is a drag.
    EXPECT_EQ(routed, (std::vector<std::string>{"SpecialKeyDown 317", "Click 0 1 10 20 0", "Click 0 0 10 20 0",
                                                "Click 2 1 11 21 0", "Click 1 0 12 22 0", "PassiveMotion 30 40",
                                                "Motion 31 41"}));

    // Cleared so that the focus loss is checked as the only call it causes.
    application->calls.clear();
    wxFocusEvent lost(wxEVT_KILL_FOCUS);
    lost.SetEventObject(panel);
    panel->GetEventHandler()->ProcessEvent(lost);
    EXPECT_EQ(application->calls, std::vector<std::string>{"ReleaseMovementKeys"});
}

TEST_F(FrameEventsTest, IdleEventsRunFramesUnlessHaltedAndIconisingIsReported)
{
    wxIdleEvent idle;
    frame->GetEventHandler()->ProcessEvent(idle);
    EXPECT_EQ(application->calls, std::vector<std::string>{"OnIdle"});
    // An idle event that ran a frame asks for more idle events, so frames keep coming without
    // input.
    EXPECT_TRUE(idle.MoreRequested());
    EXPECT_TRUE(host->clock.sleeps.empty());

    application->SetHalted(true);
    application->calls.clear();
    wxIdleEvent halted;
    frame->GetEventHandler()->ProcessEvent(halted);
    EXPECT_TRUE(application->calls.empty());
    // When halted, no frame runs and no further idle event is requested, so the idle loop goes
    // quiet.
    EXPECT_FALSE(halted.MoreRequested());
    // Cleared again so the iconise checks below still run frames on idle.
    application->SetHalted(false);

    wxIconizeEvent iconised(frame->GetId(), true);
    frame->GetEventHandler()->ProcessEvent(iconised);
    wxIconizeEvent restored(frame->GetId(), false);
    frame->GetEventHandler()->ProcessEvent(restored);
    EXPECT_EQ(application->calls, (std::vector<std::string>{"Iconize", "Restore"}));

    // An iconised frame sleeps 250 ms per idle event, then runs the frame.
    frame->GetEventHandler()->ProcessEvent(iconised);
    // Cleared after the iconise event, so the only call counted is the one from the idle event.
    application->calls.clear();
    wxIdleEvent sleepy;
    frame->GetEventHandler()->ProcessEvent(sleepy);
    EXPECT_EQ(host->clock.sleeps, std::vector<int>{250});
    EXPECT_EQ(application->calls, std::vector<std::string>{"OnIdle"});
}

TEST_F(FrameEventsTest, TheFramesDestructorTerminatesWhileThePanelStillExists)
{
    wxWeakRef<wxWindow> alive(frame);
    frame->Destroy();
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the frame to go"));
    // Nulled so TearDown does not delete the frame a second time.
    frame = nullptr;
    // OnTerminate comes last and only once, even though both the destructor and the wait ran.
    EXPECT_EQ(application->calls.back(), "OnTerminate");
    EXPECT_EQ(std::count(application->calls.begin(), application->calls.end(), "OnTerminate"), 1);
    EXPECT_TRUE(application->panelAtTerminate);
}

// ---- F4 with and without a tray icon ---------------------------------------------

class HideKeyTest : public ClientFixture {
protected:
    // The client in a real frame; the tray's availability decides its style.
    void StartInFrame(bool tray)
    {
        // The tray's availability is set before the client is made, since the frame's style is
        // chosen when it is built.
        host->tray.available = tray;
        MakeClient();
        client->CreateFrame(client.get(), Chat3DClient::ViewWidth, Chat3DClient::ViewHeight, nullptr);
        ASSERT_NE(client->GetFrame(), nullptr);
        // Showing may finish only after events are processed, so the case waits for it.
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return client->GetFrame()->IsShown(); }), "the frame to show"));
    }
    void TearDown() override
    {
        // The frame is deleted and waited for before the base teardown removes what the client
        // depends on.
        if (client && client->GetFrame() != nullptr)
            gui::test::DestroyAndWait(client->GetFrame());
        ClientFixture::TearDown();
    }
};

TEST_F(HideKeyTest, WithATrayF4HidesTheFrameWhichHasNoTaskBarEntry)
{
    StartInFrame(true);
    EXPECT_TRUE(client->GetFrame()->GetWindowStyleFlag() & wxFRAME_NO_TASKBAR);
    // With a tray, special key 345 hides the frame entirely.
    client->OnSpecialKeyDown(345, 0, 0);
    EXPECT_FALSE(client->GetFrame()->IsShown());
}

TEST_F(HideKeyTest, WithoutATrayF4OnlyIconisesAndTheFrameKeepsItsTaskBarEntry)
{
    StartInFrame(false);
    EXPECT_FALSE(client->GetFrame()->GetWindowStyleFlag() & wxFRAME_NO_TASKBAR);
    EXPECT_NE(debug.find("No system tray: the main window minimises to the task bar"), std::string::npos);
    client->OnSpecialKeyDown(345, 0, 0);
    // Without a tray the same key leaves the frame shown.
    EXPECT_TRUE(client->GetFrame()->IsShown());
}

TEST_F(HideKeyTest, AltF4AndEscapeCloseTheFrameInOrder)
{
    // Both rounds start a client in a fresh frame; the first closes it with Alt and 345, the
    // second with Escape.
    for (const bool escape : {false, true}) {
        StartInFrame(false);
        wxWeakRef<wxWindow> alive(client->GetFrame());
        if (escape) {
            client->OnKeyDown(27, 0, 0);
        } else {
            // The held modifier is set only around the call, so the Escape round runs with no
            // modifier.
            host->keys.held = {ModifierKey::Alt};
            client->OnSpecialKeyDown(345, 0, 0);
            host->keys.held.clear();
        }
        ASSERT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the frame to close"));
        EXPECT_NE(debug.find("Chat3DClient::OnTerminate ()"), std::string::npos);
        client.reset();
        // The debug text is cleared and another connected answer is queued, so the next round's
        // client connects and its own OnTerminate line is what the search finds.
        debug.clear();
        sockets->connectScript.push_back(chat::test::Connected());
    }
}

// ---- Window toggles ------------------------------------------------------------

class ToggleTest : public ClientFixture {};

TEST_F(ToggleTest, AToggleOpensClosesAndOpensANewWindowAtOnce)
{
    Start();
    // The first toggle opens a shown window.
    client->ToggleAboutWindow();
    wxWindow* first = gui::FindLiveWindowByName("m_about_window");
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->IsShown());
    wxWeakRef<wxWindow> firstAlive(first);

    client->ToggleAboutWindow();
    // The second toggle leaves the window alive but renamed, and the live lookup no longer finds
    // it; the next toggle therefore opens a new window at once, instead of waiting for the old one
    // to be deleted.
    ASSERT_TRUE(firstAlive); // on its way out, deleted at idle time
    EXPECT_EQ(static_cast<wxTopLevelWindow*>(first)->GetTitle(), "[-destroyed-]");
    EXPECT_EQ(gui::FindLiveWindowByName("m_about_window"), nullptr);

    client->ToggleAboutWindow();
    wxWindow* second = gui::FindLiveWindowByName("m_about_window");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    // The first window must really be deleted later, and the second one is deleted and waited for
    // before the loop.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !firstAlive; }), "the closed window to go"));
    gui::test::DestroyAndWait(second);

    // Each toggle is called through a member pointer twice in a row: the first call must open the
    // named window and the second must make it unfindable at once.
    for (const auto& [toggle, name] : std::vector<std::pair<void (Chat3DClient::*)(), const char*>>{
             {&Chat3DClient::ToggleConfigWindow, "m_config_window"},
             {&Chat3DClient::ToggleEmoticonWindow, "m_emoticon_window"},
             {&Chat3DClient::ToggleBuddyWindow, "m_buddy_window"},
             {&Chat3DClient::ToggleStatusWindow, "m_status_window"},
             {&Chat3DClient::ToggleFirstTimeUserDialog, "FirstTimeUserDialog"}}) {
        (client.get()->*toggle)();
        wxWindow* window = gui::FindLiveWindowByName(name);
        ASSERT_NE(window, nullptr) << name;
        (client.get()->*toggle)();
        EXPECT_EQ(gui::FindLiveWindowByName(name), nullptr) << name;
    }
    // This dialog is opened and closed the same way, with the same text and link given both times.
    client->ToggleNewVersionDialog("A new version", "http://localhost/new");
    ASSERT_NE(gui::FindLiveWindowByName("NewVersionUpdate"), nullptr);
    client->ToggleNewVersionDialog("A new version", "http://localhost/new");
    EXPECT_EQ(gui::FindLiveWindowByName("NewVersionUpdate"), nullptr);

    // An open buddy list is refreshed; a closed one is not.
    const int refreshes = windows.GetBuddyRefreshCount();
    client->RefreshBuddyWindow();
    EXPECT_EQ(windows.GetBuddyRefreshCount(), refreshes);
    client->ToggleBuddyWindow();
    client->RefreshBuddyWindow();
    EXPECT_EQ(windows.GetBuddyRefreshCount(), refreshes + 1);
    client->ToggleBuddyWindow();
    // The pump lets the closed buddy window be deleted before teardown.
    Pump();
}

TEST_F(ToggleTest, WithOnlyGatewayBuddiesOnlineTheFileWindowGivesWayToANoticeThatGoes)
{
    AddBuddy("gate@aim.localhost", "Gate", 1);
    AddBuddy("off@localhost", "Off", 3);
    Start();
    wxWeakRef<wxWindow> notice;
    bool seen = false;
    // The notice is modal, so the toggle does not return until it ends; the queued call runs
    // inside that modal loop, checks the notice's title, size and OK button, and then ends it.
    wxTheApp->CallAfter([&] {
        wxWindow* found = gui::FindLiveWindowByName("NOBUDDIES");
        seen = found != nullptr;
        notice = found;
        if (auto* dialog = dynamic_cast<wxDialog*>(found)) {
            EXPECT_EQ(dialog->GetTitle(), "No Korvanth Buddies Online");
            EXPECT_EQ(dialog->GetSize(), wxSize(190, 70));
            wxWindow* ok = gui::FindLiveWindowByName("BTN_Ok", dialog);
            ASSERT_NE(ok, nullptr);
            EXPECT_EQ(ok->GetId(), 5100);
            EXPECT_EQ(ok->GetPosition(), wxPoint(54, 8));
            dialog->EndModal(wxID_CANCEL); // whatever ends it
        }
    });
    client->ToggleFileTransferWindow();
    // seen proves that the notice existed while the toggle ran, and no file window was opened in
    // its place.
    EXPECT_TRUE(seen);
    EXPECT_EQ(gui::FindLiveWindowByName("m_filetxr_window"), nullptr);
    // Ending the modal loop does not delete the notice at once, so the case waits for it.
    ASSERT_TRUE(WaitUntil(WithEvents([&] { return !notice; }), "the notice to go"));

    // With a buddy of the own network online the window opens.
    AddBuddy("bob@localhost", "Bob", 1);
    client->ToggleFileTransferWindow();
    EXPECT_NE(gui::FindLiveWindowByName("m_filetxr_window"), nullptr);
    client->ToggleFileTransferWindow();
    Pump();
}

TEST_F(ToggleTest, IconisingAndRestoringPlayTheirSounds)
{
    Start();
    client->OnIconize();
    // The sounds list grows with each call, so the second check includes the first sound, followed
    // by the restore sound.
    EXPECT_EQ(SoundsPlayed(1), std::vector<std::string>{"Minimize Window.wav"});
    client->OnRestore();
    EXPECT_EQ(SoundsPlayed(2), (std::vector<std::string>{"Minimize Window.wav", "Maximize Window.wav"}));
}

} // namespace
} // namespace korvanth::client::test
