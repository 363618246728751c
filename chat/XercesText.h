#pragma once
// Texts out of the XML library: its 16-bit characters (UTF-16) converted to
// the UTF-8 the rest of the chat module works in, whatever the process
// locale. A surrogate without its partner, which no parse delivers, becomes
// U+FFFD.

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <string>
#include <type_traits>

namespace korvanth::chat {

// Names the module looks up in the library's texts are written u"name".
static_assert(std::is_same_v<XMLCh, char16_t>, "the XML library's characters are UTF-16 code units");

// Empty for a null text.
std::string XmlToUtf8(const XMLCh* text);
std::string XmlToUtf8(const XMLCh* text, std::size_t length);

// Appends the text as UTF-8.
void AppendUtf8(std::string& out, const XMLCh* text, std::size_t length);
// Appends the text escaped for the stream, exactly as EscapeXmlText (or, for
// an attribute value, EscapeXmlAttribute) writes its UTF-8 form.
void AppendEscapedXml(std::string& out, const XMLCh* text, std::size_t length, bool attribute);

} // namespace korvanth::chat
