/*
 * Answers the GUI tests' questions about the X server over one shared Xlib connection: grabs of
 * the screen or of a window, converted to wxImage through the visual's colour masks, window lookup
 * by title, shapes, window-state atoms and whether a window manager owns the screen. Queries about
 * windows that may vanish run under a CountedXErrors guard, and any counted error turns the answer
 * into an empty one. GrabScreenWithTool instead runs xwd into a temporary file and decodes that
 * file here. Openbox, Backdrop and the probe and wait helpers prepare the screen and confirm input
 * before a case relies on it.
 */
#include "gui/tests/support/ScreenSupport.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "gui/tests/support/GuiTestSupport.h"

// Last: Xlib defines short macro names (None, Status, Bool).
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/shape.h>

namespace korvanth::gui::test {

namespace {

// Empty until SetScreenshotFolder is called; while it is empty, SavePng writes nothing.
std::filesystem::path g_screenshotFolder;

// One connection of our own for the whole process: the X server tends to
// refuse a connection that follows a disconnect closely (connect fails with
// EAGAIN or a reset), so connections are not opened per question.
Display* XServer()
{
    // Built on the first call only, so every caller shares one display. A failed XOpenDisplay
    // leaves null for every later call, and the destructor closes the connection at exit.
    static struct Connection {
        Display* display = XOpenDisplay(nullptr);
        ~Connection()
        {
            if (display != nullptr)
                XCloseDisplay(display);
        }
    } connection;
    return connection.display;
}

// Counts the zero bits below the mask's lowest set bit: 0xff00 gives 8, and a zero mask gives 0.
int MaskShift(unsigned long mask)
{
    int shift = 0;
    while (mask != 0 && (mask & 1) == 0) {
        mask >>= 1;
        ++shift;
    }
    return shift;
}

unsigned char Channel(unsigned long pixel, unsigned long mask)
{
    if (mask == 0)
        return 0;
    // Scales the channel by the mask's own full value so that narrow channels reach 0-255: mask
    // 0xf800 with pixel 0x8000 gives 16*255/31 = 131, while an 8-bit mask keeps the value as it
    // is.
    const unsigned long value = (pixel & mask) >> MaskShift(mask);
    const unsigned long top = mask >> MaskShift(mask);
    return static_cast<unsigned char>(value * 255 / top);
}

wxImage ImageOf(XImage* grab)
{
    wxImage image(grab->width, grab->height);
    for (int y = 0; y < grab->height; ++y) {
        for (int x = 0; x < grab->width; ++x) {
            const unsigned long pixel = XGetPixel(grab, x, y);
            image.SetRGB(x, y, Channel(pixel, grab->red_mask), Channel(pixel, grab->green_mask),
                         Channel(pixel, grab->blue_mask));
        }
    }
    return image;
}

// Errors of the requests made while it lives are counted, not fatal (a
// window may go between two requests). The handler is process-wide: the
// toolkit's is put back at the end.
class CountedXErrors {
public:
    // The count restarts for each guard. Because it is static and shared, a second guard made
    // while one lives would reset it.
    CountedXErrors() : m_previous(XSetErrorHandler(&Count)) { s_errors = 0; }
    ~CountedXErrors()
    {
        // XSync waits for the server's replies to all requests sent so far, so their errors are
        // counted here before the toolkit's handler is put back.
        XSync(XServer(), False);
        XSetErrorHandler(m_previous);
    }
    bool Any() const
    {
        // Syncs first because errors arrive asynchronously.
        XSync(XServer(), False);
        return s_errors > 0;
    }

private:
    static int Count(Display*, XErrorEvent*)
    {
        ++s_errors;
        // Counting takes the place of Xlib's default handler, which would end the process.
        return 0;
    }
    static inline int s_errors = 0;
    XErrorHandler m_previous;
};

std::string WindowTitle(Display* display, Window window)
{
    // A failed fetch or a missing name gives an empty title; the string Xlib allocated is copied
    // and then freed.
    char* name = nullptr;
    if (XFetchName(display, window, &name) == 0 || name == nullptr)
        return {};
    std::string title = name;
    XFree(name);
    return title;
}

std::optional<ServerWindow> Described(Display* display, Window window, const XWindowAttributes& attributes)
{
    int x = 0, y = 0;
    Window child = 0;
    // Translating the origin to root coordinates gives the true place even for a window reparented
    // into a manager's frame.
    if (!XTranslateCoordinates(display, window, DefaultRootWindow(display), 0, 0, &x, &y, &child))
        return std::nullopt;
    return ServerWindow{window, wxRect(x, y, attributes.width, attributes.height), WindowTitle(display, window)};
}

std::optional<ServerWindow> FindBelow(Display* display, Window parent, const std::string& title)
{
    Window root = 0, up = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Searches depth-first, taking children in XQueryTree's bottom-to-top order, and stops at the
    // first viewable match. A window that is not viewable is skipped with its whole subtree, since
    // nothing below it can be viewable.
    if (XQueryTree(display, parent, &root, &up, &children, &count) == 0)
        return std::nullopt;
    std::optional<ServerWindow> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        XWindowAttributes attributes;
        if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
            continue;
        if (WindowTitle(display, children[i]) == title)
            found = Described(display, children[i], attributes);
        else
            found = FindBelow(display, children[i], title);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

// Reads the bytes at..at+3, most significant first: 00 00 01 02 gives 258. The caller checks the
// bounds.
std::uint32_t BigEndian32(const std::string& bytes, std::size_t at)
{
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i)
        value = value << 8 | static_cast<unsigned char>(bytes[at + i]);
    return value;
}

// The part `area` of the picture in an XWD file of the screen-grab tool
// (a true-colour ZPixmap of 24 or 32 bits per pixel); invalid for anything
// else or an area outside the picture.
wxImage ReadXwd(const std::string& bytes, const wxRect& area)
{
    // The header holds 25 big-endian 32-bit fields, so 100 bytes must be present before any of
    // them is read.
    constexpr std::size_t FieldCount = 25;
    if (bytes.size() < FieldCount * 4)
        return {};
    auto field = [&](std::size_t index) { return BigEndian32(bytes, index * 4); };
    const std::uint32_t headerSize = field(0), version = field(1), format = field(2), width = field(4),
                        height = field(5), byteOrder = field(7), bitsPerPixel = field(11), bytesPerLine = field(12),
                        colours = field(19);
    const unsigned long red = field(14), green = field(15), blue = field(16);
    constexpr std::uint32_t XwdVersion = 7, ZPixmapFormat = 2, XwdColourSize = 12;
    // The pixels follow the header and a colour table of 12-byte entries. The sums are done in 64
    // bits so they cannot wrap before the size check below.
    const std::uint64_t start = std::uint64_t{headerSize} + std::uint64_t{colours} * XwdColourSize;
    // Accepts only a version-7 ZPixmap of 24 or 32 bits, at most 32768 pixels a side, with rows
    // long enough for their pixels and a file long enough for every row.
    if (version != XwdVersion || format != ZPixmapFormat || (bitsPerPixel != 24 && bitsPerPixel != 32) ||
        width > 1 << 15 || height > 1 << 15 || bytesPerLine < width * (bitsPerPixel / 8) ||
        start + std::uint64_t{bytesPerLine} * height > bytes.size())
        return {};
    // The area is clipped to the picture; an area wholly outside it gives an invalid image.
    const wxRect within =
        area.Intersect(wxRect(0, 0, static_cast<int>(width), static_cast<int>(height)));
    if (within.IsEmpty())
        return {};
    const std::size_t pixelBytes = bitsPerPixel / 8;
    wxImage image(within.width, within.height, false);
    unsigned char* out = image.GetData();
    for (int y = within.y; y < within.GetBottom() + 1; ++y) {
        for (int x = within.x; x < within.GetRight() + 1; ++x) {
            const std::size_t at = static_cast<std::size_t>(start) + static_cast<std::size_t>(y) * bytesPerLine +
                                   static_cast<std::size_t>(x) * pixelBytes;
            unsigned long pixel = 0;
            for (std::size_t i = 0; i < pixelBytes; ++i) {
                // LSBFirst files store the low byte first, so the bytes are taken from the end: 11
                // 22 33 44 becomes 0x44332211, and 0x11223344 otherwise.
                const std::size_t byte = byteOrder == LSBFirst ? pixelBytes - 1 - i : i;
                pixel = pixel << 8 | static_cast<unsigned char>(bytes[at + byte]);
            }
            *out++ = Channel(pixel, red);
            *out++ = Channel(pixel, green);
            *out++ = Channel(pixel, blue);
        }
    }
    return image;
}

// Runs a program to its end; true when it exits with 0.
bool RunToEnd(std::vector<std::string> arguments)
{
    // The arguments are taken by value so that their buffers are writable for execvp's
    // null-terminated char* array.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    const pid_t pid = ::fork();
    // If execvp returns, the program could not start. _exit(127) then ends the child without
    // running the test process's exit handlers or flushing its stdio, and the parent answers
    // false.
    if (pid == 0) {
        ::execvp(argv[0], argv.data());
        ::_exit(127);
    }
    int status = 0;
    return pid > 0 && ::waitpid(pid, &status, 0) == pid && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

} // namespace

wxImage GrabScreen()
{
    return GrabScreen(wxRect());
}

wxImage GrabScreen(const wxRect& wanted)
{
    Display* display = XServer();
    if (display == nullptr)
        return {};
    const Window root = DefaultRootWindow(display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, root, &attributes) == 0)
        return {};
    const wxRect screen(0, 0, attributes.width, attributes.height);
    // An empty request means the whole screen. Other requests are clipped to the screen, and one
    // wholly off screen gives an invalid image.
    const wxRect area = wanted.IsEmpty() ? screen : wanted.Intersect(screen);
    if (area.IsEmpty())
        return {};
    XImage* grab = XGetImage(display, root, area.x, area.y, static_cast<unsigned>(area.width),
                             static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (grab == nullptr)
        return {};
    wxImage image = ImageOf(grab);
    XDestroyImage(grab);
    return image;
}

wxImage GrabScreenWithTool(const wxRect& area)
{
    // mkstemp creates the file under a unique name. It is closed at once because xwd writes to it
    // by name.
    char path[] = "/tmp/korvanth-screen-XXXXXX";
    const int file = ::mkstemp(path);
    if (file < 0)
        return {};
    ::close(file);
    const bool made = RunToEnd({"xwd", "-root", "-silent", "-out", path});
    std::ifstream in(path, std::ios::binary);
    // The file is read and removed even when xwd failed, so nothing is left behind; the bytes are
    // decoded only after a zero exit.
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ::unlink(path);
    return made ? ReadXwd(bytes, area) : wxImage();
}

std::optional<ServerWindow> FindServerWindow(const std::string& title)
{
    Display* display = XServer();
    if (display == nullptr)
        return std::nullopt;
    CountedXErrors errors;
    std::optional<ServerWindow> found = FindBelow(display, DefaultRootWindow(display), title);
    // An error during the walk, such as a window that went away between XQueryTree and
    // XGetWindowAttributes, discards the result.
    return errors.Any() ? std::nullopt : found;
}

std::vector<ServerWindow> PopupServerWindows()
{
    std::vector<ServerWindow> popups;
    Display* display = XServer();
    if (display == nullptr)
        return popups;
    CountedXErrors errors;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return popups;
    for (unsigned i = 0; i < count; ++i) {
        XWindowAttributes attributes;
        // Only direct children of the root qualify, and each must be viewable, override-redirect
        // (not managed by a window manager) and InputOutput, since InputOnly windows show no
        // pixels.
        if (XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable &&
            attributes.override_redirect && attributes.c_class == InputOutput)
            if (std::optional<ServerWindow> popup = Described(display, children[i], attributes))
                popups.push_back(*popup);
    }
    if (children != nullptr)
        XFree(children);
    return errors.Any() ? std::vector<ServerWindow>() : popups;
}

wxImage GrabWindow(unsigned long id)
{
    Display* display = XServer();
    if (display == nullptr)
        return {};
    CountedXErrors errors;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes) == 0)
        return {};
    // Reads the window's own pixels at its full size. If any request failed, for example because
    // the window went away in between, the grab is dropped.
    XImage* grab = XGetImage(display, id, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (grab == nullptr || errors.Any()) {
        if (grab != nullptr)
            XDestroyImage(grab);
        return {};
    }
    wxImage image = ImageOf(grab);
    XDestroyImage(grab);
    return image;
}

std::vector<wxRect> WindowShape(unsigned long id)
{
    std::vector<wxRect> shape;
    Display* display = XServer();
    if (display == nullptr)
        return shape;
    CountedXErrors errors;
    XWindowAttributes attributes;
    if (XGetWindowAttributes(display, id, &attributes) == 0)
        return shape;
    Bool bounding = False, clip = False;
    int x = 0, y = 0, cx = 0, cy = 0;
    unsigned width = 0, height = 0, cw = 0, ch = 0;
    // When the window has no bounding shape or the query fails, the answer is the window's plain
    // rectangle in its own coordinates.
    if (XShapeQueryExtents(display, id, &bounding, &x, &y, &width, &height, &clip, &cx, &cy, &cw, &ch) == 0 ||
        !bounding) {
        shape.emplace_back(0, 0, attributes.width, attributes.height);
        return shape;
    }
    int count = 0, ordering = 0;
    XRectangle* rectangles = XShapeGetRectangles(display, id, ShapeBounding, &count, &ordering);
    for (int i = 0; i < count; ++i)
        shape.emplace_back(rectangles[i].x, rectangles[i].y, rectangles[i].width, rectangles[i].height);
    if (rectangles != nullptr)
        XFree(rectangles);
    return errors.Any() ? std::vector<wxRect>() : shape;
}

bool SkipsTaskList(unsigned long id)
{
    Display* display = XServer();
    if (display == nullptr)
        return false;
    CountedXErrors errors;
    const Atom state = XInternAtom(display, "_NET_WM_STATE", False);
    const Atom skip = XInternAtom(display, "_NET_WM_STATE_SKIP_TASKBAR", False);
    Atom type = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    bool skips = false;
    // Asks for up to 64 32-bit items of _NET_WM_STATE starting at offset 0; count tells how many
    // came back.
    if (XGetWindowProperty(display, id, state, 0, 64, False, XA_ATOM, &type, &format, &count, &after, &data) ==
            Success &&
        data != nullptr) {
        // Xlib returns format-32 data as an array of longs, which is why it can be read as Atom
        // values.
        if (type == XA_ATOM && format == 32) {
            const auto* atoms = reinterpret_cast<const Atom*>(data);
            skips = std::find(atoms, atoms + count, skip) != atoms + count;
        }
        XFree(data);
    }
    // The answer is false after any failed request, even if the atom was found.
    return skips && !errors.Any();
}

std::string ScreenPixel(const wxPoint& point)
{
    // Takes a 1 x 1 grab. An off-screen point gives an invalid image, which reads as "outside".
    return PixelText(GrabScreen(wxRect(point, wxSize(1, 1))), 0, 0);
}

void SetScreenshotFolder(const std::filesystem::path& folder)
{
    g_screenshotFolder = folder;
}

std::string SavePng(const wxImage& image, const std::string& name)
{
    if (!image.IsOk() || g_screenshotFolder.empty())
        return {};
    std::error_code error;
    // A failure to create the folder is not reported here; SaveFile then fails and an empty path
    // comes back.
    std::filesystem::create_directories(g_screenshotFolder, error);
    const std::filesystem::path path = g_screenshotFolder / (name + ".png");
    // Keeps a failed save from logging through the toolkit.
    wxLogNull quiet;
    return image.SaveFile(wxString::FromUTF8(path.string()), wxBITMAP_TYPE_PNG) ? path.string() : std::string();
}

std::optional<wxPoint> ServerWindowPosition(const std::string& title)
{
    Display* display = XServer();
    if (display == nullptr)
        return std::nullopt;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    // Looks only at the root's direct children, with no error guard. The first viewable window
    // named exactly `title` wins, and its x,y are relative to the root.
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<wxPoint> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(display, children[i], &name) == 0 || name == nullptr)
            continue;
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(display, children[i], &attributes) != 0 && attributes.map_state == IsViewable)
            found = wxPoint(attributes.x, attributes.y);
    }
    if (children != nullptr)
        XFree(children);
    return found;
}

