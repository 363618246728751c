#pragma once
// Text from the network (names, message bodies, file offers, notices)
// shown among the system's own words. Each paragraph of such a text is
// wrapped in the bidirectional isolate marks FIRST STRONG ISOLATE (U+2068)
// and POP DIRECTIONAL ISOLATE (U+2069), so that direction marks inside it
// (a right-to-left override, say) cannot reorder the words around it.

#include <string>
#include <string_view>

namespace korvanth::chat {

// `text` with every paragraph isolated; its own isolates are balanced first
// (closers that close nothing are dropped, isolates left open are closed).
std::string IsolatedPeerText(std::string_view text);

// `text` with its isolates balanced in every paragraph, as above.
std::string BalancedIsolates(std::string_view text);

} // namespace korvanth::chat
