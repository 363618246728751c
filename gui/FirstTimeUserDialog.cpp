/*
 * Shows the greeting dialog built from its resource description and maps its three buttons to
 * actions. Two of them send GUI commands, and the third opens the product page. That page's
 * address comes from chat settings, falling back to the configured or default web server. After a
 * handled button the dialog closes itself if it still exists, and closing destroys it.
 */
#include "gui/FirstTimeUserDialog.h"

#include <wx/weakref.h>

#include "client/base/Settings.h"
#include "gui/GuiCommandListener.h"
#include "gui/platform/UrlOpener.h"
#include "gui/platform/WindowLookup.h"
#include "gui/resource/ResourceDialogBuilder.h"

namespace korvanth::gui {

namespace {

bool IsSet(const std::string& value)
{
    // The literal "nothing" counts as unset, just as an empty value does.
    return !value.empty() && value != "nothing";
}

} // namespace

std::string ProductPageUrl()
{
    client::Settings& settings = client::Settings::Instance();
    const std::string page = settings.ReadString(client::SETTINGS_CHAT, "product_url");
    if (IsSet(page))
        return page;
    std::string host = settings.ReadString(client::SETTINGS_CHAT, "dav_server");
    if (!IsSet(host))
        host = client::Settings::DefaultDavServer();
    return "http://" + host + "/";
}

wxBEGIN_EVENT_TABLE(FirstTimeUserDialog, wxDialog)
    EVT_BUTTON(FirstTimeUserDialog::ExistingUserId, FirstTimeUserDialog::OnButton)
    EVT_BUTTON(FirstTimeUserDialog::QuitId, FirstTimeUserDialog::OnButton)
    EVT_BUTTON(FirstTimeUserDialog::NewUserId, FirstTimeUserDialog::OnButton)
    EVT_CLOSE(FirstTimeUserDialog::OnClose)
wxEND_EVENT_TABLE()

FirstTimeUserDialog::FirstTimeUserDialog(wxWindow* parent)
{
    // When loading fails, m_built stays false and the dialog is neither centred nor kept above, so
    // callers must check IsBuilt.
    m_built = LoadDialogFromResource(*this, parent, "FirstTimeUserDialog");
    if (!m_built)
        return;
    Centre(wxBOTH);
    KeepAboveOnceShown(*this);
}

FirstTimeUserDialog::~FirstTimeUserDialog() = default;

void FirstTimeUserDialog::OnButton(wxCommandEvent& event)
{
    // Quitting closes the host frame, which takes this dialog with it later.
    wxWeakRef<FirstTimeUserDialog> self(this);
    switch (event.GetId()) {
    case ExistingUserId: chat::ChatPorts::Gui().OnCommand(501, nullptr, 0); break;
    case QuitId: chat::ChatPorts::Gui().OnCommand(554, nullptr, 0); break;
    case NewUserId: OpenWebPage(ProductPageUrl()); break;
    // An unknown id returns without closing the dialog.
    default: return;
    }
    // Close runs only if the weak reference still points at the dialog after the action.
    if (self)
        Close(true);
}

void FirstTimeUserDialog::OnClose(wxCloseEvent&)
{
    Destroy();
}

} // namespace korvanth::gui