Openbox::Openbox()
{
    // posix_spawnp searches PATH for openbox, and its output and errors go to /dev/null.
    std::vector<char*> argv = {const_cast<char*>("openbox"), const_cast<char*>("--sm-disable"), nullptr};
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // m_pid stays -1 when spawning fails; Manages reports that case and the destructor skips it.
    if (posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), ::environ) == 0)
        m_pid = pid;
    posix_spawn_file_actions_destroy(&actions);
}

Openbox::~Openbox()
{
    // waitpid reaps the stopped process, so the screen is no longer managed once the destructor
    // returns.
    if (m_pid > 0) {
        ::kill(m_pid, SIGTERM);
        ::waitpid(m_pid, nullptr, 0);
    }
}

::testing::AssertionResult Openbox::Manages() const
{
    if (m_pid <= 0)
        return ::testing::AssertionFailure() << "openbox could not be started";
    // A started process may not have claimed the screen yet, so this waits until the manager
    // selection has an owner.
    return WaitUntil([] { return WindowManagerRuns(); }, "openbox to manage the screen");
}

bool WindowManagerRuns()
{
    Display* display = XServer();
    // By ICCCM convention, a window manager of screen 0 owns the WM_S0 selection.
    return display != nullptr &&
           XGetSelectionOwner(display, XInternAtom(display, "WM_S0", False)) != static_cast<Window>(0);
}

