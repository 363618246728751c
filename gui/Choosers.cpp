#include "gui/Choosers.h"

#include <utility>

#include <wx/dirdlg.h>
#include <wx/filedlg.h>

namespace korvanth::gui {

namespace {

std::optional<std::string> ToolkitFileChooser(const std::string& title, const std::string& folder,
                                              const std::string& file, const std::string& wildcard)
{
    wxFileDialog chooser(nullptr, wxString::FromUTF8(title), wxString::FromUTF8(folder), wxString::FromUTF8(file),
                         wxString::FromUTF8(wildcard), wxFD_OPEN);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return std::nullopt;
    return chooser.GetPath().utf8_string();
}

std::optional<std::string> ToolkitFolderChooser(const std::string& title)
{
    wxDirDialog chooser(nullptr, wxString::FromUTF8(title), wxEmptyString, wxDD_DEFAULT_STYLE);
    if (chooser.ShowModal() != wxID_OK || chooser.GetPath().empty())
        return std::nullopt;
    return chooser.GetPath().utf8_string();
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
