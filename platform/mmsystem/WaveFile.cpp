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

} // namespace

std::optional<WaveClip> ParseWave(std::string_view bytes, std::string* error)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "RIFF" || bytes.substr(8, 4) != "WAVE")
        return Fail(error, "not a RIFF/WAVE file");

    // Chunks are read up to the end the RIFF header names, or the end of the
    // file when that comes first (writers that never patched the RIFF size);
    // every chunk itself must lie inside that range.
    const std::uint64_t riffEnd = std::uint64_t{ReadU32(bytes, 4)} + 8;
    const std::size_t end = riffEnd < bytes.size() ? static_cast<std::size_t>(riffEnd) : bytes.size();

    bool haveFormat = false;
    std::uint16_t channels = 0, bits = 0;
    std::uint32_t rate = 0;
    std::string_view data;
    bool haveData = false;

    std::size_t pos = 12;
    while (pos < end && !haveData) {
        if (end - pos < 8)
            return Fail(error, "truncated chunk header");
        const std::string_view id = bytes.substr(pos, 4);
        const std::uint32_t size = ReadU32(bytes, pos + 4);
        pos += 8;
        if (size > end - pos)
            return Fail(error, "chunk size beyond the end of the file");
        const std::string_view body = bytes.substr(pos, size);

        if (id == "fmt ") {
            if (size < 16)
                return Fail(error, "format chunk too short");
            std::uint16_t tag = ReadU16(body, 0);
            channels = ReadU16(body, 2);
            rate = ReadU32(body, 4);
            const std::uint16_t blockAlign = ReadU16(body, 12);
            bits = ReadU16(body, 14);
            if (tag == FormatExtensible) {
                // cbSize, valid bits, channel mask, then the sub-format GUID
                // whose first two bytes carry the format tag.
                if (size < 40 || ReadU16(body, 16) < 22)
                    return Fail(error, "extensible format chunk too short");
                tag = ReadU16(body, 24);
            }
            if (tag != FormatPcm)
                return Fail(error, "not uncompressed PCM");
            if (channels != 1 && channels != 2)
                return Fail(error, "only mono and stereo are played");
            if (bits != 8 && bits != 16)
                return Fail(error, "only 8- and 16-bit samples are played");
            if (rate == 0 || rate > MaxSampleRate)
                return Fail(error, "unusable sample rate");
            if (blockAlign != channels * bits / 8)
                return Fail(error, "block alignment does not match the format");
            haveFormat = true;
        } else if (id == "data") {
            if (!haveFormat)
                return Fail(error, "data chunk before the format chunk");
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
        return Fail(error, "no format chunk");
    if (!haveData)
        return Fail(error, "no data chunk");

    const std::size_t bytesPerSample = bits / 8;
    const std::size_t frameBytes = bytesPerSample * channels;
    const std::size_t frames = data.size() / frameBytes;
    if (frames == 0)
        return Fail(error, "no samples");

    WaveClip clip;
    clip.sampleRate = rate;
    clip.channels = channels;
    clip.samples.resize(frames * channels);
    for (std::size_t i = 0; i < clip.samples.size(); ++i) {
        if (bits == 8) {
            const int u = static_cast<unsigned char>(data[i]);
            clip.samples[i] = static_cast<std::int16_t>((u - 128) * 256);
        } else {
            clip.samples[i] = static_cast<std::int16_t>(ReadU16(data, i * 2));
        }
    }
    return clip;
}

} // namespace platform::mmsystem
