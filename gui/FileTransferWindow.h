#pragma once
// The file-transfer window ("m_filetxr_window"): the user types a message,
// picks a recipient among the online buddies of the own network and presses
// Send; a file chooser follows, and the chosen file goes to the transfer
// assistant for upload in the background. The window closes after Send,
// whether a file was chosen or not, unless the file was not taken: then it
// stays with what the user typed, to send again, and says why in place of
// its help text.

#include <string>
#include <vector>

#include <wx/colour.h>

#include "gui/HeldWindow.h"
#include "gui/SkinnedButton.h"
#include "gui/SkinnedFrame.h"
#include "gui/WindowCloseButton.h"

class wxComboBox;
class wxStaticText;
class wxTextCtrl;

namespace korvanth::chat {
class BuddyList;
}

namespace korvanth::gui {

class FileTransferWindow;

// The JIDs a file can be sent to: the roster's online (or away) buddies of
// the own network ("KOR"), in roster order.
std::vector<std::string> FileRecipients(const chat::BuddyList& roster);

// The description an upload carries: the message between two dots, each
// ',' in it turned into ';' (a comma would cut the companion link's fields
// and the upload would be dropped).
std::string UploadDescription(const std::string& message);

// The help text under the controls.
inline constexpr const char* FileTransferHelpText = "Step 1 : Enter a message in the top box\n"
                                                    "Step 2 : Select a Recipient in the pulldown\n"
                                                    "Step 3 : Click Send to select a file and send\n"
                                                    "Files are transferred in the background to a\n"
                                                    "secure location. The recipient is notified \n"
                                                    "when download is ready.";

// The window's interior, under its white labels.
inline const wxColour FileTransferBackground(64, 64, 64);

// A press sends: FileTransferWindow::OnSend.
class FileSendButton : public SkinnedButton {
public:
    FileSendButton(FileTransferWindow* window, const std::string& name, const wxPoint& position,
                   const std::string& texture, const std::string& highlightTexture);
    ~FileSendButton() override;

private:
    void OnLeftDown(wxMouseEvent& event);

    FileTransferWindow* m_window;

    wxDECLARE_EVENT_TABLE();
};

class FileTransferWindow : public SkinnedFrame {
public:
    FileTransferWindow(wxWindow* parent, const std::string& name, const wxPoint& position);
    ~FileTransferWindow() override;

    // The file chooser; a chosen file is uploaded for the recipient in the
    // pulldown with the message's description. Then the window closes,
    // unless the file was not taken.
    void OnSend();

    wxTextCtrl* GetMessageBox() const { return m_message; }
    wxComboBox* GetRecipients() const { return m_recipients; }
    wxStaticText* GetHelpText() const { return m_help; }
    // Why the last file was not sent; null until one was refused.
    wxStaticText* GetRefusal() const { return m_refusal; }

private:
    void OnClose(wxCloseEvent& event);
    // Shows why the file was not sent where the help text was.
    void ShowRefusal(const std::string& reason);

    HeldWindow<WindowCloseButton> m_close;
    HeldWindow<FileSendButton> m_send;
    wxTextCtrl* m_message = nullptr;
    wxComboBox* m_recipients = nullptr;
    wxStaticText* m_help = nullptr;
    wxStaticText* m_refusal = nullptr;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
