/*
 * Checks every text the connection writes against a fixture file of exact golden texts. It also
 * checks the escaping of values, which roster buddies each kind of stanza reaches, that broadcasts
 * go out in one send, how content paths are named on the wire, and that nothing goes out while
 * disconnected. The OutgoingStanzas fixture opens a connected connection in SetUp. TakeSends
 * drains the fake socket's record of send calls, so each check sees only the operations since the
 * previous one. Buddies are added to the BuddyList singleton with a status: 1 and 2 count as
 * online, 3 as offline.
 */
#include "chat/XmlText.h"
#include "chat/tests/support/ChatFakes.h"

#include <fstream>
#include <functional>
#include <map>

namespace korvanth::chat::test {

namespace {

// name -> exact text, from the fixture file.
std::map<std::string, std::string> LoadGoldenTexts()
{
    // Each kept line is "name<TAB>text". Empty lines and lines starting with '#' are skipped, and
    // a missing file yields an empty map.
    std::map<std::string, std::string> texts;
    std::ifstream file(std::string(KORVANTH_TEST_DATA_DIR) + "/outgoing-stanzas.txt");
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        // For a line with no tab, npos + 1 wraps to 0, so both the name and the text become the
        // whole line.
        const std::size_t tab = line.find('\t');
        std::string text;
        for (std::size_t i = tab + 1; i < line.size(); ++i) {
            // Only "\\n" and "\\\\" are escapes, and any other backslash is kept. For example,
            // backslash, backslash, 'n' yields one backslash followed by a literal 'n'.
            if (line[i] == '\\' && i + 1 < line.size() && (line[i + 1] == 'n' || line[i + 1] == '\\')) {
                text += line[i + 1] == 'n' ? '\n' : '\\';
                ++i;
            } else {
                text += line[i];
            }
        }
        texts[line.substr(0, tab)] = text;
    }
    return texts;
}

class OutgoingStanzas : public ChatFixture {
protected:
    void SetUp() override
    {
        ChatFixture::SetUp();
        connection = MakeConnection();
    }
    // The texts the socket took since the last call.
    std::vector<std::string> TakeSends()
    {
        // sendCalls holds one entry per socket Send call. Clearing peer as well keeps the fake's
        // two records in step.
        std::vector<std::string> sends = sockets->sendCalls;
        sockets->sendCalls.clear();
        sockets->peer.clear();
        return sends;
    }
    Buddy* AddBuddy(const char* jid, int status)
    {
        // The jid doubles as the display name.
        Buddy* buddy = BuddyList::Instance().AddBuddy(jid, jid);
        buddy->SetStatus(status);
        return buddy;
    }

    std::unique_ptr<JabberConnection> connection;
};

} // namespace

TEST_F(OutgoingStanzas, EveryTextIsExact)
{
    const auto golden = LoadGoldenTexts();
    AddBuddy("bob@localhost", 1);
    // Avatar and scene settings under the expected folders, so SendAvatar and SendScene have a
    // name to send.
    content.avatarSetting = "\\opt\\k\\avatars/\\01_BOB\\BOB.TNX";
    content.sceneSetting = "\\opt\\k\\scenes/\\CITY\\CITY.TNX";
    JabberConnection& c = *connection;
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"presence_0", [&] { c.SendPresence(0); }},
        {"presence_1", [&] { c.SendPresence(1); }},
        {"presence_2", [&] { c.SendPresence(2); }},
        {"presence_3", [&] { c.SendPresence(3); }},
        {"presence_7", [&] { c.SendPresence(7); }},
        {"version_query", [&] { c.SendVersionQuery(); }},
        {"preferences_request", [&] { c.SendPreferencesRequest(); }},
        {"roster_add", [&] { c.SendRosterAdd("bob@localhost", "Bob"); }},
        {"roster_remove", [&] { c.SendRosterRemove("bob@localhost"); }},
        {"subscribe", [&] { c.SendSubscribe("bob@localhost"); }},
        {"subscribed", [&] { c.SendSubscribed("bob@localhost"); }},
        {"iq_result", [&] { c.SendIqResult("bob@localhost/phone", "p1"); }},
        {"service_unavailable", [&] { c.SendServiceUnavailable("bob@localhost/phone", "p1"); }},
        {"chat_message", [&] { c.SendChatMessage("bob@localhost", "hi there"); }},
        {"emoticon", [&] { c.SendEmoticon("bob@localhost", "smile"); }},
        {"files_request", [&] { c.RequestBuddyFiles("bob@localhost"); }},
        {"file_available", [&] { c.SendFileAvailable("bob@localhost", "x.jpg", "a picture"); }},
        {"avatar", [&] { c.SendAvatar("bob@localhost"); }},
        {"scene", [&] { c.SendScene("bob@localhost"); }},
        {"position", [&] { c.SendPositionalUpdate("bob@localhost", 12.5f, -3.0f); }},
        {"ad_request", [&] { c.SendAdRequest("256x256", "billboard_1", "c42", "10001", "25-34", "US", "NY", "f"); }},
    };
    // Each operation must produce exactly one send, equal to its golden text.
    for (const auto& [name, operation] : operations) {
        ASSERT_TRUE(golden.count(name)) << name;
        operation();
        EXPECT_EQ(TakeSends(), std::vector<std::string>{golden.at(name)}) << name;
    }
}