std::string ColourText(unsigned char r, unsigned char g, unsigned char b)
{
    return std::to_string(r) + "," + std::to_string(g) + "," + std::to_string(b);
}

std::string PixelText(const wxImage& image, int x, int y)
{
    if (!image.IsOk() || x < 0 || y < 0 || x >= image.GetWidth() || y >= image.GetHeight())
        return "outside";
    return ColourText(image.GetRed(x, y), image.GetGreen(x, y), image.GetBlue(x, y));
}

Backdrop::Backdrop(const wxColour& colour)
    : m_frame(new wxFrame(nullptr, wxID_ANY, "backdrop", wxPoint(0, 0), wxGetDisplaySize(), wxBORDER_NONE)),
      m_colour(colour)
{
    // Waits for screen pixel 5,5 to show the colour. A timeout is recorded as a failure, but
    // construction still finishes.
    m_frame->SetBackgroundColour(colour);
    m_frame->Show();
    EXPECT_TRUE(
        WaitUntil(WithEvents([this] { return ScreenPixel(wxPoint(5, 5)) == Colour(); }), "the backdrop to show"));
}

Backdrop::~Backdrop()
{
    // Destroy on a top-level window defers deletion to idle time; Pump is called straight after,
    // before later checks read the screen.
    m_frame->Destroy();
    Pump();
}

