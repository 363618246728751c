/*
 * Turns XML stanzas from the chat server into actions. It is a SAX handler whose startElement,
 * characters and endElement callbacks track each element's depth, note the top-level element's
 * name and sender, and dispatch by element name through static tables to member handlers. Text is
 * gathered only between CollectText and a matching EndText, and m_state tells which element's text
 * it is. Most handlers check the sender before acting, then reach the GUI dispatcher, sound,
 * console, scene, ads and conversations through the port objects, and the roster through
 * BuddyList. resetDocument clears per-document flags, while the stream language, the queued
 * commands and the logged-in-elsewhere flag outlast it until RunDeferred drains the queue and acts
 * on that flag.
 */
#include "chat/CommandHandler.h"

#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "chat/DebugLine.h"
#include "chat/JabberConnection.h"
#include "chat/JidMatch.h"
#include "chat/PeerText.h"
#include "chat/StanzaPorts.h"
#include "chat/XercesText.h"
#include "client/base/AppVersion.h"
#include "client/base/StringUtil.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXParseException.hpp>

#include <optional>
#include <string_view>
#include <utility>
#include <vector>

namespace korvanth::chat {

using platform::paths::SameNameIgnoringCase;
using platform::paths::StartsWithIgnoringCase;
using platform::paths::Trimmed;

namespace {

// Names are compared as the library's own 16-bit texts (u"from"), never
// converted per call.
std::optional<std::string> Attribute(xercesc::AttributeList& attributes, const XMLCh* name)
{
    // getValue gives null only for an absent attribute, so an attribute that is present but empty
    // yields an empty string, not nullopt; callers that need a value test for emptiness
    // themselves.
    const XMLCh* value = attributes.getValue(name);
    if (value == nullptr)
        return std::nullopt;
    return XmlToUtf8(value);
}

// The handler of the row named `name` in a table of a few element names;
// null when no row names it. Lengths and first characters rule out most rows
// before names are compared.
template <class Row, std::size_t Count>
Row FindRow(const std::pair<std::u16string_view, Row> (&rows)[Count], std::u16string_view name)
{
    // The empty check also keeps name[0] below in range; every row's name in the tables is
    // non-empty.
    if (name.empty())
        return nullptr;
    for (const auto& [rowName, row] : rows) {
        // The size test comes first, so both [0] reads are in range. Looking up "item", the row
        // "iq" fails on size (2 against 4), as does "x", before any characters are compared.
        if (rowName.size() == name.size() && rowName[0] == name[0] && rowName == name)
            return row;
    }
    return nullptr;
}

// True when the attribute is there and holds exactly `expected`.
bool AttributeIs(xercesc::AttributeList& attributes, const XMLCh* name, std::u16string_view expected)
{
    const XMLCh* value = attributes.getValue(name);
    // Case matters here: a type of "SET" is not "set".
    return value != nullptr && std::u16string_view(value) == expected;
}

// True when `bare` is "<account>@<server>", ignoring ASCII case.
bool IsAccountOf(std::string_view bare, std::string_view account, std::string_view server)
{
    return bare.size() == account.size() + 1 + server.size() && bare[account.size()] == '@' &&
           SameNameIgnoringCase(bare.substr(0, account.size()), account) &&
           SameNameIgnoringCase(bare.substr(account.size() + 1), server);
}

// True when the text holds nothing but white space.
bool IsBlank(std::string_view text)
{
    for (char c : text) {
        if (!platform::paths::IsAsciiSpace(c))
            return false;
    }
    // Empty text counts as blank, so a body with no characters is skipped like one made only of
    // spaces.
    return true;
}

bool HasControlCharacter(const std::string& text)
{
    for (char c : text) {
        // The cast keeps UTF-8 bytes of 0x80 and above from counting as control bytes; as a signed
        // char they would be negative and fall below 0x20.
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F)
            return true;
    }
    return false;
}

// A name from the network that becomes a file name here or at the
// companion program: one plain name, never a path, and one field of a
// companion-link or GUI command text.
bool IsPlainNameField(const std::string& name)
{
    // A comma would split the name across two fields of the comma-separated payloads built from
    // it.
    return platform::paths::IsPlainFileName(name) && name.find(',') == std::string::npos;
}

// An avatar or scene name as peers send it ("\01_BOB\BOB.TNX"): the path of
// an existing file below `folder`, or "" when the name could reach outside
// it or names nothing.
std::string ResolveContentName(const std::string& folder, const std::string& name)
{
    // Empty inputs, control bytes and any colon end the lookup at once with "".
    if (folder.empty() || name.empty() || HasControlCharacter(name) || name.find(':') != std::string::npos)
        return "";
    std::string relative;
    std::string component;
    // One leading separator is skipped. A second one yields an empty component below, and the name
    // is refused.
    const std::size_t start = (name.front() == '\\' || name.front() == '/') ? 1 : 0;
    // The loop runs to i == size so that the last component is checked and added like the others.
    for (std::size_t i = start; i <= name.size(); ++i) {
        if (i == name.size() || name[i] == '\\' || name[i] == '/') {
            // Empty components (doubled or trailing separators), "." and ".." are refused.
            // Example: "\01_BOB\BOB.TNX" gives components "01_BOB" and "BOB.TNX"; "\01_BOB\..\X"
            // returns "" when it reaches "..".
            if (component.empty() || component == "." || component == "..")
                return "";
            // Both kinds of separator come out as a backslash.
            relative += "\\" + component;
            component.clear();
        } else {
            component += name[i];
        }
    }
    const std::string path = folder + relative;
    // A name that resolves but names no existing file also yields "".
    return platform::paths::FileExists(path) ? path : "";
}

// A field of a GUI command payload: the dispatcher splits payloads at ','.
std::string PayloadField(const std::string& text)
{
    // Commas become semicolons rather than being dropped, so "hi, there" reads "hi; there" and
    // stays one field.
    std::string field = text;
    for (char& c : field) {
        if (c == ',')
            c = ';';
    }
    return field;
}

void DebugParseError(const char* kind, const xercesc::SAXParseException& exc)
{
    // Appends the parser's location and message to the kind text given by the caller, which opens
    // the parenthesis.
    DebugText(kind, exc.getSystemId(), ", line ", exc.getLineNumber(), ", char ", exc.getColumnNumber(),
              "): ", exc.getMessage());
}

} // namespace

