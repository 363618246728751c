#include "gui/tests/support/GuiTestSupport.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <thread>

#include <unistd.h>

#include <wx/app.h>
#include <wx/init.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "client/services/TargaImageHandler.h"

// Last: Xlib defines short macro names (None, Status, Bool).
#include <X11/Xlib.h>
#include <X11/Xutil.h>

namespace korvanth::gui::test {

namespace {

std::filesystem::path g_workFolder;
std::filesystem::path g_screenshotFolder;
bool g_toolkitRunning = false;
int g_assertsOutsideCases = 0;

void OnToolkitAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                     const wxString& message)
{
    const std::string text = "toolkit assert in " + function.utf8_string() + ": \"" + condition.utf8_string() +
                             "\" " + message.utf8_string();
    if (::testing::UnitTest::GetInstance()->current_test_info() != nullptr) {
        ADD_FAILURE_AT(file.utf8_string().c_str(), line) << text;
        return;
    }
    ++g_assertsOutsideCases;
    std::fprintf(stderr, "%s:%d: %s\n", file.utf8_string().c_str(), line, text.c_str());
}

// Closes the X connection it opened.
struct XConnection {
    Display* display = XOpenDisplay(nullptr);
    ~XConnection()
    {
        if (display != nullptr)
            XCloseDisplay(display);
    }
};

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

std::filesystem::path MakeWorkFolder(const std::string& prefix)
{
    std::string pattern = (std::filesystem::temp_directory_path() / (prefix + "-XXXXXX")).string();
    if (::mkdtemp(pattern.data()) == nullptr)
        return {};
    g_workFolder = pattern;
    std::filesystem::current_path(g_workFolder);
    return g_workFolder;
}

void RemoveWorkFolder()
{
    if (g_workFolder.empty())
        return;
    std::error_code ignored;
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
    if (std::getenv("DISPLAY") == nullptr) {
        return false;
    }
    {
        XConnection probe;
        if (probe.display == nullptr)
            return false;
    }
    static std::string argument0;
    static char* argv[2] = {nullptr, nullptr};
    argument0 = programPath;
    argv[0] = argument0.data();
    int argc = 1;
    wxApp::SetInstance(new wxApp);
    if (!wxEntryStart(argc, argv))
        return false;
    wxInitAllImageHandlers();
    RegisterTargaImageHandler();
    delete wxLog::SetActiveTarget(new wxLogStderr);
    g_toolkitRunning = true;
    return true;
}

void StopToolkit()
{
    if (!g_toolkitRunning)
        return;
    g_toolkitRunning = false;
    wxEntryCleanup();
}

bool IsToolkitRunning()
{
    return g_toolkitRunning;
}

void InstallAssertHandler()
{
    wxSetAssertHandler(&OnToolkitAssert);
}

int AssertsOutsideCases()
{
    return g_assertsOutsideCases;
}

void SetScreenshotFolder(const std::filesystem::path& folder)
{
    g_screenshotFolder = folder;
}

void Pump()
{
    if (!g_toolkitRunning || wxTheApp == nullptr)
        return;
    wxTheApp->ProcessPendingEvents();
    wxTheApp->Yield(true);
    wxTheApp->ProcessIdle();
}

::testing::AssertionResult WaitUntil(const std::function<bool()>& predicate, const std::string& what,
                                     std::chrono::milliseconds bound)
{
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        Pump();
        if (predicate())
            return ::testing::AssertionSuccess();
        if (std::chrono::steady_clock::now() - start > bound)
            return ::testing::AssertionFailure()
                   << "gave up after " << bound.count() << " ms waiting for " << what;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

wxImage GrabScreen()
{
    XConnection x;
    if (x.display == nullptr)
        return {};
    const Window root = DefaultRootWindow(x.display);
    XWindowAttributes attributes;
    if (XGetWindowAttributes(x.display, root, &attributes) == 0)
        return {};
    XImage* grab = XGetImage(x.display, root, 0, 0, static_cast<unsigned>(attributes.width),
                             static_cast<unsigned>(attributes.height), AllPlanes, ZPixmap);
    if (grab == nullptr)
        return {};
    wxImage image(attributes.width, attributes.height);
    for (int y = 0; y < attributes.height; ++y) {
        for (int xx = 0; xx < attributes.width; ++xx) {
            const unsigned long pixel = XGetPixel(grab, xx, y);
            image.SetRGB(xx, y, Channel(pixel, grab->red_mask), Channel(pixel, grab->green_mask),
                         Channel(pixel, grab->blue_mask));
        }
    }
    XDestroyImage(grab);
    return image;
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
    XConnection x;
    if (x.display == nullptr)
        return std::nullopt;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    if (XQueryTree(x.display, DefaultRootWindow(x.display), &root, &parent, &children, &count) == 0)
        return std::nullopt;
    std::optional<wxPoint> found;
    for (unsigned i = 0; i < count && !found; ++i) {
        char* name = nullptr;
        if (XFetchName(x.display, children[i], &name) == 0 || name == nullptr)
            continue;
        const bool match = title == name;
        XFree(name);
        XWindowAttributes attributes;
        if (match && XGetWindowAttributes(x.display, children[i], &attributes) != 0 &&
            attributes.map_state == IsViewable)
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

class CapturedToolkitLog::Target : public wxLog {
public:
    std::vector<std::string> lines;

protected:
    void DoLogTextAtLevel(wxLogLevel, const wxString& message) override { lines.push_back(message.utf8_string()); }
};

CapturedToolkitLog::CapturedToolkitLog()
    : m_target(new Target), m_previous(wxLog::SetActiveTarget(m_target))
{
}

CapturedToolkitLog::~CapturedToolkitLog()
{
    wxLog::SetActiveTarget(m_previous);
    delete m_target;
}

const std::vector<std::string>& CapturedToolkitLog::Lines() const
{
    return m_target->lines;
}

void RecordingCommands::OnCommand(short code, const char* payload, int length)
{
    lengths.push_back(length);
    RecordingGui::OnCommand(code, payload, length);
}

InstalledCommands::InstalledCommands()
{
    ChatPorts::Install(&port);
}

InstalledCommands::~InstalledCommands()
{
    ChatPorts::Install(static_cast<GuiCommandPort*>(nullptr));
}

} // namespace korvanth::gui::test
