#pragma once
// The greeting of a user who has never saved a user name
// ("FirstTimeUserDialog", built from its resource description): "Existing
// User" opens the configuration window (GUI command 501), "Quit
// Application" quits (554), "New User" opens the product web page where an
// account can be had. Each closes the dialog.

#include <string>

#include <wx/dialog.h>

namespace korvanth::gui {

// The product web page: the [Chat] setting product_url, else "http://",
// the [Chat] dav_server host (the operator's web server) and "/".
std::string ProductPageUrl();

class FirstTimeUserDialog : public wxDialog {
public:
    static constexpr int ExistingUserId = 6028;
    static constexpr int QuitId = 6029;
    static constexpr int NewUserId = 6038;

    // Built on `parent` and centred on it.
    explicit FirstTimeUserDialog(wxWindow* parent);
    ~FirstTimeUserDialog() override;

    // False when the dialog could not be built: it has no window then.
    bool IsBuilt() const { return m_built; }

private:
    void OnButton(wxCommandEvent& event);
    void OnClose(wxCloseEvent& event);

    bool m_built = false;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
