#pragma once
// The program's icon in the desktop's notification area, for as long as the
// client runs. A left press brings the main window back and to the front; a
// right press opens a menu to minimise the main window to the tray, open the
// configuration, buddy list or About windows (GUI commands 501, 558, 556,
// which toggle them) or exit.
//
// The icon acts on the main window through GuiPorts::MainWindow(). Where the
// desktop has no notification area, nothing could bring a hidden main
// window back: "Minimize to tray" then only iconises it.

#include <functional>

#include <wx/taskbar.h>

class wxMenu;

namespace korvanth::gui {

class TrayIcon : public wxTaskBarIcon {
public:
    // The menu items' ids.
    static constexpr int ConfigurationId = 10002;
    static constexpr int AboutId = 10003;
    static constexpr int MessageBuddyId = 10004;
    static constexpr int MinimizeToTrayId = 10005;
    static constexpr int ExitId = 10006;

    // The icon object; the owner sets its picture and tool tip (SetIcon).
    TrayIcon();
    ~TrayIcon() override;

    // The tray menu, new for each showing (its taker deletes it): "&Minimize
    // to tray", "&Configuration", "Me&ssage Buddy", "&About", "E&xit".
    static wxMenu* BuildMenu();

    // Whether the desktop has a notification area, asked anew at each call
    // (wxTaskBarIcon::IsAvailable, unless a test has set an answer).
    static bool IsAvailable();
    // Installs the answer of IsAvailable and returns the previous one; an
    // empty function restores the toolkit's.
    static std::function<bool()> SetAvailability(std::function<bool()> availability);

protected:
    wxMenu* CreatePopupMenu() override;

private:
    // Un-iconises (and shows) the main window when it is iconised.
    static void Restore();

    void OnLeftDown(wxTaskBarIconEvent& event);
    void OnMinimizeToTray(wxCommandEvent& event);
    void OnConfiguration(wxCommandEvent& event);
    void OnMessageBuddy(wxCommandEvent& event);
    void OnAbout(wxCommandEvent& event);
    void OnExit(wxCommandEvent& event);
};

} // namespace korvanth::gui
