#pragma once
// RIFF/WAVE files held in memory, as the wave-out player plays them.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace platform::mmsystem {

// A decoded PCM sound: 16-bit signed samples, interleaved by channel.
struct WaveClip {
    unsigned sampleRate = 0;
    unsigned channels = 0;           // 1 or 2
    std::vector<std::int16_t> samples;

    std::size_t FrameCount() const { return channels == 0 ? 0 : samples.size() / channels; }
};

// Parses a whole RIFF/WAVE file: uncompressed PCM of 8 or 16 bits, mono or
// stereo, any sample rate. 8-bit samples are widened to 16 bits. Every chunk
// size is checked against the file; a malformed, compressed or empty file
// yields nothing and, when `error` is given, a short reason.
std::optional<WaveClip> ParseWave(std::string_view bytes, std::string* error = nullptr);

} // namespace platform::mmsystem
