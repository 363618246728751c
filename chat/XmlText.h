#pragma once
// Values written into outgoing stream text. The stream is UTF-8 XML: every
// value gets the five predefined entities, invalid UTF-8 sequences become
// U+FFFD and characters XML forbids even as entities (C0 controls other than
// TAB, LF and CR; U+FFFE and U+FFFF) are left out, so no typed or pasted
// text can make the server close the stream.

#include <string>
#include <string_view>

namespace korvanth::chat {

// Character data (element content).
std::string EscapeXmlText(std::string_view value);
// An attribute value: as EscapeXmlText, and TAB, LF and CR written as
// character references so they survive attribute-value normalisation.
std::string EscapeXmlAttribute(std::string_view value);

// The length of the longest start of `text` made of whole, well-formed UTF-8
// characters (no overlong forms, surrogates or values above U+10FFFF).
// `unfinished` tells whether the rest is only the first bytes of a character
// that more text can complete; otherwise the rest, if any, is malformed.
std::size_t WellFormedUtf8Length(std::string_view text, bool& unfinished);

// Appends one character (a Unicode scalar value, no surrogate) as the two
// functions above write it: as UTF-8, as an entity or a character reference,
// or not at all.
void AppendEscapedCharacter(std::string& out, char32_t codePoint, bool attribute);
// Appends one character (a Unicode scalar value) as UTF-8.
void AppendUtf8Character(std::string& out, char32_t codePoint);

// A number the way the stream writes it: general notation with at most six
// significant digits (as "%g" does), a decimal point whatever the locale,
// and an exponent of at least three digits ("1e-006").
std::string FormatStreamNumber(double value);

} // namespace korvanth::chat
