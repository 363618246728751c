#include "gui/NewVersionUpdate.h"

#include <wx/textctrl.h>

#include "chat/PeerText.h"
#include "gui/platform/UrlOpener.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceDialogBuilder.h"

namespace korvanth::gui {

wxBEGIN_EVENT_TABLE(NewVersionUpdate, wxDialog)
    EVT_BUTTON(NewVersionUpdate::SkipId, NewVersionUpdate::OnButton)
    EVT_BUTTON(NewVersionUpdate::DownloadId, NewVersionUpdate::OnButton)
    EVT_CLOSE(NewVersionUpdate::OnClose)
wxEND_EVENT_TABLE()

NewVersionUpdate::NewVersionUpdate(wxWindow* parent, const std::string& message, const std::string& address)
    : m_address(address)
{
    m_built = LoadDialogFromResource(*this, parent, "NewVersionUpdate");
    if (!m_built)
        return;
    // Looked up in this dialog only: the accept dialog has a control of the
    // same name.
    m_message = FindResourceControl<wxTextCtrl>(this, "m_txt_message");
    if (m_message != nullptr)
        m_message->SetValue(wxString::FromUTF8(chat::IsolatedPeerText(message)));
    Centre(wxBOTH);
    KeepAboveOnceShown(*this);
}

NewVersionUpdate::~NewVersionUpdate() = default;

void NewVersionUpdate::OnButton(wxCommandEvent& event)
{
    // A refused or failed address is logged by the opener; the notice
    // closes all the same.
    if (event.GetId() == DownloadId)
        OpenWebPage(m_address);
    Close(true);
}

void NewVersionUpdate::OnClose(wxCloseEvent&)
{
    Destroy();
}

} // namespace korvanth::gui