TEST_F(OutgoingStanzas, LoginSendsHeaderLoginRosterPresenceAndVersionInOrder)
{
    const auto golden = LoadGoldenTexts();
    auto fresh = MakeConnection(false);
    sockets->connectScript.push_back(Connected());
    ASSERT_TRUE(fresh->Connect());
    // A fresh Connect writes the header, login, roster request, online presence and version query
    // back to back, in that order.
    EXPECT_EQ(sockets->peer, golden.at("stream_header") + golden.at("login") + golden.at("roster_request") +
                                 golden.at("presence_1") + golden.at("version_query"));
    EXPECT_NE(debug.find("SEND: testing: request for roster \n"), std::string::npos);
    // The password goes to the server and nowhere else.
    EXPECT_EQ(debug.find("s3cret"), std::string::npos);
}

TEST_F(OutgoingStanzas, ValuesAreEscapedInEveryTemplate)
{
    // Escaping rules pinned below: ' becomes &apos;, < becomes &lt;, > becomes &gt;, & becomes
    // &amp; and " becomes &quot;. Tab and newline become &#9; and &#10;. The control byte \x01 is
    // dropped and non-ASCII text is kept.
    connection->SetServer("a'b");
    connection->SetCredentials("x<y", "p&\"w");
    connection->SendChatMessage("o'neil@host", "<3 & 'hi' café\x01");
    connection->SendRosterAdd("q@h", "Tom\t& \"Jerry\"\n");
    // SendAdRequest's arguments map to attributes out of order: the first fills size, the second
    // obj_id and the third campaign_id.
    connection->SendAdRequest("1'", "2<", "3>", "4&", "5\"", "6", "7", "8");
    EXPECT_EQ(TakeSends(),
              (std::vector<std::string>{
                  "<message from='x&lt;y@a&apos;b' to='o&apos;neil@host'><body>&lt;3 &amp; &apos;hi&apos; café</body>"
                  "</message>\n",
                  "<iq id='adduser1' type='set'><query xmlns='jabber:iq:roster'><item jid='q@h' "
                  "name='Tom&#9;&amp; &quot;Jerry&quot;&#10;'/></query></iq>",
                  "<message to='_adserver_@a&apos;b' from='x&lt;y'><x xmlns='jabber:x:expire' seconds='1'/>"
                  "<x xmlns='korvanth'><request_ad campaign_id='3&gt;' size='1&apos;' obj_id='2&lt;' zip='4&amp;' "
                  "age_group='5&quot;' country='6' state='7' gender='8' /></x></message>"}));

    // The login's password is escaped as well.
    auto fresh = MakeConnection(false);
    // The login is built from the same escaping, so the password's & and " are escaped too.
    fresh->SetCredentials("x<y", "p&\"w");
    sockets->connectScript.push_back(Connected());
    ASSERT_TRUE(fresh->Connect());
    EXPECT_NE(sockets->peer.find("<username>x&lt;y</username><password>p&amp;&quot;w</password>"), std::string::npos);
}

