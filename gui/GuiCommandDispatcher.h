#pragma once
// The one channel of actions that cross windows: a GUI command is a code
// with a text payload, performed at once on the GUI thread before OnCommand
// returns. The program installs the dispatcher as the chat module's GUI
// port (chat::ChatPorts::Install(&GuiCommandDispatcher::Instance())), and
// every sender posts through chat::ChatPorts::Gui().
//
// The dispatcher keeps nothing: the payload is copied into texts at the
// call, and the two commands that wait in a modal dialog (561 adding a
// buddy, 700 a file offer) keep no roster entry, conversation or pointer
// across the wait, in which the toolkit goes on delivering events, frames
// and further commands.
//
// Codes:
//   101 log-in accepted        102 log-in refused          103/104 gateway refused
//   500 send the entry's line  501 configuration window    502 open and show a chat (JID)
//   503 close the current chat (none), or the buddy went offline (JID)
//   504 select a chat (JID)    505/506 next/previous chat
//   507 move the main window   508 own emotion (name)      554 quit
//   555 first-time dialog      556 about window            557 emoticon window
//   558 buddy list window      559 version notice (message, address)
//   560 roster item (JID, name)                            561 add a buddy
//   562 delete a buddy (JID)   565 status window           567 file-transfer window
//   568 help page              569 minimise                700 file offer (file, message, sender)
// Any other code is logged.
//
// A buddy who goes offline (503 with the buddy's JID) takes along a
// conversation only when neither the buddy nor the user wrote in it; one
// with such lines stays open with a line saying the buddy is offline, for
// the user to read and close. Lines sent there still go to the server,
// which keeps or returns them; the buddy's next message continues it.

#include <string>

#include "gui/GuiCommandListener.h"

namespace korvanth::gui {

class GuiCommandDispatcher final : public GuiCommandListener {
public:
    // The help page when the [Chat] setting help_url is not set, and the
    // operator's web-site name in the refusal text of 102 when site_name is
    // not set.
    static constexpr const char* DefaultHelpUrl = "http://localhost/help/";
    static constexpr const char* DefaultSiteName = "Korvanth";

    static GuiCommandDispatcher& Instance();

    // `payload` is read as a zero-terminated text (or null); `length` only
    // goes into the log line of an unknown code.
    void OnCommand(short code, const char* payload, int length) override;

    // The settings, read at every use.
    static std::string HelpUrl();
    static std::string SiteName();
    // The world console's line for 102.
    static std::string LoginRefusedText();
};

} // namespace korvanth::gui
