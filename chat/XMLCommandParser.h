#pragma once
// The stream parser: cuts the chat server's endless stream, arriving in
// chunks of any size, into complete stanzas and hands each one, parsed by
// itself, to the command handler, exactly once and in order.
//
// Received text is held as pending text. The stream's XML declaration is
// dropped and its start tag, once complete, is closed so that it arrives as
// a stanza of its own; the stream's end tag becomes "<disconnected/>". An
// outer parse of the pending text (wrapped in "<doc>") finds the complete
// stanzas; their text then leaves the pending text. An incomplete stanza,
// or a character cut in two, waits for the next chunk.
//
// The pending text is parsed when a stanza may have ended in it (a quick
// scan of each chunk tells), when it has doubled since its last parse, and
// when it grows too large: a stanza arriving in many chunks costs time in
// proportion to its size, not to its size times the number of chunks.
//
// Text that is not well-formed before the end of the pending text can never
// become a stanza: the pending text is dropped and TakeStreamBroken reports
// it once, and the connection treats the stream as lost. The same happens
// when an incomplete stanza grows beyond MaxPendingBytes, and at a byte that
// is no UTF-8: received text is checked as it arrives, so every stanza
// complete before that byte is handled first, however the text was cut
// into chunks.
//
// Handling a stanza may run a modal loop that polls the connection again:
// a Feed during a parse only appends its text, which is parsed as soon as
// the running parse has finished, and a Reset during a parse stops the
// handling of the rest of that parse.

#include "chat/ChatPorts.h"
#include "chat/StanzaEndScanner.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace xercesc_3_2 {
class SAXParser;
class HandlerBase;
} // namespace xercesc_3_2

namespace korvanth::chat {

class PacketExtractionHandler;
class RecyclingMemoryManager;

// A handler for the inner parse that may keep work back until the parser
// has finished with the received text (see CommandHandler).
class StanzaHandler;

class XMLCommandParser : public ReceivedTextSink {
public:
    // Larger than any stanza a server accepts from its clients.
    static constexpr std::size_t MaxPendingBytes = 4 * 1024 * 1024;

    // The process-wide parser with the command handler, built on first use.
    static XMLCommandParser& Instance();

    // A parser whose stanzas go to `handler` (owned).
    explicit XMLCommandParser(std::unique_ptr<StanzaHandler> handler);
    ~XMLCommandParser() override;
    XMLCommandParser(const XMLCommandParser&) = delete;
    XMLCommandParser& operator=(const XMLCommandParser&) = delete;

    void Feed(const char* text) override;
    void Reset() override;
    // True once after the stream was found not well-formed.
    bool TakeStreamBroken() override;

    // Deletes the handlers and parsers and releases the XML library; Feed
    // then only drops its text.
    void Shutdown();

    std::size_t GetPendingSize() const { return m_packetBuff.size() + m_unfinishedUtf8.size(); }
    // Bytes handed to the outer parse since construction, wrapper included.
    std::uint64_t GetParsedBytes() const { return m_parsedBytes; }

private:
    // Appends the received text up to its first byte that is no UTF-8.
    void Append(const char* text);
    bool PrepareStreamHeader();
    // Parses the pending text when a stanza may have ended in it, or always
    // when `force` is set.
    void ParsePending(bool force);
    // The scan for stanza ends starts again at the front of the pending text.
    void RestartScan();

    // The parsers' memory; it outlives them.
    std::unique_ptr<RecyclingMemoryManager> m_memory;
    std::unique_ptr<StanzaHandler> m_commandHandler;
    std::unique_ptr<PacketExtractionHandler> m_extractionHandler;
    std::unique_ptr<xercesc_3_2::SAXParser> m_outerParser;
    std::unique_ptr<xercesc_3_2::SAXParser> m_innerParser;
    std::string m_packetBuff;
    std::string m_wrapped; // "<doc>" + the usable pending text + "</doc>"
    // The first bytes of a character that the next chunk completes; the
    // pending text always ends with a whole character.
    std::string m_unfinishedUtf8;
    // A byte that is no UTF-8 ends the stream: the pending text ends before
    // it and is dropped once the stanzas ahead of it are handled; nothing
    // more is taken until Reset.
    enum class BadByte { None, Received, Dropped };
    BadByte m_badByte = BadByte::None;
    StanzaEndScanner m_scanner;
    std::size_t m_scanned = 0; // bytes of the pending text scanned so far
    std::size_t m_endSearchFrom = 0; // where the search for the stream's end tag goes on
    std::size_t m_nextParseSize = 0; // a parse runs at this pending size in any case
    std::uint64_t m_parsedBytes = 0;
    bool m_initialized = false;
    bool m_headerDone = false;
    bool m_parsing = false;
    bool m_appendedDuringParse = false;
    bool m_resetDuringParse = false;
    bool m_broken = false;
    bool m_reportedUnavailable = false;
};

} // namespace korvanth::chat
