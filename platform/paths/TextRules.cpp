/*
 * Implements the shared text rules: ASCII-only case folding and comparison, trimming of C-locale
 * white space, strict UTF-8 decoding and the character classes that the name and line rules test.
 * IsMark and ShowsNothing look a code point up by binary search in sorted tables of inclusive
 * ranges; IsControl and ExtendsAnyCharacter combine such tests with fixed ranges. IsPlainFileName
 * walks a name with DecodeUtf8 and tests each character with IsControl and ShowsNothing.
 * CharacterJoins carries two flags from one call of Extends to the next, so one object must be
 * given one text's characters in order.
 */
#include "platform/paths/TextRules.h"

#include <algorithm>
#include <iterator>

namespace platform::paths {

char LowerAscii(char c)
{
    // Only 'A'-'Z' change; every other byte, including those of 0x80 and above, is returned
    // unchanged.
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char UpperAscii(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

std::string ToLowerCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = LowerAscii(c);
    return result;
}

std::string ToUpperCase(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        c = UpperAscii(c);
    return result;
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b)
{
    // Sizes are compared in bytes first, so texts of different byte lengths never match.
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    // The size check comes first, so substr is only called when the text is at least as long as
    // the prefix.
    return text.size() >= prefix.size() && SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsAsciiSpace(char c)
{
    // '\t' through '\r' covers tab, line feed, vertical tab, form feed and carriage return.
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string Trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
    // Example: "  a b \n" gives "a b"; white space inside the text stays.
    while (begin < end && IsAsciiSpace(text[begin]))
        ++begin;
    while (end > begin && IsAsciiSpace(text[end - 1]))
        --end;
    return std::string(text.substr(begin, end - begin));
}

std::string TrimmedEnd(std::string_view text)
{
    std::size_t end = text.size();
    while (end > 0 && IsAsciiSpace(text[end - 1]))
        --end;
    return std::string(text.substr(0, end));
}

namespace {

// Controls that are not seen themselves: the C0 and C1 controls, DEL, every
// character that ends a line, and the bidirectional marks, embeddings,
// overrides and isolates, which change the order in which the characters
// around them are shown.
bool IsControl(char32_t c)
{
    // c < 0x20 includes tab, and EndsLine adds U+0085, U+2028 and U+2029 to the C0 and C1 ranges.
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || EndsLine(c) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

struct CharacterRange {
    char32_t first;
    char32_t last;
};

// Unicode general category M (Mn, Mc, Me).
bool IsMark(char32_t c)
{
    // Code points below 0x0300 are answered without the table.
    if (c < 0x0300)
        return false;
    static constexpr CharacterRange marks[] = {
#include "platform/paths/MarkRanges.inc"
    };
    const auto* end = std::end(marks);
    // lower_bound finds the first range whose last is not below c, and c is inside only if that
    // range also starts at or before it. This needs the ranges sorted and not overlapping.
    const auto* range =
        std::lower_bound(std::begin(marks), end, c, [](const CharacterRange& r, char32_t x) { return r.last < x; });
    return range != end && range->first <= c;
}

// A character that shows nothing by itself: Unicode White_Space and
// Default_Ignorable_Code_Point.
bool ShowsNothing(char32_t c)
{
    static constexpr CharacterRange nothing[] = {
        {0x0009, 0x000D},   {0x0020, 0x0020},   {0x0085, 0x0085},   {0x00A0, 0x00A0}, {0x00AD, 0x00AD},
        {0x034F, 0x034F},   {0x061C, 0x061C},   {0x115F, 0x1160},   {0x1680, 0x1680}, {0x17B4, 0x17B5},
        {0x180B, 0x180F},   {0x2000, 0x200F},   {0x2028, 0x202F},   {0x205F, 0x206F}, {0x3000, 0x3000},
        {0x3164, 0x3164},   {0xFE00, 0xFE0F},   {0xFEFF, 0xFEFF},   {0xFFA0, 0xFFA0}, {0xFFF0, 0xFFF8},
        {0x1BCA0, 0x1BCA3}, {0x1D173, 0x1D17A}, {0xE0000, 0xE0FFF},
    };
    const auto* end = std::end(nothing);
    const auto* range =
        std::lower_bound(std::begin(nothing), end, c, [](const CharacterRange& r, char32_t x) { return r.last < x; });
    // Example: 0x2005 lands on {0x2000, 0x200F} and is inside. 0x2010 lands on {0x2028, 0x202F},
    // whose first is above it, so the answer is false.
    return range != end && range->first <= c;
}

constexpr char32_t ZeroWidthJoiner = 0x200D;

bool IsRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

// A character that extends the one before it whatever that is.
bool ExtendsAnyCharacter(char32_t c)
{
    return IsMark(c) || c == 0x200C || c == ZeroWidthJoiner || c == 0x0E33 || c == 0x0EB3 ||
           (c >= 0xFE00 && c <= 0xFE0F) || (c >= 0xE0100 && c <= 0xE01EF) || (c >= 0x1F3FB && c <= 0x1F3FF) ||
           (c >= 0xE0020 && c <= 0xE007F);
}

} // namespace

std::size_t DecodeUtf8(std::string_view text, std::size_t at, char32_t& codePoint)
{
    // The caller must pass `at` inside the text; the lead byte is read without a bounds check.
    const auto byte = [&](std::size_t k) { return static_cast<unsigned char>(text[k]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    }
    std::size_t length = 0;
    char32_t minimum = 0;
    // Continuation bytes, C0, C1 and F5-FF fall to the else branch and give 0. Example: C3 A9
    // gives the code point 0x03 shifted by 6 and OR'd with 0x29, which is 0xE9, with length 2.
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    // A sequence cut off by the end of the text gives 0.
    if (at + length > text.size())
        return 0;
    for (std::size_t k = 1; k < length; ++k) {
        if ((byte(at + k) & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (byte(at + k) & 0x3F);
    }
    // Rejects overlong forms, such as E0 80 80 decoding to 0, as well as values above U+10FFFF and
    // surrogates.
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}

bool EndsLine(char32_t c)
{
    return (c >= '\n' && c <= '\r') || c == 0x85 || c == 0x2028 || c == 0x2029;
}

bool CharacterJoins::Extends(char32_t c)
{
    // The result uses the flags left by the previous character, and only then are they updated for
    // this one.
    const bool extends = m_afterJoiner || ExtendsAnyCharacter(c) || (m_pairOpen && IsRegionalIndicator(c));
    m_afterJoiner = c == ZeroWidthJoiner;
    // Any other character ends the row of indicators.
    m_pairOpen = IsRegionalIndicator(c) && !m_pairOpen;
    return extends;
}

bool IsPlainFileName(std::string_view name)
{
    // The length limit is in bytes. A leading '.' and any ".." are refused before decoding.
    if (name.empty() || name.size() > MaxFileNameBytes || name[0] == '.' || name.find("..") != std::string_view::npos)
        return false;
    bool shows = false;
    for (std::size_t at = 0; at < name.size();) {
        char32_t c = 0;
        const std::size_t length = DecodeUtf8(name, at, c);
        // A byte that starts no character (a name in another encoding)
        // passes as it always did (and shows as a character).
        if (length == 0) {
            shows = true;
            ++at;
            continue;
        }
        if (c == '/' || c == '\\' || IsControl(c))
            return false;
        // shows stays true once any character lies outside ShowsNothing.
        shows = shows || !ShowsNothing(c);
        at += length;
    }
    // A name made only of white space or ignorable characters, such as "   ", gives false.
    return shows;
}

} // namespace platform::paths
