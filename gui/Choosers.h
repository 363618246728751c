#pragma once
// The toolkit's file and folder choosers, behind one install point: the
// windows ask for a path through these functions, and tests answer them
// (the GTK choosers cannot be answered through the modal-dialog hook: their
// path stays empty).

#include <functional>
#include <optional>
#include <string>

namespace korvanth::gui {

// Title, default folder, default file, wildcard; the chosen path (native
// form), or nothing when the user cancelled.
using FileChooserFunction = std::function<std::optional<std::string>(
    const std::string& title, const std::string& folder, const std::string& file, const std::string& wildcard)>;
// Title; the chosen folder (native form), or nothing when cancelled.
using FolderChooserFunction = std::function<std::optional<std::string>(const std::string& title)>;

// An open-file chooser without a parent; the toolkit's takes existing files
// only (what a path typed into it names is for its caller to check again).
std::optional<std::string> ChooseFile(const std::string& title, const std::string& folder, const std::string& file,
                                      const std::string& wildcard);
// A folder chooser without a parent. The toolkit's starts in
// FolderChooserStart().
std::optional<std::string> ChooseFolder(const std::string& title);
// Where the toolkit's folder chooser starts: the folder last chosen in it
// while the program runs, while that is still there; else the user's home
// folder (the root folder without one).
std::string FolderChooserStart();

// Install `chooser` and return the previous one; an empty function restores
// the toolkit's chooser.
FileChooserFunction SetFileChooser(FileChooserFunction chooser);
FolderChooserFunction SetFolderChooser(FolderChooserFunction chooser);

} // namespace korvanth::gui
