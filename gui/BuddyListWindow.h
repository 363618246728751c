#pragma once
// The buddy list window ("m_buddy_window", the "Contacts" window): one row
// per roster buddy, grouped online, away and offline, a close button and an
// Add button. A left press on a row opens or selects the chat with the
// buddy (GUI command 502), a right press opens the buddy's configuration
// dialog beside the row, Add opens the add-buddy dialog (561). The rows are
// rebuilt from the roster at every refresh.
//
// A row can be thrown away while one of its own handlers still runs (the
// buddy dialog's modal loop goes on delivering presence changes and GUI
// commands, and deleting the buddy refreshes the list): old rows are hidden
// and deleted at idle time, and a row's handler keeps nothing of the row
// across the dialog.

#include <functional>
#include <string>
#include <vector>

#include <wx/scrolwin.h>

#include "gui/CommandButton.h"
#include "gui/HeldWindow.h"
#include "gui/SkinPicture.h"
#include "gui/SkinnedFrame.h"
#include "gui/WindowCloseButton.h"

class wxStaticText;

namespace korvanth::chat {
class BuddyList;
}

namespace korvanth::gui {

// The height of a row; rows are as wide as the list's scrollable area.
inline constexpr int BuddyRowHeight = 35;
inline constexpr int BuddyListWidth = 175;

// The roster indices of the listed buddies in listing order: online (1),
// then away (2), then offline (3), each group ordered by the lower-cased
// nickname compared byte by byte, equal keys in roster order. A buddy with
// any other status is not listed.
std::vector<unsigned> BuddyListOrder(const chat::BuddyList& roster);

// The row picture for a status (1 online, 2 away, anything else offline) on
// a white or a blue row.
std::string BuddyRowTexture(int status, bool white);
// The texts' background on a white or a blue row.
wxColour BuddyRowBackground(bool white);

// Shows the configuration dialog of the roster buddy `jid` modally at
// `screenPoint`. Installed for tests; an empty function restores the
// default, the buddy configuration dialog.
using BuddyDialogOpener = std::function<void(const std::string& jid, const wxPoint& screenPoint)>;
BuddyDialogOpener SetBuddyDialogOpener(BuddyDialogOpener opener);
void OpenBuddyDialog(const std::string& jid, const wxPoint& screenPoint);

// One listed buddy: the row picture with the nickname ("staticText") and
// the transport ("protocolText") on it.
class BuddyRow : public SkinPicture {
public:
    // Row `index` of `list`, at (0, 35 * index).
    BuddyRow(wxWindow* list, int index, int status, bool white, const std::string& jid, const std::string& nickname,
             const std::string& transport);
    ~BuddyRow() override;

    const std::string& GetJid() const { return m_jid; }
    bool IsWhite() const { return m_white; }
    int GetStatus() const { return m_status; }
    wxStaticText* GetNameText() const { return m_name; }
    wxStaticText* GetProtocolText() const { return m_protocol; }
    // The row's picture name.
    const std::string& GetTexture() const { return m_texture; }

    // GUI command 502 with the row's JID.
    void OnLeftDown(wxMouseEvent& event);
    // The buddy's configuration dialog at the row's top-right corner.
    void OnRightDown(wxMouseEvent& event);

private:
    wxStaticText* MakeText(const std::string& text, const wxPoint& position, const std::string& name,
                           const wxColour& background);

    std::string m_jid;
    std::string m_texture;
    int m_status;
    bool m_white;
    wxStaticText* m_name = nullptr;
    wxStaticText* m_protocol = nullptr;

    wxDECLARE_EVENT_TABLE();
};

class BuddyScrollWindow : public wxScrolledWindow {
public:
    // Without a window (the toolkit's run-time class information makes it so).
    BuddyScrollWindow();
    // The list at (18, 30), 183 x 215, named "buddy scroll", filled at once.
    explicit BuddyScrollWindow(wxWindow* parent);
    ~BuddyScrollWindow() override;

    // Throws the rows away (deleted at idle time) and builds them again from
    // the roster, scrolled back to the top.
    void RebuildList();
    // Throws every row away.
    void ClearRows();

    // The current rows, in listing order.
    std::vector<BuddyRow*> GetRows() const;

private:
    void OnPaint(wxPaintEvent& event);

    std::vector<HeldWindow<BuddyRow>> m_rows;
    bool m_white = true;

    wxDECLARE_DYNAMIC_CLASS(BuddyScrollWindow);
    wxDECLARE_EVENT_TABLE();
};

class BuddyListWindow : public SkinnedFrame {
public:
    BuddyListWindow(wxWindow* parent, const std::string& name, const wxPoint& position);
    ~BuddyListWindow() override;

    // Rebuilds the rows from the roster.
    void RefreshBuddies();

    BuddyScrollWindow* GetList() const { return m_list; }

private:
    void OnClose(wxCloseEvent& event);

    HeldWindow<WindowCloseButton> m_close;
    HeldWindow<CommandButton> m_add;
    BuddyScrollWindow* m_list = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
