#pragma once
// The running toolkit of the GUI tests and what the cases share: the work
// folder (the program folder and the working folder of the process), event
// pumping with bounded waits, screen grabs from the X server and their PNG
// files, and the recording command port.
//
// The test program (gui/tests/main.cpp) makes the work folder, starts the
// toolkit with a program path inside it and stops it after the last case.
// Cases that need the toolkit begin with KORVANTH_GUI_REQUIRE_DISPLAY().

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include <wx/gdicmn.h>
#include <wx/image.h>
#include <wx/log.h>

#include "chat/tests/StanzaFakes.h"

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
// False without a display (DISPLAY unset or the X server unreachable).
bool StartToolkit(const std::string& programPath);
void StopToolkit();
bool IsToolkitRunning();

// Makes every toolkit assert a failure of the running case (outside a case
// it is written to stderr and counted), instead of the blocking dialog.
void InstallAssertHandler();
int AssertsOutsideCases();

// Where SavePng writes (the build folder's screenshots/gui).
void SetScreenshotFolder(const std::filesystem::path& folder);

#define KORVANTH_GUI_REQUIRE_DISPLAY()                                                                       \
    do {                                                                                                     \
        if (!::korvanth::gui::test::IsToolkitRunning())                                                      \
            GTEST_SKIP() << "needs an X display: DISPLAY is not set or the X server cannot be reached";      \
    } while (false)

// ---- Events --------------------------------------------------------------

inline constexpr std::chrono::milliseconds DefaultWaitBound{30000};

// One round of the event loop: pending events, the toolkit's own events,
// idle processing (which also deletes windows destroyed with Destroy()).
void Pump();
// Pumps until `predicate` holds; a failure naming `what` after `bound`.
[[nodiscard]] ::testing::AssertionResult WaitUntil(const std::function<bool()>& predicate, const std::string& what,
                                                   std::chrono::milliseconds bound = DefaultWaitBound);

// ---- The X server ---------------------------------------------------------

// The whole screen as the X server shows it now.
wxImage GrabScreen();
// Saves `image` as <screenshot folder>/<name>.png; the path written, or ""
// when it could not be written.
std::string SavePng(const wxImage& image, const std::string& name);
// The screen position of the mapped top-level X window titled `title`, as
// the X server has it (not as the toolkit believes).
std::optional<wxPoint> ServerWindowPosition(const std::string& title);

// "r,g,b" of a pixel, for readable comparisons.
std::string PixelText(const wxImage& image, int x, int y);
std::string ColourText(unsigned char r, unsigned char g, unsigned char b);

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
struct RecordingCommands : chat_test::RecordingGui {
    std::vector<int> lengths;
    void OnCommand(short code, const char* payload, int length) override;
};

// Installs itself as ChatPorts::Gui() while it lives.
class InstalledCommands {
public:
    InstalledCommands();
    ~InstalledCommands();
    RecordingCommands port;
};

} // namespace korvanth::gui::test
