#include "gui/Choosers.h"

#include <utility>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>
#include <wx/filefn.h>
#include <wx/utils.h>

namespace korvanth::gui {

namespace {

std::optional<std::string> ToolkitFileChooser(const std::string& title, const std::string& folder,
                                              const std::string& file, const std::string& wildcard)
{
    // Only a file that is there can be chosen: a name typed with a typo
    // is not taken.
    wxFileDialog chooser(nullptr, wxString::FromUTF8(title), wxString::FromUTF8(folder), wxString::FromUTF8(file),
                         wxString::FromUTF8(wildcard), wxFD_OPEN | wxFD_FILE_MUST_EXIST);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return std::nullopt;
    return chooser.GetPath().utf8_string();
}

// The folder last chosen in the toolkit's folder chooser in this run.
std::string& LastChosenFolder()
{
    static std::string folder;
    return folder;
}

std::optional<std::string> ToolkitFolderChooser(const std::string& title)
{
    // Opened without a folder, the toolkit's chooser shows its list of
    // recent files, where a typed path does not choose.
    wxDirDialog chooser(nullptr, wxString::FromUTF8(title), wxString::FromUTF8(FolderChooserStart()),
                        wxDD_DEFAULT_STYLE);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return std::nullopt;
    LastChosenFolder() = chooser.GetPath().utf8_string();
    return LastChosenFolder();
}

FileChooserFunction& InstalledFileChooser()
{
    static FileChooserFunction chooser;
    return chooser;
}

FolderChooserFunction& InstalledFolderChooser()
{
    static FolderChooserFunction chooser;
    return chooser;
}

} // namespace

std::optional<std::string> ChooseFile(const std::string& title, const std::string& folder, const std::string& file,
                                      const std::string& wildcard)
{
    // A copy: the chooser may install another while it runs.
    const FileChooserFunction chooser = InstalledFileChooser();
    return chooser ? chooser(title, folder, file, wildcard) : ToolkitFileChooser(title, folder, file, wildcard);
}

std::string FolderChooserStart()
{
    if (!LastChosenFolder().empty() && wxDirExists(wxString::FromUTF8(LastChosenFolder())))
        return LastChosenFolder();
    const wxString home = wxGetHomeDir();
    return wxDirExists(home) ? home.utf8_string() : std::string("/");
}

std::optional<std::string> ChooseFolder(const std::string& title)
{
    const FolderChooserFunction chooser = InstalledFolderChooser();
    return chooser ? chooser(title) : ToolkitFolderChooser(title);
}

FileChooserFunction SetFileChooser(FileChooserFunction chooser)
{
    return std::exchange(InstalledFileChooser(), std::move(chooser));
}

FolderChooserFunction SetFolderChooser(FolderChooserFunction chooser)
{
    return std::exchange(InstalledFolderChooser(), std::move(chooser));
}

} // namespace korvanth::gui
