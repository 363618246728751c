// The texts the client writes into the chat stream. Their characters,
// attribute order and quoting are the wire format other clients of the
// system, the server's gateways and its services read: keep them exact.

#include "chat/BuddyList.h"
#include "chat/ChatPorts.h"
#include "chat/JabberConnection.h"
#include "chat/XmlText.h"
#include "client/base/DebugLog.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

#include <vector>

namespace korvanth::chat {

namespace {

// Every value placed inside quotes goes through this attribute escaping.
std::string A(const std::string& value)
{
    return EscapeXmlAttribute(value);
}

// The roster entry of an explicit recipient when it may receive the
// system's own extension elements (found, online when asked, native).
const Buddy* NativeRecipient(const char* to, bool mustBeOnline)
{
    // A null recipient yields none; broadcasting callers build their own recipient lists.
    if (to == nullptr)
        return nullptr;
    const Buddy* buddy = BuddyList::Instance().Find(to);
    // A buddy that is found but not native yields none; being online matters only when
    // mustBeOnline is set.
    if (buddy == nullptr || !buddy->IsNative() || (mustBeOnline && !buddy->IsOnline()))
        return nullptr;
    return buddy;
}

// The start tag of an answer, still open: addressed back to the asker (no
// address when the request had none) under the request's id.
std::string AnswerStart(const char* type, const std::string& to, const std::string& id)
{
    // Example: ("result", "a@b/r", "7") gives "<iq type='result' id='7' to='a@b/r'"; an empty `to`
    // leaves out the to attribute.
    std::string text = std::string("<iq type='") + type + "' id='" + A(id) + "'";
    if (!to.empty())
        text += " to='" + A(to) + "'";
    return text;
}

// Every online native buddy, in roster order.
std::vector<std::string> OnlineNativeJids()
{
    std::vector<std::string> jids;
    const BuddyList& roster = BuddyList::Instance();
    for (unsigned i = 0; i < roster.GetCount(); ++i) {
        const Buddy* buddy = roster.GetBuddy(i);
        if (buddy->IsOnline() && buddy->IsNative())
            jids.push_back(buddy->GetJid());
    }
    return jids;
}

} // namespace

std::string JabberConnection::OwnAddress() const
{
    // The bare address, with no resource.
    return A(m_username) + "@" + A(m_server);
}

std::string JabberConnection::MessageStart(const std::string& to) const
{
    return "<message from='" + OwnAddress() + "' to='" + A(to) + "'>";
}

void JabberConnection::SendStreamHeader()
{
    Send("<stream:stream to='" + A(m_server) +
         "' xmlns='jabber:client' xmlns:stream='http://etherx.jabber.org/streams'>");
}

void JabberConnection::SendLogin()
{
    // The username and password are element text, so they use text escaping rather than attribute
    // escaping; the resource is always "korvanth".
    Send("<iq id='auth2' type='set'>\n<query xmlns='jabber:iq:auth'><username>" + EscapeXmlText(m_username) +
         "</username><password>" + EscapeXmlText(m_password) + "</password><resource>korvanth</resource></query></iq>");
}

void JabberConnection::SendRosterRequest()
{
    Send(std::string("<iq type='get' id='roster_0'><query xmlns='jabber:iq:roster'/></iq>\n"));
}

void JabberConnection::SendPresence(int kind)
{
    // Kind 1 is online and kind 2 is away. Any other kind sends the stream's end tag, which is
    // what Disconnect's SendPresence(3) relies on.
    if (kind == 1)
        Send(std::string("<presence><status>Online</status></presence>"));
    else if (kind == 2)
        Send(std::string("<presence><show>away</show><status>Away</status></presence>"));
    else
        Send(std::string("</stream:stream>"));
}

void JabberConnection::SendVersionQuery()
{
    // The id makes the query valid for servers that require one on every iq.
    Send("<iq type='get' id='version_0' to='_mailbox_@" + A(m_server) +
         "'><query xmlns='korvanth:client:version'/></iq>");
}

void JabberConnection::SendPreferencesRequest()
{
    Send(std::string("<iq id='get_prefs' type='get'><query xmlns='jabber:iq:private'><demo xmlns='demographics'/>"
                     "</query></iq>"));
}

void JabberConnection::SendRosterAdd(const std::string& jid, const std::string& name)
{
    Send("<iq id='adduser1' type='set'><query xmlns='jabber:iq:roster'><item jid='" + A(jid) + "' name='" + A(name) +
         "'/></query></iq>");
}

void JabberConnection::SendRosterRemove(const std::string& jid)
{
    Send("<iq type='set' id='roster_1'><query xmlns='jabber:iq:roster'><item jid='" + A(jid) +
         "' subscription='remove'/></query></iq>");
}

void JabberConnection::SendSubscribe(const std::string& jid)
{
    Send("<presence to='" + A(jid) + "' type='subscribe' />");
}

void JabberConnection::SendSubscribed(const std::string& jid)
{
    Send("<presence to='" + A(jid) + "' type='subscribed'/>");
}

void JabberConnection::SendIqResult(const std::string& to, const std::string& id)
{
    Send(AnswerStart("result", to, id) + "/>");
}

void JabberConnection::SendServiceUnavailable(const std::string& to, const std::string& id)
{
    Send(AnswerStart("error", to, id) +
         "><error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>");
}

void JabberConnection::SendChatMessage(const char* to, const std::string& text)
{
    // The body is escaped once and shared by every copy of the message.
    const std::string body = "<body>" + EscapeXmlText(text) + "</body></message>\n";
    if (to != nullptr) {
        Send(MessageStart(to) + body);
        return;
    }
    // Without a recipient, one message per open buddy conversation is joined into one Send; with
    // no conversations the text is empty and Send drops it.
    std::string all;
    for (const std::string& jid : ChatPorts::Console().GetBuddyConversationJids())
        all += MessageStart(jid) + body;
    Send(all);
}

void JabberConnection::SendEmoticon(const char* to, const std::string& state)
{
    if (to == nullptr) {
        // An emoticon needs a recipient, but that recipient need not be online.
        client::DebugLog::Instance() << "SendEmoticon: Cant broadcast emoticons!" << std::endl;
        return;
    }
    if (NativeRecipient(to, false) == nullptr)
        return;
    Send(MessageStart(to) + "<x xmlns='korvanth'><emoticon state='" + A(state) + "'></emoticon></x></message>\n");
}

void JabberConnection::RequestBuddyFiles(const std::string& jid)
{
    // Unlike emoticons, a file request needs the buddy to be online as well as native.
    if (NativeRecipient(jid.c_str(), true) == nullptr)
        return;
    Send("<message from = '" + OwnAddress() + "' to='" + A(jid) + "'><x xmlns='korvanth'><files/></x></message>\n");
}

void JabberConnection::SendFileAvailable(const char* to, const std::string& file, const std::string& message)
{
    SendToOnlineNatives(to, "<x xmlns='korvanth'><file_avail file='" + A(file) + "' msg='" + A(message) +
                                "'/></x></message>\n");
}

void JabberConnection::SendToOnlineNatives(const char* to, const std::string& rest)
{
    if (to != nullptr) {
        if (NativeRecipient(to, true) != nullptr)
            Send(MessageStart(to) + rest);
        return;
    }
    std::string all;
    // With no online native buddies the text stays empty and Send drops it.
    for (const std::string& jid : OnlineNativeJids())
        all += MessageStart(jid) + rest;
    Send(all);
}

void JabberConnection::SendContentChoice(const char* to, const std::string& setting, const std::string& folder,
                                         const char* element)
{
    const std::string name = ContentWireName(setting, folder);
    // An empty wire name means nothing is sent, not even an empty element.
    if (name.empty())
        return;
    SendToOnlineNatives(to, std::string("<x xmlns='korvanth'><") + element + " file='" + A(name) + "'></" + element +
                                "></x></message>\n");
}

void JabberConnection::SendAvatar(const char* to)
{
    ContentPathsPort& content = ChatPorts::Content();
    SendContentChoice(to, content.GetAvatarSetting(), content.GetAvatarsFolder(), "avatar");
}

void JabberConnection::SendScene(const char* to)
{
    ContentPathsPort& content = ChatPorts::Content();
    SendContentChoice(to, content.GetSceneSetting(), content.GetScenesFolder(), "scene");
}

void JabberConnection::SendPositionalUpdate(const char* to, float x, float y)
{
    if (to == nullptr) {
        client::DebugLog::Instance() << "SendPositionalUpdate: Cant broadcast positional updates!" << std::endl;
        return;
    }
    if (NativeRecipient(to, true) == nullptr)
        return;
    // Under the standard jabber:x:expire meaning, the one-second expiry keeps an undelivered
    // position from being stored for later delivery. The coordinates are written by
    // FormatStreamNumber.
    Send(MessageStart(to) + "<x xmlns='jabber:x:expire' seconds='1'/><x xmlns='korvanth'><pos x='" +
         FormatStreamNumber(x) + "' y='" + FormatStreamNumber(y) + "'></pos></x></message>\n");
}

void JabberConnection::SendAdRequest(const std::string& size, const std::string& node, const std::string& campaign,
                                     const std::string& zip, const std::string& ageGroup, const std::string& country,
                                     const std::string& state, const std::string& gender)
{
    // The from attribute holds the username alone, not the full own address.
    Send("<message to='_adserver_@" + A(m_server) + "' from='" + A(m_username) +
         "'><x xmlns='jabber:x:expire' seconds='1'/><x xmlns='korvanth'><request_ad campaign_id='" + A(campaign) +
         "' size='" + A(size) + "' obj_id='" + A(node) + "' zip='" + A(zip) + "' age_group='" + A(ageGroup) +
         "' country='" + A(country) + "' state='" + A(state) + "' gender='" + A(gender) + "' /></x></message>");
}

std::string JabberConnection::ContentWireName(const std::string& setting, const std::string& folder)
{
    if (setting.empty() || setting == "nothing")
        return "";
    const std::vector<std::string> base = platform::paths::SplitComponents(folder);
    const std::vector<std::string> parts = platform::paths::SplitComponents(setting);
    // A setting equal to the folder itself has no more components than it, so it is not below.
    bool below = !base.empty() && parts.size() > base.size();
    for (std::size_t i = 0; below && i < base.size(); ++i)
        below = platform::paths::SameNameIgnoringCase(base[i], parts[i]);
    if (below) {
        std::string name;
        // Example: folder components [C:, K, avatars] and setting components [c:, k, avatars, men,
        // Bob.cfg] match for the first three ignoring case, giving "\MEN\BOB.CFG".
        for (std::size_t i = base.size(); i < parts.size(); ++i)
            name.append("\\").append(platform::paths::ToUpperCase(parts[i]));
        return name;
    }
    // The older form, a folder text, '/' and the name. A native absolute
    // path outside the folder would give away local folders: nothing.
    const std::size_t slash = setting.find('/');
    // Example: "avatars/bob" gives "bob" and "a/b/c" gives "b/c"; "/bob" and a value with no '/'
    // give nothing.
    if (slash == std::string::npos || slash == 0)
        return "";
    return setting.substr(slash + 1);
}

} // namespace korvanth::chat