// A null connection is allowed; Connection() then falls back to the shared instance.
CommandHandler::CommandHandler(JabberConnection* connection) : m_connection(connection) {}

CommandHandler::~CommandHandler() = default;

JabberConnection& CommandHandler::Connection() const
{
    return m_connection != nullptr ? *m_connection : JabberConnection::Instance();
}

void CommandHandler::resetDocument()
{
    // Clears what one document gathers. m_streamLanguage, m_loggedInElsewhere, m_deferred and the
    // stream-error fields are left alone: the language comes from the stream start, the error
    // fields are reset at each stream:error, and the flag and queue wait for RunDeferred.
    m_state = StateIdle;
    m_sender.clear();
    m_topName.clear();
    m_depth = 0;
    m_text.clear();
    m_collecting = false;
    m_loginAnswer = false;
    m_inLoginError = false;
    m_loginRefused = false;
    m_availablePresence = false;
    m_presenceApplied = false;
    m_bounced = false;
    m_extensionDepth = 0;
    m_request = false;
    m_requestSet = false;
    m_requestId.reset();
    m_requestHandled = false;
    m_messageLanguage.reset();
    m_bodyShown = false;
    m_firstBody.reset();
}

bool CommandHandler::FromServerOrSelf() const
{
    // A stanza without a from attribute counts as coming from the server, as XMPP treats it.
    if (m_sender.empty())
        return true;
    const std::string& server = Connection().GetServer();
    const std::string_view bare = BareJid(m_sender);
    // Otherwise BareJid of the sender must equal the server, or the user's own account on that
    // server, ignoring case.
    return (!server.empty() && SameNameIgnoringCase(bare, server)) ||
           IsAccountOf(bare, Connection().GetUsername(), server);
}

bool CommandHandler::FromOwnBareAddress() const
{
    // Compares m_sender whole, not its bare part, so "me@server/home" fails on length while
    // "me@server" passes.
    return m_sender.empty() || IsAccountOf(m_sender, Connection().GetUsername(), Connection().GetServer());
}

bool CommandHandler::FromService(const char* account) const
{
    // The service is a fixed account name on the user's own server, e.g. "_mailbox_" followed by
    // '@' and the server.
    return IsAccountOf(BareJid(m_sender), account, Connection().GetServer());
}

Buddy* CommandHandler::SenderEntry() const
{
    // Null when the stanza had no sender or the roster holds no entry for it.
    return m_sender.empty() ? nullptr : BuddyList::Instance().Find(m_sender);
}

bool CommandHandler::FromCurrentPartner() const
{
    const std::string partner = StanzaPorts::Conversations().GetCurrentBuddyJid();
    // False when no conversation is current or the stanza has no sender.
    return !partner.empty() && !m_sender.empty() && JidMatches(partner, m_sender);
}

void CommandHandler::Ignore(std::string_view what) const
{
    DebugLine("Ignoring ", what, " from [", m_sender, "]");
}

