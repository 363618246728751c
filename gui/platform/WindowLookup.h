#pragma once
// Finding windows by their window name, the way windows find each other
// across the program (window toggles, resource dialogs), and keeping a
// dialog above the host frame.

#include <string>

class wxWindow;

namespace korvanth::gui {

// The name a window gets, in its window name and its title or label, when it
// is on its way out; a later lookup cannot find it.
inline constexpr const char* DestroyedWindowName = "[-destroyed-]";

// The first window whose window name is `name` (compared exactly; labels and
// titles are never looked at), searching every top-level window and its
// descendants, or only the descendants of `scope` when given. A window that
// is being deleted, is scheduled for destruction or is named
// DestroyedWindowName is skipped together with its children. Null when none.
wxWindow* FindLiveWindowByName(const std::string& name, wxWindow* scope = nullptr);

// Raises `window` once more after it has been shown, when the events queued
// before its showing have run: the host frame gives its 3D view the
// keyboard just after it appears, which on a desktop without a window
// manager also brings the frame to the front, over a dialog opened with
// its first picture.
void KeepAboveOnceShown(wxWindow& window);

// Renames `window` (window name, and its title or label) to
// DestroyedWindowName. Nothing for null.
void MarkDestroyed(wxWindow* window);

} // namespace korvanth::gui
