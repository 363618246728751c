/*
 * Works on the stream's UTF-8 text: it measures how much of received text is whole characters,
 * encodes code points, escapes text and attribute values, and formats numbers. Decoding goes
 * through platform::paths::DecodeUtf8, which here yields a character's byte length or 0 where no
 * character starts.
 */
#include "chat/XmlText.h"

#include "platform/paths/TextRules.h"

#include <charconv>

namespace korvanth::chat {

namespace {

constexpr const char* ReplacementCharacter = "\xEF\xBF\xBD";

std::string Escape(std::string_view value, bool attribute)
{
    std::string out;
    // Leaves room for about an eighth more bytes, for entities.
    out.reserve(value.size() + value.size() / 8);
    std::size_t i = 0;
    while (i < value.size()) {
        char32_t codePoint = 0;
        const std::size_t length = platform::paths::DecodeUtf8(value, i, codePoint);
        // Writes one replacement per byte that starts no character, then resumes decoding at the
        // next byte.
        if (length == 0) {
            out += ReplacementCharacter;
            ++i;
            continue;
        }
        AppendEscapedCharacter(out, codePoint, attribute);
        i += length;
    }
    return out;
}

} // namespace

// Counts the bytes of whole characters from the front and stops at the first byte that starts
// none.
std::size_t WellFormedUtf8Length(std::string_view text, bool& unfinished)
{
    std::size_t length = 0;
    char32_t codePoint = 0;
    while (length < text.size()) {
        const std::size_t next = platform::paths::DecodeUtf8(text, length, codePoint);
        if (next == 0)
            break;
        length += next;
    }
    // Whether the rest can begin a character: only the second byte's range
    // depends on the first, and each such range reaches 0x80 or 0xBF, so
    // completing it with either byte finds a character when there is one.
    unfinished = false;
    const std::string_view rest = text.substr(length);
    // Tries each longer length up to 4 bytes. Example: rest "\xE2\x82" padded to "\xE2\x82\x80"
    // decodes as 3 bytes, so it is unfinished; a rest of "\xFF" never decodes, so it is a bad
    // byte.
    for (std::size_t size = rest.size() + 1; !rest.empty() && size <= 4 && !unfinished; ++size) {
        for (const char filler : {'\x80', '\xBF'}) {
            std::string candidate(rest);
            candidate.resize(size, filler);
            if (platform::paths::DecodeUtf8(candidate, 0, codePoint) == size)
                unfinished = true;
        }
    }
    return length;
}

void AppendUtf8Character(std::string& out, char32_t codePoint)
{
    // Example: U+00E9 gives 0xC0|0x03 = 0xC3, then 0x80|0x29 = 0xA9.
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

void AppendEscapedCharacter(std::string& out, char32_t codePoint, bool attribute)
{
    switch (codePoint) {
    case '&': out += "&amp;"; break;
    case '<': out += "&lt;"; break;
    case '>': out += "&gt;"; break;
    case '\'': out += "&apos;"; break;
    case '"': out += "&quot;"; break;
    // In attribute values, a literal tab or line break would be normalised to a space by the
    // parser, so a character reference keeps it.
    case '\t': out += attribute ? "&#9;" : "\t"; break;
    case '\n': out += attribute ? "&#10;" : "\n"; break;
    case '\r': out += attribute ? "&#13;" : "\r"; break;
    case 0xFFFE:
    case 0xFFFF: break; // not characters of XML
    default:
        // Other control characters below 0x20 are dropped.
        if (codePoint >= 0x20)
            AppendUtf8Character(out, codePoint);
        break;
    }
}

std::string EscapeXmlText(std::string_view value)
{
    return Escape(value, false);
}

std::string EscapeXmlAttribute(std::string_view value)
{
    return Escape(value, true);
}

std::string FormatStreamNumber(double value)
{
    char buffer[64];
    // Uses the same form as printf's %g with six significant digits.
    const auto result = std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::general, 6);
    std::string text(buffer, result.ptr);
    const std::size_t e = text.find('e');
    if (e == std::string::npos)
        return text;
    // "1e-06" -> "1e-006": sign, then at least three digits.
    std::size_t digits = e + 1;
    // Example: "1e+20" has two exponent digits behind the sign, so one '0' is inserted, giving
    // "1e+020".
    if (digits < text.size() && (text[digits] == '+' || text[digits] == '-'))
        ++digits;
    const std::size_t count = text.size() - digits;
    if (count < 3)
        text.insert(digits, 3 - count, '0');
    return text;
}

} // namespace korvanth::chat