void CommandHandler::startElement(const XMLCh* const xmlName, Attributes& attributes)
{
    // Names are compared as the library's own texts: no conversion per element.
    const std::u16string_view name(xmlName);
    // startElement sees each element at its own depth (1 for the top-level one). endElement
    // decrements first and so sees the parent's depth (0 when the top-level one ends).
    ++m_depth;
    if (m_depth == 1) {
        // Name and sender are taken only from the top-level element, so every child of a stanza is
        // judged by the stanza's sender.
        m_topName = name;
        // Read into the kept buffer: no allocation per stanza.
        m_sender.clear();
        if (const XMLCh* from = attributes.getValue(u"from"))
            AppendUtf8(m_sender, from, std::char_traits<XMLCh>::length(from));
    }

    // What an element's start does, by its name (compared exactly). A name
    // no row names is a login refusal inside the login answer's error, or an
    // extension element inside the system's own "x".
    using Row = void (*)(CommandHandler&, Attributes&);
    // Built on the first call and reused; FindRow looks names up in it.
    static const std::pair<std::u16string_view, Row> rows[] = {
        {u"doc", [](CommandHandler&, Attributes&) {}},
        {u"stream:stream", [](CommandHandler& h, Attributes& a) { h.StartStream(a); }},
        {u"disconnected", [](CommandHandler&, Attributes&) { DebugLine("Server has disconnected.."); }},
        {u"iq", [](CommandHandler& h, Attributes& a) { h.StartIq(a); }},
        {u"query",
         [](CommandHandler& h, Attributes& a) {
             // Only a roster query changes the state; queries in other namespaces are passed over.
             if (!AttributeIs(a, u"xmlns", u"jabber:iq:roster"))
                 return;
             h.m_state = StateRosterQuery;
             // A roster push: the server tells of a change of the roster.
             if (h.m_requestSet && h.m_depth == 2 && h.FromOwnBareAddress())
                 h.m_requestHandled = true;
         }},
        {u"item",
         [](CommandHandler& h, Attributes& a) {
             if (h.m_state == StateRosterQuery)
                 h.RosterItem(a);
             else
                 DebugText("WARNING: confused about where this item is supposed to go in XML parse!\n");
         }},
        {u"demo",
         [](CommandHandler& h, Attributes& a) {
             if (AttributeIs(a, u"xmlns", u"demographics"))
                 h.Demographics(a);
         }},
        {u"message", [](CommandHandler& h, Attributes& a) { h.StartMessage(a); }},
        {u"body",
         [](CommandHandler& h, Attributes& a) {
             // The message's own body, wherever it stands among the message's
             // children; XHTML-IM carries another one inside "html", which
             // never shows. A bounce returns the user's own.
             if (h.m_depth != 2 || h.m_topName != u"message" || h.m_bounced)
                 return;
             // The body's own xml:lang wins over the message's. Example: stream language "en" and
             // body xml:lang "EN" give true; "de" gives false, and TakeBody holds that text as a
             // fallback.
             const std::optional<std::string> own = Attribute(a, u"xml:lang");
             const std::optional<std::string>& language = own ? own : h.m_messageLanguage;
             h.m_bodyInStreamLanguage = !language || SameNameIgnoringCase(*language, h.m_streamLanguage);
             h.CollectText(StateBodyText);
         }},
        {u"presence", [](CommandHandler& h, Attributes& a) { h.StartPresence(a); }},
        {u"show",
         [](CommandHandler& h, Attributes&) {
             if (h.m_state == StatePresence)
                 h.CollectText(StateShowText);
         }},
        {u"status",
         [](CommandHandler& h, Attributes&) {
             if (h.m_state == StatePresence) {
                 h.CollectText(StateStatusText);
                 DebugLine("Checking status...");
             }
         }},
        {u"x",
         [](CommandHandler& h, Attributes& a) {
             // Only elements in the "korvanth" namespace, matched exactly, are the system's.
             if (!AttributeIs(a, u"xmlns", u"korvanth"))
                 return;
             // A bounced message carries the user's own extension elements back.
             if (h.m_bounced) {
                 h.Ignore("the extension elements of a bounced message");
                 return;
             }
             // Only the outermost x records its depth and the state to return to. A nested x
             // leaves both alone, so the end of the outer one restores the right state.
             if (h.m_extensionDepth == 0) {
                 h.m_extensionDepth = h.m_depth;
                 h.m_stateBeforeExtension = h.m_state;
             }
             h.m_state = StateExtension;
         }},
        {u"error", [](CommandHandler& h, Attributes& a) { h.StartError(a); }},
        {u"client_version", [](CommandHandler& h, Attributes& a) { h.VersionNotice(a); }},
    };
    // Everything inside a stream error, including its own start, goes to StreamErrorElement, and
    // none of it reaches the table.
    if (m_topName == u"stream:error") {
        StreamErrorElement(name, attributes);
        return;
    }
    // Order matters: a table name always wins, so not-authorized and the extension elements are
    // reached only for names the table lacks.
    if (const Row row = FindRow(rows, name))
        row(*this, attributes);
    else if (m_inLoginError && name == u"not-authorized")
        RefuseLogin();
    else if (m_state == StateExtension)
        ExtensionElement(name, attributes);
}

void CommandHandler::CollectText(State state)
{
    // Starts a fresh text for the element whose state is given; characters appends to m_text while
    // m_collecting is set.
    m_state = state;
    m_collecting = true;
    m_text.clear();
}

bool CommandHandler::EndText(State state)
{
    // If the state no longer matches (a child changed it), nothing is closed and m_collecting
    // stays as it was.
    if (m_state != state)
        return false;
    m_collecting = false;
    return true;
}

void CommandHandler::StartIq(Attributes& attributes)
{
    DebugText("INFO/QUERY\n");
    if (m_depth == 1) {
        // Type and id are taken only from the top-level iq, and AnswerRequest reads them at its
        // end. A type of get or set marks a request that needs an answer.
        m_requestSet = AttributeIs(attributes, u"type", u"set");
        m_request = m_requestSet || AttributeIs(attributes, u"type", u"get");
        m_requestId = Attribute(attributes, u"id");
    }
    // The id "auth2" marks the answer to the login; any other iq stops here.
    if (!AttributeIs(attributes, u"id", u"auth2"))
        return;
    // The state is reset even when the answer is then ignored.
    m_state = StateIdle;
    if (m_depth != 1 || !FromServerOrSelf()) {
        Ignore("a login answer");
        return;
    }
    const std::optional<std::string> type = Attribute(attributes, u"type");
    // An answer without a type does nothing.
    if (!type)
        return;
    if (*type == "error") {
        // An error type only marks the answer; its error child decides the refusal.
        m_loginAnswer = true;
        return;
    }
    // Any other type value, e.g. "result", posts command 101 with no payload.
    ChatPorts::Gui().OnCommand(101, nullptr, 0);
}

void CommandHandler::StartError(Attributes& attributes)
{
    // Inside a login answer, the error's children may name not-authorized, which startElement
    // turns into a refusal.
    if (m_loginAnswer)
        m_inLoginError = true;
    const std::optional<std::string> code = Attribute(attributes, u"code");
    // Without a code, the error's text is never collected and no error line is shown.
    if (!code)
        return;
    if (*code == "401") {
        if (m_loginAnswer) {
            RefuseLogin();
            return;
        }
        const std::string_view bare = BareJid(m_sender);
        const std::size_t at = bare.find('@');
        const std::string_view domain = at == std::string_view::npos ? bare : bare.substr(at + 1);
        const bool aim = StartsWithIgnoringCase(domain, "aim.");
        if (aim || StartsWithIgnoringCase(domain, "icq.")) {
            ChatPorts::Sound().PlaySoundFile("Error.wav", false);
            ChatPorts::Gui().OnCommand(aim ? 103 : 104, nullptr, 0);
            m_state = StateIdle;
            return;
        }
    }
    // Every other error, including a 401 from any other sender, has its text collected for the
    // line shown at its end.
    CollectText(StateErrorText);
}

