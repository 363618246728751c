/*
 * Generates the pictures, content files and sounds that the configuration and avatar-chooser tests
 * read, all below the work folder, and builds the backslash paths those tests expect back.
 * RecordedSound puts a sound manager on a WaveOut whose sink records each sound begun, and
 * installs that manager as the GUI's sound port for its lifetime. RecordingClient appends one text
 * entry per call to `timeline`, reading the [Chat] setting at the moment of the call.
 * SettingsContent forwards each question to the running program's resource paths or settings.
 */
#include "gui/tests/support/ConfigFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "client/base/Settings.h"
#include "client/services/ResourcePaths.h"
#include "client/services/SoundManager.h"
#include "gui/AvatarChooserDialog.h"
#include "gui/tests/support/GuiTestSupport.h"
#include "gui/tests/support/SkinFixtures.h"
#include "platform/mmsystem/WaveOut.h"
#include "platform/mmsystem/tests/support/WaveBytes.h"
#include "platform/paths/TextRules.h"

namespace korvanth::gui::test {

namespace {

constexpr Rgba Navy{20, 30, 90, 255}, Grey{150, 150, 150, 255}, DarkGrey{90, 90, 90, 255}, Orange{240, 140, 20, 255},
    Red{200, 40, 40, 255}, Green{40, 170, 60, 255}, Blue{40, 90, 210, 255}, Yellow{240, 220, 40, 255};

void WriteFile(const std::filesystem::path& path, const std::string& bytes)
{
    std::filesystem::create_directories(path.parent_path());
    // Binary mode keeps the bytes exactly as given, so the "\r\n" endings of a description stay on
    // disk.
    std::ofstream(path, std::ios::binary) << bytes;
}

// A button of one colour with a lighter highlight, its top-left pixel
// transparent in the highlight.
void WriteButton(const std::string& name, Rgba colour)
{
    WriteSkin(name + ".tga", TestPicture(ButtonSize, ButtonSize, colour));
    // The highlight adds 60 to each channel and caps it at 255: Red {200,40,40} becomes
    // {255,100,100}, and Blue {40,90,210} becomes {100,150,255}.
    const Rgba lit{static_cast<std::uint8_t>(std::min(255, colour.r + 60)),
                   static_cast<std::uint8_t>(std::min(255, colour.g + 60)),
                   static_cast<std::uint8_t>(std::min(255, colour.b + 60)), 255};
    // Only the highlight gets the transparent top-left pixel; the plain picture is fully opaque.
    WriteSkin(name + "_HL.tga", TestPicture(ButtonSize, ButtonSize, lit).Set(0, 0, Clear));
}

// The folder as the program knows it, then each name of `relative`
// upper-cased after a '\'.
std::string WalkPath(const std::string& folder, const std::string& relative)
{
    std::string path = folder;
    std::stringstream names(relative);
    std::string name;
    // Splits `relative` at each '/', and each part gets a '\' and upper-casing: "city/city.tnx"
    // gives the scenes folder followed by "\CITY\CITY.TNX".
    while (std::getline(names, name, '/'))
        path.append("\\").append(platform::paths::ToUpperCase(name));
    return path;
}

std::string Wave(unsigned rate)
{
    // 200 mono 16-bit samples, all 1000, written little-endian; only the rate differs between the
    // generated sounds, which is how Begun tells them apart.
    const std::vector<std::int16_t> samples(200, 1000);
    return platform::mmsystem::test::MakeWave(rate, 1, 16, platform::mmsystem::test::Le16(samples));
}

} // namespace

void WriteControlSkins()
{
    // A drop button with a darker arrow.
    TestPicture button(ButtonSize, ButtonSize, Grey);
    // The arrow is drawn as narrowing rows 8, 6, 4 and 2 pixels wide, each starting one pixel
    // further right and one lower, which keeps them centred.
    for (int row = 0; row < 5; ++row)
        button.Fill(4 + row, 6 + row, 8 - 2 * row, 1, DarkGrey);
    WriteSkin("BTN_PullDown.tga", button);
    // The tracks carry a two-pixel darker band at rows 4 and 5; the "_DN" variant uses blue and
    // navy in place of the greys.
    WriteSkin("SLD_Slider.tga", TestPicture(TrackWidth, TrackHeight, Grey).Fill(0, 4, TrackWidth, 2, DarkGrey));
    WriteSkin("SLD_Slider_DN.tga", TestPicture(TrackWidth, TrackHeight, Blue).Fill(0, 4, TrackWidth, 2, Navy));
    // The thumb's dark stripe covers columns 9 and 10, the middle of its 20-pixel width.
    WriteSkin("SLD_Thumb.tga", TestPicture(ThumbWidth, ThumbHeight, Orange).Fill(9, 0, 2, ThumbHeight, DarkGrey));
}

void WriteConfigSkins()
{
    WriteControlSkins();
    WriteButton("BTN_About_Close", Red);
    WriteButton("BTN_CFG_Ok", Green);
    WriteButton("BTN_PickAvatar", Blue);
    // Heights add up to the window: a 30-pixel top, 250-pixel sides and a 20-pixel bottom make
    // ConfigHeight 300; for the chooser, 26 + 140 + 12 give 178.
    WriteBorderSet("BDR_CFG_", {TestPicture(8, 250, Navy), TestPicture(ConfigWidth, 30, Navy),
                                TestPicture(8, 250, Navy), TestPicture(ConfigWidth, 20, Navy)});
    WriteBorderSet("BDR_AVT_", {TestPicture(6, 140, Navy), TestPicture(ChooserWidth, 26, Navy),
                                TestPicture(6, 140, Navy), TestPicture(ChooserWidth, 12, Navy)});
    for (int k = 0; k < AvatarPictureCount; ++k) {
        // A face of its own colour: k in the red, row in the green channel.
        const Rgba skin{static_cast<std::uint8_t>(60 + 12 * k), static_cast<std::uint8_t>(100 + 30 * (k / 4)), 160,
                        255};
        TestPicture face(AvatarPictureSize, AvatarPictureSize, skin);
        face.Fill(8, 9, 4, 4, Navy).Fill(18, 9, 4, 4, Navy).Fill(9, 20, 12, 2, DarkGrey);
        const AvatarPicture picture = AvatarPicture::For(k);
        WriteSkin(picture.texture, face);
        // Fill changes `face` itself, so the plain picture must be written first; the highlight is
        // that face with a yellow two-pixel top band and a transparent corner.
        WriteSkin(picture.highlight, face.Fill(0, 0, AvatarPictureSize, 2, Yellow).Set(0, 0, Clear));
    }
}

void WriteContentFile(const std::string& relativePath, const char* description)
{
    const std::filesystem::path path = WorkFolder() / relativePath;
    // The file holds only "Tnx"; a "desc.txt" is written beside it only when a description is
    // given, otherwise none exists.
    WriteFile(path, "Tnx");
    if (description != nullptr)
        WriteFile(path.parent_path() / "desc.txt", description);
}

void WriteStandardContent()
{
    // The names mix upper and lower case, and the descriptions mix "\n" and "\r\n" endings.
    WriteContentFile("scenes/alpha/alpha.tnx", "Alpha Park\n");
    WriteContentFile("scenes/Beach/Beach.TNX");
    WriteContentFile("scenes/city/city.tnx", "City Lights\r\nsecond line\r\n");
    WriteContentFile("avatars/01_ann/01_ann.tnx", "Ann\n");
    WriteContentFile("avatars/01_bob/01_Bob.tnx", "Bob\n");
    WriteContentFile("avatars/01_cid/01_cid.tnx");
    WriteContentFile("avatars/02_dan/02_dan.tnx", "Dan\n");
    WriteContentFile("avatars/01_eve/01_eve.tnx", "Eve\n");
    WriteContentFile("avatars/01_fay/01_fay.tnx", "Fay\n");
}

std::string ScenePath(const std::string& belowScenes)
{
    return WalkPath(client::ResourcePaths::Instance().GetScenesFolder(), belowScenes);
}

std::string AvatarPath(const std::string& belowAvatars)
{
    return WalkPath(client::ResourcePaths::Instance().GetAvatarsFolder(), belowAvatars);
}

void WriteConfigSounds()
{
    WriteFile(WorkFolder() / "sounds" / "Left Click.wav", Wave(LeftClickRate));
    WriteFile(WorkFolder() / "sounds" / "Error.wav", Wave(ErrorRate));
}

RecordedSound::RecordedSound()
{
    // The raw pointer is taken before ownership of the sink moves into the WaveOut, so Begun can
    // still read the recorded sounds.
    auto sink = std::make_unique<platform::mmsystem::RecordingSink>();
    m_sink = sink.get();
    m_out = std::make_unique<platform::mmsystem::WaveOut>(std::move(sink));
    // The manager is built on `*m_out`, so the WaveOut must outlive it.
    m_manager = std::make_unique<client::SoundManager>(*m_out);
    m_manager->Init();
    GuiPorts::Install(m_manager.get());
}

// The port is cleared first so the GUI no longer reaches the manager, then the manager is freed
// before the WaveOut it uses.
RecordedSound::~RecordedSound()
{
    GuiPorts::Install(static_cast<client::SoundManager*>(nullptr));
    m_manager.reset();
    m_out.reset();
}

std::vector<unsigned> RecordedSound::Begun() const
{
    std::vector<unsigned> rates;
    // One rate per recorded sound, in the order the sink keeps them.
    for (const auto& sound : m_sink->Sounds())
        rates.push_back(sound.sampleRate);
    return rates;
}

namespace {

std::string ChatSetting(const char* key)
{
    // Read fresh on each call, so an entry shows the setting as it stood when the call was made.
    return client::Settings::Instance().ReadString(client::SETTINGS_CHAT, key);
}

const char* Flag(bool value)
{
    return value ? "true" : "false";
}

} // namespace

void RecordingClient::LogOut(bool keepRoster)
{
    timeline.push_back(std::string("LogOut(") + Flag(keepRoster) + ")");
}

bool RecordingClient::LoadScene(const std::string& path)
{
    // Appending the scene setting lets a test see whether the setting was written before or after
    // the load was asked for.
    timeline.push_back("LoadScene(" + path + ") scene=" + ChatSetting("scene"));
    return true;
}

bool RecordingClient::LoadAvatar(const std::string& path, bool keepPosition, bool remote)
{
    timeline.push_back("LoadAvatar(" + path + ", keep=" + Flag(keepPosition) + ", remote=" + Flag(remote) +
                       ") avatar=" + ChatSetting("avatar"));
    return true;
}

void RecordingClient::RelayoutBuddyMeshes()
{
    timeline.push_back("RelayoutBuddyMeshes");
}

void RecordingClient::SetCameraCuts(int mode)
{
    // The mode is stored as well as recorded, so GetCameraCuts returns the last value set.
    cameraCuts = mode;
    timeline.push_back("SetCameraCuts(" + std::to_string(mode) + ")");
}

void RecordingClient::SetDayNightSpeed(float speed)
{
    dayNightSpeed = speed;
    char text[32];
    // Four decimals keep the entry fixed: 0.3f is written as "SetDayNightSpeed(0.3000)".
    std::snprintf(text, sizeof text, "%.4f", speed);
    timeline.push_back(std::string("SetDayNightSpeed(") + text + ")");
}

void RecordingClient::UpdateConversationType(const chat::Buddy* buddy)
{
    // Only whether a buddy was passed is recorded, not which one.
    timeline.push_back(buddy == nullptr ? "UpdateConversationType(current)" : "UpdateConversationType(buddy)");
}

// Each of these getters forwards to the program's own source, so the fixture sees the same folders
// and settings the program uses.
std::string SettingsContent::GetAvatarsFolder()
{
    return client::ResourcePaths::Instance().GetAvatarsFolder();
}

std::string SettingsContent::GetScenesFolder()
{
    return client::ResourcePaths::Instance().GetScenesFolder();
}

std::string SettingsContent::GetAvatarSetting()
{
    return ChatSetting("avatar");
}

std::string SettingsContent::GetSceneSetting()
{
    return ChatSetting("scene");
}

std::string SettingsContent::GetBuddyAvatarFile(const std::string& jid)
{
    return client::ResourcePaths::Instance().GetBuddyAvatarFile(jid);
}

std::string SettingsContent::GetDefaultScene()
{
    return client::ResourcePaths::Instance().GetDefaultScene();
}

} // namespace korvanth::gui::test
