/*
 * Holds a fixed table of ten short sounds, each a wave file name, its note frequencies in Hz and
 * the length of every note in seconds, and writes each as a 16-bit mono wave file at 22050 samples
 * per second. SoundNames reads the same table, so the names it lists and the files WriteSounds
 * writes come in the same order and cannot drift apart.
 */
#include "tools/mkcontent/SoundContent.h"

#include "platform/paths/Paths.h"
#include "tools/mkcontent/WaveWriter.h"

namespace korvanth::mkcontent {

namespace {

struct Sound {
    std::string name;
    std::vector<double> notes;
    double noteSeconds;
};

const std::vector<Sound>& SoundTable()
{
    // A function-local static, built on the first call and shared by SoundNames and WriteSounds.
    static const std::vector<Sound> sounds = {
        {"Error.wav", {220.0, 180.0}, 0.15},
        {"Left Click.wav", {880.0}, 0.04},
        {"Right Click.wav", {660.0}, 0.04},
        {"Minimize Window.wav", {784.0, 523.0}, 0.07},
        {"Maximize Window.wav", {523.0, 784.0}, 0.07},
        {"First Incoming Message.wav", {659.0, 880.0, 1047.0}, 0.08},
        {"Other Incoming Message.wav", {988.0, 740.0}, 0.08},
        {"Going Online state.wav", {440.0, 554.0, 659.0}, 0.08},
        {"Going Away or Offline State.wav", {659.0, 554.0, 440.0}, 0.08},
        {"Messaging with emotion.wav", {1175.0, 1397.0}, 0.06},
    };
    return sounds;
}

} // namespace

const std::vector<std::string>& SoundNames()
{
    // Built once, on the first call, from the table in table order.
    static const std::vector<std::string> names = [] {
        std::vector<std::string> list;
        for (const Sound& sound : SoundTable())
            list.push_back(sound.name);
        return list;
    }();
    return names;
}

bool WriteSounds(const std::string& soundsFolder)
{
    constexpr unsigned rate = 22050;
    for (const Sound& sound : SoundTable()) {
        // Tone uses its default volume of 0.3; the Error sound, for example, gets two notes of
        // 3307 samples (0.15 × 22050, truncated), 13228 data bytes.
        const std::string bytes = EncodeWave16Mono(rate, Tone(rate, sound.notes, sound.noteSeconds));
        // Stops at the first failing write; files written before it stay in the folder.
        if (!platform::paths::WriteFileAtomic(soundsFolder + "\\" + sound.name, bytes))
            return false;
    }
    return true;
}

} // namespace korvanth::mkcontent
