#pragma once
// The running toolkit of the GUI tests and what the cases share: the work
// folder (the program folder and the working folder of the process), event
// pumping with bounded waits, captured logs and the recording command port.
// The X server's side (screen grabs, PNG files, simulated input) is in
// ScreenSupport.h.
//
// The test program (gui/tests/main.cpp) makes the work folder, starts the
// toolkit with a program path inside it and stops it after the last case.
// Cases that need the toolkit begin with KORVANTH_GUI_REQUIRE_DISPLAY().

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include <wx/frame.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/modalhook.h>

#include "chat/tests/support/StanzaFakes.h"
#include "platform/paths/tests/support/WaitUntil.h"

namespace korvanth::gui::test {

// ---- The runner ---------------------------------------------------------

// Makes a fresh folder below the temporary folder and makes it the working
// folder (before anything fixes the settings path); RemoveWorkFolder leaves
// it and deletes it.
std::filesystem::path MakeWorkFolder(const std::string& prefix);
void RemoveWorkFolder();
// The folder made by MakeWorkFolder.
const std::filesystem::path& WorkFolder();

// Starts the toolkit as the program does, with `programPath` as the first
// argument: the X11 back end, image handlers with our Targa reader in place
// of the toolkit's, log output to stderr (a log window would block the run).
// False when it cannot start; StartProblem then says why.
bool StartToolkit(const std::string& programPath);
void StopToolkit();
bool IsToolkitRunning();
// Empty while the toolkit runs or was never started; otherwise why it could
// not start.
const std::string& StartProblem();
// True when no display was named at all (DISPLAY unset): display cases are
// skipped then. A display that was named but could not be used fails them.
bool NoDisplayNamed();

// Makes every toolkit assert a failure of the running case (outside a case
// it is written to stderr and counted), instead of the blocking dialog.
void InstallAssertHandler();
int AssertsOutsideCases();

#define KORVANTH_GUI_REQUIRE_DISPLAY()                                                              \
    do {                                                                                            \
        if (::korvanth::gui::test::NoDisplayNamed())                                                \
            GTEST_SKIP() << "needs an X display: DISPLAY is not set";                               \
        if (!::korvanth::gui::test::IsToolkitRunning())                                             \
            GTEST_FAIL() << "the toolkit did not start: " << ::korvanth::gui::test::StartProblem(); \
    } while (false)

// ---- Events --------------------------------------------------------------

// One round of the event loop: pending events, the toolkit's own events,
// idle processing (which also deletes windows destroyed with Destroy()).
void Pump();
// The predicate, looked at after each round of the event loop: a wait on
// windows is WaitUntil(WithEvents(predicate), what), the one wait of the
// tests (platform/paths/tests/support/WaitUntil.h) with its one bound.
std::function<bool()> WithEvents(std::function<bool()> predicate);
using platform::paths::test::WaitUntil;

// ---- Windows ----------------------------------------------------------------

// Destroys `window` and waits until the toolkit has deleted it (top-level
// windows go at idle time, and a skinned frame saves its position then).
void DestroyAndWait(wxWindow* window);

// A plain top-level frame holding a case's windows; destroyed and deleted
// when it goes.
class TestFrame {
public:
    explicit TestFrame(const wxPoint& position = wxPoint(10, 10), const wxSize& size = wxSize(300, 200),
                       long style = wxDEFAULT_FRAME_STYLE, const std::string& title = "test frame");
    ~TestFrame();
    TestFrame(const TestFrame&) = delete;
    TestFrame& operator=(const TestFrame&) = delete;

    wxFrame* get() const { return m_frame; }
    wxFrame* operator->() const { return m_frame; }

private:
    wxFrame* m_frame;
};

// The saved position of a skinned frame (section "Dialogs", key window name
// + "_pos"; "nothing" when none), and writing one before the frame is built.
std::string SavedFramePosition(const std::string& windowName);
void SaveFramePosition(const std::string& windowName, const char* value);

// Answers every modal dialog shown while it lives with wxID_OK, through the
// toolkit's modal-dialog hook, instead of showing it; the dialog is never
// left waiting for a user. `whileShown` runs first, as if while the user
// looked at it.
class AnsweredModals : public wxModalDialogHook {
public:
    struct Shown {
        std::string message; // a message box's text
        std::string caption; // its caption (a dialog's title)
        bool hasParent = false;
    };

    AnsweredModals();
    ~AnsweredModals() override;

    std::vector<Shown> shown;
    std::function<void()> whileShown;

protected:
    int Enter(wxDialog* dialog) override;
    void Exit(wxDialog* dialog) override;
};

// ---- Logs -------------------------------------------------------------------

// Every message the toolkit logs while it lives (instead of stderr).
class CapturedToolkitLog {
public:
    CapturedToolkitLog();
    ~CapturedToolkitLog();
    const std::vector<std::string>& Lines() const;

private:
    class Target;
    Target* m_target;
    wxLog* m_previous;
};

// ---- Command port -----------------------------------------------------------

// The chat tests' recording port, also keeping each command's length.
struct RecordingCommands : chat::test::RecordingGui {
    std::vector<int> lengths;
    void OnCommand(short code, const char* payload, int length) override;
};

// Installs itself as chat::ChatPorts::Gui() while it lives.
class InstalledCommands {
public:
    InstalledCommands();
    ~InstalledCommands();
    RecordingCommands port;
};

} // namespace korvanth::gui::test
