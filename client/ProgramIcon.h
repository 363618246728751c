#pragma once
// The program's icon (frame and tray), drawn in code: a small figure
// standing on a disc of ground under a night-blue sky.

#include <wx/icon.h>

namespace korvanth::client {

wxIcon MakeProgramIcon();

} // namespace korvanth::client