void CommandHandler::RefuseLogin()
{
    m_state = StateIdle;
    // A 401 code and a not-authorized child can both arrive in one answer; m_loginRefused lets
    // only the first play the sound and post 102.
    if (m_loginRefused)
        return;
    m_loginRefused = true;
    ChatPorts::Sound().PlaySoundFile("Error.wav", false);
    ChatPorts::Gui().OnCommand(102, nullptr, 0);
}

void CommandHandler::AnswerRequest()
{
    // Called at the end of each top-level iq. Results and errors leave m_request false and get no
    // reply.
    if (!m_request)
        return;
    // Cleared first, so the request is answered at most once.
    m_request = false;
    if (!m_requestId) {
        Ignore("a request without an id");
        return;
    }
    // Only a roster push from the user's own bare address sets m_requestHandled. Every other get
    // or set that has an id is answered with service-unavailable.
    if (m_requestHandled)
        Connection().SendIqResult(m_sender, *m_requestId);
    else
        Connection().SendServiceUnavailable(m_sender, *m_requestId);
}

void CommandHandler::RosterItem(Attributes& attributes)
{
    // A push (type set) must come from the user's own bare address; a roster answer may come from
    // the server or the user.
    if (!(m_requestSet ? FromOwnBareAddress() : FromServerOrSelf())) {
        Ignore("a roster item");
        return;
    }
    // A removed item posts nothing.
    if (AttributeIs(attributes, u"subscription", u"remove"))
        return;
    const std::optional<std::string> jid = Attribute(attributes, u"jid");
    if (!jid)
        return;
    // The name shows on one line wherever it stands; an empty name is no name.
    std::string display = Trimmed(OneLine(Attribute(attributes, u"name").value_or("")));
    if (display.empty())
        display = OneLine(*jid);
    const std::size_t at = display.find('@');
    if (at != std::string::npos)
        display.erase(at);
    const std::size_t percent = display.find('%');
    if (percent != std::string::npos)
        display[percent] = '@';
    DebugLine("ADDING TO ROSTER: #", BuddyList::Instance().GetCount(), " JID = ", *jid, " NAME = ", display);
    // Items whose jid begins with one of these prefixes (case matters) are logged but not posted.
    // substr copes with jids shorter than four characters.
    const std::string_view gateway = std::string_view(*jid).substr(0, 4);
    if (gateway == "aim." || gateway == "icq." || gateway == "msn.")
        return;
    // Posted as "<jid>,<display>" with command 560.
    const std::string payload = *jid + "," + display;
    ChatPorts::Gui().OnCommand(560, payload.c_str(), static_cast<int>(payload.size()));
}

void CommandHandler::Demographics(Attributes& attributes)
{
    if (!FromServerOrSelf()) {
        Ignore("an ad profile");
        return;
    }
    // Each attribute is passed on only when present; absent ones cause no call.
    AdServicePort& ads = StanzaPorts::Ads();
    if (auto value = Attribute(attributes, u"zip"))
        ads.SetZip(*value);
    if (auto value = Attribute(attributes, u"country"))
        ads.SetCountry(*value);
    if (auto value = Attribute(attributes, u"age"))
        ads.SetAgeGroup(*value);
    if (auto value = Attribute(attributes, u"gender"))
        ads.SetGender(*value);
    if (auto value = Attribute(attributes, u"state"))
        ads.SetState(*value);
}

void CommandHandler::StartMessage(Attributes& attributes)
{
    // The state is set at any depth, but language and bounce are read only for the top-level
    // message.
    m_state = StateMessage;
    // Only the stanza itself can be a bounce: a message it carries (a
    // forwarded one, say) is no answer to one of the user's.
    if (m_depth != 1)
        return;
    // Kept so that a body without its own xml:lang takes the message's.
    m_messageLanguage = Attribute(attributes, u"xml:lang");
    if (!AttributeIs(attributes, u"type", u"error"))
        return;
    // A bounce: the server returns the user's own message with the buddy as
    // its sender, and the device it went to is gone. The returned body is
    // never taken for a line of the buddy's.
    m_bounced = true;
    // The bounce is marked before any child arrives, so the body and x children are then ignored.
    DeviceGone(true);
}

void CommandHandler::StartPresence(Attributes& attributes)
{
    m_state = StatePresence;
    const XMLCh* typeValue = attributes.getValue(u"type");
    // Only a top-level presence without a type is an availability. Its end applies Online when no
    // show or status did.
    m_availablePresence = typeValue == nullptr && m_depth == 1;
    m_presenceApplied = false;
    if (typeValue == nullptr) {
        Buddy* entry = SenderEntry();
        // No sound or line is posted here; ApplyStatus does that at a show, at a status or at the
        // presence's end.
        if (m_availablePresence && entry != nullptr)
            entry->Presence().Available(JidResource(m_sender));
        return;
    }
    const std::u16string_view type(typeValue);
    // Types other than the three below keep StatePresence, so the show and status inside them are
    // still applied.
    if (type == u"error") {
        // The idle state keeps the show and status of an error presence from being applied.
        m_state = StateIdle;
    } else if (type == u"unavailable") {
        DeviceGone(false);
    } else if (type == u"subscribe") {
        if (!m_sender.empty()) {
            // A subscription request is accepted at once and answered with a request in the other
            // direction.
            Connection().SendSubscribed(m_sender);
            Connection().SendSubscribe(m_sender);
        }
        m_state = StateIdle;
    }
}

