#include "gui/tests/support/ScreenSupport.h"

#include <system_error>

#include <wx/frame.h>
#include <wx/log.h>
#include <wx/uiaction.h>
#include <wx/utils.h>

#include "gui/tests/support/GuiTestSupport.h"

// Last: Xlib defines short macro names (None, Status, Bool).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace korvanth::gui::test {

namespace {

std::filesystem::path g_screenshotFolder;

// One connection of our own for the whole process: the X server tends to
// refuse a connection that follows a disconnect closely (connect fails with
// EAGAIN or a reset), so connections are not opened per question.
Display* XServer()
{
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
    const unsigned long value = (pixel & mask) >> MaskShift(mask);
    const unsigned long top = mask >> MaskShift(mask);
    return static_cast<unsigned char>(value * 255 / top);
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
    const wxRect area = wanted.IsEmpty() ? screen : wanted.Intersect(screen);
    if (area.IsEmpty())
        return {};
    XImage* grab = XGetImage(display, root, area.x, area.y, static_cast<unsigned>(area.width),
                             static_cast<unsigned>(area.height), AllPlanes, ZPixmap);
    if (grab == nullptr)
        return {};
    wxImage image(area.width, area.height);
    for (int y = 0; y < area.height; ++y) {
        for (int column = 0; column < area.width; ++column) {
            const unsigned long pixel = XGetPixel(grab, column, y);
            image.SetRGB(column, y, Channel(pixel, grab->red_mask), Channel(pixel, grab->green_mask),
                         Channel(pixel, grab->blue_mask));
        }
    }
    XDestroyImage(grab);
    return image;
}

std::string ScreenPixel(const wxPoint& point)
{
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
    std::filesystem::create_directories(g_screenshotFolder, error);
    const std::filesystem::path path = g_screenshotFolder / (name + ".png");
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
    m_frame->SetBackgroundColour(colour);
    m_frame->Show();
    EXPECT_TRUE(
        WaitUntil(WithEvents([this] { return ScreenPixel(wxPoint(5, 5)) == Colour(); }), "the backdrop to show"));
}

Backdrop::~Backdrop()
{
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
    return WaitUntil(WithEvents([&] { return wxGetMousePosition() == point; }),
                     "the pointer to reach " + std::to_string(point.x) + "," + std::to_string(point.y));
}

::testing::AssertionResult ProveSimulatedClicksArrive(wxUIActionSimulator& simulator)
{
    const wxPoint corner(wxGetDisplaySize().x - 60, 10);
    auto* probe = new wxFrame(nullptr, wxID_ANY, "input probe", corner, wxSize(50, 50), wxBORDER_NONE);
    auto* surface = new wxWindow(probe, wxID_ANY, wxPoint(0, 0), wxSize(50, 50));
    int presses = 0;
    surface->Bind(wxEVT_LEFT_DOWN, [&](wxMouseEvent&) { ++presses; });
    probe->Show();
    ::testing::AssertionResult result = WaitUntilMapped("input probe");
    if (result)
        result = MovePointer(simulator, corner + wxPoint(25, 25));
    if (result) {
        simulator.MouseClick();
        result = WaitUntil(WithEvents([&] { return presses == 1; }), "a simulated click to reach a probe window");
        if (!result)
            result << " (the input simulator's clicks do not reach the program)";
    }
    probe->Destroy();
    Pump();
    return result;
}

::testing::AssertionResult WaitUntilMapped(const std::string& title)
{
    return WaitUntil(WithEvents([&] { return ServerWindowPosition(title).has_value(); }),
                     "the window \"" + title + "\" to be mapped");
}

} // namespace korvanth::gui::test
