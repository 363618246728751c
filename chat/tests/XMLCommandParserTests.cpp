// The stream parser: every complete stanza reaches the handler exactly once
// and in order, whatever the chunking; broken streams are reported, not
// waited on.

#include "chat/StanzaHandler.h"
#include "chat/XMLCommandParser.h"
#include "chat/XercesText.h"
#include "platform/paths/Paths.h"
#include "platform/win32/DebugOutput.h"

#include <xercesc/sax/AttributeList.hpp>

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace korvanth::chat::test {

namespace {

// Writes each stanza's parse down as one text: elements with their
// attributes, and the character data between them.
class RecordingHandler : public StanzaHandler {
public:
    // One entry per resetDocument call; every element, attribute and text of a parse is appended
    // to the last entry, so resetDocument must come before the first startElement.
    std::vector<std::string> stanzas;
    // Called at the end of every top-level element with its name.
    std::function<void(const std::string&)> onStanza;
    // Counts RunDeferred calls; the test that feeds from inside a handler expects at least one.
    int deferredRuns = 0;

    // The tests expect one entry per stanza, and the stream header as an entry of its own, so the
    // parser calls this once for each of them.
    void resetDocument() override
    {
        stanzas.emplace_back();
        m_depth = 0;
    }
    // Attributes are written as name=[value], so a value holding quotes, '/>' or '>' stays
    // readable, as in a=[/>].
    void startElement(const XMLCh* const name, xercesc::AttributeList& attributes) override
    {
        // Depth counts open elements so endElement can tell when the top-level element of the
        // stanza closes.
        ++m_depth;
        std::string& out = stanzas.back();
        out += "<" + XmlToUtf8(name);
        for (XMLSize_t i = 0; i < attributes.getLength(); ++i)
            out += " " + XmlToUtf8(attributes.getName(i)) + "=[" + XmlToUtf8(attributes.getValue(i)) + "]";
        out += ">";
    }
    // Character data is appended as decoded text, so '&lt;' in the stream appears as '<' in the
    // expected strings.
    void characters(const XMLCh* const chars, const XMLSize_t length) override
    {
        stanzas.back() += XmlToUtf8(chars, length);
    }
    void endElement(const XMLCh* const name) override
    {
        --m_depth;
        stanzas.back() += "</" + XmlToUtf8(name) + ">";
        // Back at depth zero the stanza's outermost element has ended; onStanza is where the tests
        // feed, reset or throw while a stanza is being handled.
        if (m_depth == 0 && onStanza)
            onStanza(XmlToUtf8(name));
    }
    // Marks a parse that failed; no expected entry in these tests contains the mark.
    void fatalError(const xercesc::SAXParseException&) override { stanzas.back() += "!fatal"; }
    void RunDeferred() override { ++deferredRuns; }

private:
    int m_depth = 0;
};

class StreamParserTest : public ::testing::Test {
protected:
    // The handler is owned by the parser from here on; recorder stays valid only while parser
    // lives. The sink gathers everything the parser writes to the debug output into debug.
    void SetUp() override
    {
        auto handler = std::make_unique<RecordingHandler>();
        recorder = handler.get();
        parser = std::make_unique<XMLCommandParser>(std::move(handler));
        m_previousSink = platform::win32::SetDebugSink([this](const std::string& text) { debug += text; });
    }
    void TearDown() override
    {
        // The parser is destroyed while the capturing sink, which refers to this fixture, is still
        // installed; the previous sink comes back only after that.
        parser.reset();
        platform::win32::SetDebugSink(m_previousSink);
    }

    // Feeds the text in the given pieces and returns the stanzas handled.
    std::vector<std::string> FeedPieces(const std::vector<std::string>& pieces)
    {
        // Reset gives every call a fresh stream, and clearing the records makes the result hold
        // only what this call's pieces produced.
        parser->Reset();
        recorder->stanzas.clear();
        for (const std::string& piece : pieces)
            parser->Feed(piece.c_str());
        return recorder->stanzas;
    }

    static std::string RecordedStream()
    {
        // If the file cannot be read, the expectation fails and the empty text then fails the
        // stanza count instead of crashing.
        const auto text = platform::paths::ReadFile(platform::paths::ToInternal(
            std::string(KORVANTH_TEST_DATA_DIR) + "/prosody-stream.xml"));
        EXPECT_TRUE(text.has_value());
        return text.value_or("");
    }

    std::unique_ptr<XMLCommandParser> parser;
    RecordingHandler* recorder = nullptr;
    std::string debug;

private:
    platform::win32::DebugSink m_previousSink;
};

TEST_F(StreamParserTest, RecordedStreamGivesTheSameStanzasWholeOrByteByByte)
{
    const std::string stream = RecordedStream();
    const std::vector<std::string> whole = FeedPieces({stream});
    // Seventeen entries: the header first and the end of the stream, recorded as a disconnected
    // element, last.
    ASSERT_EQ(whole.size(), 17u);
    EXPECT_EQ(whole.front(), "<stream:stream xml:lang=[en] xmlns:stream=[http://etherx.jabber.org/streams] "
                             "id=[a3f1c0de-5b7e-4c1b-9d3e-2f6a8b9c0d1e] xmlns=[jabber:client] from=[localhost]>"
                             "</stream:stream>");
    EXPECT_EQ(whole[2], "<iq type=[result] id=[auth2]></iq>");
    // Entities in the stream come back decoded, as the plain characters '&', '<' and '''.
    EXPECT_EQ(whole[7], "<message from=[bob@localhost/korvanth] to=[alice@localhost] xml:lang=[en]>"
                        "<body>Tom & Jerry <3 'hi' café</body></message>");
    EXPECT_EQ(whole[11], "<message from=[bob@localhost/korvanth] to=[alice@localhost] xml:lang=[en]>"
                         "<x xmlns=[korvanth]><file_avail file=[holiday.jpg] msg=[From \"Tom & Jerry\" <3]>"
                         "</file_avail></x></message>");
    EXPECT_EQ(whole[14], "<message from=[bob@localhost/korvanth] to=[alice@localhost] xml:lang=[en]>"
                         "<body>Ünïcödé ✓ 𝄞 done</body><thread>t-1</thread></message>");
    EXPECT_EQ(whole.back(), "<disconnected></disconnected>");
    EXPECT_EQ(parser->GetPendingSize(), 0u);

    // The same stream split into pieces of one byte each must give exactly the same entries as the
    // whole.
    std::vector<std::string> bytes;
    for (char c : stream)
        bytes.emplace_back(1, c);
    EXPECT_EQ(FeedPieces(bytes), whole) << "one byte at a time";
    EXPECT_FALSE(parser->TakeStreamBroken());
}

// Every cut of the recorded stream into two chunks, in eight shares so that
// they run side by side.
class StreamCutTest : public StreamParserTest, public ::testing::WithParamInterface<int> {};

TEST_P(StreamCutTest, RecordedStreamGivesTheSameStanzasWhereverItIsCut)
{
    constexpr int shares = 8;
    const std::string stream = RecordedStream();
    const std::vector<std::string> whole = FeedPieces({stream});
    ASSERT_EQ(whole.size(), 17u);
    const std::size_t share = GetParam();
    // Share s tries the cuts s+1, s+9, s+17 and so on; the eight shares together try every cut
    // from 1 to size-1 exactly once.
    for (std::size_t cut = 1 + share; cut < stream.size(); cut += shares) {
        // ASSERT stops this share at the first cut that differs, so a single fault does not print
        // thousands of failures.
        ASSERT_EQ(FeedPieces({stream.substr(0, cut), stream.substr(cut)}), whole) << "cut at " << cut;
        ASSERT_FALSE(parser->TakeStreamBroken()) << "cut at " << cut;
    }
}

// Values 0 to 7, matching shares in the test body.
INSTANTIATE_TEST_SUITE_P(Shares, StreamCutTest, ::testing::Range(0, 8));

TEST_F(StreamParserTest, EachStanzaIsHandledAsSoonAsItsLastByteArrives)
{
    // Markup that looks like a stanza's end but is none, fed a byte at a time.
    const std::vector<std::string> stanzas = {
        "<m a='/>' b=\"x>/m>y\"/>",
        "<m><![CDATA[</m> ]] ]>]]><!-- </m> -> - --><?pi </m> ?? ?></m>",
        "<m><n><o/></n><!----><n x='&apos;&gt;'>t</n></m>",
        "\n<m\n>\n</m\n>",
        "<disconnected/>",
    };
    FeedPieces({"<stream:stream>"});
    recorder->stanzas.clear();
    for (const std::string& stanza : stanzas) {
        // After every byte the count may grow only on the stanza's last byte: a false end inside a
        // value, CDATA section, comment or processing instruction would make it grow too soon.
        const std::size_t before = recorder->stanzas.size();
        for (std::size_t i = 0; i < stanza.size(); ++i) {
            parser->Feed(stanza.substr(i, 1).c_str());
            const bool last = i + 1 == stanza.size();
            ASSERT_EQ(recorder->stanzas.size(), before + (last ? 1 : 0)) << stanza << " at byte " << i;
        }
    }
    // The '/>' and '>' inside the quoted values stayed part of the values and did not end the tag.
    EXPECT_EQ(recorder->stanzas[0], "<m a=[/>] b=[x>/m>y]></m>");
    // The CDATA content comes through as text, while the comment and the processing instruction
    // leave nothing in the record.
    EXPECT_EQ(recorder->stanzas[1], "<m></m> ]] ]></m>");
    EXPECT_EQ(parser->GetPendingSize(), 0u);
    EXPECT_FALSE(parser->TakeStreamBroken());
}

TEST_F(StreamParserTest, ALargeStanzaInSmallChunksIsParsedInTimeProportionalToItsSize)
{
    const std::string body(256 * 1024, 'x');
    const std::string stanza = "<message from='bob@localhost'><body>" + body + "</body></message>";
    // With 100-byte chunks the stanza of about 262,200 bytes arrives in about 2,622 pieces;
    // parsing all pending text again on each piece would cost about 344 million bytes, far above
    // the bound of about 787,600.
    for (const std::size_t chunk : {std::size_t{1024}, std::size_t{100}}) {
        FeedPieces({"<stream:stream>"});
        recorder->stanzas.clear();
        // GetParsedBytes is cumulative, so only its growth during this stanza is compared.
        const std::uint64_t parsedBefore = parser->GetParsedBytes();
        for (std::size_t at = 0; at < stanza.size(); at += chunk)
            parser->Feed(stanza.substr(at, chunk).c_str());
        ASSERT_EQ(recorder->stanzas.size(), 1u) << chunk;
        EXPECT_EQ(recorder->stanzas[0], "<message from=[bob@localhost]><body>" + body + "</body></message>");
        // Parsed again only while the pending text doubles: at most twice,
        // and once more whole.
        EXPECT_LE(parser->GetParsedBytes() - parsedBefore, 3 * stanza.size() + 1024) << chunk;
    }
}

TEST_F(StreamParserTest, StreamHeaderFormsAllOpenTheStream)
{
    const std::string message = "<message from='bob@localhost'><body>hi</body></message>";
    const std::string header = "<stream:stream xmlns='jabber:client' from='localhost'>";
    const struct {
        const char* name;
        std::vector<std::string> pieces;
    } cases[] = {
        {"double-quoted declaration with encoding",
         {"<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n" + header + message}},
        {"no declaration", {header + message}},
        {"header split in two", {"<?xml version='1.0'?><stream:stream xmlns='jabb", "er:client' from='localhost'>" + message}},
        {"declaration split in two", {"<?xml vers", "ion='1.0'?>" + header, message}},
        {"'>' inside a quoted value", {"<stream:stream id='a>b' from='localhost'>" + message}},
    };
    // Every form must give exactly the header and the message; an XML declaration adds no entry of
    // its own.
    for (const auto& c : cases) {
        const std::vector<std::string> stanzas = FeedPieces(c.pieces);
        ASSERT_EQ(stanzas.size(), 2u) << c.name;
        EXPECT_EQ(stanzas[0].rfind("<stream:stream ", 0), 0u) << c.name;
        EXPECT_EQ(stanzas[1], "<message from=[bob@localhost]><body>hi</body></message>") << c.name;
    }
}

TEST_F(StreamParserTest, EndOfStreamInALaterChunkBecomesDisconnected)
{
    // The stream's closing tag split across chunks still becomes a single disconnected entry,
    // after the stanza before it.
    EXPECT_EQ(FeedPieces({"<?xml version='1.0'?><stream:stream from='localhost'><iq id='1'/>", "</stream:",
                          "stream>"}),
              (std::vector<std::string>{"<stream:stream from=[localhost]></stream:stream>", "<iq id=[1]></iq>",
                                        "<disconnected></disconnected>"}));
}

TEST_F(StreamParserTest, TextThatIsNotWellFormedBreaksTheStreamInsteadOfStallingIt)
{
    const std::vector<std::string> stanzas =
        FeedPieces({"<stream:stream><message><body>1</body></message>junk<<>><message><body>2</body></message>"});
    // Only the header and the first message get through; the message after the junk is never
    // handled.
    ASSERT_EQ(stanzas.size(), 2u);
    EXPECT_EQ(stanzas[1], "<message><body>1</body></message>");
    EXPECT_TRUE(parser->TakeStreamBroken());
    // TakeStreamBroken clears the flag as it reports it.
    EXPECT_FALSE(parser->TakeStreamBroken()) << "reported once";
    EXPECT_EQ(parser->GetPendingSize(), 0u);

    // What still arrives on the dead stream is never kept.
    for (int i = 0; i < 10; ++i)
        parser->Feed("<message><body>more</body></message><<");
    // Ten feeds of 38 bytes each, 380 in all, leave under 64 pending, so nothing piles up on the
    // broken stream.
    EXPECT_LT(parser->GetPendingSize(), 64u);

    const struct {
        const char* name;
        std::string text;
    } broken[] = {
        {"mismatched end tag", "<stream:stream><a></b>"},
        {"unknown entity", "<stream:stream><a>&foo;</a>"},
        {"invalid UTF-8", "<stream:stream><a>\xff</a>"},
        {"document type", "<stream:stream><!DOCTYPE x [<!ENTITY e 'x'>]><a/>"},
        {"control character", "<stream:stream><a>\x01</a>"},
    };
    // FeedPieces resets the parser, so each text is tried on a fresh stream; a document type and a
    // control character break it just as bad markup does.
    for (const auto& c : broken) {
        FeedPieces({c.text});
        EXPECT_TRUE(parser->TakeStreamBroken()) << c.name;
    }
}

TEST_F(StreamParserTest, IncompleteStanzaWaitsUntilItIsTooLargeForAnyServer)
{
    FeedPieces({"<stream:stream><message><body>"});
    const std::string block(512 * 1024, 'x');
    std::size_t fed = 0;
    // TakeStreamBroken clears the flag, so the loop condition both sees the break and consumes it.
    while (fed <= XMLCommandParser::MaxPendingBytes && !parser->TakeStreamBroken()) {
        parser->Feed(block.c_str());
        fed += block.size();
        // Pending text never grows past the limit by more than the one block just fed.
        ASSERT_LE(parser->GetPendingSize(), XMLCommandParser::MaxPendingBytes + block.size());
    }
    // The stream was not broken early: close to the whole limit was accepted first.
    EXPECT_GT(fed, XMLCommandParser::MaxPendingBytes - block.size()) << "a large stanza is waited for";
    // Once the stream is broken for size, its pending text is dropped.
    EXPECT_EQ(parser->GetPendingSize(), 0u);
}

TEST_F(StreamParserTest, FeedFromInsideAStanzaHandlerIsHandledOnceAfterThatStanza)
{
    FeedPieces({"<stream:stream>"});
    recorder->stanzas.clear();
    int nested = 0;
    // nested++ makes the inner feed happen only the first time 'first' is handled.
    recorder->onStanza = [&](const std::string& name) {
        if (name == "first" && nested++ == 0) {
            // A modal loop polling the connection while this stanza is handled.
            parser->Feed("<third/><fourth");
            parser->Feed("/>");
        }
    };
    parser->Feed("<first/><second/>");
    // Text fed from inside the handler is queued behind the rest of the current data, so 'second'
    // comes before 'third'.
    EXPECT_EQ(recorder->stanzas,
              (std::vector<std::string>{"<first></first>", "<second></second>", "<third></third>",
                                        "<fourth></fourth>"}));
    // The nested feed must not trip the parser's guard against parsing while a parse is under way.
    EXPECT_EQ(debug.find("parsing in progress"), std::string::npos);
    EXPECT_GE(recorder->deferredRuns, 1);
}

TEST_F(StreamParserTest, ResetInsideAStanzaHandlerDropsTheRestOfTheOldStream)
{
    FeedPieces({"<stream:stream>"});
    recorder->stanzas.clear();
    recorder->onStanza = [&](const std::string& name) {
        if (name == "first") {
            // After a reset from inside the handler, the rest of the old data, here 'second', must
            // never be handled.
            parser->Reset();  // logged off from a dialog
            parser->Feed("<stream:stream><new/>");
        }
    };
    parser->Feed("<first/><second/>");
    EXPECT_EQ(recorder->stanzas,
              (std::vector<std::string>{"<first></first>", "<stream:stream></stream:stream>", "<new></new>"}));
    EXPECT_EQ(parser->GetPendingSize(), 0u);
}

TEST_F(StreamParserTest, StanzaWhoseHandlingThrowsIsDroppedAndNothingIsHandledTwice)
{
    FeedPieces({"<stream:stream>"});
    recorder->stanzas.clear();
    recorder->onStanza = [](const std::string& name) {
        if (name == "two")
            throw std::runtime_error("handler failed");
    };
    // The throw in 'two' must not stop 'three' in the same chunk, nor the next feed.
    parser->Feed("<one/><two/><three/>");
    parser->Feed("<four/>");
    EXPECT_EQ(recorder->stanzas, (std::vector<std::string>{"<one></one>", "<two></two>", "<three></three>",
                                                           "<four></four>"}));
    // The exception's message is written to the debug output.
    EXPECT_NE(debug.find("handler failed"), std::string::npos);
}

TEST_F(StreamParserTest, ValuesAreEscapedAgainForTheStanzasOwnParse)
{
    // Tab and newline from character references survive as themselves instead of being normalized
    // to spaces, and decoded values such as x&y<"' are not decoded a second time.
    EXPECT_EQ(FeedPieces({"<stream:stream>\n<m a='x&amp;y&lt;&quot;&apos;' b=\"tab&#9;nl&#10;\">"
                          "1 &lt; 2 &amp;&amp; 3 &gt; 2<![CDATA[<raw&>]]></m>\n"}),
              (std::vector<std::string>{"<stream:stream></stream:stream>",
                                        "<m a=[x&y<\"'] b=[tab\tnl\n]>1 < 2 && 3 > 2<raw&></m>"}));
}

} // namespace

} // namespace korvanth::chat::test
