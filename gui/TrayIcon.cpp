#include "gui/TrayIcon.h"

#include <utility>

#include <wx/app.h>
#include <wx/menu.h>

#include "gui/GuiCommandListener.h"
#include "gui/GuiPorts.h"

namespace korvanth::gui {

namespace {

std::function<bool()>& InstalledAvailability()
{
    static std::function<bool()> availability;
    return availability;
}

void Post(short code)
{
    chat::ChatPorts::Gui().OnCommand(code, nullptr, 0);
}

} // namespace

TrayIcon::TrayIcon()
{
    // This toolkit reports a click on the icon as a press alone; the release
    // is bound too, for the toolkits that report it (bringing the window
    // back twice changes nothing).
    Bind(wxEVT_TASKBAR_LEFT_DOWN, &TrayIcon::OnLeftDown, this);
    Bind(wxEVT_TASKBAR_LEFT_UP, &TrayIcon::OnLeftDown, this);
    // Menu choices of the icon's popup menu come to the icon itself.
    Bind(wxEVT_MENU, &TrayIcon::OnMinimizeToTray, this, MinimizeToTrayId);
    Bind(wxEVT_MENU, &TrayIcon::OnConfiguration, this, ConfigurationId);
    Bind(wxEVT_MENU, &TrayIcon::OnMessageBuddy, this, MessageBuddyId);
    Bind(wxEVT_MENU, &TrayIcon::OnAbout, this, AboutId);
    Bind(wxEVT_MENU, &TrayIcon::OnExit, this, ExitId);
}

TrayIcon::~TrayIcon() = default;

wxMenu* TrayIcon::BuildMenu()
{
    auto* menu = new wxMenu;
    menu->Append(MinimizeToTrayId, "&Minimize to tray");
    menu->Append(ConfigurationId, "&Configuration");
    menu->Append(MessageBuddyId, "Me&ssage Buddy");
    menu->Append(AboutId, "&About");
    menu->Append(ExitId, "E&xit");
    return menu;
}

wxMenu* TrayIcon::CreatePopupMenu()
{
    return BuildMenu();
}

bool TrayIcon::IsAvailable()
{
    const std::function<bool()> availability = InstalledAvailability();
    return availability ? availability() : wxTaskBarIcon::IsAvailable();
}

std::function<bool()> TrayIcon::SetAvailability(std::function<bool()> availability)
{
    return std::exchange(InstalledAvailability(), std::move(availability));
}

void TrayIcon::Restore()
{
    MainWindowPort& window = GuiPorts::MainWindow();
    if (!window.IsIconised())
        return;
    window.Iconise(false);
    window.Show();
}

void TrayIcon::OnLeftDown(wxTaskBarIconEvent&)
{
    MainWindowPort& window = GuiPorts::MainWindow();
    if (window.IsIconised())
        window.Iconise(false);
    window.Show();
    window.Raise();
}

void TrayIcon::OnMinimizeToTray(wxCommandEvent&)
{
    MainWindowPort& window = GuiPorts::MainWindow();
    if (window.IsIconised())
        return;
    window.Iconise(true);
    // Hidden, the window could only come back through the icon: where the
    // desktop shows no icon it stays in the task bar instead.
    if (IsAvailable())
        window.Hide();
}

void TrayIcon::OnConfiguration(wxCommandEvent&)
{
    Restore();
    Post(501);
}

void TrayIcon::OnMessageBuddy(wxCommandEvent&)
{
    Restore();
    Post(558);
}

void TrayIcon::OnAbout(wxCommandEvent&)
{
    Restore();
    Post(556);
}

void TrayIcon::OnExit(wxCommandEvent&)
{
    GuiPorts::MainWindow().Close();
    if (wxTheApp != nullptr)
        wxTheApp->ProcessIdle();
}

} // namespace korvanth::gui
