// A long stream of every kind of stanza, fed through the real stream parser
// and command handler whole, in 4 KB chunks and one byte at a time: the
// ports hear the same calls, the server gets the same bytes and the debug
// output has the same lines, whatever the chunking. A stream broken by a
// byte that is no UTF-8 delivers, in every chunking, exactly what came
// before that byte.

#include "chat/tests/support/GeneratedStream.h"
#include "chat/tests/support/StanzaFakes.h"
#include "platform/paths/tests/support/TempFolder.h"

#include <filesystem>
#include <fstream>

namespace korvanth::chat::test {
namespace {

using Lines = std::vector<std::string>;

// Everything a stream did that leaves the module.
struct Effects {
    Lines gui;
    Lines dialogs; // file-offer dialogs, opened only after the parser has finished a chunk
    Lines sounds;
    Lines scene;
    Lines conversationLines;
    Lines flashed;
    Lines ads;
    Lines world;
    std::string sent;
    std::string debug;
    std::size_t chunkEndErrors = 0;
    std::size_t pending = 0;
    bool broken = false;

    bool operator==(const Effects&) const = default;
};

// One generated stream: `seed` picks its mix; with `invalidByte` its second
// half follows a message holding a byte that no UTF-8 text has.
struct StreamRow {
    const char* name;
    std::uint32_t seed;
    bool invalidByte;
};

void PrintTo(const StreamRow& row, std::ostream* out)
{
    *out << row.name;
}

class StreamChunkingTest : public StanzaFixture, public ::testing::WithParamInterface<StreamRow> {
protected:
    static constexpr int Buddies = 6;

    void SetUp() override
    {
        StanzaFixture::SetUp();
        for (const char* file : {"avatars/01_bob/bob.tnx", "scenes/city/city.tnx"}) {
            const std::filesystem::path path = std::filesystem::path(folder.Native()) / file;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path) << "x";
        }
        content.avatarsFolder = folder.Internal() + "\\avatars/";
        content.scenesFolder = folder.Internal() + "\\scenes/";
        content.avatarSetting = content.avatarsFolder + "\\01_BOB\\BOB.TNX";
        content.sceneSetting = content.scenesFolder + "\\CITY\\CITY.TNX";
    }

    // The stream in the given pieces, from a fresh stream, roster and set of
    // conversations.
    Effects Run(const std::vector<std::string>& pieces)
    {
        BuddyList::Instance().RemoveAll();
        for (int i = 0; i < Buddies; ++i)
            AddBuddy(GeneratedBuddyJid(i), "Buddy " + std::to_string(i), i % 3 == 0 ? 1 : 3);
        BuddyList::Instance().GetBuddy(5)->SetBlocked(true);
        conversations.open = {GeneratedBuddyJid(1), GeneratedBuddyJid(3), GeneratedBuddyJid(4)};
        conversations.current = GeneratedBuddyJid(3);
        parser = std::make_unique<XMLCommandParser>(std::make_unique<CommandHandler>(connection.get()));
        Feed(GeneratedStreamHeader());
        ClearRecords();

        Effects effects;
        // Chunk ends inside a stanza are reported as the parser's fatal
        // errors, one per chunk: counted, not compared.
        const auto previous = platform::win32::SetDebugSink([&effects](const std::string& text) {
            if (text.rfind("[fatal error ", 0) == 0)
                ++effects.chunkEndErrors;
            else
                effects.debug += text;
        });
        for (const std::string& piece : pieces)
            Feed(piece);
        platform::win32::SetDebugSink(previous);

        for (const std::string& command : gui.commands)
            (command.rfind("700:", 0) == 0 ? effects.dialogs : effects.gui).push_back(command);
        effects.sounds = sound.played;
        effects.scene = scene.calls;
        effects.conversationLines = conversations.lines;
        effects.flashed = conversations.flashed;
        effects.ads = ads.calls;
        effects.world = console.world;
        effects.sent = sockets->peer;
        effects.pending = parser->GetPendingSize();
        effects.broken = parser->TakeStreamBroken();
        return effects;
    }

    static std::vector<std::string> Pieces(const std::string& text, std::size_t size)
    {
        std::vector<std::string> pieces;
        for (std::size_t at = 0; at < text.size(); at += size)
            pieces.push_back(text.substr(at, size));
        return pieces;
    }

