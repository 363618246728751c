#pragma once
// Closing the real client of a benchmark as its user does: a close request
// to its main window, as a window manager's close button sends it.

#include <chrono>
#include <string>

#include <signal.h>
#include <sys/wait.h>

#include "ProgramRuns.h"

// Last: Xlib defines short macro names (None, Status, Bool).
#include <X11/Xatom.h>
#include <X11/Xlib.h>

namespace korvanth::bench {

// Asks the mapped top-level window titled `title` to close. False when there
// is no such window.
inline bool AskToClose(const std::string& title)
{
    Display* display = XOpenDisplay(nullptr);
    if (display == nullptr)
        return false;
    Window root = 0, parent = 0;
    Window* children = nullptr;
    unsigned count = 0;
    bool asked = false;
    if (XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned i = 0; i < count && !asked; ++i) {
            // The toolkit keeps unmapped windows of the same title.
            XWindowAttributes attributes;
            if (XGetWindowAttributes(display, children[i], &attributes) == 0 || attributes.map_state != IsViewable)
                continue;
            char* name = nullptr;
            if (XFetchName(display, children[i], &name) == 0 || name == nullptr)
                continue;
            if (title == name) {
                XEvent event{};
                event.xclient.type = ClientMessage;
                event.xclient.window = children[i];
                event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", False);
                event.xclient.format = 32;
                event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
                event.xclient.data.l[1] = CurrentTime;
                asked = XSendEvent(display, children[i], False, NoEventMask, &event) != 0;
            }
            XFree(name);
        }
        XFree(children);
    }
    XCloseDisplay(display);
    return asked;
}

// Closes the client `pid` (this process's child) as its user does and waits
// for its end; a client that does not end within half a minute is killed.
// False when it had to be killed.
inline bool CloseClient(pid_t pid)
{
    if (AskToClose("Korvanth") &&
        WaitFor([&] { return ::waitpid(pid, nullptr, WNOHANG) == pid; }, std::chrono::seconds(30)))
        return true;
    ::kill(pid, SIGKILL);
    ::waitpid(pid, nullptr, 0);
    return false;
}

} // namespace korvanth::bench
