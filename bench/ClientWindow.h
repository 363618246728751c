#pragma once
// Closing the real client of a benchmark as its user does: a close request
// to its main window, as a window manager's close button sends it.

#include <string>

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

} // namespace korvanth::bench
