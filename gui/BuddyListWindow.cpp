#include "gui/BuddyListWindow.h"

#include <algorithm>
#include <array>
#include <utility>

#include <wx/app.h>
#include <wx/dcclient.h>
#include <wx/dcscreen.h>
#include <wx/stattext.h>

#include "chat/BuddyList.h"
#include "gui/BuddyConfigDialog.h"
#include "gui/GuiCommandListener.h"
#include "gui/SkinnedImage.h"
#include "gui/TextFitting.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui {

namespace {

const wxColour ListBackground(64, 64, 64);
// Between a row's texts and the list's visible right edge.
constexpr int TextRightMargin = 3;
const wxColour BlueRow(237, 243, 254);
const wxColour WhiteRow(255, 255, 255);

BuddyDialogOpener& InstalledOpener()
{
    static BuddyDialogOpener opener;
    return opener;
}

// The dialog keeps the JID and looks the buddy up again when it is
// accepted: its modal loop may remove the buddy meanwhile.
void ShowBuddyConfigDialog(const std::string& jid, const wxPoint& screenPoint)
{
    BuddyConfigDialog dialog(jid, screenPoint);
    if (dialog.IsBuilt())
        dialog.ShowModal();
}

} // namespace

std::vector<unsigned> BuddyListOrder(const chat::BuddyList& roster)
{
    struct Entry {
        std::string key;
        unsigned index;
    };
    std::array<std::vector<Entry>, 3> groups;
    for (unsigned i = 0; i < roster.GetCount(); ++i) {
        const chat::Buddy* buddy = roster.GetBuddy(i);
        const int status = buddy->GetStatus();
        if (status >= 1 && status <= 3)
            groups[static_cast<std::size_t>(status - 1)].push_back(
                {platform::paths::ToLowerCase(buddy->GetNickname()), i});
    }
    std::vector<unsigned> order;
    for (std::vector<Entry>& group : groups) {
        // std::string compares as unsigned bytes.
        std::stable_sort(group.begin(), group.end(), [](const Entry& a, const Entry& b) { return a.key < b.key; });
        for (const Entry& entry : group)
            order.push_back(entry.index);
    }
    return order;
}

std::string BuddyRowTexture(int status, bool white)
{
    const char* state = status == 1 ? "Online" : status == 2 ? "Idle" : "Offline";
    return std::string("IMG_BDY_") + state + (white ? "_White.tga" : "_Blue.tga");
}

wxColour BuddyRowBackground(bool white)
{
    return white ? WhiteRow : BlueRow;
}

BuddyDialogOpener SetBuddyDialogOpener(BuddyDialogOpener opener)
{
    return std::exchange(InstalledOpener(), std::move(opener));
}

void OpenBuddyDialog(const std::string& jid, const wxPoint& screenPoint)
{
    const BuddyDialogOpener opener = InstalledOpener();
    if (opener)
        opener(jid, screenPoint);
    else
        ShowBuddyConfigDialog(jid, screenPoint);
}

// ---- BuddyRow ----------------------------------------------------------------------

wxBEGIN_EVENT_TABLE(BuddyRow, SkinPicture)
    EVT_LEFT_DOWN(BuddyRow::OnLeftDown)
    EVT_RIGHT_DOWN(BuddyRow::OnRightDown)
wxEND_EVENT_TABLE()

BuddyRow::BuddyRow(wxWindow* list, int index, int status, bool white, const std::string& jid,
                   const std::string& nickname, const std::string& transport)
    : m_jid(jid), m_texture(BuddyRowTexture(status, white)), m_status(status), m_white(white)
{
    const wxColour background = BuddyRowBackground(white);
    // A row whose picture is missing still lists its buddy, on a plain box.
    const wxImage picture = BoxPicture(m_texture, wxSize(BuddyListWidth, BuddyRowHeight), background);
    if (!CreatePictureControl(this, list, "BTN_BDY_Buddy", wxPoint(0, BuddyRowHeight * index), picture))
        return;
    // The texts lie on the row, where the row hands their presses on to
    // its own handlers (a press on a text never reaches the row by itself).
    m_name = MakeText(nickname, wxPoint(30, 10), "staticText", background);
    m_protocol = MakeText(transport, wxPoint(3, 22), "protocolText", background);
}

BuddyRow::~BuddyRow() = default;

wxStaticText* BuddyRow::MakeText(const std::string& text, const wxPoint& position, const std::string& name,
                                 const wxColour& background)
{
    auto* label = new wxStaticText(this, wxID_ANY, wxEmptyString, position, wxDefaultSize, 0, wxString::FromUTF8(name));
    // The row's places are laid out for the plain 8-point face: in this
    // toolkit's larger default the name runs past the list's right edge and
    // the transport past the row's bottom. A buddy's text is shown as sent
    // (no '&' is taken for a mnemonic), cut with an ellipsis where the list's
    // visible right edge (or the row's, when that comes first) ends it; the
    // label takes the shown text's size in that face (the toolkit keeps the
    // old font's size for a while).
    label->SetFont(PlainTextFont());
    wxScreenDC dc;
    dc.SetFont(label->GetFont());
    const int room = std::min(GetSize().x, GetParent()->GetClientSize().x) - position.x - TextRightMargin;
    label->SetLabelText(FittedLabel(wxString::FromUTF8(text), dc, room));
    const wxSize extent = label->GetTextExtent(label->GetLabel());
    label->SetSize(std::max(0, std::min(extent.x + 1, room)), extent.y);
    label->SetForegroundColour(*wxBLACK);
    label->SetBackgroundColour(background);
    label->Bind(wxEVT_LEFT_DOWN, &BuddyRow::OnLeftDown, this);
    label->Bind(wxEVT_RIGHT_DOWN, &BuddyRow::OnRightDown, this);
    return label;
}

