/*
 * Re-serializes each complete top-level stanza that the outer SAX parse reports and hands it to
 * the inner parser. startDocument resets the per-parse state. The start tags, text and end tags
 * below the wrapper element go into m_commandBuff. When an element closes back to depth 1, the
 * buffer is parsed by the inner parser unless discarding, then cleared, and the outer source
 * offset is recorded. A fatal error records its first offset and drops the partly built buffer.
 * Callers read the results through the getters after the outer parse returns.
 */
#include "chat/PacketExtractionHandler.h"

#include "chat/DebugLine.h"
#include "chat/XercesText.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/sax/AttributeList.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLString.hpp>

#include <exception>

namespace korvanth::chat {

namespace {

// "[kind  col:C line:L" + rest + " ]"
template <typename... Rest>
void ErrorLine(const char* kind, const xercesc::SAXParseException& exc, const Rest&... rest)
{
    DebugLine(kind, " col:", exc.getColumnNumber(), " line:", exc.getLineNumber(), rest..., " ]");
}

} // namespace

PacketExtractionHandler::PacketExtractionHandler(xercesc::SAXParser* outer, xercesc::SAXParser* inner)
    : m_outer(outer), m_inner(inner)
{
    // Room for any usual stanza, kept from one to the next.
    m_commandBuff.reserve(16 * 1024);
}

PacketExtractionHandler::~PacketExtractionHandler() = default;

void PacketExtractionHandler::startDocument()
{
    // -1 means "none yet" for both offsets. Each outer parse starts from a clean state.
    m_lastPacketEnd = -1;
    m_fatalOffset = -1;
    m_depth = 0;
    m_stanzas = 0;
    m_commandBuff.clear();
}

void PacketExtractionHandler::startElement(const XMLCh* const name, xercesc::AttributeList& attributes)
{
    ++m_depth;
    // Depth 1 is the wrapper element. It is counted but never written, so the buffer only ever
    // holds one stanza.
    if (m_depth <= 1)
        return;
    m_commandBuff += '<';
    AppendUtf8(m_commandBuff, name, xercesc::XMLString::stringLen(name));
    const XMLSize_t count = attributes.getLength();
    for (XMLSize_t i = 0; i < count; ++i) {
        m_commandBuff += ' ';
        const XMLCh* attributeName = attributes.getName(i);
        AppendUtf8(m_commandBuff, attributeName, xercesc::XMLString::stringLen(attributeName));
        m_commandBuff += "=\"";
        const XMLCh* value = attributes.getValue(i);
        AppendEscapedXml(m_commandBuff, value, xercesc::XMLString::stringLen(value), true);
        m_commandBuff += '"';
    }
    m_commandBuff += '>';
}

void PacketExtractionHandler::characters(const XMLCh* const chars, const XMLSize_t length)
{
    // Text is appended at every depth, so text lying between stanzas at depth 1 ends up in front
    // of the next stanza's start tag.
    AppendEscapedXml(m_commandBuff, chars, length, false);
}

void PacketExtractionHandler::endElement(const XMLCh* const name)
{
    --m_depth;
    // The wrapper's own end tag (depth back to 0) is not written.
    if (m_depth > 0) {
        m_commandBuff += "</";
        AppendUtf8(m_commandBuff, name, xercesc::XMLString::stringLen(name));
        m_commandBuff += '>';
    }
    // Only an element closing back to depth 1, a top-level stanza, completes the buffer.
    if (m_depth != 1)
        return;
    if (!m_discarding)
        ParseStanza();
    // The buffer is cleared and the end offset is recorded for a discarded stanza too, so the
    // offset moves past skipped stanzas as well.
    m_commandBuff.clear();
    m_lastPacketEnd = static_cast<std::int64_t>(m_outer->getSrcOffset());
}

void PacketExtractionHandler::ParseStanza()
{
    // The count is raised before parsing, so stanzas whose parse throws are counted as well.
    ++m_stanzas;
    // A stanza that cannot be handled is dropped; it never stops the stream
    // and is never handled a second time.
    try {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(m_commandBuff.data()), m_commandBuff.size(),
                                          u"[command_buff]", false);
        // Without a copy, m_commandBuff must stay unchanged until parse returns.
        source.setCopyBufToStream(false); // the text outlives the parse
        m_inner->parse(source);
    } catch (const xercesc::XMLException& exc) {
        DebugLine("PacketExtractionHandler-> XML parse failed: ", exc.getMessage());
    } catch (const std::exception& exc) {
        DebugLine("PacketExtractionHandler-> stanza handling failed: ", exc.what());
    }
}

void PacketExtractionHandler::warning(const xercesc::SAXParseException& exc)
{
    ErrorLine("[warning ", exc);
}

void PacketExtractionHandler::error(const xercesc::SAXParseException& exc)
{
    ErrorLine("[error ", exc);
}

void PacketExtractionHandler::fatalError(const xercesc::SAXParseException& exc)
{
    ErrorLine("[fatal error ", exc, " reason:", exc.getMessage());
    // Only the first fatal error of a parse sets the offset. If the offset cannot be read, 0 is
    // recorded instead.
    if (m_fatalOffset < 0) {
        try {
            m_fatalOffset = static_cast<std::int64_t>(m_outer->getSrcOffset());
        } catch (const xercesc::XMLException&) {
            m_fatalOffset = 0;
        }
    }
    // The half-built stanza is dropped, so no fragment of it reaches the inner parser.
    m_commandBuff.clear();
}

} // namespace korvanth::chat
