// The status window: what each button does in each presence state, checked
// on what a real chat connection sends over the scripted socket layer and
// on the calls that reach the client.

#include "gui/StatusWindow.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include <wx/weakref.h>

#include "chat/tests/support/ChatFakes.h"
#include "gui/platform/WindowLookup.h"
#include "gui/tests/support/ConfigFixtures.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/ToolWindowFixtures.h"

namespace korvanth::gui::test {

namespace {

// What the server received, in order: "stream", "login", "presence
// <show or online>", "roster"; other texts as "other".
std::vector<std::string> Received(const std::string& peer)
{
    // The pattern has four alternatives, tried left to right at each position: a stream opening,
    // an iq of type set carrying an auth query, any presence element with an optional show child
    // (its text is group 2), and an iq of type get carrying a roster query. Anything else the peer
    // received is skipped rather than reported as "other".
    static const std::regex stanza("<stream:stream|<iq [^>]*type='set'[^>]*>\\s*<query "
                                   "xmlns='jabber:iq:auth'>|<presence[^>]*>(<show>([a-z]+)</show>)?|"
                                   "<iq [^>]*type='get'[^>]*><query xmlns='jabber:iq:roster'");
    std::vector<std::string> found;
    // The iterator walks the matches one after another without overlap, so the result keeps the
    // order in which the stanzas were sent.
    for (std::sregex_iterator it(peer.begin(), peer.end(), stanza), end; it != end; ++it) {
        const std::string text = (*it)[0].str();
        // rfind with position 0 is a prefix test. The roster query is the last branch because it
        // is the only alternative left once the other three are excluded.
        if (text.rfind("<stream:stream", 0) == 0)
            found.push_back("stream");
        else if (text.find("jabber:iq:auth") != std::string::npos)
            found.push_back("login");
        else if (text.rfind("<presence", 0) == 0)
            found.push_back("presence " + ((*it)[2].matched ? (*it)[2].str() : std::string("online")));
        else
            found.push_back("roster");
    }
    return found;
}

// Every case runs against the status window of the tool-window fixture, with a recording client
// standing in for the client shell.
class StatusCase : public ToolWindowCase<StatusWindow> {
protected:
    void SetUp() override
    {
        ToolWindowCase::SetUp();
        // The recording client is installed as the shell port, so any call the window makes on the
        // client, such as LogOut, lands in client.timeline.
        GuiPorts::Install(static_cast<ClientShellPort*>(&client));
    }

    // Declared in the fixture, so it outlives every window a case opens.
    RecordingClient client;
};

} // namespace

// Covers all four presence states (0 to 3) with each of the three buttons: twelve cases, each
// opening a fresh window.
TEST_F(StatusCase, EachPressInEachPresenceState)
{
    // state is the connection's presence state before the press, received is the expected stanza
    // kinds, client is the expected shell calls, and stateAfter is the state the press leaves. For
    // example, state 3 with Away connects, logs in, asks for the roster, sends presence online and
    // then away, and ends in state 2.
    struct Case {
        int state;
        PresenceChoice choice;
        std::vector<std::string> received;
        std::vector<std::string> client;
        int stateAfter;
    } cases[] = {
        {1, PresenceChoice::Online, {}, {}, 1},
        {2, PresenceChoice::Online, {"presence online"}, {}, 1},
        {3, PresenceChoice::Online, {"stream", "login", "roster", "presence online"}, {}, 3},
        {0, PresenceChoice::Online, {}, {}, 0},
        {1, PresenceChoice::Away, {"presence away"}, {}, 2},
        {2, PresenceChoice::Away, {}, {}, 2},
        {3, PresenceChoice::Away, {"stream", "login", "roster", "presence online", "presence away"}, {}, 2},
        {0, PresenceChoice::Away, {}, {}, 0},
        {1, PresenceChoice::Offline, {}, {"LogOut(true)"}, 1},
        {2, PresenceChoice::Offline, {}, {"LogOut(true)"}, 2},
        {3, PresenceChoice::Offline, {}, {"LogOut(true)"}, 3},
        {0, PresenceChoice::Offline, {}, {"LogOut(true)"}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("state " + std::to_string(c.state) + ", button " + std::to_string(static_cast<int>(c.choice)));
        // Logged in, or logged off for state 3 (the next connect succeeds).
        UseConnection(c.state != 3);
        // State 3 starts logged off, so the next connect needs a scripted success. Without it the
        // button would find no server.
        if (c.state == 3)
            sockets->connectScript.push_back(chat::test::Connected());
        // Set after UseConnection, so the case's state is what the button sees.
        connection->presenceState = c.state;
        // Cleared per case, so each comparison sees only that press's shell calls.
        client.timeline.clear();

        // A new window is opened each time, because every press closes the previous one (see the
        // wait at the end of the loop).
        ASSERT_TRUE(Open("m_status_window")->HasNativeWindow());
        // The press goes straight to the button's own event handler, with the button as the event
        // object, the way a real mouse press would reach it.
        wxMouseEvent press(wxEVT_LEFT_DOWN);
        PresenceButton* button = window->GetButton(c.choice);
        press.SetEventObject(button);
        button->GetEventHandler()->ProcessEvent(press);

        // Compared as stanza kinds, not as raw text, so ids and attributes in the stream do not
        // matter.
        EXPECT_EQ(Received(sockets->peer), c.received);
        EXPECT_EQ(client.timeline, c.client);
        // The log-in's answer (command 101) would make an away press online
        // later; the state here is what the press left.
        EXPECT_EQ(connection->presenceState, c.stateAfter);
        // Waiting until the window is gone keeps the next case's Open from finding the old window.
        EXPECT_TRUE(WaitUntil(WithEvents([&] { return !window; }), "every press to close the window"));
    }
}

// A refused connect leaves the connection in state 3, and the peer receives nothing at all, not
// even a stream opening.
TEST_F(StatusCase, AnAwayPressWhoseConnectFailsStaysOffline)
{
    UseConnection(false);
    sockets->connectScript.push_back(chat::test::Refused());
    connection->presenceState = 3;
    ChoosePresence(PresenceChoice::Away);
    EXPECT_EQ(connection->presenceState, 3);
    EXPECT_TRUE(Received(sockets->peer).empty());
}

// Checks the white background and the fixed position of each of the four buttons in window
// coordinates.
TEST_F(StatusCase, TheButtonsAndTheirPlaces)
{
    ASSERT_TRUE(Open("m_status_window")->HasNativeWindow());
    EXPECT_EQ(window->GetBackgroundColour(), *wxWHITE);
    struct Place {
        const char* name;
        wxPoint position;
    } places[] = {{"BTN_STS_Close", {110, 5}},
                  {"BTN_STS_Online", {18, 29}},
                  {"BTN_STS_Away", {18, 56}},
                  {"BTN_STS_Offline", {18, 81}}};
    // Buttons are looked up by window name, only below the status window, so a same-named control
    // elsewhere cannot match.
    for (const Place& place : places) {
        wxWindow* button = FindLiveWindowByName(place.name, window.get());
        ASSERT_NE(button, nullptr) << place.name;
        EXPECT_EQ(button->GetPosition(), place.position) << place.name;
        EXPECT_TRUE(button->IsShown()) << place.name;
    }
}

} // namespace korvanth::gui::test
