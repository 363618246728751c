#pragma once
// The outer half of the stream parser. The pending stream text is parsed
// wrapped in one document element; this handler writes every complete
// top-level stanza back out as text (values re-escaped, so the second parse
// sees the same names, values and text) and has the inner parser parse that
// text by itself with the command handler attached.

#include <xercesc/sax/HandlerBase.hpp>

#include <cstdint>
#include <string>

namespace xercesc_3_2 {
class SAXParser;
}

namespace korvanth::chat {

class PacketExtractionHandler : public xercesc::HandlerBase {
public:
    PacketExtractionHandler(xercesc::SAXParser* outer, xercesc::SAXParser* inner);
    ~PacketExtractionHandler() override;

    void characters(const XMLCh* const chars, const XMLSize_t length) override;
    void endDocument() override {}
    void endElement(const XMLCh* const name) override;
    void ignorableWhitespace(const XMLCh* const, const XMLSize_t) override {}
    void processingInstruction(const XMLCh* const, const XMLCh* const) override {}
    void startDocument() override;
    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override;

    void warning(const xercesc::SAXParseException& exc) override;
    void error(const xercesc::SAXParseException& exc) override;
    void fatalError(const xercesc::SAXParseException& exc) override;

    // Source offset just behind the end tag of the last stanza handled in
    // the most recent outer parse; -1 when none ended.
    std::int64_t GetLastPacketEnd() const { return m_lastPacketEnd; }
    // Source offset of the first fatal error of the most recent outer parse;
    // -1 when there was none.
    std::int64_t GetFatalErrorOffset() const { return m_fatalOffset; }
    // While set, complete stanzas are skipped instead of handled (the
    // pending text was dropped in the middle of a parse).
    void SetDiscarding(bool discarding) { m_discarding = discarding; }
    // Stanzas handed to the inner parser in the most recent outer parse.
    int GetStanzaCount() const { return m_stanzas; }

private:
    void ParseStanza();

    xercesc::SAXParser* m_outer;
    xercesc::SAXParser* m_inner;
    std::string m_commandBuff;
    std::int64_t m_lastPacketEnd = -1;
    std::int64_t m_fatalOffset = -1;
    int m_depth = 0;
    int m_stanzas = 0;
    bool m_discarding = false;
};

} // namespace korvanth::chat
