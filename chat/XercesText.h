#pragma once
// Texts out of the XML library: its 16-bit characters converted to the UTF-8
// the rest of the chat module works in, whatever the process locale.

#include <xercesc/util/XercesDefs.hpp>

#include <cstddef>
#include <string>

namespace korvanth::chat {

// Empty for a null text or one that cannot be converted.
std::string XmlToUtf8(const XMLCh* text);
std::string XmlToUtf8(const XMLCh* text, std::size_t length);

} // namespace korvanth::chat
