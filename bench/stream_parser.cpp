// The stream parser against the XML library's own speed: a generated stream
// of messages, presences, roster pushes and the system's extension elements
// fed to XMLCommandParser (with the real command handler) whole, in 4 KB
// chunks and one byte at a time, next to one bare SAX pass over the same
// bytes. The "ratio" counter is the distance to that pass; stream lengths
// 5,000, 10,000 and 20,000 stanzas show how it grows. One large stanza in
// 4 KB chunks shows what a stanza costs as it grows.
//
//   bash scripts/bench stream_parser

#include "ChatBench.h"
#include "SideBySide.h"
#include "chat/StanzaHandler.h"
#include "chat/tests/support/GeneratedStream.h"

namespace {

using namespace korvanth;

void BM_StreamParser(benchmark::State& state)
{
    const int stanzas = static_cast<int>(state.range(0));
    const auto chunk = static_cast<std::size_t>(state.range(1));
    const std::string stream =
        chat::test::GeneratedStreamHeader() + chat::test::GeneratedStanzas(stanzas, 200) + "</stream:stream>";
    const std::vector<std::string> pieces = bench::Chunks(stream, chunk);
    bench::ChatStack chat;
    bench::BareSaxPass bare;
    bench::SideBySide(
        state,
        [&] {
            chat.parser->Reset();
            chat::BuddyList::Instance().RemoveAll();
        },
        [&] { chat.Feed(pieces); }, [&] { bare.Parse(stream); });
    state.counters["MB"] = static_cast<double>(stream.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}

// The stream parser's own share: the same stream with a stanza handler that
// does nothing, so the two parses and the text written back between them
// are all that is timed.
void BM_StreamParserAlone(benchmark::State& state)
{
    const int stanzas = static_cast<int>(state.range(0));
    const auto chunk = static_cast<std::size_t>(state.range(1));
    const std::string stream =
        chat::test::GeneratedStreamHeader() + chat::test::GeneratedStanzas(stanzas, 200) + "</stream:stream>";
    const std::vector<std::string> pieces = bench::Chunks(stream, chunk);
    chat::XMLCommandParser parser(std::make_unique<chat::StanzaHandler>());
    bench::BareSaxPass bare;
    bench::SideBySide(
        state, [&] { parser.Reset(); },
        [&] {
            for (const std::string& piece : pieces)
                parser.Feed(piece.c_str());
        },
        [&] { bare.Parse(stream); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stream.size()));
}

// One large stanza (a message body of the given size) arriving in 4 KB
// chunks, with a stanza handler that does nothing, next to one bare SAX pass
// over it: the ratio stays level as the stanza grows when each chunk is not
// parsed again with all that came before it.
void BM_LargeStanzaInChunks(benchmark::State& state)
{
    const auto size = static_cast<std::size_t>(state.range(0));
    const std::string stanza = "<message from='bob@localhost'><body>" + std::string(size, 'x') + "</body></message>";
    const std::vector<std::string> pieces = bench::Chunks(stanza, 4096);
    chat::XMLCommandParser parser(std::make_unique<chat::StanzaHandler>());
    bench::BareSaxPass bare;
    bench::SideBySide(
        state,
        [&] {
            parser.Reset();
            parser.Feed(chat::test::GeneratedStreamHeader());
        },
        [&] {
            for (const std::string& piece : pieces)
                parser.Feed(piece.c_str());
        },
        [&] { bare.Parse(stanza); });
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(stanza.size()));
}

} // namespace

// Arguments: stanzas, chunk size in bytes (0: the stream in one chunk).
BENCHMARK(BM_StreamParser)
    ->ArgNames({"stanzas", "chunk"})
    ->ArgsProduct({{5000, 10000, 20000}, {0, 4096, 1}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StreamParserAlone)
    ->ArgNames({"stanzas", "chunk"})
    ->ArgsProduct({{10000}, {0, 4096}})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
// Argument: the body's size in bytes.
BENCHMARK(BM_LargeStanzaInChunks)
    ->ArgNames({"bytes"})
    ->Arg(256 * 1024)
    ->Arg(1024 * 1024)
    ->Arg(3 * 1024 * 1024)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
