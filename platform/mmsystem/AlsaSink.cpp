#include <alsa/asoundlib.h>

#include <cstdarg>
#include <mutex>

#include "platform/mmsystem/WaveOut.h"
#include "platform/win32/DebugOutput.h"

namespace platform::mmsystem {
namespace {

// ALSA prints its own complaints to stderr (a missing card, for instance);
// the sink reports failures itself.
void QuietAlsaErrors(const char*, int, const char*, int, const char*, ...) {}

void SilenceAlsaOnce()
{
    static std::once_flag once;
    std::call_once(once, [] { snd_lib_error_set_handler(QuietAlsaErrors); });
}

snd_pcm_t* OpenPcm(const std::string& device, int* error)
{
    snd_pcm_t* pcm = nullptr;
    // Opened without blocking so that a device held by another program fails
    // at once instead of hanging the player; writes then block as usual.
    *error = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (*error < 0)
        return nullptr;
    snd_pcm_nonblock(pcm, 0);
    return pcm;
}

class AlsaSink : public WaveSink {
public:
    explicit AlsaSink(std::string device) : m_device(std::move(device)) {}
    ~AlsaSink() override { Close(); }

    bool Begin(unsigned sampleRate) override
    {
        Close();
        int error = 0;
        m_pcm = OpenPcm(m_device, &error);
        if (m_pcm) {
            // 16-bit stereo at the sound's own rate; ALSA's plug layer converts
            // to what the hardware takes. 100 ms of buffering.
            error = snd_pcm_set_params(m_pcm, SND_PCM_FORMAT_S16, SND_PCM_ACCESS_RW_INTERLEAVED, 2,
                                       sampleRate, 1, 100000);
            if (error < 0)
                Close();
        }
        if (!m_pcm) {
            if (!m_reported) {
                m_reported = true;
                platform::win32::OutputDebugString("WaveOut: cannot play on \"" + m_device + "\": " +
                                                   snd_strerror(error) + "\n");
            }
            return false;
        }
        return true;
    }

    bool Write(const std::int16_t* samples, std::size_t frames) override
    {
        while (frames > 0 && m_pcm) {
            snd_pcm_sframes_t written = snd_pcm_writei(m_pcm, samples, frames);
            if (written < 0) {
                // Underruns and suspends are recovered; anything else ends the sound.
                if (snd_pcm_recover(m_pcm, static_cast<int>(written), 1) < 0)
                    return false;
                continue;
            }
            samples += written * 2;
            frames -= static_cast<std::size_t>(written);
        }
        return m_pcm != nullptr;
    }

    void End(bool interrupted) override
    {
        if (!m_pcm)
            return;
        if (interrupted)
            snd_pcm_drop(m_pcm);
        else
            snd_pcm_drain(m_pcm);
        Close();
    }

private:
    void Close()
    {
        if (m_pcm) {
            snd_pcm_close(m_pcm);
            m_pcm = nullptr;
        }
    }

    std::string m_device;
    snd_pcm_t* m_pcm = nullptr;
    bool m_reported = false;
};

} // namespace

std::unique_ptr<WaveSink> OpenAlsaSink(const std::string& device)
{
    SilenceAlsaOnce();
    // Probe the device now so that callers can fall back at once; each sound
    // opens it again for its own rate and releases it when done.
    int error = 0;
    snd_pcm_t* pcm = OpenPcm(device, &error);
    if (!pcm)
        return nullptr;
    snd_pcm_close(pcm);
    return std::make_unique<AlsaSink>(device);
}

} // namespace platform::mmsystem
