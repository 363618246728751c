/*
 * Plays clips on one player thread that the constructor starts and the destructor joins. Play and
 * Stop only store a request under the mutex, bump the request serial and wake that thread. Run
 * takes the request, marks its serial as done, and streams the clip to the sink in blocks of about
 * 20 ms. Between blocks it rereads the serial, the quit flag and the volume under the lock, so a
 * new request, a stop or a volume change lands on the next block. IsPlaying and WaitIdle count the
 * player idle only when it is not busy and has taken the latest serial.
 */
#include "platform/mmsystem/WaveOut.h"

#include <algorithm>

#include "platform/win32/DebugOutput.h"

namespace platform::mmsystem {
namespace {

// About 20 ms of sound per block: the delay before a stop or a new volume
// takes effect.
std::size_t BlockFrames(unsigned sampleRate)
{
    // At 44100 Hz this gives 882 frames and at 8000 Hz 160. The floor of 64 holds for very low
    // rates: 1000 Hz would otherwise give 20.
    return std::max<std::size_t>(64, sampleRate / 50);
}

std::int16_t ApplyGain(std::int16_t sample, std::uint32_t level)
{
    // The product is taken in 64 bits, so sample times level cannot overflow. The division cuts
    // toward zero: 20000 at level 32767 gives 9999, and level 65535 returns the sample unchanged.
    return static_cast<std::int16_t>(std::int64_t{sample} * level / 65535);
}

// Paces the player as a device would, by sleeping for the length of each block, and throws the
// samples away.
class SilentSink : public WaveSink {
public:
    bool Begin(unsigned sampleRate) override
    {
        m_rate = sampleRate;
        return true;
    }
    bool Write(const std::int16_t*, std::size_t frames) override
    {
        // 160 frames at 8000 Hz sleep 20 ms. Run calls Begin only with a nonzero rate, so m_rate
        // is never 0 here once a sound has begun.
        std::this_thread::sleep_for(std::chrono::microseconds(frames * 1000000 / m_rate));
        return true;
    }
    void End(bool) override {}

private:
    unsigned m_rate = 44100;
};

} // namespace

std::unique_ptr<WaveSink> MakeSilentSink()
{
    return std::make_unique<SilentSink>();
}

RecordingSink::RecordingSink(std::size_t keepFrames) : m_keepFrames(keepFrames) {}

bool RecordingSink::Begin(unsigned sampleRate)
{
    std::lock_guard lock(m_mutex);
    Sound sound;
    sound.sampleRate = sampleRate;
    // Each Begin opens a new Sound, so Sounds holds one entry for each clip whose playback began.
    m_sounds.push_back(std::move(sound));
    return true;
}

bool RecordingSink::Write(const std::int16_t* samples, std::size_t frames)
{
    {
        std::lock_guard lock(m_mutex);
        if (m_sounds.empty())
            return false;
        Sound& sound = m_sounds.back();
        // The player always writes stereo, so half the stored samples is the number of frames
        // kept. With keepFrames 1000, 990 frames kept and a 20-frame write, only 10 frames are
        // copied, while framesWritten still grows by 20.
        const std::size_t kept = sound.samples.size() / 2;
        const std::size_t keep = kept < m_keepFrames ? std::min(frames, m_keepFrames - kept) : 0;
        sound.samples.insert(sound.samples.end(), samples, samples + keep * 2);
        sound.framesWritten += frames;
    }
    // Sleeps outside the lock, so a test thread can read Sounds or FramesOfLatest during the
    // pause.
    std::this_thread::sleep_for(std::chrono::microseconds(200));
    return true;
}

void RecordingSink::End(bool interrupted)
{
    std::lock_guard lock(m_mutex);
    // End with no Begin before it has no sound to mark and is ignored.
    if (m_sounds.empty())
        return;
    m_sounds.back().ended = true;
    m_sounds.back().interrupted = interrupted;
}

std::vector<RecordingSink::Sound> RecordingSink::Sounds() const
{
    std::lock_guard lock(m_mutex);
    return m_sounds;
}

std::size_t RecordingSink::FramesOfLatest() const
{
    std::lock_guard lock(m_mutex);
    return m_sounds.empty() ? 0 : m_sounds.back().framesWritten;
}

WaveOut::WaveOut(std::unique_ptr<WaveSink> sink) : m_sink(std::move(sink))
{
    // Run calls m_sink without checking it, so a null sink is replaced here.
    if (!m_sink)
        m_sink = MakeSilentSink();
    // Started last: Run reads m_sink and the other members from its first moment.
    m_thread = std::thread([this] { Run(); });
}

WaveOut::~WaveOut()
{
    {
        std::lock_guard lock(m_mutex);
        // Set under the lock, so Run cannot miss it between testing its wait predicate and
        // sleeping. Run also tests it between blocks, so even a looping sound ends within one
        // block.
        m_quit = true;
    }
    m_changed.notify_all();
    m_thread.join();
}

WaveOut& WaveOut::Instance()
{
    // The lambda runs once, on the first call. A function-local static is initialized only once
    // even when threads race, so the device is opened once.
    static WaveOut instance([] {
        std::unique_ptr<WaveSink> sink = OpenAlsaSink("default");
        if (!sink) {
            platform::win32::OutputDebugString(
                "WaveOut: no audio device could be opened; sounds play silently\n");
            sink = MakeSilentSink();
        }
        return sink;
    }());
    return instance;
}

int WaveOut::SetVolume(std::uint16_t left, std::uint16_t right)
{
    std::lock_guard lock(m_mutex);
    // Left goes in the low 16 bits and right in the high 16 bits: SetVolume(32767, 65535) stores
    // 0xFFFF7FFF.
    m_volume = std::uint32_t{left} | std::uint32_t{right} << 16;
    return 0;
}

std::uint32_t WaveOut::GetVolume() const
{
    std::lock_guard lock(m_mutex);
    return m_volume;
}

void WaveOut::Play(std::shared_ptr<const WaveClip> clip, bool loop)
{
    {
        std::lock_guard lock(m_mutex);
        // A request the player has not taken yet is overwritten, so only the latest serial is ever
        // played.
        m_request = std::move(clip);
        m_requestLoop = loop;
        ++m_requestSerial;
    }
    m_changed.notify_all();
}

void WaveOut::Stop()
{
    // Run skips a null clip before Begin, so this interrupts any sound playing and begins nothing.
    Play(nullptr, false);
}

bool WaveOut::IsPlaying() const
{
    std::lock_guard lock(m_mutex);
    // m_busy covers a sound being played; unequal serials cover a request that is stored but not
    // yet taken.
    return m_busy || m_doneSerial != m_requestSerial;
}

bool WaveOut::WaitIdle(std::chrono::milliseconds timeout) const
{
    std::unique_lock lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [this] { return !m_busy && m_doneSerial == m_requestSerial; });
}

