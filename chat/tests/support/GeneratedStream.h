#pragma once
// A long chat stream as a server sends it to alice@localhost, generated the
// same way every time: messages (plain, with entities, non-ASCII text and a
// CDATA section, with an XHTML body beside the plain one, bounced), presences
// (available, away with a status, unavailable, subscription requests), roster
// pushes and results, the system's own extension elements (positions,
// emotions, content choices, file lists and offers, ad pictures, version
// notices) and server errors, with white space between some stanzas. The
// senders are "buddy<N>@localhost" with N below `buddies`, and the two
// services. Used by the chunking tests and the stream benchmarks.

#include <cstdint>
#include <string>

namespace korvanth::chat::test {

// The server's answer to the stream header, as it opens every stream.
inline const char* GeneratedStreamHeader()
{
    return "<?xml version='1.0'?><stream:stream xmlns:stream='http://etherx.jabber.org/streams' "
           "xmlns='jabber:client' from='localhost' id='5f1c2a' version='1.0' xml:lang='en'>";
}

inline std::string GeneratedBuddyJid(int index)
{
    return "buddy" + std::to_string(index) + "@localhost";
}

// `count` stanzas (no stream header or end); another `seed` gives another
// mix of the same kinds.
inline std::string GeneratedStanzas(int count, int buddies, std::uint32_t seed = 12345)
{
    std::string out;
    out.reserve(static_cast<std::size_t>(count) * 170);
    std::uint32_t random = seed;
    const auto next = [&random]() {
        random = random * 1664525u + 1013904223u;
        return random >> 8;
    };
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        const std::string bare = GeneratedBuddyJid(static_cast<int>(next() % static_cast<std::uint32_t>(buddies)));
        const std::string from = bare + "/korvanth";
        const std::string message = "<message from='" + from + "' to='alice@localhost/korvanth'";
        const std::uint32_t kind = next() % 40;
        if (kind < 12) {
            out += message + " type='chat' id='m" + n + "'><body>Line " + n +
                   ": Tom &amp; Jerry &lt;3 &quot;caf\xC3\xA9&quot; \xE2\x9C\x93 \xF0\x9D\x84\x9E</body>"
                   "<active xmlns='http://jabber.org/protocol/chatstates'/></message>";
        } else if (kind < 14) {
            out += message + " type='chat'><body>See <![CDATA[<b>" + n +
                   "</b> & more]]> here</body>"
                   "<html xmlns='http://jabber.org/protocol/xhtml-im'><body xmlns='http://www.w3.org/1999/xhtml'>"
                   "<p>See <b>" +
                   n + "</b></p></body></html></message>";
        } else if (kind < 20) {
            out += "<presence from='" + from + "'><priority>5</priority></presence>";
        } else if (kind < 23) {
            out += "<presence from='" + from + "'><show>away</show><status>Back at " + n +
                   " &amp; later</status></presence>";
        } else if (kind < 25) {
            out += "<presence from='" + from + "'><status>Online \xE2\x98\xBA</status></presence>";
        } else if (kind < 27) {
            out += "<presence type='unavailable' from='" + from + "'/>";
        } else if (kind == 27) {
            out += "<presence type='subscribe' from='" + bare + "'/>";
        } else if (kind < 30) {
            out += "<iq type='set' id='push" + n + "'><query xmlns='jabber:iq:roster'><item jid='" + bare +
                   "' name='Buddy &amp; " + n + "' subscription='both'/></query></iq>";
        } else if (kind == 30) {
            out += "<iq type='result' id='roster_0'><query xmlns='jabber:iq:roster'>";
            for (int k = 0; k < 4; ++k)
                out += "<item jid='" +
                       GeneratedBuddyJid(static_cast<int>(next() % static_cast<std::uint32_t>(buddies))) +
                       "' subscription='both'><group>Friends</group></item>";
            out += "</query></iq>";
        } else if (kind == 31) {
            out += message + "><x xmlns='korvanth'><pos x='" + std::to_string(i % 97) + ".5' y='-2.25'/></x></message>";
        } else if (kind == 32) {
            out += message + "><x xmlns='korvanth'><emoticon state='happy'/></x></message>";
        } else if (kind == 33) {
            out += message + "><x xmlns='korvanth'><avatar file='\\01_BOB\\BOB.TNX'/><scene file='\\CITY\\CITY.TNX'/>"
                             "</x></message>";
        } else if (kind == 34) {
            out += message + "><x xmlns='korvanth'><files/></x></message>";
        } else if (kind == 35) {
            out += message + "><x xmlns='korvanth'><file_avail file='photo" + n +
                   ".jpg' msg='A picture, &amp; more &lt;3'/></x></message>";
        } else if (kind == 36) {
            out += "<message from='_adserver_@localhost' to='alice@localhost'><x xmlns='korvanth'>"
                   "<ad_texture obj_id='board" +
                   n + "' campaign='c" + n + "' file='ad" + n + ".png'/></x></message>";
        } else if (kind == 37) {
            out += "<message from='_mailbox_@localhost' to='alice@localhost'><x xmlns='korvanth'>"
                   "<client_version major='9' minor='" +
                   n +
                   "' build='1' url='http://localhost/get' "
                   "msg='New, better'/></x></message>";
        } else if (kind == 38) {
            out += "<message type='error' from='" + from + "'><body>unsent " + n +
                   "</body><error code='503' type='cancel'>Service Unavailable</error></message>";
        } else {
            out += "<iq type='error' id='e" + n + "' from='" + from + "'><error code='404'>Not found &amp; gone" +
                   "</error></iq>";
        }
        if (next() % 8 == 0)
            out += "\n";
    }
    return out;
}

} // namespace korvanth::chat::test
