/*
 * Checks ParseWave against files built byte by byte with the WaveBytes helpers. One test decodes
 * valid PCM variants and compares the exact sample values. The other runs a table of broken or
 * unsupported files and requires, for each one, both an empty result and a nonempty error reason.
 */
#include "platform/mmsystem/WaveFile.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/mmsystem/tests/support/WaveBytes.h"

using platform::mmsystem::ParseWave;
using namespace platform::mmsystem::test;

TEST(WaveFile, DecodesPcmFormats)
{
    // 16-bit stereo keeps the samples as they are.
    auto stereo = ParseWave(MakeWave(22050, 2, 16, Le16({1000, -1000, 32767, -32768})));
    ASSERT_TRUE(stereo);
    EXPECT_EQ(stereo->sampleRate, 22050u);
    EXPECT_EQ(stereo->channels, 2u);
    // Four samples over two channels make two frames.
    EXPECT_EQ(stereo->FrameCount(), 2u);
    EXPECT_EQ(stereo->samples, (std::vector<std::int16_t>{1000, -1000, 32767, -32768}));

    // 8-bit samples are unsigned around 128 and are widened to 16 bits.
    auto mono8 = ParseWave(MakeWave(8000, 1, 8, std::string("\x80\xFF\x00\x81", 4)));
    ASSERT_TRUE(mono8);
    EXPECT_EQ(mono8->channels, 1u);
    // 0x80 is silence and each byte becomes (b - 128) * 256: 0x80 gives 0, 0xFF gives 127 * 256 =
    // 32512, 0x00 gives -32768, and 0x81 gives 256.
    EXPECT_EQ(mono8->samples, (std::vector<std::int16_t>{0, 32512, -32768, 256}));

    // An odd-sized chunk before the format is padded; a trailing half frame
    // is dropped; a RIFF size that was never patched is read to the file end.
    std::string withList = Riff(Chunk("LIST", "abc") + Chunk("fmt ", Fmt(1, 2, 44100, 16)) +
                                Chunk("data", Le16({5, 6, 7})));
    // The 3-byte LIST body gets a pad byte from Chunk, which the parser must step over. Three
    // samples on two channels make one frame and a half, so only 5 and 6 remain.
    auto listed = ParseWave(withList);
    ASSERT_TRUE(listed);
    EXPECT_EQ(listed->samples, (std::vector<std::int16_t>{5, 6}));
    std::string unpatched = withList;
    // Bytes 4 to 7 hold the RIFF size. A size of 4 covers only the WAVE tag, so no chunk lies
    // inside the declared size.
    unpatched.replace(4, 4, Le32(4));
    EXPECT_FALSE(ParseWave(unpatched)) << "a RIFF size that ends before the chunks leaves no format";
    // A size far past the end of the file is not refused; the chunks are read up to the real end.
    unpatched.replace(4, 4, Le32(0xFFFFFFF0u));
    EXPECT_TRUE(ParseWave(unpatched));

    // The extensible header with a PCM sub-format.
    std::string ext = Fmt(0xFFFE, 1, 48000, 16) + Le16({22}) + Le16({16}) + Le32(4) + Le16({1}) +
                      std::string(14, '\x11');
    // After the 16 common bytes come the extension size 22, 16 valid bits, a 4-byte mask and a
    // 16-byte sub-format whose first word is 1, the same tag that plain PCM uses.
    EXPECT_TRUE(ParseWave(Riff(Chunk("fmt ", ext) + Chunk("data", Le16({1, 2})))));
}

TEST(WaveFile, RefusesMalformedFiles)
{
    const std::string data = Chunk("data", Le16({1, 2, 3, 4}));
    const std::string fmt = Chunk("fmt ", Fmt(1, 2, 44100, 16));
    // The same layout as the valid extensible case, but with sub-format word 3, the tag that the
    // "float samples" case uses.
    std::string extFloat = Fmt(0xFFFE, 1, 48000, 16) + Le16({22}) + Le16({16}) + Le32(4) + Le16({3}) +
                           std::string(14, '\x11');
    // Each declares far more bytes than the file holds; the format size is the largest a 32-bit
    // field can hold.
    std::string hugeData = fmt + "data" + Le32(0x7FFFFFF0u) + Le16({1, 2});
    std::string hugeFmt = std::string("fmt ") + Le32(0xFFFFFFFFu) + Fmt(1, 2, 44100, 16);

    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"short header", "RIFF\x04\0\0"},
        {"not RIFF", "RIFX" + Le32(4) + "WAVE"},
        {"not WAVE", "RIFF" + Le32(4) + "AVI "},
        {"no chunks", Riff("")},
        {"truncated chunk header", Riff(fmt + "dat")},
        {"no format", Riff(data)},
        {"data before format", Riff(data + fmt)},
        {"no data", Riff(fmt)},
        {"short format", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16).substr(0, 14)) + data)},
        {"huge data size", Riff(hugeData)},
        {"huge format size", Riff(hugeFmt + data)},
        {"float samples", Riff(Chunk("fmt ", Fmt(3, 2, 44100, 16)) + data)},
        {"ADPCM", Riff(Chunk("fmt ", Fmt(2, 2, 44100, 16)) + data)},
        {"extensible float", Riff(Chunk("fmt ", extFloat) + data)},
        {"extensible too short", Riff(Chunk("fmt ", Fmt(0xFFFE, 1, 48000, 16)) + data)},
        {"24-bit", Riff(Chunk("fmt ", Fmt(1, 1, 44100, 24)) + data)},
        {"three channels", Riff(Chunk("fmt ", Fmt(1, 3, 44100, 16)) + data)},
        {"no channels", Riff(Chunk("fmt ", Fmt(1, 0, 44100, 16)) + data)},
        {"rate 0", Riff(Chunk("fmt ", Fmt(1, 2, 0, 16)) + data)},
        {"wrong block alignment", Riff(Chunk("fmt ", Fmt(1, 2, 44100, 16, 2)) + data)},
        {"no whole frame", Riff(fmt + Chunk("data", "\x01\x02\x03"))},
    };
    // Each case must both fail and fill `error`, so a refusal path that gives no reason fails the
    // test.
    for (const Case& c : cases) {
        // A fresh string each time, so a reason left over from an earlier case cannot satisfy the
        // check.
        std::string error;
        EXPECT_FALSE(ParseWave(c.bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}
