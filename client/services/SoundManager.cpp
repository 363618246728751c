#include "client/services/SoundManager.h"

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "client/base/DebugLog.h"
#include "client/base/Settings.h"
#include "platform/mmsystem/WaveOut.h"
#include "platform/paths/Paths.h"
#include "platform/paths/TextRules.h"

namespace korvanth::client {

bool SoundClip::Load(const std::string& name)
{
    if (name.empty())
        return true;
    m_wave.reset();
    m_path = "sounds//" + name;
    // The path module finds the file whatever the case of its name on disk.
    if (std::optional<std::string> bytes = platform::paths::ReadFile(m_path)) {
        if (auto clip = platform::mmsystem::ParseWave(*bytes)) {
            m_wave = std::make_shared<const platform::mmsystem::WaveClip>(std::move(*clip));
            return true;
        }
    }
    // No line end: the text joins the next line of the log.
    DebugLog::Instance() << "Error loading: " << name;
    m_path.clear();
    return false;
}

namespace {

SoundManager* g_processManager = nullptr;

void SaveProcessVolume()
{
    if (g_processManager)
        g_processManager->SaveMasterVolume();
}

} // namespace

SoundManager& SoundManager::Instance()
{
    static SoundManager manager(platform::mmsystem::WaveOut::Instance());
    g_processManager = &manager;
    return manager;
}

SoundManager::SoundManager(platform::mmsystem::WaveOut& waveOut) : m_waveOut(waveOut) {}

SoundManager::~SoundManager()
{
    SaveMasterVolume();
    if (g_processManager == this)
        g_processManager = nullptr;
}

bool SoundManager::Init()
{
    ApplyVolume(Settings::Instance().ReadFloat(SETTINGS_SOUND, "MasterVolume", 0.5f));
    DebugLog::Instance() << "SoundManager Initialized successfully." << std::endl;
    if (!m_initialised && g_processManager == this) {
        // The settings service was built before this point, so a step
        // registered now runs before it is destroyed at exit; the manager
        // itself may have been built earlier and would outlive it.
        std::atexit(SaveProcessVolume);
    }
    m_initialised = true;
    return true;
}

bool SoundManager::PlaySoundFile(const std::string& name, bool loop)
{
    if (!m_initialised) {
        DebugLog::Instance() << "Error: PlaySoundFile called before initializing SoundManager" << std::endl;
        return false;
    }
    if (m_muted)
        return true;

    const std::string key = platform::paths::ToLowerCase(name);
    auto found = m_clips.find(key);
    if (found == m_clips.end()) {
        auto clip = std::make_unique<SoundClip>();
        clip->Load(key);
        if (!clip->HasWave())
            return false;  // not kept: the next call tries again
        found = m_clips.emplace(key, std::move(clip)).first;
    }
    m_waveOut.Play(found->second->GetWave(), loop);
    return true;
}

void SoundManager::SetMasterVolume(float volume)
{
    ApplyVolume(volume);
}

void SoundManager::ApplyVolume(float volume)
{
    if (!(volume >= 0.0f))
        volume = 0.0f;  // negative or not a number
    if (volume > 1.0f)
        volume = 1.0f;
    m_masterVolume = volume;
    const auto level = static_cast<std::uint16_t>(volume * 65535.0f);
    if (m_waveOut.SetVolume(level, level) != 0)
        DebugLog::Instance() << "Error: Cant set master volume!" << std::endl;
}

void SoundManager::SaveMasterVolume()
{
    // A manager that never read the volume has nothing to save, and writing
    // its 0 would overwrite the user's choice.
    if (!m_initialised || m_saved)
        return;
    m_saved = true;
    Settings::Instance().WriteFloat(SETTINGS_SOUND, "MasterVolume", m_masterVolume);
}

} // namespace korvanth::client