TEST_F(OutgoingStanzas, RecipientRules)
{
    AddBuddy("nat@localhost", 1);      // native, online
    AddBuddy("off@localhost", 3);      // native, offline
    AddBuddy("aimy@aim.example", 1);   // gateway, online
    AddBuddy("away@localhost", 2);     // native, away (online)
    content.avatarSetting = "\\opt\\k\\avatars/\\01_A\\A.TNX";
    content.sceneSetting = "\\opt\\k\\scenes/\\CITY\\CITY.TNX";
    JabberConnection& c = *connection;

    // `to` may be null, which asks for a broadcast. `recipients` lists the expected to-addresses
    // in order within one send; an empty list means nothing is sent.
    struct Case {
        const char* operation;
        const char* to;  // null: absent
        std::vector<std::string> recipients;  // in the order written, in one send
    };
    // Not in the roster at all.
    const char* unknown = "zed@localhost";
    // Reading the table: emoticons reach any roster buddy on localhost, online or not, and have no
    // broadcast. Files and position need an online buddy on localhost. File offers, avatars and
    // scenes broadcast to online localhost buddies in roster order. Gateway buddies (aim.example)
    // are skipped, except for chat, which reaches any address.
    const std::vector<Case> cases = {
        {"emoticon", "nat@localhost/korvanth", {"nat@localhost/korvanth"}},
        {"emoticon", "off@localhost", {"off@localhost"}},  // online not required
        {"emoticon", "aimy@aim.example", {}},
        {"emoticon", unknown, {}},
        {"emoticon", nullptr, {}},
        {"files", "nat@localhost", {"nat@localhost"}},
        {"files", "off@localhost", {}},
        {"files", "aimy@aim.example", {}},
        {"files", unknown, {}},
        {"file", "away@localhost", {"away@localhost"}},
        {"file", "off@localhost", {}},
        {"file", "aimy@aim.example", {}},
        {"file", unknown, {}},
        {"file", nullptr, {"nat@localhost", "away@localhost"}},
        {"avatar", "nat@localhost", {"nat@localhost"}},
        {"avatar", "off@localhost", {}},
        {"avatar", unknown, {}},
        {"avatar", nullptr, {"nat@localhost", "away@localhost"}},
        {"scene", "aimy@aim.example", {}},
        {"scene", nullptr, {"nat@localhost", "away@localhost"}},
        {"position", "nat@localhost", {"nat@localhost"}},
        {"position", "off@localhost", {}},
        {"position", "aimy@aim.example", {}},
        {"position", nullptr, {}},
        {"chat", unknown, {unknown}},  // chat needs no roster entry
        {"chat", "aimy@aim.example", {"aimy@aim.example"}},
    };
    for (const Case& k : cases) {
        const std::string op = k.operation;
        if (op == "emoticon")
            c.SendEmoticon(k.to, "smile");
        else if (op == "files")
            c.RequestBuddyFiles(k.to);
        else if (op == "file")
            c.SendFileAvailable(k.to, "f.txt", "m");
        else if (op == "avatar")
            c.SendAvatar(k.to);
        else if (op == "scene")
            c.SendScene(k.to);
        else if (op == "position")
            c.SendPositionalUpdate(k.to, 1, 2);
        else
            c.SendChatMessage(k.to, "hello");
        const auto sends = TakeSends();
        const std::string where = op + " to " + (k.to != nullptr ? k.to : "(absent)");
        if (k.recipients.empty()) {
            EXPECT_TRUE(sends.empty()) << where;
            continue;
        }
        ASSERT_EQ(sends.size(), 1u) << where;
        // Each recipient is searched for after the previous match, which proves the order.
        std::size_t position = 0;
        for (const std::string& jid : k.recipients) {
            const std::string to = "to='" + jid + "'>";
            const std::size_t found = sends[0].find(to, position);
            EXPECT_NE(found, std::string::npos) << where << ": " << jid;
            position = found == std::string::npos ? position : found + to.size();
        }
        std::size_t stanzas = 0;
        // Counting "<message " shows that no extra stanza went to anyone beyond the expected
        // recipients.
        for (std::size_t at = sends[0].find("<message "); at != std::string::npos; at = sends[0].find("<message ", at + 1))
            ++stanzas;
        EXPECT_EQ(stanzas, k.recipients.size()) << where;
    }
    EXPECT_NE(debug.find("SendEmoticon: Cant broadcast emoticons!\n"), std::string::npos);
    EXPECT_NE(debug.find("SendPositionalUpdate: Cant broadcast positional updates!\n"), std::string::npos);
}

TEST_F(OutgoingStanzas, BroadcastsGoOutInOneSend)
{
    for (const char* jid : {"a@localhost", "b@localhost", "c@localhost"})
        AddBuddy(jid, 1);
    AddBuddy("d@aim.example", 1);
    connection->SendFileAvailable(nullptr, "f.jpg", "pic");
    const auto sends = TakeSends();
    ASSERT_EQ(sends.size(), 1u);
    const std::string stanza = "<x xmlns='korvanth'><file_avail file='f.jpg' msg='pic'/></x></message>\n";
    EXPECT_EQ(sends[0], "<message from='alice@localhost' to='a@localhost'>" + stanza +
                            "<message from='alice@localhost' to='b@localhost'>" + stanza +
                            "<message from='alice@localhost' to='c@localhost'>" + stanza);

    // A chat message to nobody in particular goes to every open conversation.
    console.conversationJids = {"c@localhost", "x@aim.example"};
    connection->SendChatMessage(nullptr, "hi");
    EXPECT_EQ(TakeSends(), std::vector<std::string>{
                               "<message from='alice@localhost' to='c@localhost'><body>hi</body></message>\n"
                               "<message from='alice@localhost' to='x@aim.example'><body>hi</body></message>\n"});
    // No qualifying recipient: nothing at all.
    console.conversationJids.clear();
    // Everyone offline and no conversations: both broadcasts find no recipient and send nothing.
    BuddyList::Instance().SetAllStatus(3);
    connection->SendChatMessage(nullptr, "hi");
    connection->SendFileAvailable(nullptr, "f.jpg", "pic");
    EXPECT_TRUE(TakeSends().empty());
}

