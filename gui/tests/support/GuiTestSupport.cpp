/*
 * Sets up the runner side of the GUI tests: a temporary work folder that is also the process's
 * working folder, starting and stopping the toolkit with a fixed argument list, routing toolkit
 * asserts into gtest, one-round event pumping, and holders for a modal-dialog hook, a log target
 * and the chat command port. The globals below hold the state these calls share for the whole run.
 * Pump and DestroyAndWait only do their work between a successful StartToolkit and StopToolkit.
 */
#include "gui/tests/support/GuiTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/msgdlg.h>
#include <wx/utils.h>
#include <wx/weakref.h>

#include "client/base/Settings.h"
#include "client/services/TargaImageHandler.h"

namespace korvanth::gui::test {

namespace {

// Set only by a successful MakeWorkFolder and cleared by RemoveWorkFolder; empty means there is
// nothing to remove.
std::filesystem::path g_workFolder;
// True between a successful StartToolkit and StopToolkit; it guards Pump and keeps cleanup from
// running twice.
bool g_toolkitRunning = false;
// Stays empty on success; only the failing branches of StartToolkit fill it.
std::string g_startProblem;
int g_assertsOutsideCases = 0;

void OnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message)
{
    const std::string text = "toolkit assert in " + function.utf8_string() + ": \"" + condition.utf8_string() + "\" " +
                             message.utf8_string();
    // Inside a running case the assert becomes a non-fatal failure at the toolkit's file and line,
    // so the case goes on. Outside a case there is nothing to fail, so the assert is counted and
    // printed instead.
    if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        ADD_FAILURE_AT(file.utf8_string().c_str(), line) << text;
        return;
    }
    ++g_assertsOutsideCases;
    std::fprintf(stderr, "%s:%d: %s\n", file.utf8_string().c_str(), line, text.c_str());
}

} // namespace

std::filesystem::path MakeWorkFolder(const std::string& prefix)
{
    // mkdtemp needs a writable buffer ending in six X characters, which it replaces in place with
    // a unique name, so the string is passed by its data pointer.
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    // On failure the globals are left as they were and an empty path is returned.
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    g_workFolder = pattern;
    // From here on, relative paths used by the code under test resolve inside the work folder.
    // This overload throws if the folder cannot be entered.
    std::filesystem::current_path(g_workFolder);
    return g_workFolder;
}

void RemoveWorkFolder()
{
    if (g_workFolder.empty())
        return;
    std::error_code ignored;
    // The process leaves the folder before it is removed. The error_code overloads keep cleanup
    // from throwing.
    std::filesystem::current_path(std::filesystem::temp_directory_path(), ignored);
    std::filesystem::remove_all(g_workFolder, ignored);
    g_workFolder.clear();
}

const std::filesystem::path& WorkFolder()
{
    return g_workFolder;
}

bool StartToolkit(const std::string& programPath)
{
    // GTK on X11 (moving top-level windows needs it), no accessibility bus.
    ::setenv("GDK_BACKEND", "x11", 1);
    ::setenv("NO_AT_BRIDGE", "1", 1);
    // Checked before wxEntryStart, so a missing display gives a readable StartProblem instead of a
    // toolkit failure.
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr || *display == '\0') {
        g_startProblem = "DISPLAY is not set";
        return false;
    }
    // The argument list and its string are statics, so they stay valid after this call returns,
    // for the rest of the run; argument0 owns the characters that argv[0] points at.
    static std::string argument0;
    static char* argv[2] = {nullptr, nullptr};
    argument0 = programPath;
    argv[0] = argument0.data();
    int argc = 1;
    // Errors of the start itself go to stderr too.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    // A plain wxApp instance is set before the start, so wxTheApp exists for Pump afterwards.
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv)) {
        g_startProblem = std::string("the toolkit failed to start on DISPLAY=") + display;
        return false;
    }
    // Image handlers are registered only once the start has succeeded, and the Targa handler comes
    // after the stock ones.
    wxInitAllImageHandlers();
    client::RegisterTargaImageHandler();
    // The stderr target is set again after start-up, replacing whatever target the start left
    // active; the old one is deleted.
    delete wxLog::SetActiveTarget(new wxLogStderr);
    g_toolkitRunning = true;
    return true;
}

void StopToolkit()
{
    if (!g_toolkitRunning)
        return;
    // Cleared before wxEntryCleanup, so a second call returns at once and Pump stops using the
    // app.
    g_toolkitRunning = false;
    wxEntryCleanup();
}

bool IsToolkitRunning()
{
    return g_toolkitRunning;
}

const std::string& StartProblem()
{
    return g_startProblem;
}

