/*
 * Tests for SoundManager, playing through a WaveOut that writes into a RecordingSink, so each
 * played sound's frames, rate and interruption can be read back. SoundFixture clears the sounds
 * folder and the stored master volume before each test. Tone builds mono 16-bit wave bytes, which
 * the tests write into the "sounds" folder the manager loads from. The last test runs the
 * process-wide manager in a child process to check the exit-time volume save.
 */
#include "client/services/SoundManager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <memory>

#include "client/base/Settings.h"
#include "client/services/tests/support/ServicesTestSupport.h"
#include "platform/mmsystem/WaveOut.h"
#include "platform/mmsystem/tests/support/WaveBytes.h"
#include "platform/paths/tests/support/WaitUntil.h"

namespace korvanth::client::test {

using platform::mmsystem::RecordingSink;
using platform::mmsystem::WaveOut;
using platform::paths::test::WaitBound;
using platform::paths::test::WaitUntil;

namespace {

// A mono 16-bit sound of `frames` frames of one value.
std::string Tone(unsigned rate, int frames, int value = 1000)
{
    std::vector<std::int16_t> samples(static_cast<std::size_t>(frames), static_cast<std::int16_t>(value));
    return ::platform::mmsystem::test::MakeWave(rate, 1, 16, ::platform::mmsystem::test::Le16(samples));
}

struct SoundFixture : ::testing::Test {
    // Non-owning pointer to the sink that `out` owns; valid for as long as `out` lives.
    RecordingSink* sink = nullptr;
    std::unique_ptr<WaveOut> out;

    void SetUp() override
    {
        std::filesystem::remove_all(WorkFolder() / "sounds");
        Settings::Instance().DeleteKey(SETTINGS_SOUND, "MasterVolume");
        auto owned = std::make_unique<RecordingSink>();
        sink = owned.get();
        // The WaveOut takes ownership of the sink; `sink` keeps only a view of it.
        out = std::make_unique<WaveOut>(std::move(owned));
    }
};

} // namespace

TEST_F(SoundFixture, MasterVolumeIsClampedAppliedAndSaved)
{
    // A missing key gives 0.5. Stored values above 1 are clamped to 1, and negative, unparsable or
    // NaN values become 0. The volume word holds the same 16-bit level in both halves, the volume
    // times 65535 rounded down: 0.25 gives 16383, which is 0x3FFF.
    struct Case {
        const char* stored;  // nullptr: no key
        float volume;
        std::uint32_t word;
        const char* saved;
    } cases[] = {
        {nullptr, 0.5f, 0x7FFF7FFFu, "0.500000"},
        {"1.7", 1.0f, 0xFFFFFFFFu, "1.000000"},
        {"-1", 0.0f, 0u, "0.000000"},
        {"abc", 0.0f, 0u, "0.000000"},
        {"nan", 0.0f, 0u, "0.000000"},
        {"0.25", 0.25f, 0x3FFF3FFFu, "0.250000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored ? c.stored : "(missing)");
        if (c.stored)
            Settings::Instance().WriteString(SETTINGS_SOUND, "MasterVolume", c.stored);
        else
            Settings::Instance().DeleteKey(SETTINGS_SOUND, "MasterVolume");
        CapturedLog log;
        {
            SoundManager manager(*out);
            EXPECT_TRUE(manager.Init());
            EXPECT_EQ(manager.GetMasterVolume(), c.volume);
            EXPECT_EQ(out->GetVolume(), c.word);
        }
        EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_SOUND, "MasterVolume"), c.saved);
        EXPECT_EQ(log.Text(), "SoundManager Initialized successfully.\n");
    }

    SoundManager manager(*out);
    manager.Init();
    CapturedLog log;
    // NaN becomes 0, and 2 is clamped to 1 (word 0xFFFFFFFF). 0.75 times 65535 is 49151.25, giving
    // 0xBFFF in each half.
    manager.SetMasterVolume(std::numeric_limits<float>::quiet_NaN());
    EXPECT_EQ(manager.GetMasterVolume(), 0.0f);
    manager.SetMasterVolume(2.0f);
    EXPECT_EQ(out->GetVolume(), 0xFFFFFFFFu);
    manager.SetMasterVolume(0.75f);
    EXPECT_EQ(out->GetVolume(), 0xBFFFBFFFu);
    EXPECT_EQ(log.Text(), "") << "setting the volume logs nothing on success";
    manager.SaveMasterVolume();
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_SOUND, "MasterVolume"), "0.750000");
}

TEST_F(SoundFixture, UninitialisedManagerNeitherPlaysNorOverwritesTheVolume)
{
    Settings::Instance().WriteString(SETTINGS_SOUND, "MasterVolume", "0.8");
    WriteAll(WorkFolder() / "sounds" / "ding.wav", Tone(8000, 100));
    CapturedLog log;
    {
        // Without Init, the call fails with a log line, and destruction leaves the stored "0.8"
        // unchanged, not even reformatted.
        SoundManager manager(*out);
        EXPECT_FALSE(manager.PlaySoundFile("ding.wav", false));
        EXPECT_EQ(log.Text(), "Error: PlaySoundFile called before initializing SoundManager\n");
    }
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_SOUND, "MasterVolume"), "0.8");
    EXPECT_TRUE(sink->Sounds().empty());
}

