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

AcceptFileDialog::AcceptFileDialog(const std::string& message, const std::string& fileName, const std::string& sender,
                                   wxWindow* parent)
    : m_fileName(fileName)
{
    m_built = LoadDialogFromResource(*this, parent, "AcceptFileDialog");
    if (!m_built)
        return;
    // Escape and the close box answer Cancel.
    SetEscapeId(CancelId);
    // Looked up in this dialog only: the new-version notice has a control
    // of the same name.
    m_message = FindResourceControl<wxStaticText>(this, "m_txt_message");
    if (m_message != nullptr) {
        // Every line as wide as the dialog, and as many lines as fit above
        // the buttons, whatever the buddy sent.
        const wxString text = wxString::FromUTF8(FileOfferText(message, fileName, sender));
        const int left = m_message->GetPosition().x;
        const auto* accept = FindResourceControl<wxWindow>(this, "m_btn_accept");
        const int bottom = accept != nullptr ? accept->GetPosition().y : GetClientSize().y;
        wxScreenDC dc;
        dc.SetFont(m_message->GetFont());
        const int lines = std::max(1, (bottom - m_message->GetPosition().y) / std::max(1, dc.GetCharHeight()));
        m_message->SetLabelText(FittedLines(text, dc, GetClientSize().x - 2 * left, lines));
    }
    CentreOnScreen(wxBOTH);
}

AcceptFileDialog::~AcceptFileDialog() = default;

AcceptFileOffer::~AcceptFileOffer()
{
    m_waiting.clear();
    if (AcceptFileDialog* dialog = m_dialog.get()) {
        dialog->OnAnswered(nullptr);
        dialog->Destroy();
    }
}

void AcceptFileOffer::ShowFileOffer(const std::string& file, const std::string& message, const std::string& sender,
                                    Accepted accepted)
{
    // One answer for one file from one buddy, however often it is offered.
    const auto same = [&](const Offer& offer) { return offer.file == file && offer.sender == sender; };
    if ((m_shown && same(*m_shown)) || std::any_of(m_waiting.begin(), m_waiting.end(), same)) {
        client::DebugLog::Instance() << "File offer from " << sender << " already waits: " << file << std::endl;
        return;
    }
    m_waiting.push_back({file, message, sender, std::move(accepted)});
    ShowNext();
}

void AcceptFileOffer::ShowNext()
{
    // A dialog that went with its frame was never answered: declined.
    if (m_shown && !m_dialog)
        m_shown.reset();
    while (!m_shown && !m_waiting.empty()) {
        Offer offer = std::move(m_waiting.front());
        m_waiting.pop_front();
        auto* dialog = new AcceptFileDialog(offer.message, offer.file, offer.sender, GuiPorts::Shell().GetHostFrame());
        if (!dialog->IsBuilt()) {
            client::DebugLog::Instance() << "File offer from " << offer.sender << ": the dialog could not be built"
                                         << std::endl;
            dialog->Destroy();
            continue;
        }
        m_shown = std::move(offer);
        m_dialog = dialog;
        dialog->OnAnswered([this](int result) { Answered(result); });
        // The user may be typing a line: the keyboard stays where it is.
        dialog->ShowWithoutActivating();
    }
}

void AcceptFileOffer::Answered(int result)
{
    AcceptFileDialog* dialog = m_dialog.get();
    const std::optional<std::string> localPath = dialog != nullptr ? dialog->GetLocalPath() : std::nullopt;
    if (dialog != nullptr)
        dialog->Destroy();
    m_dialog = nullptr;
    std::optional<Offer> offer = std::move(m_shown);
    m_shown.reset();
    if (offer && result == AcceptFileDialog::AcceptId && localPath && offer->accepted)
        offer->accepted(*localPath);
    ShowNext();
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
    if (IsModal()) {
        EndModal(result);
        return;
    }
    SetReturnCode(result);
    Hide();
    if (m_answered)
        m_answered(result);
}

} // namespace korvanth::gui
