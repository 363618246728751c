#pragma once
// The X server's side of the GUI tests: what the screen shows (read from the
// server itself; a toolkit screen context returned stale pixels on later
// grabs), where the server has put a window, PNG files of grabs, and the
// checks that simulated input arrives before a case relies on it.
//
// Cases that read screen pixels or simulate input run on a private X server
// (tests/screen, started through tests/private-display.sh).

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <wx/colour.h>
#include <wx/gdicmn.h>
#include <wx/image.h>

class wxFrame;
class wxUIActionSimulator;
class wxWindow;

namespace korvanth::gui::test {

// The screen (or the part of it in `area`) as the X server shows it now.
wxImage GrabScreen();
wxImage GrabScreen(const wxRect& area);
// "r,g,b" of one screen pixel.
std::string ScreenPixel(const wxPoint& point);

// Where SavePng writes (the build folder's screenshots/gui).
void SetScreenshotFolder(const std::filesystem::path& folder);
// Saves `image` as <screenshot folder>/<name>.png; the path written, or ""
// when it could not be written.
std::string SavePng(const wxImage& image, const std::string& name);

// The screen position of the mapped top-level X window titled `title`, as
// the X server has it (not as the toolkit believes).
std::optional<wxPoint> ServerWindowPosition(const std::string& title);

// The part `area` of the screen (clipped to it) as the screen-grab tool
// (xwd -root) makes it: put together from each window's contents read in
// the window's own visual. An invalid image when the tool cannot be run.
wxImage GrabScreenWithTool(const wxRect& area);

// A window as the X server has it: its id, its place in root coordinates
// (inside the window manager's frame, if one runs), its title.
struct ServerWindow {
    unsigned long id = 0;
    wxRect rect;
    std::string title;
};

// The mapped window titled `title`, anywhere in the window tree (a window
// manager puts top-level windows into frames of its own).
std::optional<ServerWindow> FindServerWindow(const std::string& title);
// The mapped override-redirect windows on the root (menus, tooltips), bottom
// to top.
std::vector<ServerWindow> PopupServerWindows();
// The window's own contents, read from the window itself.
wxImage GrabWindow(unsigned long id);
// The window's bounding shape in its own coordinates; its whole rectangle
// when it has none.
std::vector<wxRect> WindowShape(unsigned long id);
// Whether the window asks to stay out of the desktop's task list.
bool SkipsTaskList(unsigned long id);
// Whether a window manager runs on the screen (owns its selection).
bool WindowManagerRuns();

// openbox managing the screen while it lives, stopped by its process id.
class Openbox {
public:
    Openbox();
    ~Openbox();
    Openbox(const Openbox&) = delete;
    Openbox& operator=(const Openbox&) = delete;

    // Started, and managing the screen once the wait ends.
    [[nodiscard]] ::testing::AssertionResult Manages() const;

private:
    int m_pid = -1;
};

// "r,g,b" of a pixel of an image ("outside" beyond its edges).
std::string PixelText(const wxImage& image, int x, int y);
std::string ColourText(unsigned char r, unsigned char g, unsigned char b);

// A borderless window of one colour over the whole screen, shown until it
// goes, so that whatever a shaped window leaves uncovered has a known colour.
class Backdrop {
public:
    explicit Backdrop(const wxColour& colour);
    ~Backdrop();
    std::string Colour() const;

private:
    wxFrame* m_frame;
    wxColour m_colour;
};

// Clicks a probe window of its own with the simulator and waits until the
// press arrives: a failure saying the simulator's input does not reach the
// program, before a case relies on it.
[[nodiscard]] ::testing::AssertionResult ProveSimulatedClicksArrive(wxUIActionSimulator& simulator);

// Moves the simulated pointer to `point` (screen coordinates) and waits
// until the X server has it there.
[[nodiscard]] ::testing::AssertionResult MovePointer(wxUIActionSimulator& simulator, const wxPoint& point);

// Waits until the X server has mapped the top-level window titled `title`.
[[nodiscard]] ::testing::AssertionResult WaitUntilMapped(const std::string& title);

} // namespace korvanth::gui::test
