#pragma once
// The text rules every module shares, each in one place.
//
// Case: names, addresses and scheme prefixes compare without regard to the
// case of ASCII letters; bytes of 0x80 and above are content and never
// change, so UTF-8 text passes through the folds untouched.
// White space: the C locale's (' ', '\t', '\n', '\v', '\f', '\r'); no other
// byte is trimmed.

#include <string>
#include <string_view>

namespace platform::paths {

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

// A file name without any folder, safe in a path, a URL or an FTP command,
// and shown as it is: not empty, at most 255 bytes, not starting with '.',
// no "..", no '/' or '\\', no control characters (C0, DEL, C1) and no
// bidirectional controls (U+061C, U+200E, U+200F, U+202A-U+202E,
// U+2066-U+2069: "gpj.exe" after a right-to-left override is shown as
// "exe.jpg"). Names that arrive from elsewhere (the companion link, a chat
// peer) are held to it before they touch a file, and a file the user sends
// is held to it before it leaves, since its name is what the buddy is offered.
bool IsPlainFileName(std::string_view name);

} // namespace platform::paths
