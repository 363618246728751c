#pragma once
// The notice of a newer client ("NewVersionUpdate", built from its resource
// description): the server's message in a read-only box, "Goto Download
// Page" opens the download address (a web page only), "Skip It" only
// closes the notice.

#include <string>

#include <wx/dialog.h>

class wxTextCtrl;

namespace korvanth::gui {

class NewVersionUpdate : public wxDialog {
public:
    static constexpr int DownloadId = 6030;
    static constexpr int SkipId = 6037;

    // Built on `parent` and centred, showing `message`; `address` is kept
    // for the download button.
    NewVersionUpdate(wxWindow* parent, const std::string& message, const std::string& address);
    ~NewVersionUpdate() override;

    bool IsBuilt() const { return m_built; }
    const std::string& GetAddress() const { return m_address; }
    // The message box, null when the dialog has none.
    wxTextCtrl* GetMessageBox() const { return m_message; }

private:
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    std::string m_address;
    wxTextCtrl* m_message = nullptr;
    bool m_built = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
