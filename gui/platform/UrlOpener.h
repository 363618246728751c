#pragma once
// Opening web pages in the desktop's browser. The addresses come from the
// settings, the chat server and the network, so only plain web addresses
// are ever handed on.

#include <functional>
#include <string>

namespace korvanth::gui {

// Hands an address to a browser; true when it was accepted.
using UrlOpenerFunction = std::function<bool(const std::string& url)>;

// True for an "http://" or "https://" address (scheme in any case) with a
// non-empty host and no control character or blank anywhere.
bool IsOpenableWebAddress(const std::string& url);

// Opens `url` through the installed opener when IsOpenableWebAddress allows
// it; otherwise refuses with a debug line. A failing opener also writes a
// debug line. True when the page was handed on.
bool OpenWebPage(const std::string& url);

// Installs `opener` and returns the previous one; an empty function restores
// the default, the desktop's default browser.
UrlOpenerFunction SetUrlOpener(UrlOpenerFunction opener);

} // namespace korvanth::gui
