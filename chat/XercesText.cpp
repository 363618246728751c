#include "chat/XercesText.h"

#include "chat/XmlText.h"

#include <xercesc/util/XMLString.hpp>

namespace korvanth::chat {

namespace {

// The character starting at text[i] (a Unicode scalar value); `i` moves
// behind it.
char32_t NextCharacter(const XMLCh* text, std::size_t length, std::size_t& i)
{
    const char32_t unit = text[i++];
    if (unit < 0xD800 || unit > 0xDFFF)
        return unit;
    if (unit <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF)
        return 0x10000 + ((unit - 0xD800) << 10) + (static_cast<char32_t>(text[i++]) - 0xDC00);
    return 0xFFFD;
}

// True for the characters written unchanged into text and attribute values
// alike: printable ASCII other than the five with entities.
bool IsPlainAscii(XMLCh unit)
{
    return unit >= 0x20 && unit < 0x80 && unit != '&' && unit != '<' && unit != '>' && unit != '\'' &&
           unit != '"';
}

// Appends text[from, to), all ASCII, unchanged.
void AppendAscii(std::string& out, const XMLCh* text, std::size_t from, std::size_t to)
{
    const std::size_t at = out.size();
    out.resize(at + (to - from));
    char* write = out.data() + at;
    for (std::size_t i = from; i < to; ++i)
        *write++ = static_cast<char>(text[i]);
}

} // namespace

void AppendUtf8(std::string& out, const XMLCh* text, std::size_t length)
{
    std::size_t i = 0;
    while (i < length) {
        // A run of ASCII goes in one step.
        std::size_t end = i;
        while (end < length && text[end] < 0x80)
            ++end;
        if (end > i) {
            AppendAscii(out, text, i, end);
            i = end;
            continue;
        }
        AppendUtf8Character(out, NextCharacter(text, length, i));
    }
}

void AppendEscapedXml(std::string& out, const XMLCh* text, std::size_t length, bool attribute)
{
    std::size_t i = 0;
    while (i < length) {
        std::size_t end = i;
        while (end < length && IsPlainAscii(text[end]))
            ++end;
        if (end > i) {
            AppendAscii(out, text, i, end);
            i = end;
            continue;
        }
        AppendEscapedCharacter(out, NextCharacter(text, length, i), attribute);
    }
}

std::string XmlToUtf8(const XMLCh* text, std::size_t length)
{
    std::string out;
    if (text == nullptr)
        return out;
    out.reserve(length);
    AppendUtf8(out, text, length);
    return out;
}

std::string XmlToUtf8(const XMLCh* text)
{
    return text == nullptr ? std::string() : XmlToUtf8(text, xercesc::XMLString::stringLen(text));
}

} // namespace korvanth::chat
