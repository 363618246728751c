#pragma once

// Input sent straight to the X server's test extension: pointer moves,
// clicks, wheel steps and Escape, queued until Send() flushes them in one
// go, so that all of it is there before the program reads any of it, as
// from a user quicker than the program (the input simulator gives the
// program time after each press).

#include <wx/gdicmn.h>

// Last: Xlib defines short macro names (None, Status, Bool).
#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>
#include <X11/keysym.h>

namespace korvanth::gui::test {

class ServerInput {
public:
    ServerInput() : m_display(XOpenDisplay(nullptr)) {}
    ~ServerInput()
    {
        if (m_display != nullptr)
            XCloseDisplay(m_display);
    }
    ServerInput(const ServerInput&) = delete;
    ServerInput& operator=(const ServerInput&) = delete;

    bool Works() const { return m_display != nullptr; }
    ServerInput& MoveTo(const wxPoint& point)
    {
        XTestFakeMotionEvent(m_display, -1, point.x, point.y, 0);
        return *this;
    }
    ServerInput& Click() { return Press(1, 1); }
    // Wheel steps where the pointer is: up is button 4, down button 5.
    ServerInput& WheelUp(int steps) { return Press(4, steps); }
    ServerInput& WheelDown(int steps) { return Press(5, steps); }
    ServerInput& Escape()
    {
        const KeyCode key = XKeysymToKeycode(m_display, XK_Escape);
        XTestFakeKeyEvent(m_display, key, True, 0);
        XTestFakeKeyEvent(m_display, key, False, 0);
        return *this;
    }
    void Send() { XSync(m_display, False); }

private:
    ServerInput& Press(unsigned button, int times)
    {
        for (int k = 0; k < times; ++k) {
            XTestFakeButtonEvent(m_display, button, True, 0);
            XTestFakeButtonEvent(m_display, button, False, 0);
        }
        return *this;
    }

    Display* m_display;
};

} // namespace korvanth::gui::test