bool NoDisplayNamed()
{
    const char* display = std::getenv("DISPLAY");
    return display == nullptr || *display == '\0';
}

void InstallAssertHandler()
{
    wxSetAssertHandler(&OnToolkitAssert);
}

int AssertsOutsideCases()
{
    return g_assertsOutsideCases;
}

void Pump()
{
    // Does nothing before start or after stop, so destructors may call it at any time.
    if (!g_toolkitRunning || wxTheApp == nullptr)
        return;
    wxTheApp->ProcessPendingEvents();
    // Yield(true) returns at once when a yield is already under way, instead of asserting on
    // recursion.
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
}

std::function<bool()> WithEvents(std::function<bool()> predicate)
{
    // The predicate is moved into the lambda, so the returned function owns it. Each call pumps
    // one round and then evaluates the predicate.
    return [predicate = std::move(predicate)] {
        Pump();
        return predicate();
    };
}

void DestroyAndWait(wxWindow* window)
{
    if (window == nullptr)
        return;
    // The weak reference turns null when the toolkit deletes the window, and that is what the wait
    // watches. The raw pointer must not be used after Destroy.
    wxWeakRef<wxWindow> alive(window);
    window->Destroy();
    // A window that is never deleted fails the case but lets it continue.
    EXPECT_TRUE(WaitUntil(WithEvents([&] { return !alive; }), "the toolkit to delete the window"));
}

TestFrame::TestFrame(const wxPoint& position, const wxSize& size, long style, const std::string& title)
    : m_frame(new wxFrame(nullptr, wxID_ANY, wxString::FromUTF8(title), position, size, style))
{
}

TestFrame::~TestFrame()
{
    DestroyAndWait(m_frame);
}

std::string SavedFramePosition(const std::string& windowName)
{
    // The key is the window name plus "_pos" in the dialogs section; for example, "chat" reads
    // "chat_pos".
    return client::Settings::Instance().ReadString(client::SETTINGS_DIALOGS, (windowName + "_pos").c_str());
}

void SaveFramePosition(const std::string& windowName, const char* value)
{
    client::Settings::Instance().WriteString(client::SETTINGS_DIALOGS, (windowName + "_pos").c_str(), value);
}

AnsweredModals::AnsweredModals()
{
    Register();
}

AnsweredModals::~AnsweredModals()
{
    Unregister();
}

int AnsweredModals::Enter(wxDialog* dialog)
{
    // A message box contributes its text and caption; any other dialog contributes only its title.
    Shown seen;
    if (auto* box = dynamic_cast<wxMessageDialog*>(dialog)) {
        seen.message = box->GetMessage().utf8_string();
        seen.caption = box->GetCaption().utf8_string();
    } else {
        seen.caption = dialog->GetTitle().utf8_string();
    }
    seen.hasParent = dialog->GetParent() != nullptr;
    shown.push_back(seen);
    // Runs once for each dialog, before Enter returns its answer.
    if (whileShown)
        whileShown();
    // Any result other than wxID_NONE makes the toolkit skip showing the dialog and use this value
    // as its result.
    return wxID_OK;
}

// Nothing to undo, because no dialog was actually shown.
void AnsweredModals::Exit(wxDialog*) {}

class CapturedToolkitLog::Target : public wxLog {
public:
    std::vector<std::string> lines;

protected:
    // Keeps only the text; the level is dropped and nothing is passed on to the previous target.
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { lines.push_back(message.utf8_string()); }
};

// Members are initialized in declaration order, so the new target exists before it is made active
// and the old one is saved.
CapturedToolkitLog::CapturedToolkitLog() : m_target(new Target), m_previous(wxLog::SetActiveTarget(m_target)) {}

CapturedToolkitLog::~CapturedToolkitLog()
{
    // The old target is restored before the new one is deleted, so the toolkit never logs through
    // a deleted target.
    wxLog::SetActiveTarget(m_previous);
    delete m_target;
}

const std::vector<std::string>& CapturedToolkitLog::Lines() const
{
    return m_target->lines;
}

void RecordingCommands::OnCommand(short code, const char* payload, int length)
{
    // The length is stored before the base class records the command.
    lengths.push_back(length);
    RecordingGui::OnCommand(code, payload, length);
}

InstalledCommands::InstalledCommands()
{
    chat::ChatPorts::Install(&port);
}

InstalledCommands::~InstalledCommands()
{
    // The cast selects the GuiCommandPort overload. The port is left empty rather than restored to
    // what it held before.
    chat::ChatPorts::Install(static_cast<chat::GuiCommandPort*>(nullptr));
}

} // namespace korvanth::gui::test
