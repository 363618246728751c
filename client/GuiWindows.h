#pragma once
// What the 3D client asks of the windows, over the real window classes. A
// row whose window class is part of the program is written here over it;
// every other row keeps its stand-in (StandInWindows).
//
// Rows still standing in: the main window and its conversations, the
// viewport and render size and the status display (the conversation
// manager); the dialog resource texts; the tool windows, the new-version
// dialog, the buddy list refresh and the tray icon; GUI commands (the
// installed command dispatcher).

#include "client/StandInWindows.h"

namespace korvanth::client {

class GuiWindows : public StandInWindows {
};

} // namespace korvanth::client
