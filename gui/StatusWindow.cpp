/*
 * ChoosePresence reads the chat connection's presenceState and, by the choice, sends a new
 * presence, connects, or asks the shell to log out. StatusWindow builds a close button and three
 * PresenceButtons at fixed places on its skin. A left press on a presence button calls Press,
 * which makes the choice and then closes the window if it still exists; closing always destroys
 * the frame.
 */
#include "gui/StatusWindow.h"

#include <wx/utils.h>
#include <wx/weakref.h>

#include "chat/JabberConnection.h"
#include "gui/GuiPorts.h"

namespace korvanth::gui {

namespace {

// The values compared with and stored in connection.presenceState and passed to SendPresence.
constexpr int Online = 1, Away = 2, Offline = 3;

// Logs in; connecting waits up to the connection's time-out.
bool ConnectNow(chat::JabberConnection& connection)
{
    // The busy cursor lasts for this scope, covering the blocking Connect.
    wxBusyCursor busy;
    return connection.Connect();
}

} // namespace

void ChoosePresence(PresenceChoice choice)
{
    chat::JabberConnection& connection = GuiPorts::Connection();
    const int state = connection.presenceState;
    switch (choice) {
    case PresenceChoice::Online:
        if (state == Away) {
            connection.presenceState = Online;
            connection.SendPresence(Online);
        } else if (state == Offline) {
            // The result is not checked: presenceState stays as Connect leaves it.
            ConnectNow(connection);
        }
        break;
    case PresenceChoice::Away:
        if (state == Online) {
            connection.presenceState = Away;
            connection.SendPresence(Away);
        } else if (state == Offline && ConnectNow(connection)) {
            // Only a connection that came up is away: a failed attempt
            // stays offline, as the connection has set it.
            connection.presenceState = Away;
            connection.SendPresence(Away);
        }
        break;
    // Logs out whatever the current state.
    case PresenceChoice::Offline: GuiPorts::Shell().LogOut(true); break;
    }
}

// ---- PresenceButton ----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(PresenceButton, SkinnedButton)
    EVT_LEFT_DOWN(PresenceButton::OnLeftDown)
wxEND_EVENT_TABLE()

PresenceButton::PresenceButton(StatusWindow* window, PresenceChoice choice, const std::string& name,
                               const wxPoint& position, const std::string& texture, const std::string& highlightTexture)
    : SkinnedButton(window, name, position, texture, highlightTexture), m_window(window), m_choice(choice)
{
}

PresenceButton::~PresenceButton() = default;

void PresenceButton::OnLeftDown(wxMouseEvent&)
{
    m_window->Press(m_choice);
}

// ---- StatusWindow ----------------------------------------------------------------

wxBEGIN_EVENT_TABLE(StatusWindow, SkinnedFrame)
    EVT_CLOSE(StatusWindow::OnClose)
wxEND_EVENT_TABLE()

StatusWindow::StatusWindow(wxWindow* parent, const std::string& name, const wxPoint& position)
    : SkinnedFrame(parent, name, position, "textures/gui/BDR_STS_")
{
    // Without a native window no button is built and every held button stays empty.
    if (!HasNativeWindow())
        return;
    SetBackgroundColour(*wxWHITE);
    // Each button is held, shown and raised above the frame's skin, stacked at x 18 and y 29, 56
    // and 81.
    m_close.Hold(
        new WindowCloseButton(this, "BTN_STS_Close", wxPoint(110, 5), "BTN_About_Close.tga", "BTN_About_Close_HL.tga"));
    m_close->Show();
    m_close->Raise();
    m_online.Hold(new PresenceButton(this, PresenceChoice::Online, "BTN_STS_Online", wxPoint(18, 29),
                                     "BTN_STS_Online.tga", "BTN_STS_Online_HL.tga"));
    m_online->Show();
    m_online->Raise();
    m_away.Hold(new PresenceButton(this, PresenceChoice::Away, "BTN_STS_Away", wxPoint(18, 56), "BTN_STS_Away.tga",
                                   "BTN_STS_Away_HL.tga"));
    m_away->Show();
    m_away->Raise();
    m_offline.Hold(new PresenceButton(this, PresenceChoice::Offline, "BTN_STS_Offline", wxPoint(18, 81),
                                      "BTN_STS_Offline.tga", "BTN_STS_Offline_HL.tga"));
    m_offline->Show();
    m_offline->Raise();
}

StatusWindow::~StatusWindow() = default;

void StatusWindow::Press(PresenceChoice choice)
{
    // ChoosePresence can lead to this window being destroyed (a log-out, for one); the weak
    // reference is then null and Close is skipped rather than run on a deleted window.
    wxWeakRef<StatusWindow> self(this);
    ChoosePresence(choice);
    if (self)
        Close(true);
}

PresenceButton* StatusWindow::GetButton(PresenceChoice choice) const
{
    switch (choice) {
    case PresenceChoice::Online: return m_online.Get();
    case PresenceChoice::Away: return m_away.Get();
    case PresenceChoice::Offline: return m_offline.Get();
    }
    // Reached only for a value outside the enumeration.
    return nullptr;
}

void StatusWindow::OnClose(wxCloseEvent&)
{
    // Destroys without a veto, so Close(true) from Press always ends the window here.
    Destroy();
}

} // namespace korvanth::gui