void CommandHandler::VersionNotice(Attributes& attributes)
{
    const auto major = Attribute(attributes, u"major");
    const auto minor = Attribute(attributes, u"minor");
    const auto build = Attribute(attributes, u"build");
    const auto url = Attribute(attributes, u"url");
    // All four attributes must be present before the sender is checked.
    if (!major || !minor || !build || !url)
        return;
    // Only the mailbox service on the user's server may announce versions.
    if (!FromService("_mailbox_")) {
        Ignore("a version notice");
        return;
    }
    if (!(StartsWithIgnoringCase(*url, "http://") || StartsWithIgnoringCase(*url, "https://")) ||
        HasControlCharacter(*url) || url->find(' ') != std::string::npos) {
        Ignore("a version notice with the address " + *url);
        return;
    }
    client::AppVersion announced;
    announced.Parse(*major, *minor, *build);
    // Nothing is shown unless the announced version is newer than the running one.
    if (!client::AppVersion::Instance().IsOlderThan(announced))
        return;
    // The dialog takes the message and the address as two fields.
    std::string message = Trimmed(PayloadField(Attribute(attributes, u"msg").value_or("")));
    if (message.empty())
        message = "A new version is available.";
    std::string address;
    for (char c : *url)
        address += c == ',' ? std::string("%2C") : std::string(1, c);
    const std::string payload = message + "," + address;
    // Posted as "<message>,<address>" with command 559.
    ChatPorts::Gui().OnCommand(559, payload.c_str(), static_cast<int>(payload.size()));
}

void CommandHandler::StreamErrorElement(std::u16string_view name, Attributes& attributes)
{
    // Depth 1 is the stream:error element itself.
    if (m_depth == 1) {
        // Older servers write only a text inside the element.
        m_streamErrorCondition.clear();
        m_streamErrorHasText = false;
        CollectText(StateStreamErrorText);
        return;
    }
    // Only its direct children matter; deeper elements are skipped.
    if (m_depth != 2)
        return;
    // Collected: the text element's text, or the error's own text when it
    // has no text element.
    m_collecting = name == u"text";
    // A non-text child stops the collection until it ends. endElement then resumes it at depth 1
    // unless a text element has been seen.
    if (m_collecting) {
        m_text.clear();
        m_streamErrorHasText = true;
        return;
    }
    // The condition is the first element of the streams' namespace; a
    // server's own conditions come in a namespace of their own.
    const XMLCh* space = attributes.getValue(u"xmlns");
    // A child without its own xmlns is accepted as well, and only the first condition is kept.
    if (!m_streamErrorCondition.empty() ||
        (space != nullptr && std::u16string_view(space) != u"urn:ietf:params:xml:ns:xmpp-streams"))
        return;
    // Example: a stream:error holding a conflict element in the streams namespace and a text of
    // "Replaced" leaves condition "conflict" and text "Replaced".
    m_streamErrorCondition = XmlToUtf8(name.data(), name.size());
    if (name == u"conflict") {
        // The server ended the stream because this account logged in again
        // elsewhere; reconnecting would only push that login out in turn.
        DebugLine("Stream conflict: the account has logged in elsewhere");
        // Acted on only in RunDeferred, once the parse is done.
        m_loggedInElsewhere = true;
    }
}

void CommandHandler::EndStreamError()
{
    m_collecting = false;
    m_state = StateIdle;
    // The conflict has its own line once the parse is done.
    if (m_loggedInElsewhere)
        return;
    // A stream error without a condition child is reported as undefined-condition. The server's
    // text is added in parentheses only when it is non-empty after trimming.
    const std::string condition = m_streamErrorCondition.empty() ? "undefined-condition" : m_streamErrorCondition;
    const std::string text = Trimmed(OneLine(m_text));
    // The server's words are set apart as a buddy's are, on one line.
    ChatPorts::Console().AddWorldLine("Connection closed by the server: " + condition +
                                      (text.empty() ? "" : " (" + IsolatedPeerText(text) + ")"));
}

void CommandHandler::ExtensionElement(std::u16string_view name, Attributes& attributes)
{
    // The system's own extension elements by name; any other name does nothing.
    using Row = void (*)(CommandHandler&, Attributes&);
    // Reached only from startElement, for names its own table lacks, while the state is
    // StateExtension.
    static const std::pair<std::u16string_view, Row> rows[] = {
        {u"ad_texture", [](CommandHandler& h, Attributes& a) { h.AdTexture(a); }},
        {u"pos", [](CommandHandler& h, Attributes& a) { h.Position(a); }},
        {u"avatar", [](CommandHandler& h, Attributes& a) { h.ContentChoice(a, true); }},
        {u"scene", [](CommandHandler& h, Attributes& a) { h.ContentChoice(a, false); }},
        {u"emoticon", [](CommandHandler& h, Attributes& a) { h.Emotion(a); }},
        {u"files",
         [](CommandHandler& h, Attributes&) {
             // A request for the user's files: SendAvatar and SendScene are called for the sender.
             if (h.m_sender.empty())
                 return;
             h.Connection().SendAvatar(h.m_sender.c_str());
             h.Connection().SendScene(h.m_sender.c_str());
         }},
        {u"file_avail", [](CommandHandler& h, Attributes& a) { h.FileOffer(a); }},
    };
    if (const Row row = FindRow(rows, name))
        row(*this, attributes);
}

