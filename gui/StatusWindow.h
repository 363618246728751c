#pragma once
// The status window ("m_status_window"): three picture buttons that set the
// user's presence, Online, Away and Offline. A press changes the chat
// connection's presence (sending it, connecting or logging out as needed)
// and closes the window.

#include <string>

#include "gui/HeldWindow.h"
#include "gui/SkinnedButton.h"
#include "gui/SkinnedFrame.h"
#include "gui/WindowCloseButton.h"

namespace korvanth::gui {

class StatusWindow;

// What a presence button asks for.
enum class PresenceChoice { Online, Away, Offline };

// Sets the presence `choice` asks for, from the connection's presence state
// at the call: Online from away sends the Online presence, from offline
// connects (the log-in sends it); Away from online sends the Away presence,
// from offline connects and then sends it; Offline logs out keeping the
// roster. Any other state, or the state asked for, changes nothing.
void ChoosePresence(PresenceChoice choice);

// A presence button: a press makes its choice and closes the window.
class PresenceButton : public SkinnedButton {
public:
    PresenceButton(StatusWindow* window, PresenceChoice choice, const std::string& name, const wxPoint& position,
                   const std::string& texture, const std::string& highlightTexture);
    ~PresenceButton() override;

    PresenceChoice GetChoice() const { return m_choice; }

private:
    void OnLeftDown(wxMouseEvent& event);

    StatusWindow* m_window;
    PresenceChoice m_choice;

    wxDECLARE_EVENT_TABLE();
};

class StatusWindow : public SkinnedFrame {
public:
    StatusWindow(wxWindow* parent, const std::string& name, const wxPoint& position);
    ~StatusWindow() override;

    // What a press of that button does: the choice, then the window closes.
    void Press(PresenceChoice choice);

    PresenceButton* GetButton(PresenceChoice choice) const;

private:
    void OnClose(wxCloseEvent& event);

    HeldWindow<WindowCloseButton> m_close;
    HeldWindow<PresenceButton> m_online;
    HeldWindow<PresenceButton> m_away;
    HeldWindow<PresenceButton> m_offline;

    wxDECLARE_EVENT_TABLE();
};

} // namespace korvanth::gui
