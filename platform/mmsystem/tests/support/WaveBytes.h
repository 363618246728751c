/*
 * Encodes little-endian fields and composes them into chunks, a RIFF/WAVE wrapper and 16-byte
 * format bodies. MakeWave gives a well-formed PCM file, while the pieces can be put together by
 * hand to build malformed ones. No helper checks its inputs: sizes, tags and alignment are written
 * exactly as given.
 */
#pragma once
// Builds RIFF/WAVE files byte by byte for the tests.

#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace platform::mmsystem::test {

inline std::string Le32(std::uint32_t v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[i] = static_cast<char>(v >> (8 * i) & 0xFF);
    return s;
}

inline std::string Le16(std::initializer_list<int> values)
{
    std::string s;
    for (int v : values) {
        s += static_cast<char>(v & 0xFF);
        // Only the low 16 bits of each value are kept, so -1000 is written as its two's-complement
        // bytes.
        s += static_cast<char>(v >> 8 & 0xFF);
    }
    return s;
}

inline std::string Le16(const std::vector<std::int16_t>& values)
{
    std::string s;
    for (std::int16_t v : values) {
        s += static_cast<char>(v & 0xFF);
        s += static_cast<char>(v >> 8 & 0xFF);
    }
    return s;
}

inline std::string Chunk(const std::string& id, const std::string& body)
{
    // The size field counts the body alone, never the pad byte added below.
    std::string s = id + Le32(static_cast<std::uint32_t>(body.size())) + body;
    // Odd bodies are padded to an even length, as RIFF chunks are.
    if (body.size() % 2)
        s += '\0';
    return s;
}

inline std::string Riff(const std::string& chunks)
{
    // The extra 4 counts the WAVE tag, which the RIFF size covers along with the chunks.
    return "RIFF" + Le32(static_cast<std::uint32_t>(chunks.size() + 4)) + "WAVE" + chunks;
}

// The 16 bytes of a format chunk; blockAlign -1 means the matching one.
inline std::string Fmt(int tag, int channels, std::uint32_t rate, int bits, int blockAlign = -1)
{
    if (blockAlign < 0)
        blockAlign = channels * bits / 8;
    return Le16({tag, channels}) + Le32(rate) + Le32(rate * static_cast<std::uint32_t>(blockAlign)) +
           Le16({blockAlign, bits});
}

inline std::string MakeWave(std::uint32_t rate, int channels, int bits, const std::string& sampleBytes)
{
    return Riff(Chunk("fmt ", Fmt(1, channels, rate, bits)) + Chunk("data", sampleBytes));
}

} // namespace platform::mmsystem::test