void CommandHandler::AdTexture(Attributes& attributes)
{
    const auto object = Attribute(attributes, u"obj_id");
    const auto campaign = Attribute(attributes, u"campaign");
    const auto file = Attribute(attributes, u"file");
    // The attributes are checked before the sender, so an incomplete element is dropped without a
    // log line.
    if (!object || !campaign || !file)
        return;
    // Only the ad server account on the user's server may ask for ad pictures.
    if (!FromService("_adserver_")) {
        Ignore("an ad picture");
        return;
    }
    // Refused when any field is empty or would split in two at a comma.
    if (!IsPlainNameField(*file) || object->empty() || campaign->empty() || object->find(',') != std::string::npos ||
        campaign->find(',') != std::string::npos) {
        Ignore("an ad picture named [" + *file + "]");
        return;
    }
    StanzaPorts::Ads().RequestAdTexture(*file, *object, *campaign);
}

void CommandHandler::Position(Attributes& attributes)
{
    const auto x = Attribute(attributes, u"x");
    const auto y = Attribute(attributes, u"y");
    if (!x || !y)
        return;
    // Positions count only from the buddy of the current conversation.
    if (!FromCurrentPartner()) {
        Ignore("a position");
        return;
    }
    // Parsed as double and narrowed to float for the scene.
    ChatPorts::Scene().SetRemoteAvatarTarget(static_cast<float>(client::TextToDouble(*x)),
                                             static_cast<float>(client::TextToDouble(*y)));
}

void CommandHandler::Emotion(Attributes& attributes)
{
    const auto state = Attribute(attributes, u"state");
    if (!state)
        return;
    // Likewise, only the current partner's emotions play, and each one plays a fixed sound.
    if (!FromCurrentPartner()) {
        Ignore("an emotion");
        return;
    }
    ChatPorts::Scene().PlayRemoteEmoticon(*state);
    ChatPorts::Sound().PlaySoundFile("Messaging with emotion.wav", false);
}

void CommandHandler::ContentChoice(Attributes& attributes, bool avatar)
{
    const auto file = Attribute(attributes, u"file");
    Buddy* entry = SenderEntry();
    // Choices from senders not in the roster are dropped without a log line.
    if (!file || entry == nullptr)
        return;
    ContentPathsPort& content = ChatPorts::Content();
    // The name is resolved below the avatars folder or the scenes folder, as avatar says; an
    // unusable name is logged and dropped.
    const std::string path =
        ResolveContentName(avatar ? content.GetAvatarsFolder() : content.GetScenesFolder(), *file);
    if (path.empty()) {
        Ignore(std::string(avatar ? "an avatar" : "a scene") + " named [" + *file + "]");
        return;
    }
    if (avatar) {
        // Compared ignoring case, so the same choice sent again changes nothing and notifies no
        // one.
        if (!SameNameIgnoringCase(path, entry->GetAvatarFile())) {
            entry->SetAvatarFile(path);
            ChatPorts::Scene().NotifyBuddyAvatarChanged(*entry);
        }
    } else if (!SameNameIgnoringCase(path, entry->GetSceneFile())) {
        entry->SetSceneFile(path);
        ChatPorts::Scene().UpdateConversationType(entry);
    }
}

void CommandHandler::FileOffer(Attributes& attributes)
{
    const auto file = Attribute(attributes, u"file");
    const auto message = Attribute(attributes, u"msg");
    if (!file || !message)
        return;
    const Buddy* entry = SenderEntry();
    // Blocked buddies get no offer, and neither do jids holding a comma, which would break the
    // last field.
    if (entry == nullptr || entry->IsBlocked() || entry->GetJid().find(',') != std::string::npos) {
        Ignore("a file offer");
        return;
    }
    if (!IsPlainNameField(*file)) {
        Ignore("a file offer named [" + *file + "]");
        return;
    }
    // File name, message, sender: the sender is always the last field and
    // the message never adds fields.
    std::string text = Trimmed(PayloadField(*message));
    if (text.empty())
        text.assign(1, '-');
    std::string payload = *file;
    payload.append(",").append(text).append(",").append(entry->GetJid());
    // Queued with command 700 and posted only when RunDeferred drains the queue.
    m_deferred.push_back({700, std::move(payload)});
}

void CommandHandler::RunDeferred()
{
    // Commands run in the order they were queued. Each is moved out and popped before the call, so
    // a command queued during the call is run by the same loop.
    while (!m_deferred.empty()) {
        const Command command = std::move(m_deferred.front());
        m_deferred.pop_front();
        ChatPorts::Gui().OnCommand(command.code, command.payload.c_str(), static_cast<int>(command.payload.size()));
    }
    if (m_loggedInElsewhere) {
        // Logged off for good: no reconnect until the user logs in again.
        m_loggedInElsewhere = false;
        Connection().Disconnect();
        ChatPorts::Console().AddWorldLine(LoggedInElsewhereLine);
        ChatPorts::Scene().LogOut(true);
    }
}

void CommandHandler::StartStream(Attributes& attributes)
{
    DebugLine("Connected to server..");
    // Kept past resetDocument, since bodies of later documents are judged against it; a missing
    // attribute is stored as "".
    m_streamLanguage = Attribute(attributes, u"xml:lang").value_or("");
    BuddyList& roster = BuddyList::Instance();
    // A new stream makes every buddy forget the devices known from before.
    for (unsigned i = 0; i < roster.GetCount(); ++i)
        roster.GetBuddy(i)->Presence().ForgetDevices();
}

