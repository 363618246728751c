// Handling of incoming stanzas, fed as stream text through the real stream
// parser: what each stanza does, and that nobody can act in someone else's
// name or reach outside the content folders.

#include "chat/PeerText.h"
#include "chat/tests/support/StanzaFakes.h"
#include "client/base/AppVersion.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace korvanth::chat::test {
namespace {

using Lines = std::vector<std::string>;

// Stanza text goes through StanzaFixture's Feed into the real parser, and the fixture's fakes
// record GUI commands, sounds, console lines, scene calls and socket output for the checks.
class CommandHandlerTest : public StanzaFixture {};

TEST_F(CommandHandlerTest, LoginAnswersComeOnlyFromTheServer)
{
    // The id auth2 marks a login answer; an accepted answer counts with no sender or from the own
    // bare account, and from another user's full address nothing happens even with the right id. A
    // refusal is known by code 401 or by the not-authorized condition alone, while a 401 under
    // another id or inside a message is no login refusal. Gateway refusals are told apart by the
    // sender's domain, aim or icq, giving 103 or 104.
    const struct {
        const char* name;
        const char* stanza;
        Lines gui;
        // Every refusal row plays Error.wav along with its command; an accepted login plays
        // nothing.
        Lines sounds;
    } cases[] = {
        {"accepted", "<iq type='result' id='auth2'/>", {"101"}, {}},
        {"refused with code 401",
         "<iq type='error' id='auth2'><error code='401' type='auth'><not-authorized "
         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
         {"102"},
         {"Error.wav"}},
        {"refused the way the server says it",
         "<iq type='error' id='auth2'><error type='auth'><not-authorized "
         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>",
         {"102"},
         {"Error.wav"}},
        {"accepted, from the own account", "<iq type='result' id='auth2' from='alice@localhost'/>", {"101"}, {}},
        {"AIM gateway refusal", "<iq from='x@aim.localhost' type='error' id='reg'><error code='401'/></iq>",
         {"103"}, {"Error.wav"}},
        {"ICQ gateway refusal", "<iq from='icq.localhost' type='error' id='reg'><error code='401'/></iq>",
         {"104"}, {"Error.wav"}},
        {"401 in a bounced message", "<message from='bob@localhost/k' type='error'><error code='401'/></message>",
         {}, {}},
        {"401 of another request", "<iq type='error' id='roster_0'><error code='401'/></iq>", {}, {}},
        {"login answer from a buddy", "<iq type='result' id='auth2' from='mallory@localhost/x'/>", {}, {}},
        {"refusal from a buddy",
         "<iq type='error' id='auth2' from='mallory@localhost/x'><error code='401'><not-authorized/></error></iq>",
         {}, {}},
    };
    for (const auto& c : cases) {
        // Records are cleared before each row, so each row's expectations cover its own stanza
        // only.
        ClearRecords();
        Feed(c.stanza);
        EXPECT_EQ(gui.commands, c.gui) << c.name;
        EXPECT_EQ(sound.played, c.sounds) << c.name;
    }
}

TEST_F(CommandHandlerTest, RosterItemsComeOnlyFromTheServerOrTheOwnAccount)
{
    const struct {
        const char* name;
        const char* stanza;
        Lines gui;
    } cases[] = {
        {"roster answer",
         "<iq type='result' id='roster_0'><query xmlns='jabber:iq:roster' ver='1'>"
         "<item subscription='both' jid='bob@localhost' name='Bob'/>"
         "<item jid='carl%aol.com@aim.localhost' name='carl%aol.com@aim.localhost'/>"
         "<item jid='aim.localhost' name='AIM gateway'/>"
         "<item jid='dora@localhost' name=''/>"
         "<item jid='gone@localhost' subscription='remove'/>"
         "<item name='no jid'/>"
         "<item jid='erin@localhost' name='Erin B@work'/></query></iq>",
         {"560:bob@localhost,Bob", "560:carl%aol.com@aim.localhost,carl@aol.com", "560:dora@localhost,dora",
          "560:erin@localhost,Erin B"}},
        {"push without a sender",
         "<iq id='p1' type='set'><query xmlns='jabber:iq:roster' ver='2'><item jid='fay@localhost'/></query></iq>",
         {"560:fay@localhost,fay"}},
        {"push from the own account",
         "<iq id='p2' type='set' from='alice@localhost'><query xmlns='jabber:iq:roster'>"
         "<item jid='gus@localhost' name='Gus'/></query></iq>",
         {"560:gus@localhost,Gus"}},
        {"push from a stranger",
         "<iq id='p3' type='set' from='mallory@localhost/x'><query xmlns='jabber:iq:roster'>"
         "<item jid='mallory@localhost' name='Your Bank'/></query></iq>",
         {}},
        {"push from a look-alike server",
         "<iq id='p4' type='set' from='localhost.evil'><query xmlns='jabber:iq:roster'>"
         "<item jid='m@localhost.evil'/></query></iq>",
         {}},
        // A name shows on one line wherever it stands ("User NAME now
        // online"): each character that ends a line is a space, raw or
        // written as a reference.
        {"names with line ends",
         "<iq type='result' id='roster_1'><query xmlns='jabber:iq:roster'>"
         "<item jid='lf@localhost' name='Al&#10;Connected...'/>"
         "<item jid='cr@localhost' name='Bo&#13;User Carol going away or offline'/>"
         "<item jid='crlf@localhost' name='Cy&#13;&#10;Dee'/>"
         "<item jid='nel@localhost' name='Di\u0085Dee'/>"
         "<item jid='nelref@localhost' name='Ed&#x85;Dee'/>"
         "<item jid='ls@localhost' name='Fi\u2028Dee'/>"
         "<item jid='ps@localhost' name='Gu&#x2029;Dee'/>"
         "<item jid='ends@localhost' name='&#10;Hal&#13;'/>"
         "<item jid='only@localhost' name='&#10;&#13;&#x2028;'/>"
         "<item jid='i&#10;vy@localhost'/></query></iq>",
         {"560:lf@localhost,Al Connected...", "560:cr@localhost,Bo User Carol going away or offline",
          "560:crlf@localhost,Cy  Dee", "560:nel@localhost,Di Dee", "560:nelref@localhost,Ed Dee",
          "560:ls@localhost,Fi Dee", "560:ps@localhost,Gu Dee", "560:ends@localhost,Hal", "560:only@localhost,only",
          "560:i\nvy@localhost,i vy"}},
        {"item outside a roster query",
         "<iq type='result' id='x'><query xmlns='jabber:iq:private'><item jid='h@localhost'/></query></iq>",
         {}},
    };
    // In the line-end row each break character becomes one space, so CR LF gives two ("Cy  Dee"),
    // breaks at either end are trimmed ("Hal"), a name of breaks only falls back to the local part
    // ("only"), and the address keeps its raw line feed while the derived name gets a space ("i
    // vy").
    for (const auto& c : cases) {
        ClearRecords();
        Feed(c.stanza);
        EXPECT_EQ(gui.commands, c.gui) << c.name;
    }
    // The item inside a jabber:iq:private query, the last row fed, is the one that should leave
    // this warning in the debug log.
    EXPECT_NE(debug.find("WARNING: confused about where this item is supposed to go in XML parse!\n"),
              std::string::npos);
}

TEST_F(CommandHandlerTest, EveryRequestToTheClientIsAnsweredAndNoAnswerIs)
{
    const std::string unavailable =
        "<error type='cancel'><service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></iq>";
    const std::string roster = "<query xmlns='jabber:iq:roster'><item jid='fay@localhost' name='Fay'/></query></iq>";
    // clang-format off
    const struct {
        const char* name;
        std::string stanza;
        // Every get or set the client does not handle draws a service-unavailable error that
        // repeats the request's id still escaped ("d&amp;1") and is addressed to its sender, with
        // no to when the request had no from. A roster push is acknowledged only with no sender or
        // from the own bare account; another device of that account, the server's domain or a
        // buddy gets the error. Results, errors, requests without an id and an iq nested in a
        // message draw nothing.
        std::string sent;
        Lines gui;
    } cases[] = {
        {"ping to the full address",
         "<iq type='get' id='ping1' from='bob@localhost/phone' to='alice@localhost/korvanth'>"
         "<ping xmlns='urn:xmpp:ping'/></iq>",
         "<iq type='error' id='ping1' to='bob@localhost/phone'>" + unavailable, {}},
        {"service discovery from a stranger",
         "<iq from='zed@elsewhere.example/x' id='d&amp;1' type='get'>"
         "<query xmlns='http://jabber.org/protocol/disco#info'/></iq>",
         "<iq type='error' id='d&amp;1' to='zed@elsewhere.example/x'>" + unavailable, {}},
        {"version query from the server", "<iq type='get' id='v1' from='localhost'><query xmlns='jabber:iq:version'/></iq>",
         "<iq type='error' id='v1' to='localhost'>" + unavailable, {}},
        {"roster query from the server", "<iq type='get' id='r1'><query xmlns='jabber:iq:roster'/></iq>",
         "<iq type='error' id='r1'>" + unavailable, {}},
        {"a set the client does not handle",
         "<iq type='set' id='s1' from='bob@localhost/phone'><open xmlns='http://jabber.org/protocol/ibb' sid='x'/></iq>",
         "<iq type='error' id='s1' to='bob@localhost/phone'>" + unavailable, {}},
        {"roster push", "<iq type='set' id='push1'>" + roster, "<iq type='result' id='push1'/>", {"560:fay@localhost,Fay"}},
        {"roster push from the own address", "<iq type='set' id='push2' from='alice@localhost'>" + roster,
         "<iq type='result' id='push2' to='alice@localhost'/>", {"560:fay@localhost,Fay"}},
        {"roster push removing an entry",
         "<iq type='set' id='push3'><query xmlns='jabber:iq:roster'><item jid='fay@localhost' subscription='remove'/>"
         "</query></iq>",
         "<iq type='result' id='push3'/>", {}},
        {"roster push from another device of the own account",
         "<iq type='set' id='push4' from='alice@localhost/phone'>" + roster,
         "<iq type='error' id='push4' to='alice@localhost/phone'>" + unavailable, {}},
        {"roster push from the server's domain", "<iq type='set' id='push5' from='localhost'>" + roster,
         "<iq type='error' id='push5' to='localhost'>" + unavailable, {}},
        {"roster push from a buddy", "<iq type='set' id='push6' from='bob@localhost/phone'>" + roster,
         "<iq type='error' id='push6' to='bob@localhost/phone'>" + unavailable, {}},
        {"result", "<iq type='result' id='roster_0' from='alice@localhost'><query xmlns='jabber:iq:roster'/></iq>", "",
         {}},
        {"error", "<iq type='error' id='version_0' from='_mailbox_@localhost'>" + unavailable, "", {}},
        {"request without an id", "<iq type='get' from='bob@localhost/phone'><ping xmlns='urn:xmpp:ping'/></iq>", "",
         {}},
        {"request inside a message",
         "<message from='bob@localhost/phone'><iq type='get' id='n1'><ping xmlns='urn:xmpp:ping'/></iq></message>", "",
         {}},
    };
    // clang-format on
    for (const auto& c : cases) {
        ClearRecords();
        Feed(c.stanza);
        // peer holds all text written during the row, so an empty expectation asserts that nothing
        // was sent.
        EXPECT_EQ(sockets->peer, c.sent) << c.name;
        EXPECT_EQ(gui.commands, c.gui) << c.name;
    }
}

TEST_F(CommandHandlerTest, BuddyGoesOfflineWithHerLastDevice)
{
    const std::string laptop = "<presence from='carol@localhost/laptop'/>";
    // The phone says chat, which counts as online, so both devices show Carol online.
    const std::string phone = "<presence from='carol@localhost/phone'><show>chat</show></presence>";
    const auto gone = [](const std::string& from) { return "<presence type='unavailable' from='" + from + "'/>"; };
    // A message error with service-unavailable, which the handler takes as the sending address
    // going away.
    const auto bounce = [](const std::string& from) {
        return "<message type='error' from='" + from +
               "'><body>are you there?</body><error type='cancel'>"
               "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>";
    };
    // A marker, not a stanza: on meeting it the loop resets the parser and feeds a fresh stream
    // header.
    const std::string newStream = "(new stream)";
    // clang-format off
    const struct {
        const char* name;
        std::vector<std::string> feeds;
        // 1 for online and 3 for offline, as the row names show; the 503 command names the address
        // whose stanza took Carol offline, such as the phone when it leaves second.
        int carolAfter;
        Lines gui;
    } cases[] = {
        {"one of two devices leaves", {laptop, phone, gone("carol@localhost/laptop")}, 1, {}},
        {"both devices leave", {laptop, phone, gone("carol@localhost/laptop"), gone("carol@localhost/phone")}, 3,
         {"503:carol@localhost/phone"}},
        {"a device that never came leaves", {laptop, gone("carol@localhost/tablet")}, 1, {}},
        {"one device twice, then it leaves", {laptop, laptop, gone("carol@localhost/laptop")}, 3,
         {"503:carol@localhost/laptop"}},
        {"the bare address leaves", {laptop, phone, gone("carol@localhost")}, 3, {"503:carol@localhost"}},
        // A bounce from one device's address: only that device is gone.
        {"a message to one of two devices bounces", {laptop, phone, bounce("carol@localhost/laptop")}, 1, {}},
        {"a message to the bare address bounces", {laptop, phone, bounce("carol@localhost")}, 3,
         {"503:carol@localhost"}},
        {"messages to both devices bounce", {laptop, phone, bounce("carol@localhost/laptop"),
         bounce("carol@localhost/phone")}, 3, {"503:carol@localhost/phone"}},
        {"offline, then back on one device", {laptop, phone, gone("carol@localhost"), laptop,
         gone("carol@localhost/laptop")}, 3, {"503:carol@localhost", "503:carol@localhost/laptop"}},
        // A new stream after a lost connection: only its own presences count.
        {"a new stream", {laptop, phone, newStream, laptop, gone("carol@localhost/laptop")}, 3,
         {"503:carol@localhost/laptop"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        // Each row starts from a roster holding only Carol, with records cleared after she is
        // added.
        BuddyList::Instance().RemoveAll();
        AddBuddy("carol@localhost", "Carol");
        ClearRecords();
        for (const std::string& feed : c.feeds) {
            if (feed == newStream) {
                // After the reset only the new stream's presences count: in "a new stream" the
                // laptop leaving takes Carol offline although the phone never sent an unavailable.
                parser->Reset();
                Feed(StreamHeader);
            } else {
                Feed(feed);
            }
        }
        EXPECT_EQ(BuddyList::Instance().Find("carol@localhost")->GetStatus(), c.carolAfter) << c.name;
        EXPECT_EQ(gui.commands, c.gui) << c.name;
        // One world line is expected per 503 command, so every going-offline is both announced and
        // signalled, never one without the other.
        const auto offline = std::count(console.world.begin(), console.world.end(), "User \u2068Carol\u2069 going away or offline");
        EXPECT_EQ(offline, static_cast<std::ptrdiff_t>(c.gui.size())) << c.name;
        // A bounce is nobody's line, and a device gone while another stays
        // is no news.
        EXPECT_EQ(conversations.lines, Lines{}) << c.name;
        // Likewise exactly one offline sound per 503 command.
        EXPECT_EQ(std::count(sound.played.begin(), sound.played.end(), "Going Away or Offline State.wav"),
                  static_cast<std::ptrdiff_t>(c.gui.size()))
            << c.name;
    }
}

// Returns count copies of text joined end to end; a count of 0 gives an empty string.
std::string Repeated(const std::string& text, std::size_t count)
{
    std::string repeated;
    for (std::size_t i = 0; i < count; ++i)
        repeated += text;
    return repeated;
}

TEST_F(CommandHandlerTest, SequencesOfStanzasLoseNothingABuddyWritesAndInventNoChange)
{
    const auto say = [](const std::string& text) {
        return "<message from='bob@localhost/phone' type='chat'><body>" + text + "</body></message>";
    };
    const auto gone = [](const std::string& from) { return "<presence type='unavailable' from='" + from + "'/>"; };
    // The body carries the user's own words back with Bob as sender; no row may show them as Bob's
    // line.
    const std::string bounce = "<message from='bob@localhost/phone' type='error'><body>my own words</body>"
                               "<error type='cancel'><service-unavailable "
                               "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>";
    // Two of Bob's devices, each available or away, for the rows where one changes while the other
    // stays.
    const std::string desktop = "<presence from='bob@localhost/desktop'/>";
    const std::string desktopAway = "<presence from='bob@localhost/desktop'><show>away</show></presence>";
    const std::string phone = "<presence from='bob@localhost/phone'/>";
    const std::string phoneAway = "<presence from='bob@localhost/phone'><show>away</show><status>Idle</status>"
                                  "</presence>";
    const std::string online = "Going Online state.wav";
    const std::string offline = "Going Away or Offline State.wav";
    const std::string first = "First Incoming Message.wav";
    const std::string other = "Other Incoming Message.wav";
    const std::string bobOnline = "User \u2068Bob\u2069 now online";
    const std::string bobOffline = "User \u2068Bob\u2069 going away or offline";
    // A name of over 20,000 characters, some of two bytes, shown as its
    // first 256 characters (36 times the seven of "Élodie " and four more)
    // and "...".
    const std::string longName = Repeated("\xC3\x89lodie ", 2858);
    // The cut counts characters, not bytes: 36 copies give 252, and "Élod" adds four to reach 256.
    const std::string shownName = "\u2068" + Repeated("\xC3\x89lodie ", 36) + "\xC3\x89lod...\u2069";
    struct Case {
        const char* name;
        // Defaults describe Bob online with no conversation open, so rows written with designated
        // initializers list only what differs.
        int bobBefore = 1;
        std::string nickname = "Bob";
        Lines open = {}; // conversations open before
        std::string current = "";
        std::vector<std::string> feeds;
        int bobAfter;
        Lines gui = {};
        Lines lines = {};
        // Sounds follow the shown status, the best of Bob's devices: in "the phone goes away, then
        // leaves, while the desktop stays" the phone's away presence still plays the online sound
        // because the desktop keeps him online, and its leaving plays nothing; in "the phone
        // leaves the desktop away" the phone lifts him to online and its leaving drops him back to
        // away.
        Lines sounds = {};
        Lines world = {};
        // Scene calls show the rule: "status" when Bob crosses between offline and present,
        // "refresh" when a change keeps him online or away.
        Lines scene = {};
    };
    // clang-format off
    const Case cases[] = {
        {.name = "lines, then unavailable",
         .feeds = {say("call me at 555 0100, bye"), say("really"), gone("bob@localhost/phone")}, .bobAfter = 3,
         .gui = {"502:bob@localhost/phone", "503:bob@localhost/phone"},
         .lines = {"bob@localhost: call me at 555 0100, bye", "bob@localhost: really"}, .sounds = {first, offline},
         .world = {bobOffline}, .scene = {"status bob@localhost"}},
        {.name = "a line, then a bounce", .open = {"bob@localhost"}, .current = "bob@localhost",
         .feeds = {say("hi"), bounce}, .bobAfter = 3, .gui = {"503:bob@localhost/phone"},
         .lines = {"bob@localhost: hi"}, .sounds = {offline}, .world = {bobOffline}, .scene = {"status bob@localhost"}},
        {.name = "unavailable for a buddy offline since the log-in", .bobBefore = 3,
         .feeds = {gone("bob@localhost"), gone("bob@localhost/phone"), gone("bob@localhost")}, .bobAfter = 3},
        {.name = "a bounce for a buddy offline already", .bobBefore = 3, .open = {"bob@localhost"},
         .feeds = {bounce}, .bobAfter = 3},
        {.name = "offline, then told again", .open = {"bob@localhost"},
         .feeds = {gone("bob@localhost/phone"), gone("bob@localhost/phone"), bounce}, .bobAfter = 3,
         .gui = {"503:bob@localhost/phone"}, .sounds = {offline}, .world = {bobOffline},
         .scene = {"status bob@localhost"}},
        {.name = "an empty body in the stream's language", .open = {"bob@localhost"}, .current = "bob@localhost",
         .feeds = {"<message xml:lang='en' from='bob@localhost/phone'><body/><body xml:lang='de'>nur Deutsch</body>"
                   "</message>"},
         .bobAfter = 1, .lines = {"bob@localhost: nur Deutsch"}},
        {.name = "an empty first body", .open = {"bob@localhost"}, .current = "bob@localhost",
         .feeds = {"<message from='bob@localhost/phone'><body xml:lang='de'></body><body xml:lang='fr'>Salut</body>"
                   "<body xml:lang='it'>Ciao</body></message>"},
         .bobAfter = 1, .lines = {"bob@localhost: Salut"}},
        {.name = "a body of white space in the stream's language", .open = {"bob@localhost"},
         .current = "bob@localhost",
         .feeds = {"<message from='bob@localhost/phone'><body> \n\t </body><body xml:lang='de'>Hallo</body></message>"},
         .bobAfter = 1, .lines = {"bob@localhost: Hallo"}},
        {.name = "only empty bodies",
         .feeds = {"<message from='bob@localhost/phone'><body/><body xml:lang='de'> </body></message>"},
         .bobAfter = 1},
        {.name = "the phone goes away, then leaves, while the desktop stays", .bobBefore = 3,
         .feeds = {desktop, phone, phoneAway, gone("bob@localhost/phone")}, .bobAfter = 1,
         .sounds = {online, online, online}, .world = {bobOnline, bobOnline, bobOnline},
         .scene = {"status bob@localhost", "refresh", "refresh"}},
        {.name = "the phone leaves the desktop away", .bobBefore = 3,
         .feeds = {desktopAway, phone, gone("bob@localhost/phone")}, .bobAfter = 2,
         .sounds = {offline, online, offline}, .world = {bobOffline, bobOnline, bobOffline},
         .scene = {"status bob@localhost", "refresh", "refresh"}},
        {.name = "the away desktop leaves the phone online", .bobBefore = 3,
         .feeds = {desktopAway, phone, gone("bob@localhost/desktop")}, .bobAfter = 1,
         .sounds = {offline, online}, .world = {bobOffline, bobOnline}, .scene = {"status bob@localhost", "refresh"}},
        {.name = "a 20,000-character name comes, writes and goes", .bobBefore = 3, .nickname = longName,
         .open = {"bob@localhost", "dora@localhost"}, .current = "dora@localhost",
         .feeds = {phone, say("hi"), gone("bob@localhost/phone")}, .bobAfter = 3,
         .gui = {"503:bob@localhost/phone"}, .lines = {"bob@localhost: hi"}, .sounds = {online, other, offline},
         .world = {"User " + shownName + " now online", "Incoming message from " + shownName,
                   "User " + shownName + " going away or offline"},
         .scene = {"status bob@localhost", "status bob@localhost"}},
        {.name = "a 20,000-character name writes while shown offline", .bobBefore = 3, .nickname = longName,
         .feeds = {say("while you were away")}, .bobAfter = 3, .gui = {"502:bob@localhost/phone"}, .sounds = {first},
         .world = {shownName + ": \u2068while you were away\u2069"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        BuddyList::Instance().RemoveAll();
        AddBuddy("bob@localhost", c.nickname, c.bobBefore);
        // Dora's conversation is the current one in the long-name row, so Bob's message there
        // draws the other-message sound and a world notice.
        AddBuddy("dora@localhost", "Dora", 1);
        conversations.open = c.open;
        conversations.current = c.current;
        // The dispatcher opens a conversation only for an online buddy.
        gui.onCommand = [&](short code) {
            if (code == 502 && BuddyList::Instance().Find("bob@localhost")->IsOnline()) {
                conversations.open.push_back("bob@localhost");
                conversations.current = "bob@localhost";
            }
        };
        ClearRecords();
        for (const std::string& feed : c.feeds)
            Feed(feed);
        EXPECT_EQ(BuddyList::Instance().Find("bob@localhost")->GetStatus(), c.bobAfter) << c.name;
        EXPECT_EQ(gui.commands, c.gui) << c.name;
        EXPECT_EQ(conversations.lines, c.lines) << c.name;
        EXPECT_EQ(sound.played, c.sounds) << c.name;
        EXPECT_EQ(console.world, c.world) << c.name;
        EXPECT_EQ(scene.calls, c.scene) << c.name;
    }
    // The server's answer to the log-in leaves its trace in the debug log.
    BuddyList::Instance().Find("bob@localhost")->SetStatus(3);
    ClearRecords();
    // Bob was set to 3 just above, so this unavailable reaches a buddy already offline.
    Feed(gone("bob@localhost/phone"));
    EXPECT_NE(debug.find("Unavailable, already offline: bob@localhost/phone"), std::string::npos) << debug;

    // An error line names its sender as a buddy's name is shown.
    ClearRecords();
    // 20,000 "x"s before "@localhost": the sender shown keeps the first 256 characters and "...",
    // so the domain is cut away with the rest.
    Feed("<message from='" + Repeated("x", 20000) +
         "@localhost' type='error'><error code='503' type='cancel'>"
         "Service Unavailable</error></message>");
    EXPECT_EQ(console.world,
              Lines{"Error [\u2068" + Repeated("x", 256) + "...\u2069] \u2068Service Unavailable\u2069"});
}

TEST_F(CommandHandlerTest, PresenceChangesTheBuddysStatus)
{
    // Start of the files request sent to Bob; rows expect it only when he goes from 3 to present,
    // not when he stays online or leaves.
    const char* bobFiles = "<message from = 'alice@localhost' to='bob@localhost'><x xmlns='korvanth'><files/>";
    // clang-format off
    const struct {
        const char* name;
        int bobBefore;
        const char* stanza;
        int bobAfter;
        Lines sounds;
        Lines world;
        // Each status change, either way, plays one sound and writes one world line naming Bob; a
        // second status while already online repeats both but calls refresh instead of status.
        Lines scene;
        // Only the unavailable rows send 503, naming the full address that left.
        Lines gui;
        // Children act in their order: in "status then show xa" the status brings Bob online and
        // xa then makes him away, so both sounds and lines appear, while with show first only the
        // away outcome does. A presence of type error, one from a longer local part, or the own
        // presence reflected back changes nothing.
        bool filesAsked;
    } cases[] = {
        {"status only", 3, "<presence from='bob@localhost/korvanth'><status>Online</status></presence>", 1,
         {"Going Online state.wav"}, {"User \u2068Bob\u2069 now online"}, {"status bob@localhost"}, {}, true},
        {"show away before status", 3,
         "<presence from='bob@localhost/korvanth'><show>away</show><status>Away</status></presence>", 2,
         {"Going Away or Offline State.wav"}, {"User \u2068Bob\u2069 going away or offline"}, {"status bob@localhost"}, {}, true},
        {"status then show xa", 3,
         "<presence from='bob@localhost/korvanth'><status>Busy</status><show>xa</show></presence>", 2,
         {"Going Online state.wav", "Going Away or Offline State.wav"},
         {"User \u2068Bob\u2069 now online", "User \u2068Bob\u2069 going away or offline"}, {"status bob@localhost", "refresh"}, {}, true},
        {"show chat", 3, "<presence from='bob@localhost/korvanth'><show>chat</show></presence>", 1,
         {"Going Online state.wav"}, {"User \u2068Bob\u2069 now online"}, {"status bob@localhost"}, {}, true},
        {"second status while online", 1,
         "<presence from='bob@localhost/korvanth'><status>Still here</status></presence>", 1,
         {"Going Online state.wav"}, {"User \u2068Bob\u2069 now online"}, {"refresh"}, {}, false},
        {"without status or show", 3, "<presence from='bob@localhost/korvanth'/>", 1, {"Going Online state.wav"},
         {"User \u2068Bob\u2069 now online"}, {"status bob@localhost"}, {}, true},
        {"with a priority only", 3, "<presence from='bob@localhost/korvanth'><priority>5</priority></presence>", 1,
         {"Going Online state.wav"}, {"User \u2068Bob\u2069 now online"}, {"status bob@localhost"}, {}, true},
        {"unavailable", 1, "<presence from='bob@localhost/korvanth' type='unavailable'/>", 3,
         {"Going Away or Offline State.wav"}, {"User \u2068Bob\u2069 going away or offline"}, {"status bob@localhost"},
         {"503:bob@localhost/korvanth"}, false},
        {"unavailable with a reason", 1,
         "<presence from='bob@localhost/korvanth' type='unavailable'><show>away</show><status>Logged out</status>"
         "</presence>",
         3, {"Going Away or Offline State.wav"}, {"User \u2068Bob\u2069 going away or offline"}, {"status bob@localhost"},
         {"503:bob@localhost/korvanth"}, false},
        {"error", 3,
         "<presence from='bob@localhost' type='error'><error type='cancel'><status>x</status></error></presence>", 3,
         {}, {}, {}, {}, false},
        {"from someone else", 3, "<presence from='bobby@localhost/korvanth'><status>Online</status></presence>", 3,
         {}, {}, {}, {}, false},
        {"the own presence reflected", 3, "<presence from='alice@localhost/korvanth'><status>Online</status></presence>",
         3, {}, {}, {}, {}, false},
    };
    // clang-format on
    for (const auto& c : cases) {
        BuddyList::Instance().RemoveAll();
        AddBuddy("bob@localhost", "Bob", c.bobBefore);
        ClearRecords();
        Feed(c.stanza);
        EXPECT_EQ(BuddyList::Instance().Find("bob@localhost")->GetStatus(), c.bobAfter) << c.name;
        EXPECT_EQ(sound.played, c.sounds) << c.name;
        EXPECT_EQ(console.world, c.world) << c.name;
        EXPECT_EQ(scene.calls, c.scene) << c.name;
        EXPECT_EQ(gui.commands, c.gui) << c.name;
        EXPECT_EQ(sockets->peer.find(bobFiles) != std::string::npos, c.filesAsked) << c.name << "\n" << sockets->peer;
    }

    // A gateway buddy comes online without being asked for files.
    Buddy* carl = AddBuddy("carl%aol.com@aim.localhost", "carl@aol.com");
    ClearRecords();
    Feed("<presence from='carl%aol.com@aim.localhost/gw'><status>on</status></presence>");
    EXPECT_EQ(carl->GetStatus(), 1);
    EXPECT_EQ(scene.calls, Lines{"status carl%aol.com@aim.localhost"});
    // The gateway buddy is sent nothing at all, files request included.
    EXPECT_EQ(sockets->peer, "");

    // Anyone asking to subscribe is answered and asked back.
    ClearRecords();
    Feed("<presence type='subscribe' to='alice@localhost' from='dora@localhost'/>");
    // Both replies go to the requester's from as written, the approval before the request back.
    EXPECT_EQ(sockets->peer, "<presence to='dora@localhost' type='subscribed'/>"
                             "<presence to='dora@localhost' type='subscribe' />");
}

TEST_F(CommandHandlerTest, MessagesReachTheBuddysConversation)
{
    // minimised seeds the frame fake and every row expects one restore exactly when it is set;
    // cameraCuts seeds the scene fake, and only the row with 3 and a current conversation expects
    // "cut camera".
    struct Case {
        const char* name;
        const char* stanza;
        Lines open;  // conversations open before
        std::string current;
        int bobStatus = 1;
        bool minimised = false;
        int cameraCuts = 1;
        // The language rows take the first body whose language, its own or the message's, is the
        // stream's English, compared without case ("EN"); an unmarked body of a German message
        // loses to the English one, and with no match the first body is shown.
        Lines lines;
        // 502 is sent whenever Bob's message arrives with no conversation with him open, whether
        // he is online or not.
        Lines gui;
        Lines sounds;
        // An incoming message plays the first-message sound when no conversation with Bob is open,
        // the other-message sound and a world notice when it is open but not current, and nothing
        // when current; while Bob is shown offline the text goes to the world console instead.
        Lines world;
        // Bob's entry is flashed unless his conversation was already current when the message
        // came.
        Lines flashed;
        Lines scene;
    };
    // clang-format off
    const Case cases[] = {
        {"first message", "<message from='bob@localhost/korvanth'><body>hi</body></message>", {}, "", 1, false, 1,
         {"bob@localhost: hi"}, {"502:bob@localhost/korvanth"}, {"First Incoming Message.wav"}, {}, {"bob@localhost"},
         {}},
        {"conversation open but not current", "<message from='bob@localhost/korvanth'><body>hi</body></message>",
         {"bob@localhost", "dora@localhost"}, "dora@localhost", 1, false, 1, {"bob@localhost: hi"}, {},
         {"Other Incoming Message.wav"}, {"Incoming message from \u2068Bob\u2069"}, {"bob@localhost"}, {}},
        {"current conversation with message cuts", "<message from='bob@localhost/korvanth'><body>hi</body></message>",
         {"bob@localhost"}, "bob@localhost", 1, true, 3, {"bob@localhost: hi"}, {}, {}, {}, {}, {"cut camera"}},
        {"entities", "<message from='bob@localhost/korvanth'><body>Tom &amp; Jerry &lt;3 &apos;hi&apos; caf\xC3\xA9</body></message>",
         {"bob@localhost"}, "bob@localhost", 1, false, 1, {"bob@localhost: Tom & Jerry <3 'hi' caf\xC3\xA9"}, {}, {}, {},
         {}, {}},
        {"thread, subject and formatted copy",
         "<message from='bob@localhost/korvanth' type='chat'><subject>S</subject><body>plain</body><thread>t1</thread>"
         "<html xmlns='http://jabber.org/protocol/xhtml-im'><body xmlns='http://www.w3.org/1999/xhtml'><p>rich</p>"
         "</body></html></message>",
         {"bob@localhost"}, "bob@localhost", 1, false, 1, {"bob@localhost: plain"}, {}, {}, {}, {}, {}},
        {"buddy shown offline", "<message from='bob@localhost/korvanth'><body>while you were away</body></message>", {},
         "", 3, false, 1, {}, {"502:bob@localhost/korvanth"}, {"First Incoming Message.wav"},
         {"\u2068Bob\u2069: \u2068while you were away\u2069"}, {"bob@localhost"}, {}},
        {"blocked buddy", "<message from='eve@localhost/x'><body>spam</body></message>", {}, "", 1, false, 1, {}, {},
         {}, {}, {}, {}},
        {"stranger", "<message from='zed@localhost/x'><body>spam</body></message>", {}, "", 1, false, 1, {}, {}, {}, {},
         {}, {}},
        {"look-alike address", "<message from='bob@localhost.evil/korvanth'><body>x</body></message>", {}, "", 1,
         false, 1, {}, {}, {}, {}, {}, {}},
        {"empty body", "<message from='bob@localhost/korvanth'><body/></message>", {"bob@localhost"}, "", 1, false, 1,
         {}, {}, {}, {}, {}, {}},
        // One line per message: the body without a language, or in the
        // stream's (English), else the first.
        {"bodies in two languages",
         "<message from='bob@localhost/korvanth'><body xml:lang='de'>Hallo</body><body>Hello</body></message>",
         {"bob@localhost"}, "bob@localhost", 1, false, 1, {"bob@localhost: Hello"}, {}, {}, {}, {}, {}},
        {"a body in the stream's language",
         "<message from='bob@localhost/korvanth'><body xml:lang='de'>Hallo</body><body xml:lang='EN'>Hello</body>"
         "<body>Hi</body></message>",
         {"bob@localhost"}, "bob@localhost", 1, false, 1, {"bob@localhost: Hello"}, {}, {}, {}, {}, {}},
        {"a message in another language",
         "<message from='bob@localhost/korvanth' xml:lang='de'><body>Hallo</body><body xml:lang='en'>Hello</body>"
         "</message>",
         {"bob@localhost"}, "bob@localhost", 1, false, 1, {"bob@localhost: Hello"}, {}, {}, {}, {}, {}},
        {"no body in the stream's language",
         "<message from='bob@localhost/korvanth'><body xml:lang='de'>Hallo</body><body xml:lang='fr'>Salut</body>"
         "</message>",
         {"bob@localhost"}, "bob@localhost", 1, false, 1, {"bob@localhost: Hallo"}, {}, {}, {}, {}, {}},
        // The server returns the user's own text with Bob as sender: Bob goes
        // offline and the text is nobody's line; his next message is his.
        {"bounced message, then a plain one",
         "<message from='bob@localhost/korvanth' type='error'><body>my own bounced text</body><error type='cancel'>"
         "<service-unavailable xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>"
         "<message from='bob@localhost/korvanth'><body>hello again</body></message>",
         {}, "", 1, false, 1, {}, {"503:bob@localhost/korvanth", "502:bob@localhost/korvanth"},
         {"Going Away or Offline State.wav", "First Incoming Message.wav"},
         {"User \u2068Bob\u2069 going away or offline", "\u2068Bob\u2069: \u2068hello again\u2069"}, {"bob@localhost"}, {"status bob@localhost"}},
    };
    // clang-format on
    for (const Case& c : cases) {
        BuddyList::Instance().RemoveAll();
        AddBuddy("bob@localhost", "Bob", c.bobStatus);
        // Eve is on the roster yet blocked, so the "blocked buddy" row shows that roster
        // membership alone lets no message through.
        AddBuddy("eve@localhost", "Eve", 1)->SetBlocked(true);
        AddBuddy("dora@localhost", "Dora", 1);
        conversations.open = c.open;
        conversations.current = c.current;
        frame.minimised = c.minimised;
        // Zeroed per row so the check after the feed counts only this row's restores.
        frame.restores = 0;
        scene.cameraCuts = c.cameraCuts;
        // The dispatcher opens a conversation only for an online buddy.
        gui.onCommand = [&](short code) {
            const Buddy* bob = BuddyList::Instance().Find("bob@localhost");
            if (code == 502 && bob->IsOnline()) {
                conversations.open.push_back("bob@localhost");
                conversations.current = "bob@localhost";
            }
        };
        ClearRecords();
        Feed(c.stanza);
        EXPECT_EQ(conversations.lines, c.lines) << c.name;
        EXPECT_EQ(gui.commands, c.gui) << c.name;
        EXPECT_EQ(sound.played, c.sounds) << c.name;
        EXPECT_EQ(console.world, c.world) << c.name;
        EXPECT_EQ(conversations.flashed, c.flashed) << c.name;
        EXPECT_EQ(scene.calls, c.scene) << c.name;
        EXPECT_EQ(frame.restores, c.minimised ? 1 : 0) << c.name;
    }
}

TEST_F(CommandHandlerTest, AMessageShowsItsBodyWhereverItStandsAmongItsChildren)
{
    const std::string body = "<body>see you at eight</body>";
    const std::string formatted = "<html xmlns='http://jabber.org/protocol/xhtml-im'><body "
                                  "xmlns='http://www.w3.org/1999/xhtml'><p>see you at <span "
                                  "style='font-weight:bold'>eight</span></p></body></html>";
    // Wherever it stands, this element waves on the scene and plays the emotion sound, with or
    // without a body.
    const std::string emotion = "<x xmlns='korvanth'><emoticon state='wave'/></x>";
    const std::string expiry = "<x xmlns='jabber:x:expire' seconds='60'/>";
    const Lines line = {"bob@localhost: see you at eight"};
    const Lines waved = {"emoticon wave"};
    const Lines sounds = {"Messaging with emotion.wav"};
    const struct {
        const char* name;
        std::string children;
        Lines lines;
        Lines scene;
        // Only a body that is a direct child of the message counts: the xhtml body inside html, a
        // body inside the korvanth element and the body of a forwarded error message never become
        // the line, and the forwarded error makes no status call on the scene.
        Lines sounds;
    } cases[] = {
        // clang-format off
        {"body first", body + formatted, line, {}, {}},
        {"formatted copy with a span first", formatted + body, line, {}, {}},
        {"emotion first", emotion + body, line, waved, sounds},
        {"emotion after", body + emotion, line, waved, sounds},
        {"expiry, emotion and formatted copy first", expiry + emotion + formatted + body, line, waved, sounds},
        {"emotion between two bodies", "<body xml:lang='de'>bis acht</body>" + emotion + body, line, waved, sounds},
        {"formatted copy alone", formatted, {}, {}, {}},
        {"emotion alone", emotion, {}, waved, sounds},
        {"a body inside the emotion's element", "<x xmlns='korvanth'><emoticon state='wave'/>" + body + "</x>", {},
         waved, sounds},
        {"a forwarded error message first", "<forwarded xmlns='urn:xmpp:forward:0'><message type='error' "
         "from='bob@localhost/korvanth'><body>old</body></message></forwarded>" + body, line, {}, {}},
        // clang-format on
    };
    for (const auto& c : cases) {
        BuddyList::Instance().RemoveAll();
        AddBuddy("bob@localhost", "Bob", 1);
        conversations.open = {"bob@localhost"};
        conversations.current = "bob@localhost";
        ClearRecords();
        Feed("<message from='bob@localhost/korvanth' type='chat'>" + c.children + "</message>");
        EXPECT_EQ(conversations.lines, c.lines) << c.name;
        EXPECT_EQ(scene.calls, c.scene) << c.name;
        EXPECT_EQ(sound.played, c.sounds) << c.name;
        // Bob is online with his conversation open and current, so no row writes to the world
        // console, not even those that show no line.
        EXPECT_EQ(console.world, Lines{}) << c.name;
    }
}

TEST_F(CommandHandlerTest, APeersTextInTheSystemsLinesStaysOnOneLine)
{
    // Bob is shown offline at 3, so his message below goes to the world console rather than a
    // conversation.
    AddBuddy("bob@localhost", "Bob", 3);
    const std::string forged = "User Carol going away or offline";
    const struct {
        const char* name;
        // Each break is given as a character reference, so the parser turns it into the raw
        // character before the handler sees it.
        const char* lineBreak;
    } breaks[] = {
        // clang-format off
        {"line feed", "&#10;"},
        {"carriage return", "&#13;"},
        {"next line", "&#x85;"},
        {"line separator", "&#x2028;"},
        {"paragraph separator", "&#x2029;"},
        // clang-format on
    };
    for (const auto& b : breaks) {
        // An error from anyone, on the roster or not.
        ClearRecords();
        // The inner break becomes one space and the one after the forged text is trimmed, so the
        // whole text stays a single run on one line.
        Feed("<message from='zed@elsewhere.example' type='error'><error code='500' type='wait'>Busy" +
             std::string(b.lineBreak) + forged + b.lineBreak + "</error></message>");
        EXPECT_EQ(console.world, Lines{"Error [\u2068zed@elsewhere.example\u2069] \u2068Busy " + forged + "\u2069"})
            << b.name;
        // A message from a buddy shown offline goes to the world console.
        ClearRecords();
        Feed("<message from='bob@localhost/phone'><body>hi" + std::string(b.lineBreak) + forged + "</body></message>");
        EXPECT_EQ(console.world, Lines{"\u2068Bob\u2069: \u2068hi " + forged + "\u2069"}) << b.name;
        // The server's text as it ends the stream.
        ClearRecords();
        const std::string streams = "xmlns='urn:ietf:params:xml:ns:xmpp-streams'";
        // The stream error's text element follows the same rule inside the parentheses after the
        // condition name.
        Feed("<stream:error><system-shutdown " + streams + "/><text " + streams + ">Bye" + b.lineBreak + forged +
             b.lineBreak + "</text></stream:error>");
        EXPECT_EQ(console.world,
                  Lines{"Connection closed by the server: system-shutdown (\u2068Bye " + forged + "\u2069)"})
            << b.name;
    }
}

// Content folders with one avatar and one scene, as a peer names them.
class ExtensionTest : public StanzaFixture {
protected:
    // Writes real files under a temporary folder: one avatar, one scene, and secret.tnx at the
    // root outside both content folders, as the target of the climbing names.
    void SetUp() override
    {
        StanzaFixture::SetUp();
        for (const char* file : {"avatars/01_bob/bob.tnx", "scenes/city/city.tnx", "secret.tnx"}) {
            const std::filesystem::path path = std::filesystem::path(folder.Native()) / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        // A resolved name is stored as this folder string followed by the name exactly as the peer
        // wrote it, as the expected GetAvatarFile and GetSceneFile values show.
        content.avatarsFolder = folder.Internal() + "\\avatars/";
        content.scenesFolder = folder.Internal() + "\\scenes/";
        bob = AddBuddy("bob@localhost", "Bob", 1);
        AddBuddy("dora@localhost", "Dora", 1);
        AddBuddy("eve@localhost", "Eve", 1)->SetBlocked(true);
        conversations.open = {"bob@localhost", "dora@localhost"};
        // Bob's conversation is current, which makes him the partner whose position and emotion
        // elements count, while Dora's is only open.
        conversations.current = "bob@localhost";
        ClearRecords();
    }

    static std::string From(const std::string& sender, const std::string& element)
    {
        // element is inserted unescaped, so callers escape attribute values themselves, as the
        // avatar test does.
        return "<message from='" + sender + "' to='alice@localhost/korvanth'><x xmlns='korvanth'>" + element +
               "</x></message>";
    }

    platform::paths::test::TempFolder folder;
    Buddy* bob = nullptr;
};

TEST_F(ExtensionTest, AvatarAndSceneNamesResolveOnlyToFilesInsideTheirFolders)
{
    // Files on disk are lower case while the accepted name is upper case, so resolution ignores
    // letter case; parent steps, an absolute path, a drive letter, a missing file, a doubled
    // backslash and a bare folder are all refused.
    const struct {
        const char* name;
        // acts means the avatar call is made and the stored file changes; otherwise both stay as
        // they were.
        bool acts;
    } names[] = {
        {"\\01_BOB\\BOB.TNX", true},  {"..\\..\\secret.tnx", false}, {"\\..\\secret.tnx", false},
        {"/etc/passwd", false},       {"C:\\x.tnx", false},          {"\\01_BOB\\MISSING.TNX", false},
        {"\\01_BOB\\\\BOB.TNX", false}, {"\\01_BOB", false},
    };
    for (const auto& n : names) {
        // A marker reset before each name, so a refused name leaves "none" in place.
        bob->SetAvatarFile("none");
        ClearRecords();
        Feed(From("bob@localhost/korvanth", "<avatar file='" + EscapeXmlAttribute(n.name) + "'/>"));
        EXPECT_EQ(scene.calls, n.acts ? Lines{"avatar bob@localhost"} : Lines{}) << n.name;
        EXPECT_EQ(bob->GetAvatarFile(), n.acts ? content.avatarsFolder + "\\01_BOB\\BOB.TNX" : "none") << n.name;
    }
    // The same name again, in other letter case, changes nothing.
    Feed(From("bob@localhost/korvanth", "<avatar file='\\01_BOB\\BOB.TNX'/>"));
    ClearRecords();
    Feed(From("bob@localhost/korvanth", "<avatar file='\\01_bob\\bob.tnx'/>"));
    EXPECT_EQ(scene.calls, Lines{});

    Feed(From("bob@localhost/korvanth", "<scene file='\\CITY\\CITY.TNX'/>"));
    EXPECT_EQ(bob->GetSceneFile(), content.scenesFolder + "\\CITY\\CITY.TNX");
    // A scene change calls "convo type" on the scene, and the stored path is built as for avatars.
    EXPECT_EQ(scene.calls, Lines{"convo type bob@localhost"});
    ClearRecords();
    Feed(From("bob@localhost/korvanth", "<scene file='..\\secret.tnx'/>"));
    // A stranger's scene is ignored though its name is valid.
    Feed(From("zed@localhost/korvanth", "<scene file='\\CITY\\CITY.TNX'/>"));
    EXPECT_EQ(scene.calls, Lines{});
}

TEST_F(ExtensionTest, EachExtensionElementActsOnlyForWhoMaySendIt)
{
    const std::string bobFull = "bob@localhost/korvanth";
    // clang-format off
    const struct {
        const char* name;
        // In the row with a from on the inner x element, only the message's own from names the
        // sender, so Dora's position is not taken as Bob's.
        std::string stanza;
        Lines scene;
        // File offers become command 700 with file, message and sender joined by commas, so a
        // comma in the message becomes ";" and an empty message "-", while a comma in the file
        // name refuses the offer outright, as do a leading dot, parent steps and the row shown
        // other than saved.
        Lines gui;
        // Ad pictures count only from "_adserver_@localhost" and without parent steps; the ad
        // profile only from a server iq result, each attribute becoming its own ads call in the
        // order it stands.
        Lines ads;
        // In the bounced row only Bob's going offline is acted on: no file command and no
        // position, just the offline status call, command and sound.
        Lines sounds;
    } cases[] = {
        {"position from the partner", From(bobFull, "<pos x='12.5' y='-3'></pos>"), {"target 12.5 -3"}, {}, {}, {}},
        {"position from another buddy", From("dora@localhost/k", "<pos x='1' y='2'/>"), {}, {}, {}, {}},
        {"position claimed by an inner element",
         "<message from='dora@localhost/k'><x xmlns='korvanth' from='" + bobFull + "'><pos x='1' y='2'/></x></message>",
         {}, {}, {}, {}},
        {"emotion from the partner", From(bobFull, "<emoticon state='wave'></emoticon>"), {"emoticon wave"}, {}, {},
         {"Messaging with emotion.wav"}},
        {"emotion from another buddy", From("dora@localhost/k", "<emoticon state='wave'/>"), {}, {}, {}, {}},
        {"file offer with a comma in its message",
         From(bobFull, "<file_avail file='holiday.jpg' msg='.x,boss@corp.'/>"), {}, {"700:holiday.jpg,.x;boss@corp.,bob@localhost"}, {}, {}},
        {"file offer without a message", From(bobFull, "<file_avail file='a.zip' msg=''/>"), {},
         {"700:a.zip,-,bob@localhost"}, {}, {}},
        {"file offer climbing out", From(bobFull, "<file_avail file='../../.bashrc' msg='m'/>"), {}, {}, {}, {}},
        {"file offer hidden file", From(bobFull, "<file_avail file='.bashrc' msg='m'/>"), {}, {}, {}, {}},
        {"file offer with a comma", From(bobFull, "<file_avail file='a,b.jpg' msg='m'/>"), {}, {}, {}, {}},
        {"file offer shown other than it is saved", From(bobFull, "<file_avail file='&#x202E;gpj.exe' msg='m'/>"), {},
         {}, {}, {}},
        {"file offer from a stranger", From("zed@localhost/k", "<file_avail file='a.jpg' msg='m'/>"), {}, {}, {}, {}},
        {"file offer from a blocked buddy", From("eve@localhost/k", "<file_avail file='a.jpg' msg='m'/>"), {}, {}, {},
         {}},
        {"ad picture from the ad service",
         From("_adserver_@localhost", "<ad_texture obj_id='billboard01' campaign='7' file='ad_7_256.jpg'/>"), {}, {},
         {"ad ad_7_256.jpg,billboard01,7"}, {}},
        {"ad picture climbing out",
         From("_adserver_@localhost", "<ad_texture obj_id='b' campaign='7' file='..\\..\\korvanth.ini'/>"), {}, {}, {},
         {}},
        {"ad picture from a buddy", From(bobFull, "<ad_texture obj_id='b' campaign='7' file='ad.jpg'/>"), {}, {}, {},
         {}},
        {"ad profile from the server",
         "<iq type='result' id='get_prefs'><query xmlns='jabber:iq:private'><demo xmlns='demographics' zip='12345' "
         "country='DE' age='3' gender='f' state='BY'/></query></iq>",
         {}, {}, {"zip 12345", "country DE", "age 3", "gender f", "state BY"}, {}},
        {"ad profile from a buddy",
         "<message from='" + bobFull + "'><demo xmlns='demographics' zip='666'/></message>", {}, {}, {}, {}},
        {"unknown extension element", From(bobFull, "<teleport to='x'/>"), {}, {}, {}, {}},
        // A bounce carries the user's own elements back with the buddy as
        // sender; only the buddy's going offline is real.
        {"file offer and position bounced back",
         "<message from='" + bobFull + "' type='error'><x xmlns='korvanth'><file_avail file='a.jpg' msg='m'/>"
         "<pos x='1' y='2'/></x><error type='cancel'><service-unavailable "
         "xmlns='urn:ietf:params:xml:ns:xmpp-stanzas'/></error></message>",
         {"status bob@localhost"}, {"503:" + bobFull}, {}, {"Going Away or Offline State.wav"}},
    };
    // clang-format on
    for (const auto& c : cases) {
        ClearRecords();
        Feed(c.stanza);
        EXPECT_EQ(scene.calls, c.scene) << c.name;
        EXPECT_EQ(gui.commands, c.gui) << c.name;
        EXPECT_EQ(ads.calls, c.ads) << c.name;
        EXPECT_EQ(sound.played, c.sounds) << c.name;
    }
}

TEST_F(ExtensionTest, FileOfferOpensItsDialogOnlyAfterTheParse)
{
    // Set false by the 700 command, so the check below asserts the command arrived at all.
    bool insideParse = true;
    // Stands in for the dialog's loop: each command feeds another stanza from inside the callback,
    // so the handler must take new text while it is still acting on the old.
    gui.onCommand = [&](short code) {
        if (code == 700)
            insideParse = false;
        // The dialog's modal loop polls the connection: new text is handled.
        Feed(From("bob@localhost/korvanth", "<emoticon state='nod'/>"));
    };
    // Both messages come in one feed. The expected order, wave before nod, shows the 700 command
    // ran only after the wave in the same text was handled, and that text fed inside the callback
    // was parsed as well.
    Feed(From("bob@localhost/korvanth", "<file_avail file='a.jpg' msg='m'/>") +
         From("bob@localhost/korvanth", "<emoticon state='wave'/>"));
    EXPECT_FALSE(insideParse);
    EXPECT_EQ(scene.calls, (Lines{"emoticon wave", "emoticon nod"}));
}

TEST_F(ExtensionTest, FilesRequestIsAnsweredWithAvatarThenScene)
{
    content.avatarSetting = content.avatarsFolder + "\\01_BOB\\BOB.TNX";
    content.sceneSetting = content.scenesFolder + "\\CITY\\CITY.TNX";
    Feed(From("bob@localhost/korvanth", "<files/>"));
    // The settings hold full paths, but the answer sends only the part after each content folder,
    // one message per file, avatar first, each ending in a newline.
    EXPECT_EQ(sockets->peer,
              "<message from='alice@localhost' to='bob@localhost/korvanth'><x xmlns='korvanth'><avatar "
              "file='\\01_BOB\\BOB.TNX'></avatar></x></message>\n"
              "<message from='alice@localhost' to='bob@localhost/korvanth'><x xmlns='korvanth'><scene "
              "file='\\CITY\\CITY.TNX'></scene></x></message>\n");
    ClearRecords();
    // A files request from someone off the roster draws no answer.
    Feed(From("zed@localhost/x", "<files/>"));
    EXPECT_EQ(sockets->peer, "");
}

TEST_F(CommandHandlerTest, VersionNoticeComesOnlyFromTheMailboxService)
{
    // The notices are built from the running version itself, so the rows hold whatever version is
    // built.
    const client::AppVersion& running = client::AppVersion::Instance();
    const std::string major = std::to_string(running.GetMajor());
    const std::string minor = std::to_string(running.GetMinor());
    const std::string same = std::to_string(running.GetBuild());
    // Only the build differs between rows, so "newer" means the running build plus one with major
    // and minor the same.
    const std::string next = std::to_string(running.GetBuild() + 1);
    const auto notice = [&](const std::string& sender, const std::string& build, const std::string& extra) {
        return "<iq from='" + sender + "' type='result' id='version_0'><query xmlns='korvanth:client:version'>"
               "<client_version major='" + major + "' minor='" + minor + "' build='" + build + "' " + extra +
               "/></query></iq>";
    };
    const std::string mailbox = "_mailbox_@localhost";
    const struct {
        const char* name;
        std::string stanza;
        // Command 559 carries message then address, comma-joined: commas in the message become
        // ";", a comma in the address becomes "%2C", a missing message gets a default text, and an
        // address that is not http or https, or is missing, drops the notice. Only the exact
        // "_mailbox_@localhost" counts as sender.
        Lines gui;
    } cases[] = {
        {"same version", notice(mailbox, same, "url='https://example.org/get' msg='New'"), {}},
        {"newer build", notice(mailbox, next, "url='https://example.org/get' msg='Version is out'"),
         {"559:Version is out,https://example.org/get"}},
        {"without a message", notice(mailbox, next, "url='http://example.org/get'"),
         {"559:A new version is available.,http://example.org/get"}},
        {"message with commas", notice(mailbox, next, "url='https://example.org/get' msg='Fixes, more, fixes'"),
         {"559:Fixes; more; fixes,https://example.org/get"}},
        {"address with a comma", notice(mailbox, next, "url='https://example.org/a,b' msg='New'"),
         {"559:New,https://example.org/a%2Cb"}},
        {"address that is no web page", notice(mailbox, next, "url='file:///etc/passwd' msg='New'"), {}},
        {"without an address", notice(mailbox, next, "msg='New'"), {}},
        {"from a buddy", notice("bob@localhost/korvanth", next, "url='https://evil.example/' msg='New'"), {}},
        {"from a look-alike service", notice("_mailbox_@localhost.evil", next, "url='https://e.example/' msg='x'"), {}},
    };
    for (const auto& c : cases) {
        ClearRecords();
        Feed(c.stanza);
        EXPECT_EQ(gui.commands, c.gui) << c.name;
    }
}

TEST_F(CommandHandlerTest, SenderIsEachStanzasOwnTopLevelAddress)
{
    AddBuddy("bob@localhost", "Bob", 1);
    conversations.open = {"bob@localhost"};
    conversations.current = "bob@localhost";
    // A stanza from bob, then server stanzas without a sender: nothing of
    // them is bob's.
    Feed("<presence from='bob@localhost/korvanth'><status>on</status></presence>");
    // Cleared after Bob's presence, so the checks below see only the stanzas without a sender.
    ClearRecords();
    Feed("<message><body>who am I</body></message>"
         "<message><x xmlns='korvanth'><pos x='1' y='1'/><emoticon state='wave'/></x></message>"
         "<presence type='unavailable'/>");
    EXPECT_EQ(conversations.lines, Lines{});
    EXPECT_EQ(scene.calls, Lines{});
    EXPECT_EQ(gui.commands, Lines{});
    // Bob stays at 1: the unavailable presence without a sender is not applied to him.
    EXPECT_EQ(BuddyList::Instance().Find("bob@localhost")->GetStatus(), 1);

    // Server errors carry their text as one line, credited to their sender.
    Feed("<message from='_adserver_@localhost' type='error'><error code='503' type='cancel'>Service "
         "<b>unavailable</b> &amp; gone</error></message>");
    // Markup inside the error is flattened to its text and the entity decoded, so
    // "<b>unavailable</b> &amp; gone" shows as "unavailable & gone".
    EXPECT_EQ(console.world, Lines{"Error [\u2068_adserver_@localhost\u2069] \u2068Service unavailable & gone\u2069"});
}

} // namespace
} // namespace korvanth::chat::test

namespace korvanth::chat::test {
namespace {

TEST_F(CommandHandlerTest, BrokenStreamLosesTheConnectionAndTheNextStreamStartsClean)
{
    // Points ChatPorts at the parser, so text arriving on the fake socket reaches it through
    // connection->Poll rather than through Feed.
    ChatPorts::Install(static_cast<ReceivedTextSink*>(parser.get()));
    connection->presenceState = 1;
    // A whole message, then malformed text, then an unfinished one: the broken stream makes the
    // next Poll drop the connection.
    sockets->Arrive("<message from='bob@localhost/k'><body>1</body></message>junk<<>><message><body>2</body>");
    clock.now += 1;
    connection->Poll();
    EXPECT_EQ(connection->GetState(), JabberConnection::State::Disconnected);
    // Presence falls to 3 with the connection, and nothing is left pending in the parser, so the
    // unfinished second message cannot run into the next stream.
    EXPECT_EQ(connection->presenceState, 3);
    EXPECT_EQ(parser->GetPendingSize(), 0u);

    // After the interval the client connects again and reads the new stream.
    sockets->connectScript.push_back(Connected());
    // 31 seconds of clock time passes the reconnect interval, and the scripted Connected() answer
    // lets the next attempt succeed.
    clock.now += 31;
    connection->Poll();
    ASSERT_EQ(connection->GetState(), JabberConnection::State::Connected);
    ClearRecords();
    sockets->Arrive("<?xml version='1.0'?><stream:stream from='localhost'><iq type='result' id='auth2'/>");
    clock.now += 1;
    connection->Poll();
    // Command 101 shows the login answer was handled after the new stream header was parsed from a
    // clean start.
    EXPECT_EQ(gui.commands, Lines{"101"});
}

TEST_F(CommandHandlerTest, StreamErrorIsNamedInTheWorldConsoleBeforeTheReconnect)
{
    ChatPorts::Install(static_cast<ReceivedTextSink*>(parser.get()));
    const std::string ns = "xmlns='urn:ietf:params:xml:ns:xmpp-streams'";
    const struct {
        const char* name;
        std::string error;
        // The condition is read from the streams-namespace element even when the text comes first,
        // the server's own element is ignored, and an error with only bare text counts as
        // undefined-condition. Text goes through IsolatedPeerText, the same wrapping as other peer
        // text.
        std::string line;
    } cases[] = {
        {"a stanza too big",
         "<stream:error><policy-violation " + ns + "/><text " + ns + ">XML stanza is too big</text></stream:error>",
         "Connection closed by the server: policy-violation (" + IsolatedPeerText("XML stanza is too big") + ")"},
        {"without a text", "<stream:error><system-shutdown " + ns + "/></stream:error>",
         "Connection closed by the server: system-shutdown"},
        {"text first, and a condition of the server's own",
         "<stream:error><text xml:lang='en' " + ns + ">Bye &amp; see you</text><undefined-condition " + ns +
             "/><quota xmlns='urn:example:server'>full</quota></stream:error>",
         "Connection closed by the server: undefined-condition (" + IsolatedPeerText("Bye & see you") + ")"},
        {"an older server's text alone", "<stream:error>Disconnected</stream:error>",
         "Connection closed by the server: undefined-condition (" + IsolatedPeerText("Disconnected") + ")"},
    };
    for (const auto& c : cases) {
        sockets->connectScript.push_back(Connected());
        // Each row begins connected, so the drop and reconnect lines belong to that row.
        ASSERT_TRUE(connection->Connect());
        ClearRecords();
        sockets->Arrive(c.error + "</stream:stream>");
        // After the error and stream close, the socket reports Closed; two polls a second apart
        // follow.
        sockets->receiveScript.push_back({platform::winsock::IoStatus::Closed, 0, 0});
        for (int poll = 0; poll < 2; ++poll) {
            clock.now += 1;
            connection->Poll();
        }
        EXPECT_EQ(connection->GetState(), JabberConnection::State::Disconnected) << c.name;
        sockets->connectScript.push_back(Connected());
        clock.now += 31;
        connection->Poll();
        // The error line comes before the reconnect lines, so it is written when the connection
        // drops.
        EXPECT_EQ(console.world, (Lines{c.line, "Attempting reconnect..", "Connected..."})) << c.name;
    }
}

TEST_F(CommandHandlerTest, StreamConflictLogsOffForGoodInsteadOfReconnecting)
{
    ChatPorts::Install(static_cast<ReceivedTextSink*>(parser.get()));
    // A one-second interval makes each of the ten two-second polls below late enough for a
    // reconnect, so none may be tried.
    connection->SetReconnectInterval(1);
    connection->presenceState = 1;
    AddBuddy("bob@localhost", "Bob", 1);
    // What the server sends when the account logs in again elsewhere.
    sockets->Arrive("<stream:error><conflict xmlns='urn:ietf:params:xml:ns:xmpp-streams'/>"
                    "<text xmlns='urn:ietf:params:xml:ns:xmpp-streams'>Replaced by new connection</text>"
                    "</stream:error></stream:stream>");
    clock.now += 1;
    connection->Poll();
    EXPECT_EQ(connection->GetState(), JabberConnection::State::LoggedOff);
    // Presence falls to 3 here as it does on a lost connection.
    EXPECT_EQ(connection->presenceState, 3);
    EXPECT_EQ(console.world, Lines{CommandHandler::LoggedInElsewhereLine});
    EXPECT_EQ(scene.calls, Lines{"log out keep roster"});

    // No reconnect, however long the client keeps polling.
    const int attempts = sockets->startConnects;
    for (int i = 0; i < 10; ++i) {
        clock.now += 2;
        connection->Poll();
    }
    EXPECT_EQ(sockets->startConnects, attempts);
    EXPECT_EQ(std::count(console.world.begin(), console.world.end(), "Attempting reconnect.."), 0);

    // Another stream error is an ordinary end of the stream.
    sockets->connectScript.push_back(Connected());
    // A manual Connect leaves the logged-off state.
    ASSERT_TRUE(connection->Connect());
    ClearRecords();
    scene.calls.clear();
    Feed("<stream:error><system-shutdown xmlns='urn:ietf:params:xml:ns:xmpp-streams'/></stream:error>");
    // Fed through the parser, a system-shutdown error leaves the state Connected and makes no
    // scene call, unlike the conflict above.
    EXPECT_EQ(connection->GetState(), JabberConnection::State::Connected);
    EXPECT_TRUE(scene.calls.empty());
}

} // namespace
} // namespace korvanth::chat::test