std::string Backdrop::Colour() const
{
    return ColourText(m_colour.Red(), m_colour.Green(), m_colour.Blue());
}

::testing::AssertionResult MovePointer(wxUIActionSimulator& simulator, const wxPoint& point)
{
    simulator.MouseMove(point);
    // The wait ends when the toolkit reports the pointer exactly at `point`.
    return WaitUntil(WithEvents([&] { return wxGetMousePosition() == point; }),
                     "the pointer to reach " + std::to_string(point.x) + "," + std::to_string(point.y));
}

::testing::AssertionResult ProveSimulatedClicksArrive(wxUIActionSimulator& simulator)
{
    // Places a 50 x 50 probe 60 pixels in from the right edge and 10 down; the pointer goes to its
    // centre.
    const wxPoint corner(wxGetDisplaySize().x - 60, 10);
    auto* probe = new wxFrame(nullptr, wxID_ANY, "input probe", corner, wxSize(50, 50), wxBORDER_NONE);
    auto* surface = new wxWindow(probe, wxID_ANY, wxPoint(0, 0), wxSize(50, 50));
    int presses = 0;
    surface->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) { ++presses; });
    probe->Show();
    ::testing::AssertionResult result = WaitUntilMapped("input probe");
    // Each step runs only after the one before it succeeded, so the first failure is the one
    // reported.
    if (result)
        result = MovePointer(simulator, corner + wxPoint(25, 25));
    if (result) {
        simulator.MouseClick();
        result = WaitUntil(WithEvents([&] { return presses == 1; }), "a simulated click to reach a probe window");
        if (!result)
            result << " (the input simulator's clicks do not reach the program)";
    }
    // The probe is destroyed on every path, and then the events are pumped.
    probe->Destroy();
    Pump();
    return result;
}

::testing::AssertionResult WaitUntilMapped(const std::string& title)
{
    // A window counts as mapped here when ServerWindowPosition finds it, that is, when it is a
    // viewable direct child of the root with that title.
    return WaitUntil(WithEvents([&] { return ServerWindowPosition(title).has_value(); }),
                     "the window \"" + title + "\" to be mapped");
}

} // namespace korvanth::gui::test
