#include "gui/AddBuddyDialog.h"

#include <wx/choice.h>
#include <wx/msgdlg.h>
#include <wx/textctrl.h>

#include "chat/JabberConnection.h"
#include "gui/GuiPorts.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceDialogBuilder.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

wxBEGIN_EVENT_TABLE(AddBuddyDialog, wxDialog)
    EVT_BUTTON(AddBuddyDialog::CancelId, AddBuddyDialog::OnButton)
    EVT_BUTTON(AddBuddyDialog::AcceptId, AddBuddyDialog::OnButton)
wxEND_EVENT_TABLE()

std::optional<BuddyAddress> ComposeBuddyAddress(const std::string& name, const std::string& nickname,
                                                const std::string& serverPart)
{
    const std::string trimmedName = platform::paths::Trimmed(name);
    if (trimmedName.empty())
        return std::nullopt;
    BuddyAddress address;
    address.nickname = platform::paths::Trimmed(nickname);
    if (address.nickname.empty())
        address.nickname = trimmedName;
    std::string user = platform::paths::ToLowerCase(trimmedName);
    const std::size_t at = user.find('@');
    if (at != std::string::npos)
        user[at] = '%';
    address.jid = user + "@" + serverPart;
    return address;
}

AddBuddyDialog::AddBuddyDialog()
{
    // When the resource cannot be loaded, the constructor stops here, so m_built stays false.
    if (!LoadDialogFromResource(*this, nullptr, "AddBuddyDialog"))
        return;
    // Escape answers Cancel, as in every dialog a user knows.
    SetEscapeId(CancelId);
    m_nameText = FindResourceControl<wxTextCtrl>(this, "m_txt_buddy_name");
    m_nicknameText = FindResourceControl<wxTextCtrl>(this, "m_txt_buddy_nickname");
    // The order here has to match the choice's items: item 0 is AIM, item 1 is ICQ and item 2 is
    // the connection's own server.
    const std::string server = GuiPorts::Connection().GetServer();
    m_serverParts = {"aim." + server, "icq." + server, server};
    m_protocol = FindResourceControl<wxChoice>(this, "m_cho_protocol");
    // Starting on item 0 means GetSelection names a network even if the user never touches the
    // choice.
    if (m_protocol != nullptr && m_protocol->GetCount() > 0)
        m_protocol->SetSelection(0);
    Centre(wxBOTH);
    // OnButton's Accept path dereferences all three controls, so it runs only when every one was
    // found.
    m_built = m_nameText != nullptr && m_nicknameText != nullptr && m_protocol != nullptr;
}

AddBuddyDialog::~AddBuddyDialog() = default;

void AddBuddyDialog::OnButton(wxCommandEvent& event)
{
    const int id = event.GetId();
    if (id == AcceptId) {
        // On an unbuilt dialog, Accept does nothing and the dialog stays open.
        if (!m_built)
            return;
        // The server part of the chosen network; the items and the parts
        // run in parallel.
        const int chosen = m_protocol->GetSelection();
        // A selection of wxNOT_FOUND (-1), or one past the parts, falls back to the first network.
        const std::size_t index = chosen >= 0 && static_cast<std::size_t>(chosen) < m_serverParts.size()
                                      ? static_cast<std::size_t>(chosen)
                                      : 0;
        const std::optional<BuddyAddress> address = ComposeBuddyAddress(
            m_nameText->GetValue().utf8_string(), m_nicknameText->GetValue().utf8_string(), m_serverParts[index]);
        // An empty or all-blank name keeps the dialog open and sets neither result.
        if (!address) {
            wxMessageBox("Cannot have an empty buddy name!", "Error!", wxOK | wxCENTRE);
            return;
        }
        m_jid = address->jid;
        m_nickname = address->nickname;
    }
    // Both Cancel and a successful Accept end with the button's id as the return code.
    if (IsModal())
        EndModal(id);
    else
        SetReturnCode(id);
}

} // namespace korvanth::gui