void CommandHandler::DeviceGone(bool bounced)
{
    Buddy* entry = SenderEntry();
    // Senders not in the roster change nothing, and the state stays as it was.
    if (entry == nullptr)
        return;
    m_state = StateIdle;
    const std::string_view device = JidResource(m_sender);
    // A bounce and an unavailable presence both remove the device named by the sender's resource;
    // they are told apart only for the presence record.
    const BuddyPresence::Change change = bounced ? entry->Presence().Bounced(device) : entry->Presence().Leaves(device);
    const char* event = bounced ? "Bounced" : "Unavailable";
    switch (change.outcome) {
    case BuddyPresence::Outcome::StillThere: DebugLine(event, ", still online elsewhere: ", m_sender); break;
    case BuddyPresence::Outcome::AlreadyOffline: DebugLine(event, ", already offline: ", m_sender); break;
    case BuddyPresence::Outcome::Told:
        DebugLine(event, ", still ", change.status == BuddyPresence::Online ? "online" : "away",
                  " elsewhere: ", m_sender);
        break;
    // No debug line is needed here: Tell plays the sound and shows the line.
    case BuddyPresence::Outcome::WentOffline: break;
    }
    Tell(*entry, change);
}

void CommandHandler::ApplyStatus(int status, const char* debugText)
{
    Buddy* entry = SenderEntry();
    if (entry == nullptr)
        return;
    DebugLine(debugText, m_sender);
    // The status is recorded for the sender's resource, and Tell decides from the change whether
    // anything shows.
    Tell(*entry, entry->Presence().Says(JidResource(m_sender), status));
}

void CommandHandler::Tell(Buddy& entry, const BuddyPresence::Change& change)
{
    switch (change.outcome) {
    case BuddyPresence::Outcome::StillThere:
    // No visible change: nothing is played or shown.
    case BuddyPresence::Outcome::AlreadyOffline: return;
    case BuddyPresence::Outcome::Told:
        ChatPorts::Sound().PlaySoundFile(BuddyPresence::StatusSound(change.status), false);
        ChatPorts::Console().AddWorldLine(BuddyPresence::StatusLine(entry.GetNickname(), change.status));
        // wasOnline chooses between refreshing the buddy window and handling a fresh arrival.
        FollowUp(entry, change.wasOnline);
        return;
    case BuddyPresence::Outcome::WentOffline: break;
    }
    ChatPorts::Sound().PlaySoundFile(BuddyPresence::StatusSound(BuddyPresence::Offline), false);
    // Command 503 carries the sender's full address.
    ChatPorts::Gui().OnCommand(503, m_sender.c_str(), static_cast<int>(m_sender.size()));
    // The dispatcher may have changed the roster.
    Buddy* stillThere = SenderEntry();
    if (stillThere == nullptr)
        return;
    ChatPorts::Scene().NotifyBuddyStatusChanged(*stillThere);
    ChatPorts::Console().AddWorldLine(BuddyPresence::StatusLine(stillThere->GetNickname(), BuddyPresence::Offline));
}

void CommandHandler::FollowUp(Buddy& entry, bool wasOnline)
{
    // Already online before: only the buddy window is refreshed.
    if (wasOnline) {
        ChatPorts::Scene().RefreshBuddyWindow();
        return;
    }
    // A buddy coming online is asked for its files only when IsNative holds.
    if (entry.IsNative())
        Connection().RequestBuddyFiles(entry.GetJid());
    ChatPorts::Scene().NotifyBuddyStatusChanged(entry);
}

void CommandHandler::TakeBody(bool messageEnd)
{
    // A bounce returns the user's own text: never a line of the buddy's.
    if (m_bodyShown || m_bounced)
        return;
    // At the message's end, a held body in another language shows only when none in the stream's
    // language did. Example: stream "en" with bodies "de" then "en": the German is held, the
    // English shows at its own end, and the message end shows nothing. With the German alone, it
    // shows here.
    if (messageEnd) {
        if (m_firstBody) {
            m_bodyShown = true;
            IncomingMessage(*m_firstBody);
        }
        return;
    }
    // A body without text takes no part in the choice.
    if (IsBlank(m_text))
        return;
    // A body in the stream's language shows at once, and m_bodyShown then skips every later body.
    if (m_bodyInStreamLanguage) {
        m_bodyShown = true;
        IncomingMessage(m_text);
    } else if (!m_firstBody) {
        m_firstBody = m_text;
    }
}

void CommandHandler::IncomingMessage(const std::string& text)
{
    // Blank text shows nothing, not even the log line.
    if (IsBlank(text))
        return;
    Buddy* entry = SenderEntry();
    if (entry == nullptr || entry->IsBlocked()) {
        Ignore("a message");
        return;
    }
    // Taken as copies before command 502 is posted; the later steps use these, not the entry.
    const std::string jid = entry->GetJid();
    const std::string nickname = entry->GetNickname();
    ConversationPort& conversations = StanzaPorts::Conversations();
    if (!conversations.HasConsole(m_sender)) {
        // Command 502, carrying the sender's address, asks for a conversation, and HasConsole is
        // checked again after it.
        ChatPorts::Gui().OnCommand(502, m_sender.c_str(), static_cast<int>(m_sender.size()));
        conversations.FlashConversationTab(jid);
        ChatPorts::Sound().PlaySoundFile("First Incoming Message.wav", false);
        if (!conversations.HasConsole(m_sender)) {
            // No conversation could be opened (the buddy shows offline, as
            // with messages stored while the user was away): keep the text.
            ChatPorts::Console().AddWorldLine(IsolatedPeerName(nickname) + ": " + IsolatedPeerText(OneLine(text)));
            return;
        }
    }
    // The full text goes to the conversation; only the world-line fallback above is folded onto
    // one line.
    conversations.AddIncomingLine(m_sender, text);
    if (JidMatches(jid, conversations.GetCurrentBuddyJid()) && ChatPorts::Scene().GetCameraCuts() == 3)
        ChatPorts::Scene().StartCutCamera();
    // A conversation that isn't the one in view flashes its tab, plays its own sound and names the
    // sender on the world line.
    if (!conversations.IsCurrentConsole(m_sender)) {
        conversations.FlashConversationTab(jid);
        ChatPorts::Sound().PlaySoundFile("Other Incoming Message.wav", false);
        ChatPorts::Console().AddWorldLine("Incoming message from " + IsolatedPeerName(nickname));
    }
    HostFramePort& frame = StanzaPorts::Frame();
    // The host window is restored from minimised for every message shown.
    if (frame.IsMinimised())
        frame.Restore();
}

