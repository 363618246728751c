/*
 * Builds three named dialogs by hand: LoadStandInDialog picks a builder by name, and each builder
 * first creates the dialog through CreateDialog (fixed position 17,20, a background colour, the
 * standard font) and then adds its child controls with fixed ids, window names, labels, positions
 * and sizes. Callers find controls by window name and route events by id, so NewVersionUpdate's
 * DownloadId 6030 and SkipId 6037 and its lookup of "m_txt_message" depend on the values set here.
 */
#include "gui/ResourceDialogStandIns.h"

#include <wx/button.h>
#include <wx/dialog.h>
#include <wx/font.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>

namespace korvanth::gui {

namespace {

const wxFont StandardFont()
{
    return wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Arial"));
}

// When Create fails nothing else is set and false goes back to LoadStandInDialog; the fixed
// position is overridden by callers that centre the dialog, as NewVersionUpdate does.
bool CreateDialog(wxDialog& dialog, wxWindow* parent, const std::string& name, const char* title, long style,
                  const wxSize& size, const wxColour& background)
{
    if (!dialog.Create(parent, wxID_ANY, title, wxPoint(17, 20), size, style, wxString::FromUTF8(name)))
        return false;
    dialog.SetBackgroundColour(background);
    dialog.SetFont(StandardFont());
    return true;
}

// The button is a child of the dialog, which deletes it along with itself, so the pointer is not
// kept; its window name is what lookups by name match.
void Button(wxDialog& dialog, int id, const char* name, const char* label, int x, int y, int w, int h)
{
    auto* button = new wxButton(&dialog, id, label, wxPoint(x, y), wxSize(w, h), 0, wxDefaultValidator, name);
    button->SetFont(StandardFont());
}

constexpr const char* WelcomeText =
    "Welcome to the Korvanth Client application! Since this is the first time you have used this application you "
    "must supply a user name and password before logging into the system. Click on the \"Existing User\" to bring "
    "up the configuration window. Here you will be required to supply a valid user name and password. If you dont "
    "have a Korvanth account yet click on the \"New User\" button to get a new user name and password.";

// Shared by the first-time and accept dialogs; the notice passes its own colour.
const wxColour DialogGrey(212, 208, 200);

bool FirstTimeUser(wxDialog& dialog, wxWindow* parent)
{
    if (!CreateDialog(dialog, parent, "FirstTimeUserDialog", "First Time User", wxSTATIC_BORDER | wxCAPTION,
                      wxSize(251, 325), DialogGrey))
        return false;
    // Read-only, so the welcome text cannot be edited; only this control gets the bold variant of
    // the standard font.
    auto* hello = new wxTextCtrl(&dialog, 6027, WelcomeText, wxPoint(7, 10), wxSize(239, 206),
                                 wxBORDER_SUNKEN | wxTE_READONLY | wxTE_MULTILINE, wxDefaultValidator,
                                 "m_txt_hello_message");
    hello->SetFont(wxFont(wxFontInfo(8).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Bold()));
    Button(dialog, 6028, "m_btn_open_config", "Existing User", 64, 229, 122, 22);
    Button(dialog, 6029, "m_btn_quit", "Quit Application", 64, 289, 122, 22);
    // Created last, so it comes last in the tab order even though it sits between the other two
    // buttons (y 258 against 229 and 289).
    Button(dialog, 6038, "m_btn_register", "New User", 64, 258, 122, 23);
    return true;
}

bool NewVersion(wxDialog& dialog, wxWindow* parent)
{
    if (!CreateDialog(dialog, parent, "NewVersionUpdate", "New Version Notification",
                      wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX, wxSize(318, 240), wxColour(213, 208, 200)))
        return false;
    // Left empty here; NewVersionUpdate fills it with the server's message, and it must stay a
    // wxTextCtrl because that is the type the lookup asks for.
    auto* message = new wxTextCtrl(&dialog, 6032, wxEmptyString, wxPoint(8, 40), wxSize(299, 131),
                                   wxBORDER_SUNKEN | wxTE_READONLY | wxTE_MULTILINE, wxDefaultValidator,
                                   "m_txt_message");
    message->SetFont(StandardFont());
    Button(dialog, 6030, "m_btn_download", "Goto Download Page", 92, 182, 118, 23);
    auto* heading = new wxStaticText(&dialog, 6034, "A New Update Is Available!", wxPoint(12, 7), wxSize(304, 28), 0,
                                     "statictext5");
    heading->SetFont(wxFont(wxFontInfo(17).Family(wxFONTFAMILY_SWISS).FaceName("Arial").Italic().Bold()));
    Button(dialog, 6037, "m_btn_skip", "Skip It", 115, 212, 75, 23);
    return true;
}

bool AcceptFile(wxDialog& dialog, wxWindow* parent)
{
    if (!CreateDialog(dialog, parent, "AcceptFileDialog", "Download File", wxCAPTION, wxSize(248, 175), DialogGrey))
        return false;
    Button(dialog, 102, "m_btn_accept", "Accept", 36, 137, 75, 23);
    Button(dialog, 103, "m_btn_cancel", "Cancel", 131, 137, 75, 23);
    auto* message =
        new wxStaticText(&dialog, 6001, "Static", wxPoint(12, 13), wxSize(27, 13), 0, "m_txt_message");
    message->SetFont(StandardFont());
    return true;
}

} // namespace

// Names are compared exactly, letter case included; for any other name no builder runs and
// `dialog` is left uncreated.
bool LoadStandInDialog(wxDialog& dialog, wxWindow* parent, const std::string& name)
{
    if (name == "FirstTimeUserDialog")
        return FirstTimeUser(dialog, parent);
    if (name == "NewVersionUpdate")
        return NewVersion(dialog, parent);
    if (name == "AcceptFileDialog")
        return AcceptFile(dialog, parent);
    return false;
}

} // namespace korvanth::gui
