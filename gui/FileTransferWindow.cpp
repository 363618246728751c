#include "gui/FileTransferWindow.h"

#include <algorithm>

#include <wx/combobox.h>
#include <wx/filedlg.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

#include "chat/BuddyList.h"
#include "chat/JabberConnection.h"
#include "gui/Choosers.h"
#include "gui/GuiPorts.h"
#include "gui/TextFitting.h"

namespace korvanth::gui {

namespace {

// Where the help text starts; a refusal takes its place.
const wxPoint HelpTextPosition(26, 123);

} // namespace

std::vector<std::string> FileRecipients(const chat::BuddyList& roster)
{
    std::vector<std::string> recipients;
    for (unsigned i = 0; i < roster.GetCount(); ++i) {
        const chat::Buddy* buddy = roster.GetBuddy(i);
        if (buddy->IsOnline() && buddy->GetTransport() == "KOR")
            recipients.push_back(buddy->GetJid());
    }
    return recipients;
}

std::string UploadDescription(const std::string& message)
{
    std::string text = message;
    std::replace(text.begin(), text.end(), ',', ';');
    return "." + text + ".";
}

// ---- FileSendButton ----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(FileSendButton, SkinnedButton)
    EVT_LEFT_DOWN(FileSendButton::OnLeftDown)
wxEND_EVENT_TABLE()

FileSendButton::FileSendButton(FileTransferWindow* window, const std::string& name, const wxPoint& position,
                               const std::string& texture, const std::string& highlightTexture)
    : SkinnedButton(window, name, position, texture, highlightTexture), m_window(window)
{
}

FileSendButton::~FileSendButton() = default;

void FileSendButton::OnLeftDown(wxMouseEvent&)
{
    m_window->OnSend();
}

// ---- FileTransferWindow ----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(FileTransferWindow, SkinnedFrame)
    EVT_CLOSE(FileTransferWindow::OnClose)
wxEND_EVENT_TABLE()

FileTransferWindow::FileTransferWindow(wxWindow* parent, const std::string& name, const wxPoint& position)
    : SkinnedFrame(parent, name, position, "textures/gui/BDR_TXR_")
{
    if (!HasNativeWindow())
        return;
    m_close.Hold(
        new WindowCloseButton(this, "BTN_FTX_Close", wxPoint(274, 5), "BTN_About_Close.tga", "BTN_About_Close_HL.tga"));
    m_close->Show();
    m_close->Raise();
    m_send.Hold(new FileSendButton(this, "BTN_TXR_Send", wxPoint(22, 209), "BTN_TXR_Send.tga", "BTN_TXR_Send_HL.tga"));
    m_send->Show();
    m_send->Raise();

    // The labels made below take the window's text colour, white: they
    // stand on the dark grey of the skinned lists (the buddy list's), which
    // keeps them readable.
    SetBackgroundColour(FileTransferBackground);
    SetForegroundColour(*wxWHITE);
    m_message = new wxTextCtrl(this, wxID_ANY, "Enter Message Here", wxPoint(104, 37), wxSize(180, 54), wxTE_MULTILINE,
                               wxDefaultValidator, "m_ftx_message");
    // The boxes' sizes hold a buddy's address in the plain face; this
    // toolkit's larger default cuts it.
    m_message->SetFont(PlainTextFont());
    wxArrayString jids;
    for (const std::string& jid : FileRecipients(chat::BuddyList::Instance()))
        jids.Add(wxString::FromUTF8(jid));
    m_recipients =
        new wxComboBox(this, wxID_ANY, jids.empty() ? wxString() : jids[0], wxPoint(104, 99), wxSize(182, 18), jids,
                       wxCB_READONLY | wxCB_DROPDOWN, wxDefaultValidator, "m_ftx_buddies");
    m_recipients->SetFont(PlainTextFont());
    if (!jids.empty())
        m_recipients->SetSelection(0);
    AddLabelFor("Message  : ", m_message);
    AddLabelFor("Send To  : ", m_recipients);
    m_help = MakeLabel(FileTransferHelpText, 8, HelpTextPosition, 0);
}

FileTransferWindow::~FileTransferWindow() = default;

void FileTransferWindow::OnSend()
{
    if (!HasNativeWindow())
        return;
    // Read before the chooser: its modal loop may close this window.
    const std::string message = m_message->GetValue().utf8_string();
    const std::string recipient = m_recipients->GetValue().utf8_string();
    wxWeakRef<FileTransferWindow> self(this);
    const std::optional<std::string> path = ChooseFile("Choose a file", ".", "", wxFileSelectorDefaultWildcardStr);
    // A file that was not taken keeps the window as the user left it, to
    // send again, and the window says why (the line in the console is
    // under it).
    const std::string refusal =
        path ? GuiPorts::Connection().StartBackgroundUpload(recipient, UploadDescription(message), *path) : "";
    if (!self)
        return;
    if (!refusal.empty())
        self->ShowRefusal(refusal);
    else
        self->Close(true);
}

void FileTransferWindow::ShowRefusal(const std::string& reason)
{
    if (m_refusal == nullptr) {
        m_refusal = MakeLabel("", 8, HelpTextPosition, 0);
        if (m_refusal == nullptr)
            return;
        m_refusal->SetName("m_ftx_refusal");
    }
    // In lines as wide as the window leaves between equal margins (a path
    // goes on over the next lines), as many as stand above the Send button
    // (the last one shown ends with "..." when more follow: the whole
    // reason is in the console), sized for them in its font (as MakeLabel
    // sizes a label). Shown as it is written: no '&' in a path marks a key.
    const int maxWidth = GetClientSize().x - 2 * HelpTextPosition.x;
    const TextWidth width = [this](const wxString& text) { return m_refusal->GetTextExtent(text).x; };
    const wxString lines = WrappedLines(wxString::FromUTF8(reason), width, maxWidth);
    const int room = (m_send ? m_send->GetPosition().y : GetClientSize().y) - HelpTextPosition.y;
    wxString shown = lines;
    for (int count = static_cast<int>(lines.Freq('\n')); count > 0 && m_refusal->GetTextExtent(shown).y > room; --count)
        shown = FittedLines(lines, width, maxWidth, count);
    m_refusal->SetLabelText(shown);
    const wxSize extent = m_refusal->GetTextExtent(shown);
    m_refusal->SetSize(extent.x + 1, extent.y);
    if (m_help != nullptr)
        m_help->Hide();
    m_refusal->Show();
}

void FileTransferWindow::OnClose(wxCloseEvent&)
{
    Destroy();
}

} // namespace korvanth::gui