void CommandHandler::characters(const XMLCh* const chars, const XMLSize_t length)
{
    // Xerces may split an element's text over several calls, and they are appended in order.
    if (m_collecting)
        AppendUtf8(m_text, chars, length);
    // Every text is logged, whether collected or not.
    DebugLine("Characters :", std::u16string_view(chars, length));
}

void CommandHandler::endElement(const XMLCh* const xmlName)
{
    const std::u16string_view name(xmlName);
    // After the decrement, depth is the parent's: 1 for a child of a top-level stanza, 0 for the
    // stanza itself.
    --m_depth;
    if (m_topName == u"stream:error") {
        // A child of stream:error has ended, so its own text is collected again unless a text
        // element has already supplied one.
        if (m_depth == 1)
            m_collecting = !m_streamErrorHasText;
        else if (m_depth == 0)
            EndStreamError();
        return;
    }
    // What an element's end does, by its name: the text collected since its
    // start is acted on now.
    using Row = void (*)(CommandHandler&);
    static const std::pair<std::u16string_view, Row> rows[] = {
        {u"body",
         [](CommandHandler& h) {
             // Only the message's own body, at depth 2, counts, and only while its text is being
             // gathered. The state returns to StateMessage for the next body.
             if (h.m_depth != 1 || !h.EndText(StateBodyText))
                 return;
             h.m_state = StateMessage;
             h.TakeBody(false);
         }},
        {u"message",
         [](CommandHandler& h) {
             // The end of a top-level message lets a held body in another language show.
             if (h.m_depth == 0)
                 h.TakeBody(true);
         }},
        {u"x",
         [](CommandHandler& h) {
             // The extension elements end with their "x"; what follows it
             // is the stanza's again.
             if (h.m_extensionDepth != h.m_depth + 1)
                 return;
             // m_extensionDepth == depth + 1 means the outermost x has just ended. Clearing it
             // lets a later x record itself again.
             h.m_extensionDepth = 0;
             // The state is restored only when it is still StateExtension.
             if (h.m_state == StateExtension)
                 h.m_state = h.m_stateBeforeExtension;
         }},
        {u"status",
         [](CommandHandler& h) {
             if (!h.EndText(StateStatusText))
                 return;
             // The status text itself is not read: the sender is set Online, and the state returns
             // to StatePresence so that a following show still counts.
             h.m_presenceApplied = true;
             h.ApplyStatus(BuddyPresence::Online, "Updating status of ");
             h.m_state = StatePresence;
         }},
        {u"show",
         [](CommandHandler& h) {
             if (!h.EndText(StateShowText))
                 return;
             h.m_presenceApplied = true;
             const std::string show = Trimmed(h.m_text);
             // Example: a show of " away " trims to "away" and gives Away, while "dnd" or "chat"
             // give Online. The state then goes idle, so a status after the show is not collected.
             h.ApplyStatus(show == "xa" || show == "away" ? BuddyPresence::Away : BuddyPresence::Online,
                           "Updating status details of ");
             h.m_state = StateIdle;
         }},
        {u"error",
         [](CommandHandler& h) {
             // An error whose text was not collected (no code, a login refusal, a 401 from an aim.
             // or icq. domain) only ends the login error.
             if (!h.EndText(StateErrorText)) {
                 h.m_inLoginError = false;
                 return;
             }
             h.m_state = StateIdle;
             const std::string text = Trimmed(OneLine(h.m_text));
             // An empty text shows no line.
             if (!text.empty())
                 ChatPorts::Console().AddWorldLine("Error [" + IsolatedPeerName(h.m_sender) + "] " +
                                                   IsolatedPeerText(text));
         }},
        {u"iq",
         [](CommandHandler& h) {
             // Each top-level iq is answered at its end, after its children have had a chance to
             // set m_requestHandled.
             if (h.m_depth == 0)
                 h.AnswerRequest();
         }},
        {u"presence",
         [](CommandHandler& h) {
             // Available without status or show: what other clients send.
             if (h.m_depth != 0 || !h.m_availablePresence || h.m_presenceApplied)
                 return;
             // Marked first, so the availability is applied once per presence.
             h.m_presenceApplied = true;
             h.ApplyStatus(BuddyPresence::Online, "Updating status of ");
         }},
    };
    if (const Row row = FindRow(rows, name))
        row(*this);
}

// The parser's diagnostics are only logged; none of the handler's state changes.
void CommandHandler::warning(const xercesc::SAXParseException& exc)
{
    DebugParseError("\nWarning at (file ", exc);
}

void CommandHandler::error(const xercesc::SAXParseException& exc)
{
    DebugParseError("\nError at (file ", exc);
}

void CommandHandler::fatalError(const xercesc::SAXParseException& exc)
{
    DebugParseError("\nFatal Error at (file ", exc);
}

} // namespace korvanth::chat
