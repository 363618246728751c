#pragma once
// The modal dialog that edits one roster buddy: block its messages, choose
// the avatar shown for a buddy of another network, or delete the buddy. The
// buddy list window shows it at the right end of the buddy's row.
//
// The dialog keeps the buddy's JID, never the roster entry: its modal loop
// goes on delivering GUI commands and stanzas, which may remove the buddy
// meanwhile. Accept looks the buddy up again and ends without effect when
// it is gone.

#include <optional>
#include <string>

#include <wx/dialog.h>

#include "client/services/ResourcePaths.h"

class wxCheckBox;
class wxChoice;

namespace korvanth::gui {

// Where a dialog of `size` asked for at `position` goes on a desktop of
// `desktop` (none: unknown, the position stays): x < 0 becomes 0, else an x
// whose dialog would reach beyond the desktop's width becomes width - w;
// the same for y with the height.
wxPoint KeepInsideDesktop(const wxPoint& position, const wxSize& size, const std::optional<wxSize>& desktop);

class BuddyConfigDialog : public wxDialog {
public:
    static constexpr int AcceptId = 6022;
    static constexpr int CancelId = 6023;
    static constexpr int DeleteBoxId = 6024;

    // Built from the resource "BuddyConfigDialog" without a parent for the
    // roster buddy `jid` names, at `position` (screen coordinates) kept
    // inside the desktop: the block box shows the blocked flag, the avatar
    // choice lists the avatar catalogue with the buddy's avatar chosen, and
    // is enabled for a buddy of another network only.
    BuddyConfigDialog(const std::string& jid, const wxPoint& position);
    ~BuddyConfigDialog() override;

    // False when the JID names no roster buddy or the resource or one of
    // its controls is missing: the dialog then has no window and must not
    // be shown.
    bool IsBuilt() const { return m_built; }

    // The stored JID of the buddy being edited.
    const std::string& GetJid() const { return m_jid; }

private:
    void OnButton(wxCommandEvent& event);
    void OnDeleteBox(wxCommandEvent& event);
    void Accept();
    void End(int code);

    bool m_built = false;
    std::string m_jid;
    wxCheckBox* m_blockBox = nullptr;
    wxChoice* m_avatarChoice = nullptr;
    wxCheckBox* m_deleteBox = nullptr;
    client::AvatarCatalogue m_avatars;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