    // Every effect of the two runs is the same (the debug output too, when
    // `withDebug`).
    static void ExpectSameEffects(const Effects& actual, const Effects& expected, const std::string& what,
                                  bool withDebug)
    {
        EXPECT_EQ(actual.gui, expected.gui) << what;
        EXPECT_EQ(actual.dialogs, expected.dialogs) << what;
        EXPECT_EQ(actual.sounds, expected.sounds) << what;
        EXPECT_EQ(actual.scene, expected.scene) << what;
        EXPECT_EQ(actual.conversationLines, expected.conversationLines) << what;
        EXPECT_EQ(actual.flashed, expected.flashed) << what;
        EXPECT_EQ(actual.ads, expected.ads) << what;
        EXPECT_EQ(actual.world, expected.world) << what;
        EXPECT_TRUE(actual.sent == expected.sent) << what << ": the bytes sent differ";
        if (withDebug) {
            EXPECT_TRUE(actual.debug == expected.debug) << what << ": the debug output differs";
        }
        EXPECT_EQ(actual.pending, expected.pending) << what;
        EXPECT_EQ(actual.broken, expected.broken) << what;
    }

    platform::paths::test::TempFolder folder;
};

// Streams of 700 stanzas, each with a mix of its own, side by side.
TEST_P(StreamChunkingTest, LongStreamHasTheSameEffectsWholeIn4KBChunksOrByteByByte)
{
    const StreamRow& row = GetParam();
    // With the bad byte, the stream ends in the message that holds it.
    const std::string before = GeneratedStanzas(row.invalidByte ? 350 : 700, Buddies, row.seed);
    std::string stream = before;
    if (row.invalidByte)
        stream += "<message from='" + GeneratedBuddyJid(1) + "/korvanth' type='chat'><body>caf\xC3\xA9 or caf\xE9?" +
                  "</body></message>" + GeneratedStanzas(350, Buddies, row.seed + 1);
    stream += "</stream:stream>";
    const Effects whole = Run({stream});

    if (row.invalidByte) {
        // All that came before the bad byte is delivered, nothing after it
        // is, and the stream is dropped.
        Effects expected = Run({before});
        expected.broken = true;
        ExpectSameEffects(whole, expected, "whole", false);
        EXPECT_NE(whole.debug.find("no UTF-8"), std::string::npos) << whole.debug;
    } else {
        // The stream did all it can: every kind of effect, nothing left over.
        EXPECT_EQ(whole.chunkEndErrors, 0u);
        EXPECT_EQ(whole.pending, 0u);
        EXPECT_FALSE(whole.broken);
        EXPECT_GT(whole.gui.size(), 70u);
        EXPECT_GT(whole.dialogs.size(), 3u);
        EXPECT_GT(whole.sounds.size(), 70u);
        EXPECT_GT(whole.conversationLines.size(), 15u);
        EXPECT_GT(whole.ads.size(), 3u);
        EXPECT_GT(whole.world.size(), 70u);
        for (const char* effect : {"target ", "emoticon ", "avatar ", "convo type ", "status ", "refresh"}) {
            EXPECT_TRUE(std::any_of(whole.scene.begin(), whole.scene.end(), [&](const std::string& call) {
                return call.rfind(effect, 0) == 0;
            })) << effect;
        }
        for (const char* text : {"<files/>", "<avatar file=", "<scene file=", "type='subscribed'", "type='result'"})
            EXPECT_NE(whole.sent.find(text), std::string::npos) << text;
        EXPECT_NE(whole.debug.find("Characters :Line 1"), std::string::npos);
        EXPECT_NE(whole.debug.find("Server has disconnected.."), std::string::npos);
    }

    for (const std::size_t size : {std::size_t{4096}, std::size_t{1}}) {
        const Effects chunked = Run(Pieces(stream, size));
        EXPECT_GT(chunked.chunkEndErrors, 0u) << size;
        ExpectSameEffects(chunked, whole, std::to_string(size) + "-byte chunks", true);
    }
}

INSTANTIATE_TEST_SUITE_P(Streams, StreamChunkingTest,
                         ::testing::Values(StreamRow{"Seed12345", 12345u, false}, StreamRow{"Seed2", 2u, false},
                                           StreamRow{"Seed77", 77u, false}, StreamRow{"Seed4099", 4099u, false},
                                           StreamRow{"InvalidUtf8Byte", 12345u, true}),
                         [](const ::testing::TestParamInfo<StreamRow>& info) { return std::string(info.param.name); });

} // namespace
} // namespace korvanth::chat::test