void BuddyRow::OnLeftDown(wxMouseEvent&)
{
    const std::string jid = m_jid;
    chat::ChatPorts::Gui().OnCommand(502, jid.c_str(), static_cast<int>(jid.size()));
}

void BuddyRow::OnRightDown(wxMouseEvent&)
{
    const std::string jid = m_jid;
    wxWindow* list = GetParent();
    const wxPoint corner = list->ClientToScreen(GetPosition() + wxPoint(GetSize().x, 0));
    // The dialog's modal loop may throw this row away (and delete it at
    // idle time): nothing of the row is touched after it.
    OpenBuddyDialog(jid, corner);
}

// ---- BuddyScrollWindow ----------------------------------------------------------------

wxIMPLEMENT_DYNAMIC_CLASS(BuddyScrollWindow, wxScrolledWindow);

wxBEGIN_EVENT_TABLE(BuddyScrollWindow, wxScrolledWindow)
    EVT_PAINT(BuddyScrollWindow::OnPaint)
wxEND_EVENT_TABLE()

BuddyScrollWindow::BuddyScrollWindow() = default;

BuddyScrollWindow::BuddyScrollWindow(wxWindow* parent)
{
    // The vertical scroll bar appears when the rows outgrow the list (this
    // toolkit makes none without the style).
    if (!Create(parent, wxID_ANY, wxPoint(18, 30), wxSize(183, 215), wxVSCROLL, "buddy scroll"))
        return;
    SetBackgroundColour(ListBackground);
    SetCursor(wxCursor(wxCURSOR_HAND));
    RebuildList();
}

BuddyScrollWindow::~BuddyScrollWindow() = default;

void BuddyScrollWindow::ClearRows()
{
    for (HeldWindow<BuddyRow>& held : m_rows) {
        BuddyRow* row = held.Get();
        if (row == nullptr || !row->HasNativeWindow())
            continue;
        // Its handler may be running below the caller: the row goes at
        // idle time (or with this window, when that comes first).
        row->Hide();
        wxTheApp->ScheduleForDestruction(row);
    }
    m_rows.clear();
}

void BuddyScrollWindow::RebuildList()
{
    if (GetHandle() == nullptr)
        return;
    ClearRows();
    Scroll(0, 0);
    m_white = true;
    const chat::BuddyList& roster = chat::BuddyList::Instance();
    const std::vector<unsigned> order = BuddyListOrder(roster);
    m_rows.reserve(order.size());
    int index = 0;
    for (unsigned i : order) {
        const chat::Buddy* buddy = roster.GetBuddy(i);
        m_white = !m_white;
        m_rows.emplace_back(new BuddyRow(this, index++, buddy->GetStatus(), m_white, buddy->GetJid(),
                                         buddy->GetNickname(), buddy->GetTransport()));
    }
    // Every roster entry counts, listed or not.
    SetVirtualSize(BuddyListWidth, BuddyRowHeight * static_cast<int>(roster.GetCount()));
    SetScrollRate(10, 10);
    Scroll(0, 0);
}

std::vector<BuddyRow*> BuddyScrollWindow::GetRows() const
{
    std::vector<BuddyRow*> rows;
    for (const HeldWindow<BuddyRow>& held : m_rows)
        if (held)
            rows.push_back(held.Get());
    return rows;
}

void BuddyScrollWindow::OnPaint(wxPaintEvent&)
{
    // The rows cover the list: nothing to draw.
    wxPaintDC dc(this);
}

// ---- BuddyListWindow ----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(BuddyListWindow, SkinnedFrame)
    EVT_CLOSE(BuddyListWindow::OnClose)
wxEND_EVENT_TABLE()

BuddyListWindow::BuddyListWindow(wxWindow* parent, const std::string& name, const wxPoint& position)
    : SkinnedFrame(parent, name, position, "textures/gui/BDR_BDY_")
{
    if (!HasNativeWindow())
        return;
    SetBackgroundColour(ListBackground);
    m_close.Hold(
        new WindowCloseButton(this, "BTN_BDY_Close", wxPoint(184, 5), "BTN_About_Close.tga", "BTN_About_Close_HL.tga"));
    m_close->Show();
    m_close->Raise();
    m_add.Hold(
        new CommandButton(this, "BTN_BDY_Add", "BTN_BDY_Add.tga", "BTN_BDY_Add_HL.tga", 13, 250, 561, nullptr, 0));
    m_add->Show();
    m_add->Raise();
    m_list = new BuddyScrollWindow(this);
    m_list->Show();
    m_list->Raise();
}

BuddyListWindow::~BuddyListWindow() = default;

void BuddyListWindow::RefreshBuddies()
{
    if (m_list != nullptr)
        m_list->RebuildList();
}

void BuddyListWindow::OnClose(wxCloseEvent&)
{
    Destroy();
}

} // namespace korvanth::gui
