/*
 * Edits one roster buddy in a modal dialog. The constructor looks the buddy up by JID, fills the
 * block box and the avatar choice from it, and places the dialog inside the desktop with
 * KeepInsideDesktop. OnButton sends Accept to Accept only on a built dialog; every other press
 * ends with CancelId. Accept looks the buddy up again and then either asks for its deletion or
 * applies the block flag and the avatar. OnDeleteBox greys out the other two controls while
 * deletion is ticked.
 */
#include "gui/BuddyConfigDialog.h"

#include <ostream>

#include <wx/checkbox.h>
#include <wx/choice.h>

#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "gui/GuiPorts.h"
#include "gui/resource/ResourceControls.h"
#include "gui/resource/ResourceDialogBuilder.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

wxBEGIN_EVENT_TABLE(BuddyConfigDialog, wxDialog)
    EVT_BUTTON(BuddyConfigDialog::AcceptId, BuddyConfigDialog::OnButton)
    EVT_BUTTON(BuddyConfigDialog::CancelId, BuddyConfigDialog::OnButton)
    EVT_CHECKBOX(BuddyConfigDialog::DeleteBoxId, BuddyConfigDialog::OnDeleteBox)
wxEND_EVENT_TABLE()

wxPoint KeepInsideDesktop(const wxPoint& position, const wxSize& size, const std::optional<wxSize>& desktop)
{
    // For example, position (900, -10) with size (200, 150) on a 1024 x 768 desktop gives (824,
    // 0).
    if (!desktop)
        return position;
    wxPoint placed = position;
    if (placed.x < 0)
        placed.x = 0;
    else if (placed.x + size.x > desktop->x)
        placed.x = desktop->x - size.x;
    if (placed.y < 0)
        placed.y = 0;
    else if (placed.y + size.y > desktop->y)
        placed.y = desktop->y - size.y;
    return placed;
}

BuddyConfigDialog::BuddyConfigDialog(const std::string& jid, const wxPoint& position)
{
    // For an unknown JID, the constructor logs it and returns with m_jid empty and the dialog
    // unbuilt.
    const chat::Buddy* buddy = chat::BuddyList::Instance().Find(jid);
    if (buddy == nullptr) {
        client::DebugLog::Instance() << "Buddy configuration: no buddy " << jid << std::endl;
        return;
    }
    // Only the JID is kept, not the pointer, because the roster may change while the dialog is
    // open.
    m_jid = buddy->GetJid();
    if (!LoadDialogFromResource(*this, nullptr, "BuddyConfigDialog"))
        return;
    // Escape answers Cancel, as in every dialog a user knows.
    SetEscapeId(CancelId);
    m_blockBox = FindResourceControl<wxCheckBox>(this, "m_cb_block");
    m_avatarChoice = FindResourceControl<wxChoice>(this, "m_cho_avatar");
    m_deleteBox = FindResourceControl<wxCheckBox>(this, "m_cb_delete_buddy");
    if (m_blockBox == nullptr || m_avatarChoice == nullptr || m_deleteBox == nullptr)
        return;

    m_blockBox->SetValue(buddy->IsBlocked());
    // The catalogue maps each description to a file path. Items are appended in the catalogue's
    // own order, so index follows the choice's positions.
    m_avatars = client::BuildAvatarCatalogue();
    int selected = 0;
    int index = 0;
    bool matched = false;
    for (const auto& [description, path] : m_avatars) {
        m_avatarChoice->Append(wxString::FromUTF8(description));
        // The first path that matches the buddy's avatar file, ignoring case, is selected. With no
        // match, item 0 is selected.
        if (!matched && platform::paths::SameNameIgnoringCase(path, buddy->GetAvatarFile())) {
            selected = index;
            matched = true;
        }
        ++index;
    }
    // With an empty catalogue, nothing is selected, and Accept then sees wxNOT_FOUND and leaves
    // the avatar alone.
    if (!m_avatars.empty())
        m_avatarChoice->SetSelection(selected);
    m_avatarChoice->Enable(!buddy->IsNative());

    int width = 0;
    int height = 0;
    std::optional<wxSize> desktop;
    // When the desktop size is unknown, the requested position is used as it is.
    if (client::ResourcePaths::Instance().GetDesktopSize(&width, &height))
        desktop = wxSize(width, height);
    Move(KeepInsideDesktop(position, GetSize(), desktop));
    m_built = true;
}

BuddyConfigDialog::~BuddyConfigDialog() = default;

void BuddyConfigDialog::End(int code)
{
    if (IsModal())
        EndModal(code);
    else
        SetReturnCode(code);
}

void BuddyConfigDialog::OnButton(wxCommandEvent& event)
{
    // On an unbuilt dialog, Accept also just cancels, because the controls may be null.
    if (event.GetId() == AcceptId && m_built)
        Accept();
    else
        End(CancelId);
}

void BuddyConfigDialog::Accept()
{
    chat::Buddy* buddy = chat::BuddyList::Instance().Find(m_jid);
    if (buddy == nullptr) {
        // Removed while the dialog was open.
        client::DebugLog::Instance() << "Buddy configuration: " << m_jid << " is gone" << std::endl;
        End(CancelId);
        return;
    }
    // Deletion takes priority: the block box and the avatar choice are ignored.
    if (m_deleteBox->GetValue()) {
        // The command removes the buddy; nothing of it is touched after.
        const std::string jid = m_jid;
        chat::ChatPorts::Gui().OnCommand(562, jid.c_str(), 0);
        End(AcceptId);
        return;
    }
    // The block flag is written on every Accept. A blocked buddy also loses any pending file
    // offers.
    buddy->SetBlocked(m_blockBox->GetValue());
    if (buddy->IsBlocked())
        GuiPorts::FileOffer().WithdrawOffersFrom(m_jid);
    const int chosen = m_avatarChoice->GetSelection();
    // A native buddy's avatar is never changed here, even if the choice was somehow altered.
    if (!buddy->IsNative() && chosen != wxNOT_FOUND) {
        // The entry is found through the shown description. If nothing matches, neither the
        // settings nor the buddy are touched.
        const auto found = m_avatars.find(m_avatarChoice->GetString(static_cast<unsigned>(chosen)).utf8_string());
        if (found != m_avatars.end()) {
            // The avatar file is stored in the settings under the buddy's JID, then set on the
            // live buddy.
            client::Settings::Instance().WriteString(client::SETTINGS_BUDDY_AVATAR_FILES, m_jid.c_str(),
                                                     found->second.c_str());
            buddy->SetAvatarFile(found->second);
        }
    }
    // Only the edited buddy's figure is reloaded (native or not): the others,
    // and the current buddy's place in the scene, stay as they are.
    chat::ChatPorts::Scene().NotifyBuddyAvatarChanged(*buddy);
    End(AcceptId);
}

void BuddyConfigDialog::OnDeleteBox(wxCommandEvent&)
{
    // The controls may be null on an unbuilt dialog.
    if (!m_built)
        return;
    const bool deleting = m_deleteBox->GetValue();
    m_blockBox->Enable(!deleting);
    m_avatarChoice->Enable(!deleting);
}

} // namespace korvanth::gui
