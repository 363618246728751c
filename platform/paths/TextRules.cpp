#include "platform/paths/TextRules.h"

#include <utility>

namespace platform::paths {

char LowerAscii(char c)
{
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
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (LowerAscii(a[i]) != LowerAscii(b[i]))
            return false;
    return true;
}

bool StartsWithIgnoringCase(std::string_view text, std::string_view prefix)
{
    return text.size() >= prefix.size() && SameNameIgnoringCase(text.substr(0, prefix.size()), prefix);
}

bool IsAsciiSpace(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

std::string Trimmed(std::string_view text)
{
    std::size_t begin = 0;
    std::size_t end = text.size();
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

constexpr char32_t NoCharacter = 0xfffd;

// The character whose UTF-8 form starts at `at` and the bytes it takes. An
// ASCII byte is itself; a longer character than three bytes (none that this
// file looks for is) or a byte that starts no character is NoCharacter for
// one byte, so that names in another encoding pass as they always did.
std::pair<char32_t, std::size_t> CharacterAt(std::string_view text, std::size_t at)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const auto follows = [&](std::size_t i) { return i < text.size() && (byte(i) & 0xc0) == 0x80; };
    const unsigned char lead = byte(at);
    if (lead < 0x80)
        return {lead, 1};
    if ((lead & 0xe0) == 0xc0 && follows(at + 1))
        return {static_cast<char32_t>(((lead & 0x1f) << 6) | (byte(at + 1) & 0x3f)), 2};
    if ((lead & 0xf0) == 0xe0 && follows(at + 1) && follows(at + 2))
        return {static_cast<char32_t>(((lead & 0x0f) << 12) | ((byte(at + 1) & 0x3f) << 6) | (byte(at + 2) & 0x3f)), 3};
    return {NoCharacter, 1};
}

// Controls that are not seen themselves: the C0 and C1 controls, DEL, and
// the bidirectional marks, embeddings, overrides and isolates, which change
// the order in which the characters around them are shown.
bool IsControl(char32_t c)
{
    return c < 0x20 || (c >= 0x7f && c <= 0x9f) || c == 0x061c || c == 0x200e || c == 0x200f ||
           (c >= 0x202a && c <= 0x202e) || (c >= 0x2066 && c <= 0x2069);
}

} // namespace

bool IsPlainFileName(std::string_view name)
{
    if (name.empty() || name.size() > 255 || name[0] == '.' || name.find("..") != std::string_view::npos)
        return false;
    for (std::size_t at = 0; at < name.size();) {
        const auto [c, length] = CharacterAt(name, at);
        if (c == '/' || c == '\\' || IsControl(c))
            return false;
        at += length;
    }
    return true;
}

} // namespace platform::paths