TEST_F(OutgoingStanzas, ContentNamesOnTheWire)
{
    struct Case {
        const char* setting;
        const char* folder;
        const char* wire;  // "" = nothing sent
    };
    // The wire name is the part after the "avatars/" folder component, whatever the slash style,
    // the case or the install prefix. '/opt/k/avatars/01_a/a.tnx' gives '\\01_A\\A.TNX', while
    // 'avatars/bob.tnx' gives 'bob.tnx'. A path outside the folder, a bare name, or the folder
    // with nothing after it gives an empty string.
    const Case cases[] = {
        {"P\\avatars/\\01_A\\A.TNX", "P\\avatars/", "\\01_A\\A.TNX"},
        {"C:\\Program Files\\K\\avatars/\\01_A\\A.TNX", "\\opt\\k\\avatars/", "\\01_A\\A.TNX"},  // older install
        {"/opt/k/avatars/01_a/a.tnx", "/opt/k/avatars/", "\\01_A\\A.TNX"},
        {"/opt/k/avatars//01_a/a.tnx", "\\opt\\k\\avatars/", "\\01_A\\A.TNX"},
        {"\\opt\\k\\AVATARS/\\01_a\\a.tnx", "\\opt\\k\\avatars/", "\\01_A\\A.TNX"},
        {"avatars/bob.tnx", "\\opt\\k\\avatars/", "bob.tnx"},
        {"/home/u/private/a.tnx", "/opt/k/avatars/", ""},  // never a local folder
        {"nothing", "/opt/k/avatars/", ""},
        {"", "/opt/k/avatars/", ""},
        {"A.TNX", "/opt/k/avatars/", ""},
        {"/opt/k/avatars/", "/opt/k/avatars/", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(JabberConnection::ContentWireName(c.setting, c.folder), c.wire) << c.setting;

    // A setting that yields no name sends nothing.
    AddBuddy("bob@localhost", 1);
    content.avatarSetting = "nothing";
    content.sceneSetting = "A.TNX";
    connection->SendAvatar("bob@localhost");
    connection->SendScene(nullptr);
    EXPECT_TRUE(TakeSends().empty());
}

TEST_F(OutgoingStanzas, NothingIsSentWhileNotConnected)
{
    AddBuddy("bob@localhost", 1);
    content.avatarSetting = "\\opt\\k\\avatars/\\01_A\\A.TNX";
    // Disconnect writes the stream end; TakeSends discards it so that only the sends made
    // afterwards are checked.
    connection->Disconnect();
    TakeSends();
    debug.clear();
    JabberConnection& c = *connection;
    c.SendPresence(1);
    c.SendVersionQuery();
    c.SendPreferencesRequest();
    c.SendRosterAdd("bob@localhost", "Bob");
    c.SendRosterRemove("bob@localhost");
    c.SendSubscribe("bob@localhost");
    c.SendSubscribed("bob@localhost");
    c.SendChatMessage("bob@localhost", "x");
    c.SendEmoticon("bob@localhost", "smile");
    c.SendEmoticon(nullptr, "smile");
    c.RequestBuddyFiles("bob@localhost");
    c.SendFileAvailable(nullptr, "f", "m");
    c.SendAvatar(nullptr);
    c.SendScene("bob@localhost");
    c.SendPositionalUpdate("bob@localhost", 1, 2);
    c.SendPositionalUpdate(nullptr, 1, 2);
    c.SendAdRequest("1", "2", "3", "4", "5", "6", "7", "8");
    c.Send("raw", 3);
    EXPECT_TRUE(TakeSends().empty());
    EXPECT_EQ(c.GetPendingSendBytes(), 0u);
    // Broadcasts of emoticons and positions are still rejected with their debug line while
    // disconnected.
    EXPECT_NE(debug.find("SendEmoticon: Cant broadcast emoticons!"), std::string::npos);
    EXPECT_NE(debug.find("SendPositionalUpdate: Cant broadcast positional updates!"), std::string::npos);
}

} // namespace korvanth::chat::test
