#pragma once
// What the configuration window and the avatar chooser need in a test: their
// skin pictures, content folders and sounds, all generated below the work
// folder; a sound manager on a recording device; and a client that records
// what the GUI asks of it.

#include <memory>
#include <string>
#include <vector>

#include "chat/ChatPorts.h"
#include "gui/GuiPorts.h"

namespace platform::mmsystem {
class RecordingSink;
class WaveOut;
} // namespace platform::mmsystem

namespace korvanth::client {
class SoundManager;
}

namespace korvanth::gui::test {

// Sizes of the generated pictures: 16 x 16 buttons, a 200 x 10 track, a
// 20 x 16 thumb, 30 x 30 avatar pictures.
inline constexpr int ButtonSize = 16;
inline constexpr int TrackWidth = 200, TrackHeight = 10, ThumbWidth = 20, ThumbHeight = 16;
inline constexpr int AvatarPictureSize = 30;
// The configuration window is 360 x 300 (a 30-pixel top piece), the chooser
// 160 x 178 (a 26-pixel top piece).
inline constexpr int ConfigWidth = 360, ConfigHeight = 300;
inline constexpr int ChooserWidth = 160, ChooserHeight = 178;

// The pulldown button, the sliders' track and thumb, the three buttons of
// the configuration window and their highlights, the borders of both
// windows and the sixteen avatar pictures with their highlights.
void WriteConfigSkins();
// Only the pulldown button, the tracks and the thumb.
void WriteControlSkins();

// A content file below the work folder (`relativePath` such as
// "avatars/01_ann/01_ann.tnx"), with a "desc.txt" beside it holding
// `description` when one is given.
void WriteContentFile(const std::string& relativePath, const char* description = nullptr);
// Scenes alpha ("Alpha Park"), beach (no description) and city ("City
// Lights"); avatars 01_ann ("Ann"), 01_bob ("Bob"), 01_cid (no description),
// 02_dan ("Dan", never listed), 01_eve ("Eve"), 01_fay ("Fay").
void WriteStandardContent();
// The path the directory walk gives for a file below the scenes or avatars
// folder: the folder as the program knows it, then each name upper-cased
// after a '\' ("01_ann/01_ann.tnx" -> "<avatars folder>\01_ANN\01_ANN.TNX").
std::string ScenePath(const std::string& belowScenes);
std::string AvatarPath(const std::string& belowAvatars);

// "sounds/Left Click.wav" and "sounds/Error.wav", told apart by their rates.
inline constexpr unsigned LeftClickRate = 11025, ErrorRate = 22050;
void WriteConfigSounds();

// A sound manager on a recording device, initialised, installed as
// GuiPorts::Sound() while it lives.
class RecordedSound {
public:
    RecordedSound();
    ~RecordedSound();
    RecordedSound(const RecordedSound&) = delete;
    RecordedSound& operator=(const RecordedSound&) = delete;

    client::SoundManager& Manager() { return *m_manager; }
    // The sample rates of the sounds begun so far, oldest first.
    std::vector<unsigned> Begun() const;

private:
    platform::mmsystem::RecordingSink* m_sink;
    std::unique_ptr<platform::mmsystem::WaveOut> m_out;
    std::unique_ptr<client::SoundManager> m_manager;
};

// The 3D client as the GUI reaches it, through its shell port and the chat
// module's scene hooks: every call is written to `timeline` ("LogOut(false)",
// "LoadScene(<path>) scene=<[Chat] scene at the time>", ...). The camera-cut
// mode read back is the one last set.
struct RecordingClient : QuietClientShell, chat::SceneHooksPort {
    std::vector<std::string> timeline;

    void SwitchConversation(Conversation&) override {}
    int cameraCuts = 3;
    float dayNightSpeed = 0.3f;

    void LogOut(bool keepRoster) override;
    bool LoadScene(const std::string& path) override;
    bool LoadAvatar(const std::string& path, bool keepPosition, bool remote) override;
    void RelayoutBuddyMeshes() override;
    void SetCameraCuts(int mode) override;
    float GetDayNightSpeed() override { return dayNightSpeed; }
    void SetDayNightSpeed(float speed) override;

    void SetRemoteAvatarTarget(float, float) override {}
    void PlayRemoteEmoticon(const std::string&) override {}
    void NotifyBuddyAvatarChanged(const chat::Buddy&) override {}
    void UpdateConversationType(const chat::Buddy* buddy) override;
    void NotifyBuddyStatusChanged(const chat::Buddy&) override {}
    void RefreshBuddyWindow() override {}
    void StartCutCamera() override {}
    int GetCameraCuts() override { return cameraCuts; }
};

// The content port as the program's adapter does it: the folders of the
// running program and the [Chat] "scene" and "avatar" settings.
struct SettingsContent : chat::ContentPathsPort {
    std::string GetAvatarsFolder() override;
    std::string GetScenesFolder() override;
    std::string GetAvatarSetting() override;
    std::string GetSceneSetting() override;
    std::string GetBuddyAvatarFile(const std::string& jid) override;
    std::string GetDefaultScene() override;
};

} // namespace korvanth::gui::test
