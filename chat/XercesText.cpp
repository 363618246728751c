#include "chat/XercesText.h"

#include <xercesc/util/TransService.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

namespace korvanth::chat {

std::string XmlToUtf8(const XMLCh* text, std::size_t length)
{
    if (text == nullptr || length == 0)
        return {};
    try {
        xercesc::TranscodeToStr utf8(text, length, "UTF-8");
        return std::string(reinterpret_cast<const char*>(utf8.str()), utf8.length());
    } catch (const xercesc::XMLException&) {
        return {};
    }
}

std::string XmlToUtf8(const XMLCh* text)
{
    return text == nullptr ? std::string() : XmlToUtf8(text, xercesc::XMLString::stringLen(text));
}

} // namespace korvanth::chat
