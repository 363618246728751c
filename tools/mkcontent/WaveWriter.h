#pragma once
// Wave files of the generated content (and of tests' tiny fixtures): 16-bit
// mono PCM, one RIFF file with a "fmt " and a "data" chunk.

#include <cstdint>
#include <string>
#include <vector>

namespace korvanth::mkcontent {

// The bytes of a wave file holding `samples` at `sampleRate`.
std::string EncodeWave16Mono(unsigned sampleRate, const std::vector<std::int16_t>& samples);

// A tone: the notes' frequencies (Hz) one after the other, each `noteSeconds`
// long, with a short rise and fall so nothing clicks.
std::vector<std::int16_t> Tone(unsigned sampleRate, const std::vector<double>& notes, double noteSeconds,
                               double volume = 0.3);

} // namespace korvanth::mkcontent
