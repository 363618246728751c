#pragma once
// Text from the network (names, message bodies, file offers, notices)
// shown among the system's own words. Each paragraph of such a text is
// wrapped in the bidirectional isolate marks FIRST STRONG ISOLATE (U+2068)
// and POP DIRECTIONAL ISOLATE (U+2069), so that direction marks inside it
// (a right-to-left override, say) cannot reorder the words around it.

#include <cstddef>
#include <string>
#include <string_view>

namespace korvanth::chat {

// Characters (code points) of a buddy's name or address that a line of the
// system's own words shows at most: a name is no message, and a longer one
// would push the words around it out of the line.
inline constexpr std::size_t ShownNameLimit = 256;

// `text` on one line: every character that ends a line
// (platform::paths::EndsLine) becomes a space, so that no row of it can read
// as a line of its own.
std::string OneLine(std::string_view text);

// `text` with every paragraph isolated; its own isolates are balanced first
// (closers that close nothing are dropped, isolates left open are closed).
// A paragraph ends at every character that ends a line
// (platform::paths::EndsLine) and at the information separators 0x1C to
// 0x1E. Bytes that form no UTF-8 character are shown as U+FFFD.
std::string IsolatedPeerText(std::string_view text);

// `text` with its isolates balanced in every paragraph, as above.
std::string BalancedIsolates(std::string_view text);

// The marks that close what the last paragraph of `text` leaves open,
// innermost first: POP DIRECTIONAL ISOLATE for an isolate (LRI, RLI, FSI),
// POP DIRECTIONAL FORMATTING for an embedding or an override (LRE, RLE,
// LRO, RLO). Marks pair up as the text view pairs them: a closer of an
// isolate closes the innermost isolate open and all opened inside it, a
// closer of an embedding the innermost embedding or override opened inside
// the innermost isolate open; one that closes nothing closes nothing.
std::string DirectionClosers(std::string_view text);

// `line`, a line of the system's own words, as it was written: without the
// isolates the system put around the texts from outside in it, which are
// there for the layout alone. Those are the first strong isolates opened at
// the line's top level, each with the mark that closes it. Every text from
// outside in such a line comes isolated (IsolatedPeerText,
// IsolatedPeerName) with its own isolates balanced inside that isolate, so
// a sender cannot put a mark at the top level: the marks a sender wrote
// stay (but for those the balancing added or dropped).
std::string WithoutOuterIsolates(std::string_view line);

// `name` as a line of the system's own words shows it: at most
// ShownNameLimit characters, cut with "..." after them. The cut falls
// between characters, never before one that extends the character before
// it (platform::paths::CharacterJoins: a mark, a joined emoji, the second
// half of a flag), so that no mark is shown on the wrong character.
std::string ShortenedPeerName(std::string_view name);

// ShortenedPeerName, isolated as IsolatedPeerText isolates a text.
std::string IsolatedPeerName(std::string_view name);

} // namespace korvanth::chat
