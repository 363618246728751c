#include "platform/mmsystem/WaveFile.h"

namespace platform::mmsystem {
namespace {

std::uint32_t ReadU32(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at])) |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 1])) << 8 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 2])) << 16 |
           static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + 3])) << 24;
}

std::uint16_t ReadU16(std::string_view bytes, std::size_t at)
{
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      static_cast<unsigned char>(bytes[at + 1]) << 8);
}

std::optional<WaveClip> Fail(std::string* error, const char* reason)
{
    if (error)
        *error = reason;
    return std::nullopt;
}

constexpr std::uint16_t FormatPcm = 1;
constexpr std::uint16_t FormatExtensible = 0xFFFE;
constexpr std::uint32_t MaxSampleRate = 768000;

// What the format chunk says about the samples.
struct WaveFormat {
    std::uint16_t channels = 0;
    std::uint16_t bits = 0;
    std::uint32_t rate = 0;
};

// Reads a format chunk's body of `size` bytes; the reason it cannot be
// played, or null.
const char* ReadFormat(std::string_view body, std::uint32_t size, WaveFormat& format)
{
    if (size < 16)
        return "format chunk too short";
    std::uint16_t tag = ReadU16(body, 0);
    format.channels = ReadU16(body, 2);
    format.rate = ReadU32(body, 4);
    const std::uint16_t blockAlign = ReadU16(body, 12);
    format.bits = ReadU16(body, 14);
    if (tag == FormatExtensible) {
        // cbSize, valid bits, channel mask, then the sub-format GUID
        // whose first two bytes carry the format tag.
        if (size < 40 || ReadU16(body, 16) < 22)
            return "extensible format chunk too short";
        tag = ReadU16(body, 24);
    }
    if (tag != FormatPcm)
        return "not uncompressed PCM";
    if (format.channels != 1 && format.channels != 2)
        return "only mono and stereo are played";
    if (format.bits != 8 && format.bits != 16)
        return "only 8- and 16-bit samples are played";
    if (format.rate == 0 || format.rate > MaxSampleRate)
        return "unusable sample rate";
    if (blockAlign != format.channels * format.bits / 8)
        return "block alignment does not match the format";
    return nullptr;
}

// Walks the chunks after the RIFF header up to the first data chunk, which
// must follow the format chunk; the reason the file is malformed, or null.
const char* ReadChunks(std::string_view bytes, WaveFormat& format, std::string_view& data)
{
    // Chunks are read up to the end the RIFF header names, or the end of the
    // file when that comes first (writers that never patched the RIFF size);
    // every chunk itself must lie inside that range.
    const std::uint64_t riffEnd = std::uint64_t{ReadU32(bytes, 4)} + 8;
    const std::size_t end = riffEnd < bytes.size() ? static_cast<std::size_t>(riffEnd) : bytes.size();

    bool haveFormat = false;
    bool haveData = false;
    std::size_t pos = 12;
    while (pos < end && !haveData) {
        if (end - pos < 8)
            return "truncated chunk header";
        const std::string_view id = bytes.substr(pos, 4);
        const std::uint32_t size = ReadU32(bytes, pos + 4);
        pos += 8;
        if (size > end - pos)
            return "chunk size beyond the end of the file";
        const std::string_view body = bytes.substr(pos, size);

        if (id == "fmt ") {
            if (const char* problem = ReadFormat(body, size, format))
                return problem;
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return "data chunk before the format chunk";
            data = body;
            haveData = true;
        }
        // Chunks are padded to an even size; a missing pad byte at the very
        // end is tolerated.
        pos += size;
        if ((size & 1) && pos < end)
            ++pos;
    }

    if (!haveFormat)
        return "no format chunk";
    if (!haveData)
        return "no data chunk";
    return nullptr;
}

// The whole frames of data as 16-bit samples (8-bit ones widened).
std::vector<std::int16_t> DecodeSamples(std::string_view data, const WaveFormat& format)
{
    const std::size_t frameBytes = format.bits / 8 * format.channels;
    std::vector<std::int16_t> samples(data.size() / frameBytes * format.channels);
    for (std::size_t i = 0; i < samples.size(); ++i) {
        if (format.bits == 8) {
            const int u = static_cast<unsigned char>(data[i]);
            samples[i] = static_cast<std::int16_t>((u - 128) * 256);
        } else {
            samples[i] = static_cast<std::int16_t>(ReadU16(data, i * 2));
        }
    }
    return samples;
}

} // namespace

std::optional<WaveClip> ParseWave(std::string_view bytes, std::string* error)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return Fail(error, "not a RIFF/WAVE file");
    WaveFormat format;
    std::string_view data;
    if (const char* problem = ReadChunks(bytes, format, data))
        return Fail(error, problem);
    WaveClip clip;
    clip.sampleRate = format.rate;
    clip.channels = format.channels;
    clip.samples = DecodeSamples(data, format);
    if (clip.samples.empty())
        return Fail(error, "no samples");
    return clip;
}

} // namespace platform::mmsystem
