#pragma once
// The wave-out device: a master volume for both channels and asynchronous
// playback of in-memory sounds. One player thread feeds a sink; a new sound
// stops the one playing, a looping sound repeats until it is replaced or
// stopped. The volume is applied as a gain inside the player (the system
// mixer is never touched) and takes effect on the next block of samples.

#include <condition_variable>
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/mmsystem/WaveFile.h"

namespace platform::mmsystem {

// Where the player's samples go: always 16-bit signed stereo frames at the
// rate given to Begin.
class WaveSink {
public:
    virtual ~WaveSink() = default;
    // Prepares for one sound; false when the device cannot take it.
    virtual bool Begin(unsigned sampleRate) = 0;
    // Plays `frames` stereo frames (2 * frames samples); false on a device
    // failure, which ends the sound.
    virtual bool Write(const std::int16_t* samples, std::size_t frames) = 0;
    // Ends the sound: `interrupted` discards what is still queued, otherwise
    // the rest is played out.
    virtual void End(bool interrupted) = 0;
};

// An ALSA PCM by device name ("default" reaches the desktop's sound server
// through ALSA's plugins). Null when the device cannot be opened now.
std::unique_ptr<WaveSink> OpenAlsaSink(const std::string& device);

// Takes samples at the pace a device would and plays nothing.
std::unique_ptr<WaveSink> MakeSilentSink();

// Keeps what the player did, for tests. Writes return at once (after a short
// pause that keeps a looping sound from spinning the thread).
class RecordingSink : public WaveSink {
public:
    struct Sound {
        unsigned sampleRate = 0;
        std::vector<std::int16_t> samples;  // stereo frames as written (capped)
        std::size_t framesWritten = 0;      // all frames, beyond the cap too
        bool ended = false;
        bool interrupted = false;
    };

    explicit RecordingSink(std::size_t keepFrames = 1u << 20);

    bool Begin(unsigned sampleRate) override;
    bool Write(const std::int16_t* samples, std::size_t frames) override;
    void End(bool interrupted) override;

    // A copy of every sound begun so far, oldest first.
    std::vector<Sound> Sounds() const;
    // Frames written to the latest sound so far.
    std::size_t FramesOfLatest() const;

private:
    mutable std::mutex m_mutex;
    std::vector<Sound> m_sounds;
    std::size_t m_keepFrames;
};

class WaveOut {
public:
    // Plays through `sink`; the player thread starts here.
    explicit WaveOut(std::unique_ptr<WaveSink> sink);
    // Stops the sound and joins the player thread.
    ~WaveOut();
    WaveOut(const WaveOut&) = delete;
    WaveOut& operator=(const WaveOut&) = delete;

    // The process-wide device: the ALSA "default" PCM, or a silent sink when
    // no audio device can be opened (said once on the debugger output).
    static WaveOut& Instance();

    // Left and right levels 0..65535 (65535 = unchanged). Returns 0, the
    // success code of the wave-out volume call.
    int SetVolume(std::uint16_t left, std::uint16_t right);
    // Left level in the low word, right level in the high word.
    std::uint32_t GetVolume() const;

    // Starts `clip` without waiting, stopping the sound that is playing. A
    // null clip only stops.
    void Play(std::shared_ptr<const WaveClip> clip, bool loop);
    void Stop();

    // True while a sound is queued or playing.
    bool IsPlaying() const;
    // Waits at most `timeout` for the player to fall idle; true when it did.
    bool WaitIdle(std::chrono::milliseconds timeout) const;

private:
    void Run();

    std::unique_ptr<WaveSink> m_sink;
    mutable std::mutex m_mutex;
    mutable std::condition_variable m_changed;
    std::shared_ptr<const WaveClip> m_request;
    bool m_requestLoop = false;
    std::uint64_t m_requestSerial = 0;  // bumped by every Play and Stop
    std::uint64_t m_doneSerial = 0;     // the request the player has finished
    bool m_busy = false;
    bool m_quit = false;
    std::uint32_t m_volume = 0xFFFFFFFFu;
    std::thread m_thread;
};

} // namespace platform::mmsystem
