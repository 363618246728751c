#pragma once
// Handling of one incoming stanza: the SAX handler of the stream parser's
// inner parse. From element starts, ends and character data it drives the
// login result, the roster, presence, chat lines, the system's own extension
// elements (element "x" of namespace "korvanth"), server errors, the user's
// ad profile and the new-version notice; its effects leave the module
// through ChatPorts, StanzaPorts and the connection's outgoing stanzas.
//
// Who may do what. A stanza's sender is its own top-level "from" only, read
// afresh for every stanza; a stanza without one comes from the server or the
// user's own account, and so does one from the server's domain or the own
// address. Buddies are the roster entries matching the sender (JidMatches).
//   - login answer, roster items, ad profile: the server or the own account;
//   - roster pushes (an iq of type set): only the server for the account
//     (no sender) or the own bare address;
//   - version notice: only the service "_mailbox_@SERVER";
//   - ad pictures: only the service "_adserver_@SERVER";
//   - file offers: only an unblocked roster buddy;
//   - positions and emotions: only the current conversation's partner.
// Anything else is ignored with a debug line. File names from the network
// are used only when they are plain names; avatar and scene names only when
// they name an existing file inside the avatars or scenes folder.
//
// Presence and bounces feed each buddy's BuddyPresence, whose rules decide
// what the user is told: a buddy is online while any of its devices is, and
// shows the best state of them.
//
// A message shows one body: the first in the stream's language (a body
// without xml:lang has its message's, or else the stream's), else the
// first; a body of white space alone is none. Only the message's own bodies
// count, wherever they stand among its children; the formatted copy's
// (XHTML-IM) never shows. The system's own extension elements act where
// they stand, and what follows their "x" is the message's again. A bounced
// message shows none.
//
// A peer's text among the world console's system lines (an error's text, a
// message from a buddy shown offline) shows on one line: its line breaks
// become spaces, so that no one writes lines that read as the system's own.
//
// Buddies' names and addresses in the system's own lines are cut to a
// length a line can hold (IsolatedPeerName).
//
// Character data is collected per element and acted on at the element's
// end, so a text split by entities is still one line.
//
// Every request (an iq of type get or set) is answered at its end, to its
// sender under its id: a roster push with an empty result, anything else
// with the error service-unavailable. Results and errors are never answered.

#include "chat/BuddyPresence.h"
#include "chat/StanzaHandler.h"

#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace korvanth::chat {

class Buddy;
class JabberConnection;

class CommandHandler : public StanzaHandler {
public:
    enum State {
        StateIdle = 1,
        StateRosterQuery = 2,
        StateMessage = 3,
        StateStatusText = 4,
        StatePresence = 5,
        StateExtension = 6,
        StateBodyText = 7,
        StateShowText = 9,
        StateErrorText = 10,
        StateStreamErrorText = 11
    };

    // Subscriptions are answered and files requested on `connection`; null
    // means JabberConnection::Instance().
    explicit CommandHandler(JabberConnection* connection = nullptr);
    ~CommandHandler() override;

    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endElement(const XMLCh* const name) override;
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void resetDocument() override;
    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;

    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;

    // The world console's line when the server ended the stream because the
    // account logged in elsewhere. Any other stream error is named in the
    // world console by its condition and the server's text, before the
    // reconnect.
    static constexpr const char* LoggedInElsewhereLine = "Logged off: this account has logged in somewhere else.";

    // Posts the GUI commands kept back during the parse (file offers open a
    // modal dialog, which must not run inside a parse). After a stream
    // "conflict" error the connection is then logged off (no reconnect), the
    // world console told and the 3D client logged out with the roster kept.
    void RunDeferred() override;

    State GetState() const { return m_state; }

private:
    struct Command {
        short code;
        std::string payload;
    };
    using Attributes = xercesc::AttributeList;

    JabberConnection& Connection() const;
    bool FromServerOrSelf() const;
    bool FromOwnBareAddress() const;
    bool FromService(const char* account) const;
    Buddy* SenderEntry() const;
    bool FromCurrentPartner() const;
    void Ignore(std::string_view what) const;

    // Element starts and ends are handled through tables from element name
    // to handler (CommandHandler.cpp); these are the longer handlers.
    void StartIq(Attributes& attributes);
    void AnswerRequest();
    void StartError(Attributes& attributes);
    void RefuseLogin();
    void RosterItem(Attributes& attributes);
    void Demographics(Attributes& attributes);
    void StartMessage(Attributes& attributes);
    void StartPresence(Attributes& attributes);
    void VersionNotice(Attributes& attributes);
    // The stream error's own elements; at its end, its line.
    void StreamErrorElement(std::u16string_view name, Attributes& attributes);
    void EndStreamError();
    // Starts collecting the element's character data in `state`.
    void CollectText(State state);
    // At an element's end: true, and collecting stops, when the text was
    // collected in `state`.
    bool EndText(State state);

    void ExtensionElement(std::u16string_view name, Attributes& attributes);
    void AdTexture(Attributes& attributes);
    void Position(Attributes& attributes);
    void Emotion(Attributes& attributes);
    void ContentChoice(Attributes& attributes, bool avatar);
    void FileOffer(Attributes& attributes);

    // A new stream: the presences of the last one count no more.
    void StartStream(Attributes& attributes);
    // An unavailable presence, or a bounced message: the sending device is
    // gone (the bare address: every device), and the user is told what
    // that changes.
    void DeviceGone(bool bounced);
    // The sending device says it is online or away (1, 2): the sender's
    // entry, if any, shows what its presence makes of it.
    void ApplyStatus(int status, const char* debugText);
    // What a change of the entry's presence tells the user: the line and
    // the sound of the state shown, and when the buddy went offline, GUI
    // command 503 (the conversation decides whether it closes) and the
    // scene told.
    void Tell(Buddy& entry, const BuddyPresence::Change& change);
    void FollowUp(Buddy& entry, bool wasOnline);
    // At a body's end, and at its message's end for the first body when no
    // body was in the stream's language.
    void TakeBody(bool messageEnd);
    void IncomingMessage(const std::string& text);

    JabberConnection* m_connection;
    State m_state = StateIdle;
    std::string m_sender;
    std::u16string m_topName;
    int m_depth = 0;
    std::string m_text;
    bool m_collecting = false;
    bool m_loginAnswer = false;
    bool m_inLoginError = false;
    bool m_loginRefused = false;
    bool m_availablePresence = false;
    bool m_presenceApplied = false;
    bool m_bounced = false; // the stanza is a message of type "error"
    // The depth of the system's own "x" the parse is in (0: none), and the
    // state before it.
    int m_extensionDepth = 0;
    State m_stateBeforeExtension = StateIdle;
    std::string m_streamLanguage; // xml:lang of the stream's header
    std::optional<std::string> m_messageLanguage;
    bool m_bodyInStreamLanguage = false; // of the body being collected
    bool m_bodyShown = false;
    std::optional<std::string> m_firstBody;
    // The stanza is a request (an iq of type get or set), with its id when
    // it has one; handled: it was a roster push that was taken.
    bool m_request = false;
    bool m_requestSet = false;
    std::optional<std::string> m_requestId;
    bool m_requestHandled = false;
    std::string m_streamErrorCondition;
    bool m_streamErrorHasText = false; // it has a "text" element
    std::deque<Command> m_deferred;
    bool m_loggedInElsewhere = false;
};

} // namespace korvanth::chat
