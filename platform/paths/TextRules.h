#pragma once
// The text rules every module shares, each in one place.
//
// Case: names, addresses and scheme prefixes compare without regard to the
// case of ASCII letters; bytes of 0x80 and above are content and never
// change, so UTF-8 text passes through the folds untouched.
// White space: the C locale's (' ', '\t', '\n', '\v', '\f', '\r'); no other
// byte is trimmed.

#include <cstddef>
#include <string>
#include <string_view>

namespace platform::paths {

// The longest file name the name rule (IsPlainFileName) takes, in bytes: the
// longest the usual file systems hold.
inline constexpr std::size_t MaxFileNameBytes = 255;
// A file the user sends is kept on the shared transfer account under its
// name with a unique prefix of this many bytes in front ("1a2b3c4d_"), and
// that longer name is what the buddy is offered and saves; so the name of a
// file sent is held to the rest.
inline constexpr std::size_t SentFileNamePrefixBytes = 9;
inline constexpr std::size_t MaxSentFileNameBytes = MaxFileNameBytes - SentFileNamePrefixBytes;

char LowerAscii(char c);
char UpperAscii(char c);
// Copies with the ASCII letters folded.
std::string ToLowerCase(std::string_view text);
std::string ToUpperCase(std::string_view text);

// True when two texts are equal ignoring the case of ASCII letters: how file
// names, the names in profile files and chat addresses compare.
bool SameNameIgnoringCase(std::string_view a, std::string_view b);
bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix);

bool IsAsciiSpace(char c);
// The text without the white space at either end.
std::string Trimmed(std::string_view text);
// The text without the white space at its end; leading white space stays.
std::string TrimmedEnd(std::string_view text);

// The well-formed UTF-8 character at `at` (no overlong form, surrogate or
// value above U+10FFFF): the bytes it takes, with its code point in
// `codePoint`; 0 when the bytes there form none.
std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint);

// A character that ends the line it stands in: line feed, vertical tab, form
// feed, carriage return, NEXT LINE (U+0085), LINE SEPARATOR (U+2028) and
// PARAGRAPH SEPARATOR (U+2029), the characters after which the toolkit's
// line-breaking rules always start a new line (and wherever a copy of the text
// goes, a line may end at any of them). A text meant for one line has none of
// them; a text shown in lines of its own starts a line after each.
bool EndsLine(char32_t c);

// Reads a text's characters in order and tells which of them extend the
// character before them, so that nothing cuts the text or breaks a line
// between the two and no mark is shown on the wrong character (a Devanagari
// letter and its vowel sign, the two halves of a flag). A character extends
// the one before it when it is
//  - a mark: Unicode general category Mn, Mc or Me (the toolkit's table),
//    and the Thai and Lao vowel AM (U+0E33, U+0EB3), a letter by its
//    category but drawn partly over the letter before it;
//  - ZERO WIDTH NON-JOINER or ZERO WIDTH JOINER (U+200C, U+200D);
//  - a variation selector (U+FE00-U+FE0F, U+E0100-U+E01EF), an emoji
//    skin-tone modifier (U+1F3FB-U+1F3FF) or a tag (U+E0020-U+E007F);
//  - any character right after a ZERO WIDTH JOINER (joined emoji);
//  - the second regional indicator (U+1F1E6-U+1F1FF) of a pair: the
//    indicators in a row pair up from the first, each pair one flag.
// The first character of a text extends nothing; it is reported as a
// mark when it is one.
class CharacterJoins {
public:
    // `c` is the text's next character: true when it extends the one
    // before it.
    bool Extends(char32_t c);

private:
    bool m_afterJoiner = false;
    bool m_pairOpen = false; // after the first regional indicator of a pair
};

// A file name without any folder, safe in a path, a URL or an FTP command,
// and shown as it is: not empty, at most 255 bytes, not starting with '.',
// no "..", no '/' or '\\', no control characters (C0, DEL, C1), nothing that
// ends a line (EndsLine: "holiday.jpg", thirty line separators and ".exe"
// shows as "holiday.jpg"), no bidirectional controls (U+061C,
// U+200E, U+200F, U+202A-U+202E, U+2066-U+2069: "gpj.exe" after a
// right-to-left override is shown as "exe.jpg"), and at least one character
// that shows: a name whose every character is white space (Unicode
// White_Space: ' ', NO-BREAK SPACE, U+2000-U+200A, IDEOGRAPHIC SPACE, ...) or
// a default-ignorable code point (Unicode Default_Ignorable_Code_Point: SOFT
// HYPHEN, ZERO WIDTH SPACE, NON-JOINER and JOINER, U+2060-U+206F, U+FEFF,
// variation selectors, tags, the Hangul fillers U+115F, U+1160, U+3164 and
// U+FFA0, ...) shows as nothing. Names that arrive from elsewhere (the
// companion link, a chat peer) are held to it before they touch a file, and a
// file the user sends is held to it before it leaves, since its name is what
// the buddy is offered.
bool IsPlainFileName(std::string_view name);

} // namespace platform::paths