void WaveOut::Run()
{
    std::vector<std::int16_t> block;
    std::unique_lock lock(m_mutex);
    for (;;) {
        m_changed.wait(lock, [this] { return m_quit || m_doneSerial != m_requestSerial; });
        if (m_quit)
            break;
        const std::uint64_t serial = m_requestSerial;
        // Moved out so the request slot holds no reference while the clip plays. The local pointer
        // keeps the clip alive even if the caller drops its own.
        const std::shared_ptr<const WaveClip> clip = std::move(m_request);
        const bool loop = m_requestLoop;
        m_busy = true;
        // Marked done as soon as it is taken. A later Play then makes the serials differ again,
        // and that is how the block loop notices it.
        m_doneSerial = serial;
        lock.unlock();

        // A null or empty clip, one that is neither mono nor stereo, or one with rate 0 never
        // reaches the sink, so nothing is recorded. A Begin that returns false skips End as well.
        if (clip && clip->FrameCount() > 0 && (clip->channels == 1 || clip->channels == 2) &&
            clip->sampleRate > 0 && m_sink->Begin(clip->sampleRate)) {
            const std::size_t frames = clip->FrameCount();
            const std::size_t blockFrames = BlockFrames(clip->sampleRate);
            // Two samples per frame, because the sink takes stereo whatever the clip's channel
            // count.
            block.resize(blockFrames * 2);
            std::size_t pos = 0;
            bool interrupted = false;
            for (;;) {
                std::uint32_t volume;
                {
                    std::lock_guard check(m_mutex);
                    if (m_quit || m_requestSerial != serial) {
                        interrupted = true;
                        break;
                    }
                    volume = m_volume;
                }
                // Tested after the interrupt check, so a looping clip still sees Stop at each
                // wrap. A one-shot clip ends here with interrupted false, which tells the sink to
                // play out the rest.
                if (pos == frames) {
                    if (!loop)
                        break;
                    pos = 0;
                }
                // The last block may be short: 300 frames at 8000 Hz, in blocks of 160, are
                // written as 160 and then 140.
                const std::size_t n = std::min(blockFrames, frames - pos);
                const std::uint32_t left = volume & 0xFFFFu, right = volume >> 16;
                for (std::size_t i = 0; i < n; ++i) {
                    const std::size_t frame = pos + i;
                    // Mono clips index by frame and give the same sample to both sides; stereo
                    // clips are interleaved left, right.
                    const std::int16_t l = clip->samples[frame * clip->channels];
                    const std::int16_t r = clip->channels == 2 ? clip->samples[frame * 2 + 1] : l;
                    block[i * 2] = ApplyGain(l, left);
                    block[i * 2 + 1] = ApplyGain(r, right);
                }
                // A failed write ends the sound, but End is still called, with interrupted false.
                if (!m_sink->Write(block.data(), n))
                    break;
                pos += n;
            }
            m_sink->End(interrupted);
        }

        lock.lock();
        m_busy = false;
        // Wakes WaitIdle callers. Run's own wait predicate then catches any request that arrived
        // during playback.
        m_changed.notify_all();
    }
}

} // namespace platform::mmsystem
