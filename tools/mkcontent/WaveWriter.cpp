/*
 * Builds the bytes of a 16-bit mono PCM wave file and the sample sequences put into it. Tone
 * renders each note as a sine of equal length with a linear fade in and out, and EncodeWave16Mono
 * wraps any samples in a 44-byte RIFF header followed by two bytes per sample. Neither keeps state
 * between calls.
 */
#include "tools/mkcontent/WaveWriter.h"

#include "tools/mkcontent/LittleEndian.h"

#include <algorithm>
#include <cmath>

namespace korvanth::mkcontent {

std::string EncodeWave16Mono(unsigned sampleRate, const std::vector<std::int16_t>& samples)
{
    // Two bytes per 16-bit sample.
    const auto dataBytes = static_cast<std::uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    // The RIFF size counts every byte after this field: the 36 header bytes still to come plus the
    // data, e.g. 882 samples give 1764 + 36 = 1800.
    Put32(out, 36 + dataBytes);
    out += "WAVEfmt ";
    // Length of the "fmt " chunk's body, the 16 bytes written by the next six calls.
    Put32(out, 16);
    Put16(out, 1); // PCM
    Put16(out, 1); // mono
    Put32(out, sampleRate);
    Put32(out, sampleRate * 2); // bytes per second
    Put16(out, 2); // block align
    Put16(out, 16); // bits per sample
    out += "data";
    Put32(out, dataBytes);
    for (std::int16_t sample : samples)
        Put16(out, static_cast<std::uint16_t>(sample));
    return out;
}

std::vector<std::int16_t> Tone(unsigned sampleRate, const std::vector<double>& notes, double noteSeconds, double volume)
{
    // Truncated: 0.15 s at 22050 Hz gives 3307 samples, not 3307.5.
    const auto perNote = static_cast<std::size_t>(noteSeconds * sampleRate);
    // A tenth of the note, but at least 1 so the division below never divides by zero on notes
    // shorter than ten samples; 3307 samples give a ramp of 330.
    const std::size_t ramp = std::max<std::size_t>(1, perNote / 10);
    std::vector<std::int16_t> samples;
    samples.reserve(perNote * notes.size());
    const double twoPi = 6.283185307179586;
    for (double frequency : notes) {
        for (std::size_t i = 0; i < perNote; ++i) {
            double envelope = 1.0;
            // Rises from 0 over the first ramp samples and falls over the last ramp - 1, ending at
            // 1/ramp (1/330 for the last sample of a 3307-sample note), so each note starts and
            // ends near silence.
            if (i < ramp)
                envelope = static_cast<double>(i) / static_cast<double>(ramp);
            else if (perNote - i < ramp)
                envelope = static_cast<double>(perNote - i) / static_cast<double>(ramp);
            // Time restarts at 0 for every note, so each note begins at phase zero, where the sine
            // and the envelope are both zero.
            const double t = static_cast<double>(i) / sampleRate;
            const double value = volume * envelope * std::sin(twoPi * frequency * t);
            // At volume 0.3 the peak is about 0.3 × 32767 ≈ 9830.
            samples.push_back(static_cast<std::int16_t>(std::lround(value * 32767.0)));
        }
    }
    return samples;
}

} // namespace korvanth::mkcontent
