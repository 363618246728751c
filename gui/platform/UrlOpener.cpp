#include "gui/platform/UrlOpener.h"

#include <utility>

#include <gdk/gdk.h>
#include <gio/gio.h>

#include <wx/app.h>
#include <wx/filefn.h>
#include <wx/log.h>
#include <wx/utils.h>

#include "client/base/DebugLog.h"
#include "client/base/ProgramEnvironment.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

// Control characters and blanks shown as '?', so a refused address cannot
// break or forge log lines.
std::string Printable(const std::string& text)
{
    std::string shown = text;
    for (char& c : shown) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            c = '?';
    }
    return shown;
}

// A launch context of the toolkit's display where the toolkit runs (the
// browser's window then starts on that display and gets the focus); a plain
// one otherwise.
GAppLaunchContext* MakeLaunchContext()
{
    if (wxTheApp != nullptr) {
        if (GdkDisplay* display = gdk_display_get_default())
            return G_APP_LAUNCH_CONTEXT(gdk_display_get_app_launch_context(display));
    }
    return g_app_launch_context_new();
}

// The desktop's handler of web addresses, as the toolkit's own opening of a
// browser asks for it.
bool OpenWithDesktopHandler(const std::string& url)
{
    GAppLaunchContext* context = MakeLaunchContext();
    for (const std::string& name : client::NamesSetForThisProgram())
        g_app_launch_context_unsetenv(context, name.c_str());
    GError* error = nullptr;
    const bool launched = g_app_info_launch_default_for_uri(url.c_str(), context, &error) != FALSE;
    if (error != nullptr)
        g_error_free(error);
    g_object_unref(context);
    return launched;
}

// Where the desktop names no handler: xdg-open, which knows the browsers of
// the common desktops.
bool OpenWithXdgOpen(const std::string& url)
{
    wxString path;
    wxString found;
    if (!wxGetEnv("PATH", &path) || !wxFindFileInPath(&found, path, "xdg-open"))
        return false;
    return client::StartProgram(found.utf8_string(), {url});
}

// The browser gets the user's environment: without what the client set for
// itself alone (a browser started with the client's toolkit and driver
// settings would draw without GL and in one thread).
bool DefaultOpener(const std::string& url)
{
    wxLogNull quiet;
    return OpenWithDesktopHandler(url) || OpenWithXdgOpen(url);
}

UrlOpenerFunction& InstalledOpener()
{
    static UrlOpenerFunction opener;
    return opener;
}

} // namespace

bool IsOpenableWebAddress(const std::string& url)
{
    for (const char c : url) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte <= 0x20 || byte == 0x7F)
            return false;
    }
    std::size_t hostStart = 0;
    if (platform::paths::StartsWithIgnoringCase(url, "https://"))
        hostStart = 8;
    else if (platform::paths::StartsWithIgnoringCase(url, "http://"))
        hostStart = 7;
    else
        return false;
    // The authority ends at the path, query or fragment; the host is what
    // remains of it without user information and port.
    std::string authority = url.substr(hostStart, url.find_first_of("/?#", hostStart) - hostStart);
    if (const std::size_t at = authority.rfind('@'); at != std::string::npos)
        authority.erase(0, at + 1);
    std::string host = authority;
    if (!host.empty() && host.front() == '[') {
        const std::size_t close = host.find(']');
        host = close == std::string::npos ? std::string() : host.substr(1, close - 1);
    } else if (const std::size_t colon = host.find(':'); colon != std::string::npos) {
        host.erase(colon);
    }
    return !host.empty();
}

bool OpenWebPage(const std::string& url)
{
    if (!IsOpenableWebAddress(url)) {
        client::DebugLog::Instance() << "OpenWebPage: refused address \"" << Printable(url) << "\"" << std::endl;
        return false;
    }
    const UrlOpenerFunction& opener = InstalledOpener();
    const bool opened = opener ? opener(url) : DefaultOpener(url);
    if (!opened)
        client::DebugLog::Instance() << "OpenWebPage: cannot open \"" << url << "\"" << std::endl;
    return opened;
}

UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener)
{
    return std::exchange(InstalledOpener(), std::move(opener));
}

} // namespace korvanth::gui
