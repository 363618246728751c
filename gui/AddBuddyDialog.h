#pragma once
// The modal dialog that asks for a new buddy: a name, a nickname and the
// network (AIM, ICQ or the system's own), from which Accept composes the
// buddy's JID. GUI command 561 shows it and, when it ends with Accept,
// sends the roster addition and the subscription request.

#include <optional>
#include <string>
#include <vector>

#include <wx/dialog.h>

class wxChoice;
class wxTextCtrl;

namespace korvanth::gui {

// What Accept makes of the fields: the name trimmed at both ends (empty:
// nothing), the nickname trimmed (empty: the trimmed name, its case kept),
// the JID the name in lower case with its first "@" turned into "%", then
// "@" and the network's server part.
struct BuddyAddress {
    std::string jid;
    std::string nickname;
    bool operator==(const BuddyAddress&) const = default;
};
std::optional<BuddyAddress> ComposeBuddyAddress(const std::string& name, const std::string& nickname,
                                                const std::string& serverPart);

class AddBuddyDialog : public wxDialog {
public:
    static constexpr int AcceptId = 6011;
    static constexpr int CancelId = 6012;

    // Built from the resource "AddBuddyDialog" without a parent, the first
    // network chosen, centred on the screen. The server parts follow the
    // chat connection's server: "aim." + server, "icq." + server, server.
    AddBuddyDialog();
    ~AddBuddyDialog() override;

    // False when the resource or one of its controls is missing: the dialog
    // then has no window and must not be shown.
    bool IsBuilt() const { return m_built; }

    // After ShowModal returned AcceptId.
    const std::string& GetJid() const { return m_jid; }
    const std::string& GetNickname() const { return m_nickname; }

private:
    void OnButton(wxCommandEvent& event);

    bool m_built = false;
    wxTextCtrl* m_nameText = nullptr;
    wxTextCtrl* m_nicknameText = nullptr;
    wxChoice* m_protocol = nullptr;
    std::vector<std::string> m_serverParts;
    std::string m_jid;
    std::string m_nickname;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
