#pragma once
// Moving a borderless top-level window with the mouse, as a title bar would.

class wxTopLevelWindow;

namespace korvanth::gui {

// Called from inside a left-button press: captures the mouse on `window` and
// moves the window by the pointer's travel on screen at every motion, until
// the left button goes up or the capture is lost (or the window goes).
// A move already under way ends first. False, doing nothing, for a missing
// window or one without a native window.
bool BeginWindowMove(wxTopLevelWindow* window);

// True while a move is under way.
bool IsWindowMoveActive();

} // namespace korvanth::gui
