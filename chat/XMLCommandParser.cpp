#include "chat/XMLCommandParser.h"

#include "chat/CommandHandler.h"
#include "chat/DebugLine.h"
#include "chat/PacketExtractionHandler.h"
#include "chat/RecyclingMemoryManager.h"
#include "chat/StanzaHandler.h"
#include "chat/XercesText.h"
#include "chat/XmlText.h"

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/parsers/SAXParser.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include <algorithm>
#include <exception>
#include <functional>
#include <string_view>

namespace korvanth::chat {

namespace {

constexpr const char* WrapperStart = "<doc>";
constexpr const char* WrapperEnd = "</doc>";
constexpr std::size_t WrapperLength = 5;  // of "<doc>": parse offsets count it
constexpr const char* StreamStart = "<stream:stream";
constexpr const char* StreamEnd = "</stream:stream>";
constexpr const char* DisconnectMarker = "<disconnected/>";

std::unique_ptr<xercesc::SAXParser> MakeParser(xercesc::MemoryManager* memory)
{
    auto parser = std::make_unique<xercesc::SAXParser>(nullptr, memory);
    // The library's well-formedness scanner: the stream is never validated,
    // and this scanner checks the same well-formedness rules without the
    // grammar bookkeeping every parse of the validating one sets up.
    parser->useScanner(xercesc::XMLUni::fgWFXMLScanner);
    parser->setValidationScheme(xercesc::SAXParser::Val_Never);
    parser->setDoNamespaces(false);
    parser->setDoSchema(false);
    parser->setValidationSchemaFullChecking(false);
    // The stream never refers to anything outside itself.
    parser->setLoadExternalDTD(false);
    parser->setDisableDefaultEntityResolution(true);
    return parser;
}

// Where the stream's end tag starts in `text` at or behind `from`; npos
// when nowhere. The skip table keeps the search from stopping at every '<'
// of a long pending text.
std::size_t FindStreamEnd(const std::string& text, std::size_t from)
{
    static const std::string_view end = StreamEnd;
    static const std::boyer_moore_horspool_searcher searcher(end.begin(), end.end());
    const auto found = std::search(text.begin() + static_cast<std::ptrdiff_t>(from), text.end(), searcher);
    return found == text.end() ? std::string::npos : static_cast<std::size_t>(found - text.begin());
}

} // namespace

XMLCommandParser& XMLCommandParser::Instance()
{
    static XMLCommandParser instance(std::make_unique<CommandHandler>());
    return instance;
}

XMLCommandParser::XMLCommandParser(std::unique_ptr<StanzaHandler> handler)
{
    try {
        xercesc::XMLPlatformUtils::Initialize();
        m_initialized = true;
        m_memory = std::make_unique<RecyclingMemoryManager>();
        m_outerParser = MakeParser(m_memory.get());
        m_innerParser = MakeParser(m_memory.get());
        m_extractionHandler = std::make_unique<PacketExtractionHandler>(m_outerParser.get(), m_innerParser.get());
        m_outerParser->setCalculateSrcOfs(true);
        m_outerParser->setDocumentHandler(m_extractionHandler.get());
        m_outerParser->setErrorHandler(m_extractionHandler.get());
        m_commandHandler = std::move(handler);
        m_innerParser->setDocumentHandler(m_commandHandler.get());
        m_innerParser->setErrorHandler(m_commandHandler.get());
    } catch (const xercesc::XMLException& exc) {
        DebugLine("Error initializing XML!! ", exc.getType());
        Shutdown();
    }
}

XMLCommandParser::~XMLCommandParser()
{
    Shutdown();
}

void XMLCommandParser::Shutdown()
{
    // Every object of the XML library goes before the library itself.
    m_commandHandler.reset();
    m_extractionHandler.reset();
    m_outerParser.reset();
    m_innerParser.reset();
    m_memory.reset();
    if (m_initialized) {
        m_initialized = false;
        xercesc::XMLPlatformUtils::Terminate();
    }
}

void XMLCommandParser::Reset()
{
    m_packetBuff.clear();
    m_unfinishedUtf8.clear();
    m_badByte = BadByte::None;
    RestartScan();
    m_nextParseSize = 0;
    m_headerDone = false;
    m_broken = false;
    if (m_parsing) {
        m_resetDuringParse = true;
        m_extractionHandler->SetDiscarding(true);
    }
}

bool XMLCommandParser::TakeStreamBroken()
{
    const bool broken = m_broken;
    m_broken = false;
    return broken;
}

void XMLCommandParser::Feed(const char* text)
{
    if (text == nullptr)
        return;
    if (!m_outerParser || !m_innerParser || !m_commandHandler) {
        if (!m_reportedUnavailable)
            DebugLine("XMLCommandParser-> no XML parser: received text is dropped");
        m_reportedUnavailable = true;
        return;
    }
    Append(text);
    if (m_parsing) {
        // A modal loop inside a stanza's handling polled the connection.
        m_appendedDuringParse = true;
        return;
    }
    // Text that arrived during a parse is parsed next in any case, and so is
    // the text before a bad byte, which is dropped after this parse.
    bool force = m_badByte == BadByte::Received;
    do {
        m_appendedDuringParse = false;
        ParsePending(force);
        force = true;
    } while (m_appendedDuringParse);
    if (m_badByte == BadByte::Received) {
        // Every stanza before the bad byte has been handled.
        DebugLine("XMLCommandParser-> a byte that is no UTF-8: the stream is dropped");
        m_packetBuff.clear();
        m_badByte = BadByte::Dropped;
        m_broken = true;
    }
    m_commandHandler->RunDeferred();
}

void XMLCommandParser::Append(const char* text)
{
    if (m_badByte != BadByte::None)
        return;
    // The XML library decodes its input in blocks and gives up on a whole
    // block at a bad byte, so the text is cut before that byte here, where
    // every stanza ahead of it still reaches the handler.
    std::string joined;
    std::string_view received(text);
    if (!m_unfinishedUtf8.empty()) {
        joined = m_unfinishedUtf8 + text;
        received = joined;
    }
    bool unfinished = false;
    const std::size_t whole = WellFormedUtf8Length(received, unfinished);
    m_packetBuff.append(received.substr(0, whole));
    m_unfinishedUtf8.assign(unfinished ? received.substr(whole) : std::string_view());
    if (!unfinished && whole < received.size())
        m_badByte = BadByte::Received;
}

bool XMLCommandParser::PrepareStreamHeader()
{
    const std::string_view start = StreamStart;
    for (;;) {
        const std::size_t at = m_packetBuff.find_first_not_of(" \t\r\n");
        if (at == std::string::npos)
            return false;
        // Any XML declaration (or other instruction) before the stream start.
        if (m_packetBuff.compare(at, 2, "<?") == 0) {
            const std::size_t end = m_packetBuff.find("?>", at + 2);
            if (end == std::string::npos)
                return false;
            m_packetBuff.erase(at, end + 2 - at);
            continue;
        }
        const std::size_t have = std::min(start.size(), m_packetBuff.size() - at);
        if (m_packetBuff.compare(at, have, start, 0, have) != 0) {
            m_headerDone = true;  // a stream without a header
            return true;
        }
        if (have < start.size())
            return false;  // may still become the header
        char quote = 0;
        for (std::size_t i = at + start.size(); i < m_packetBuff.size(); ++i) {
            const char c = m_packetBuff[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (c == '>') {
                // The stream's start tag becomes a stanza of its own.
                if (m_packetBuff[i - 1] != '/')
                    m_packetBuff.insert(i, 1, '/');
                m_headerDone = true;
                return true;
            }
        }
        return false;
    }
}

void XMLCommandParser::RestartScan()
{
    m_scanner.Restart();
    m_scanned = 0;
    m_endSearchFrom = 0;
}

void XMLCommandParser::ParsePending(bool force)
{
    if (!m_headerDone) {
        if (!PrepareStreamHeader())
            return;
        RestartScan(); // the header's text has changed
    }
    // Only the text not searched yet, and the end of what was: the end tag
    // may have arrived in two pieces.
    const std::size_t endLength = std::string_view(StreamEnd).size();
    for (std::size_t end = FindStreamEnd(m_packetBuff, std::min(m_endSearchFrom, m_packetBuff.size()));
         end != std::string::npos; end = FindStreamEnd(m_packetBuff, end)) {
        m_packetBuff.replace(end, endLength, DisconnectMarker);
        force = true; // a stanza of its own, and text the scan may have seen otherwise
    }
    m_endSearchFrom = m_packetBuff.size() >= endLength ? m_packetBuff.size() - endLength + 1 : 0;

    // A parse only when a stanza may have ended, or to find text that is not
    // well-formed while the pending text doubles, or when it is too large.
    if (m_scanned > m_packetBuff.size())
        RestartScan();
    const bool ended = m_scanner.Scan(std::string_view(m_packetBuff).substr(m_scanned));
    m_scanned = m_packetBuff.size();
    if (!force && !ended && m_packetBuff.size() < m_nextParseSize && m_packetBuff.size() <= MaxPendingBytes)
        return;

    const std::size_t usable = m_packetBuff.size();
    if (usable == 0)
        return;
    // The wrapped text is built in a buffer kept from one parse to the next.
    m_wrapped.assign(WrapperStart);
    m_wrapped.append(m_packetBuff, 0, usable);
    m_wrapped.append(WrapperEnd);
    // Where the text may end in the middle of markup: at its last '<' while
    // no '>' follows it (the parser reports a cut-off tag or declaration at
    // its start); otherwise behind that '>'.
    std::size_t openEnd = usable;
    const std::size_t lastMarkup = m_packetBuff.rfind('<', usable - 1);
    if (lastMarkup != std::string::npos) {
        const std::size_t close = m_packetBuff.find('>', lastMarkup);
        openEnd = close == std::string::npos || close >= usable ? lastMarkup : close + 1;
    }

    m_parsedBytes += m_wrapped.size();
    m_parsing = true;
    m_resetDuringParse = false;
    try {
        xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(m_wrapped.data()), m_wrapped.size(),
                                          u"[packet_buff]", false);
        source.setCopyBufToStream(false); // the text outlives the parse
        m_outerParser->parse(source);
    } catch (const xercesc::XMLException& exc) {
        DebugLine("XMLCommandParser-> XML parse failed: ", exc.getMessage());
    } catch (const std::exception& exc) {
        DebugLine("XMLCommandParser-> XML parse failed: ", exc.what());
    } catch (...) {
        DebugLine("XMLCommandParser-> XML parse failed");
    }
    m_parsing = false;

    if (m_resetDuringParse) {
        // The pending text now holds only what arrived after the reset.
        m_extractionHandler->SetDiscarding(false);
        m_resetDuringParse = false;
        return;
    }
    // Whatever ended the parse, the stanzas already handled leave.
    const std::int64_t packetEnd = m_extractionHandler->GetLastPacketEnd();
    if (packetEnd != -1) {
        const std::int64_t consumed = packetEnd - static_cast<std::int64_t>(WrapperLength);
        if (consumed > 0)
            m_packetBuff.erase(0, std::min<std::size_t>(static_cast<std::size_t>(consumed), m_packetBuff.size()));
    }

    // An error before the text's open end can never be mended by more text.
    const std::int64_t fatal = m_extractionHandler->GetFatalErrorOffset();
    if (fatal >= 0 && fatal < static_cast<std::int64_t>(WrapperLength + openEnd)) {
        DebugLine("XMLCommandParser-> the stream is not well-formed: it is dropped");
        m_packetBuff.clear();
        m_broken = true;
        m_appendedDuringParse = false;
    } else if (m_packetBuff.size() > MaxPendingBytes) {
        DebugLine("XMLCommandParser-> unfinished stanza of ", m_packetBuff.size(), " bytes: the stream is dropped");
        m_packetBuff.clear();
        m_broken = true;
        m_appendedDuringParse = false;
    }

    // What is left holds no stanza end this parse has not seen, except in
    // text fed during the parse, which is parsed next in any case.
    RestartScan();
    m_scanner.Scan(m_packetBuff);
    m_scanned = m_packetBuff.size();
    m_endSearchFrom = m_packetBuff.size() >= endLength ? m_packetBuff.size() - endLength + 1 : 0;
    m_nextParseSize = 2 * m_packetBuff.size();
}

} // namespace korvanth::chat
