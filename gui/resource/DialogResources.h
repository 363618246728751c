#pragma once
// The descriptions of the program's resource dialogs, carried as texts in
// the program, and their loading into the default resource table.

#include <span>

namespace korvanth::gui {

struct DialogResourceText {
    const char* name; // the dialog's name
    const char* text; // its dialog(...) clause
};

// The seven descriptions in the order the start-up parses them:
// AcceptFileDialog, SendFileDialog, AddBuddyDialog, FileUploadDialog,
// BuddyConfigDialog, FirstTimeUserDialog, NewVersionUpdate.
std::span<const DialogResourceText> DialogResourceTexts();

// Parses every description into ResourceTable::Default() (once at start-up,
// before the event loop, before any of the dialogs is built). Each problem
// goes to the debug log with the dialog's name; true when there was none.
bool LoadDialogResources();

} // namespace korvanth::gui