TEST_F(SoundFixture, ClipsAreLoadedOnceByLowerCasedName)
{
    // The file's own name is mixed case; the manager asks for the lower-cased one.
    WriteAll(WorkFolder() / "sounds" / "Ding.WAV", Tone(8000, 160));
    SoundManager manager(*out);
    manager.Init();
    // The clip is kept under the lower-cased name. After the file is deleted, the second request,
    // spelled differently, still plays the kept 160 frames.
    EXPECT_TRUE(manager.PlaySoundFile("Ding.WAV", false));
    ASSERT_TRUE(out->WaitIdle(WaitBound));
    std::filesystem::remove(WorkFolder() / "sounds" / "Ding.WAV");
    EXPECT_TRUE(manager.PlaySoundFile("ding.wav", false)) << "the second call plays the kept clip";
    ASSERT_TRUE(out->WaitIdle(WaitBound));

    auto sounds = sink->Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].framesWritten, 160u);
    EXPECT_EQ(sounds[1].framesWritten, 160u);

    SoundClip clip;
    // An empty name loads successfully but holds no wave. A clip's path is "sounds//" plus the
    // lower-cased name.
    EXPECT_TRUE(clip.Load(""));
    EXPECT_FALSE(clip.HasWave());
    WriteAll(WorkFolder() / "sounds" / "Ding.WAV", Tone(8000, 10));
    EXPECT_TRUE(clip.Load("ding.wav"));
    EXPECT_EQ(clip.GetPath(), "sounds//ding.wav");
}

TEST_F(SoundFixture, MissingOrBrokenFilesFailEveryTime)
{
    WriteAll(WorkFolder() / "sounds" / "broken.wav", "RIFF\x10\0\0\0WAVEfmt ");
    SoundManager manager(*out);
    manager.Init();
    CapturedLog log;
    // Failures are not kept: each call tries the file again and logs again.
    EXPECT_FALSE(manager.PlaySoundFile("Nope.wav", false));
    EXPECT_FALSE(manager.PlaySoundFile("nope.wav", false));
    EXPECT_FALSE(manager.PlaySoundFile("broken.wav", true));
    // The error lines carry no newline, so this text follows the last one directly.
    DebugLog::Instance() << "next line" << std::endl;
    EXPECT_EQ(log.Text(), "Error loading: nope.wavError loading: nope.wavError loading: broken.wavnext line\n");

    // A file that appears later is loaded by the next call.
    WriteAll(WorkFolder() / "sounds" / "nope.wav", Tone(8000, 20));
    EXPECT_TRUE(manager.PlaySoundFile("nope.wav", false));
    EXPECT_TRUE(out->WaitIdle(WaitBound));
}

TEST_F(SoundFixture, MutedManagerLoadsAndPlaysNothing)
{
    SoundManager manager(*out);
    manager.Init();
    // While muted, playing returns true without loading, logging or sending anything to the sink.
    // After unmuting, the missing file fails.
    manager.SetMuted(true);
    CapturedLog log;
    EXPECT_TRUE(manager.PlaySoundFile("missing.wav", false));
    EXPECT_EQ(log.Text(), "");
    manager.SetMuted(false);
    EXPECT_FALSE(manager.PlaySoundFile("missing.wav", false));
    EXPECT_TRUE(sink->Sounds().empty());
}

TEST_F(SoundFixture, NewSoundReplacesLoopingOne)
{
    WriteAll(WorkFolder() / "sounds" / "loop.wav", Tone(8000, 200));
    WriteAll(WorkFolder() / "sounds" / "once.wav", Tone(16000, 300));
    SoundManager manager(*out);
    manager.Init();
    ASSERT_TRUE(manager.PlaySoundFile("loop.wav", true));
    // 600 frames is three passes of the 200-frame tone, which shows the loop repeats before the
    // next sound replaces it.
    ASSERT_TRUE(WaitUntil([&] { return sink->FramesOfLatest() >= 600; }, "the looping sound repeats"));
    ASSERT_TRUE(manager.PlaySoundFile("once.wav", false));
    ASSERT_TRUE(out->WaitIdle(WaitBound));

    auto sounds = sink->Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_TRUE(sounds[0].interrupted);
    EXPECT_GE(sounds[0].framesWritten, 600u);
    EXPECT_FALSE(sounds[1].interrupted);
    // The replacement plays all of its 300 frames at its own rate, and the looping sound is marked
    // interrupted.
    EXPECT_EQ(sounds[1].sampleRate, 16000u);
    EXPECT_EQ(sounds[1].framesWritten, 300u);
}

// The process-wide manager is built before the settings service (as at
// start-up, where the first sound may come before any setting is read), so
// the settings service would be destroyed first at exit. The volume must
// still be saved, through a living settings object.
TEST(SoundManagerProcess, SavesVolumeAtExitBeforeSettingsGoAway)
{
    // Nothing here may touch the settings service before the child's manager.
    std::filesystem::remove(WorkFolder() / "korvanth.ini");
    // The block runs in a child process. std::exit runs static destructors there, so the manager's
    // save reaches the settings file before the child ends.
    EXPECT_EXIT(
        {
            SoundManager& manager = SoundManager::Instance();
            manager.Init();
            manager.SetMasterVolume(0.625f);
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    // Read in the parent, from the file the child left behind.
    EXPECT_EQ(Settings::Instance().ReadString(SETTINGS_SOUND, "MasterVolume"), "0.625000");
}

} // namespace korvanth::client::test
