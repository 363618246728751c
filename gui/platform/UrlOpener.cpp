#include "gui/platform/UrlOpener.h"

#include <utility>

#include <wx/log.h>
#include <wx/utils.h>

#include "client/base/DebugLog.h"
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

bool DefaultOpener(const std::string& url)
{
    wxLogNull quiet;
    return wxLaunchDefaultBrowser(wxString::FromUTF8(url));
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
