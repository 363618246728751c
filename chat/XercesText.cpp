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
    return unit >= 0x20 && unit < 0x80 && unit != '&' && unit != '<' && unit != '>' && unit != '\'' && unit != '"';
}

// Appends the text: runs of characters for which `plain` holds are copied
// byte for byte in one pass, every other character goes through `other`.
template <class Plain, class Other>
void AppendConverted(std::string& out, const XMLCh* text, std::size_t length, Plain plain, Other other)
{
    std::size_t i = 0;
    while (i < length) {
        if (plain(text[i])) {
            // Room for the rest of the text as plain characters, cut back to
            // what the run used.
            const std::size_t at = out.size();
            out.resize(at + (length - i));
            char* const start = out.data() + at;
            char* write = start;
            while (i < length && plain(text[i]))
                *write++ = static_cast<char>(text[i++]);
            out.resize(at + static_cast<std::size_t>(write - start));
            continue;
        }
        other(NextCharacter(text, length, i));
    }
}

} // namespace

void AppendUtf8(std::string& out, const XMLCh* text, std::size_t length)
{
    AppendConverted(
        out, text, length, [](XMLCh unit) { return unit < 0x80; },
        [&out](char32_t character) { AppendUtf8Character(out, character); });
}

void AppendEscapedXml(std::string& out, const XMLCh* text, std::size_t length, bool attribute)
{
    AppendConverted(out, text, length, IsPlainAscii,
                    [&out, attribute](char32_t character) { AppendEscapedCharacter(out, character, attribute); });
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
