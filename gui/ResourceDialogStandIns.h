#pragma once
// The three resource dialogs of the tool windows (the first-time-user
// dialog, the new-version notice and the accept dialog of file offers),
// built by hand with the window names, ids, labels, positions and sizes of
// their resource descriptions.

#include <string>

class wxDialog;
class wxWindow;

namespace korvanth::gui {

// Builds `dialog` (not yet created) as the dialog `name` ("FirstTimeUserDialog",
// "NewVersionUpdate" or "AcceptFileDialog") below `parent` (may be null).
// False, creating nothing, for another name.
bool LoadStandInDialog(wxDialog& dialog, wxWindow* parent, const std::string& name);

} // namespace korvanth::gui
