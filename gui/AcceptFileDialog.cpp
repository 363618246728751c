#include "gui/AcceptFileDialog.h"

#include <algorithm>
#include <ostream>

#include <wx/dcscreen.h>
#include <wx/filename.h>
#include <wx/frame.h>
#include <wx/msgdlg.h>
#include <wx/stattext.h>

#include "chat/PeerText.h"
#include "client/base/DebugLog.h"
#include "gui/Choosers.h"
#include "gui/TextFitting.h"
#include "gui/platform/WindowLookup.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceDialogBuilder.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

constexpr const char* Caption = "Download File";
constexpr const char* Dashes = "-----------------";

} // namespace

bool IsReceivableFileName(const std::string& name)
{
    return platform::paths::IsPlainFileName(name) && name.find(',') == std::string::npos;
}

std::optional<std::string> FolderProblem(const std::string& folder)
{
    // The companion link cannot carry a path with a comma.
    if (folder.find(',') != std::string::npos)
        return "its path contains ','";
    const wxString path = wxString::FromUTF8(folder);
    if (!wxFileName::DirExists(path))
        return "it is not a folder";
    if (!wxFileName::IsDirWritable(path))
        return "it cannot be written to";
    return std::nullopt;
}

std::string FileOfferText(const std::string& message, const std::string& fileName, const std::string& sender)
{
    return std::string(Dashes) + "\n" + "From: " + chat::IsolatedPeerText(sender) + "\n" +
           "File: " + chat::IsolatedPeerText(fileName) + "\n" + Dashes + "\n\n" + chat::IsolatedPeerText(message);
}

wxBEGIN_EVENT_TABLE(AcceptFileDialog, wxDialog)
    EVT_BUTTON(AcceptFileDialog::AcceptId, AcceptFileDialog::OnButton)
    EVT_BUTTON(AcceptFileDialog::CancelId, AcceptFileDialog::OnButton)
wxEND_EVENT_TABLE()

AcceptFileDialog::AcceptFileDialog(const std::string& message, const std::string& fileName, const std::string& sender)
    : m_fileName(fileName)
{
    m_built = LoadDialogFromResource(*this, nullptr, "AcceptFileDialog");
    if (!m_built)
        return;
    // Looked up in this dialog only: the new-version notice has a control
    // of the same name.
    m_message = FindResourceControl<wxStaticText>(this, "m_txt_message");
    if (m_message != nullptr)
        m_message->SetLabelText(wxString::FromUTF8(FileOfferText(message, fileName, sender)));
    Centre(wxBOTH);
}

AcceptFileDialog::~AcceptFileDialog() = default;

std::optional<std::string> AcceptFileDialog::Ask(const std::string& fileName, const std::string& message,
                                                 const std::string& sender)
{
    AcceptFileDialog dialog(message, fileName, sender);
    if (!dialog.IsBuilt()) {
        client::DebugLog::Instance() << "File offer from " << sender << ": the dialog could not be built" << std::endl;
        return std::nullopt;
    }
    if (dialog.ShowModal() != AcceptId)
        return std::nullopt;
    return dialog.GetLocalPath();
}

std::optional<std::string> AcceptFileOffer::ShowFileOffer(const std::string& file, const std::string& message,
                                                          const std::string& sender)
{
    return AcceptFileDialog::Ask(file, message, sender);
}

std::optional<std::string> AcceptFileDialog::ChooseLocalPath()
{
    if (!IsReceivableFileName(m_fileName)) {
        wxMessageBox("This file cannot be received: its name is not a plain file name.", Caption, wxOK | wxICON_ERROR,
                     this);
        return std::nullopt;
    }
    const wxString name = wxString::FromUTF8(m_fileName);
    while (true) {
        const std::optional<std::string> folder = ChooseFolder("Choose a directory to save: " + m_fileName);
        if (!folder)
            return std::nullopt;
        if (const std::optional<std::string> problem = FolderProblem(*folder)) {
            wxMessageBox(
                wxString::FromUTF8("Files cannot be saved into that folder: " + *problem + ". Please choose another."),
                Caption, wxOK | wxICON_ERROR, this);
            continue;
        }
        const wxFileName target(wxString::FromUTF8(*folder), name);
        if (target.Exists() && wxMessageBox(name + " already exists in that folder. Replace it?", Caption,
                                            wxYES_NO | wxICON_QUESTION, this) != wxYES)
            continue;
        return target.GetFullPath().utf8_string();
    }
}

void AcceptFileDialog::OnButton(wxCommandEvent& event)
{
    int result = event.GetId();
    if (result == AcceptId) {
        m_localPath = ChooseLocalPath();
        if (!m_localPath)
            result = CancelId;
    }
    // Later lookups of the message control must not find this dying one.
    if (m_message != nullptr) {
        m_message->SetLabelText(wxEmptyString);
        m_message->SetName(DestroyedWindowName);
    }
    EndModal(result);
}

} // namespace korvanth::gui
