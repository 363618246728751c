#pragma once
// The client's sounds: the wave-out master volume (kept in [Sound]
// "MasterVolume"), every wave file of the "sounds" folder loaded once and
// kept, and playback without waiting unless sound is muted.

#include <map>
#include <memory>
#include <string>

#include "platform/mmsystem/WaveFile.h"

namespace platform::mmsystem {
class WaveOut;
}

namespace korvanth::client {

// One loaded wave file.
class SoundClip {
public:
    // Loads "sounds" + "//" + name relative to the working folder. An empty
    // name loads nothing and succeeds; a missing or invalid file logs
    // "Error loading: " + name (no line end) and fails.
    bool Load(const std::string& name);

    bool HasWave() const { return m_wave != nullptr; }
    const std::shared_ptr<const platform::mmsystem::WaveClip>& GetWave() const { return m_wave; }
    // "" when nothing is loaded.
    const std::string& GetPath() const { return m_path; }

private:
    std::shared_ptr<const platform::mmsystem::WaveClip> m_wave;
    std::string m_path;
};

class SoundManager {
public:
    // The process-wide service on the process-wide wave-out device. Its
    // master volume is saved before the settings service goes away at exit.
    static SoundManager& Instance();

    // A manager of its own on `waveOut` (which must outlive it); it saves the
    // master volume when destroyed, once initialised.
    explicit SoundManager(platform::mmsystem::WaveOut& waveOut);
    ~SoundManager();
    SoundManager(const SoundManager&) = delete;
    SoundManager& operator=(const SoundManager&) = delete;

    // Reads and applies the master volume; always true.
    bool Init();
    // Plays "sounds//<lower-cased name>" (loaded once), looping when `loop`.
    // False before Init and when the file cannot be loaded; true while muted
    // (nothing is loaded or played).
    bool PlaySoundFile(const std::string& name, bool loop);
    // Clamps to 0..1 (NaN counts as 0), stores and applies the volume.
    void SetMasterVolume(float volume);
    float GetMasterVolume() const { return m_masterVolume; }

    bool IsMuted() const { return m_muted; }
    void SetMuted(bool muted) { m_muted = muted; }
    bool IsInitialised() const { return m_initialised; }

    // Writes the master volume to the settings (once); the destructor and
    // the process-exit step call it.
    void SaveMasterVolume();

private:
    void ApplyVolume(float volume);

    platform::mmsystem::WaveOut& m_waveOut;
    bool m_initialised = false;
    bool m_saved = false;
    float m_masterVolume = 0.0f;
    bool m_muted = false;
    std::map<std::string, std::unique_ptr<SoundClip>> m_clips;
};

} // namespace korvanth::client
