#pragma once
// The accept dialog of a buddy's file offer ("AcceptFileDialog", built from
// its resource description, shown modally): who sent which file with what
// message, Accept and Cancel. Accept asks for the folder to save into and
// gives the local path the download goes to: the folder and the offered
// name, when that name is a plain file name, the folder can take the file
// and an existing file there may be replaced.

#include <optional>
#include <string>

#include <wx/dialog.h>

#include "gui/GuiPorts.h"

class wxStaticText;

namespace korvanth::gui {

// Whether an offered name can be saved as it is: a plain file name (no
// folder part, no "..", no leading '.', no control character) without ','
// (which the companion link could not carry).
bool IsReceivableFileName(const std::string& name);

// Why files cannot be saved into `folder` ("its path contains ','", ...),
// or nothing when they can.
std::optional<std::string> FolderProblem(const std::string& folder);

// The dialog's text: a line of 17 dashes, "From: " and the sender, "File: "
// and the file name, 17 dashes again, an empty line, then the message.
std::string FileOfferText(const std::string& message, const std::string& fileName, const std::string& sender);

class AcceptFileDialog : public wxDialog {
public:
    static constexpr int AcceptId = 102;
    static constexpr int CancelId = 103;

    // Built without a parent and centred on the screen.
    AcceptFileDialog(const std::string& message, const std::string& fileName, const std::string& sender);
    ~AcceptFileDialog() override;

    bool IsBuilt() const { return m_built; }
    // After Accept: the folder chosen, joined with the file name.
    const std::optional<std::string>& GetLocalPath() const { return m_localPath; }

    // Shows the offer modally; the local path to save it at, or nothing
    // when it was declined (or the dialog could not be built).
    static std::optional<std::string> Ask(const std::string& fileName, const std::string& message,
                                          const std::string& sender);

private:
    void OnButton(wxCommandEvent& event);
    // The folder loop of Accept: the path, or nothing when cancelled.
    std::optional<std::string> ChooseLocalPath();

    std::string m_fileName;
    std::optional<std::string> m_localPath;
    wxStaticText* m_message = nullptr;
    bool m_built = false;

    wxDECLARE_EVENT_TABLE();
};

// The accept dialog behind the file-offer port, which the program installs
// at start-up (GuiPorts::Install): what GUI command 700 shows.
class AcceptFileOffer : public FileOfferPort {
public:
    std::optional<std::string> ShowFileOffer(const std::string& file, const std::string& message,
                                             const std::string& sender) override;
};

} // namespace korvanth::gui
