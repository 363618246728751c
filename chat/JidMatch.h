#pragma once
// The one rule by which a stored buddy address is matched against an address
// text from anywhere (a stanza's sender, a GUI command payload, a
// conversation lookup): the text is the stored address itself or the stored
// address followed by "/" and a resource. Letters compare without regard to
// ASCII case (servers fold the case of addresses). An empty stored address
// matches nothing.

#include <string_view>

namespace korvanth::chat {

bool JidMatches(std::string_view storedJid, std::string_view key);

// The address without its resource (text before the first '/').
std::string_view BareJid(std::string_view jid);
// The resource (text behind the first '/'); "" for a bare address.
std::string_view JidResource(std::string_view jid);

} // namespace korvanth::chat
