/*
 * Drives WaveOut through a RecordingSink to check that a new request replaces the current one,
 * that Stop interrupts, that destruction ends the thread, that gain applies per channel and that
 * unplayable clips are skipped. Waits go through WaitUntil or WaitIdle, each bounded by WaitBound.
 * The WaveOutAlsa tests play through real ALSA PCMs: the null device, the file plugin and the
 * process-wide default.
 */
#include "platform/mmsystem/WaveOut.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>

#include "platform/paths/tests/support/FileBytes.h"
#include "platform/paths/tests/support/TempFolder.h"
#include "platform/paths/tests/support/WaitUntil.h"
#include "platform/win32/DebugOutput.h"

using namespace platform::mmsystem;
using platform::paths::test::WaitBound;
using platform::paths::test::WaitUntil;

namespace {

// Every frame of the clip is the same. For mono only `left` is stored; for any channel count other
// than 2 one sample per frame is stored.
std::shared_ptr<const WaveClip> Constant(unsigned rate, unsigned channels, std::size_t frames,
                                         std::int16_t left, std::int16_t right = 0)
{
    auto clip = std::make_shared<WaveClip>();
    clip->sampleRate = rate;
    clip->channels = channels;
    for (std::size_t i = 0; i < frames; ++i) {
        clip->samples.push_back(left);
        if (channels == 2)
            clip->samples.push_back(right);
    }
    return clip;
}

// Waits until the recording sink has taken `frames` of its latest sound.
::testing::AssertionResult WaitForFrames(const RecordingSink& sink, std::size_t frames)
{
    // Polls the sink's frame counter, which also counts frames beyond the recording cap.
    return WaitUntil([&] { return sink.FramesOfLatest() >= frames; },
                     "the player has written " + std::to_string(frames) + " frames");
}

// Keeps a raw pointer to the sink that `out` owns. It is valid only while `out` lives, so tests
// read the sink before resetting `out`.
struct Player {
    RecordingSink* sink;
    std::unique_ptr<WaveOut> out;
    Player()
    {
        auto owned = std::make_unique<RecordingSink>();
        sink = owned.get();
        out = std::make_unique<WaveOut>(std::move(owned));
    }
};

} // namespace

TEST(WaveOut, NewSoundStopsLoopingOne)
{
    Player p;
    auto a = Constant(8000, 1, 300, 100);
    auto b = Constant(11025, 2, 500, 200, -200);

    p.out->Play(a, true);
    // `a` has 300 frames, so 900 frames written means the clip wrapped at least twice.
    ASSERT_TRUE(WaitForFrames(*p.sink, 3 * 300)) << "the looping sound repeats";
    // Replaces the looping clip without stopping it first; the player sees the new serial at its
    // next block.
    p.out->Play(b, false);
    ASSERT_TRUE(p.out->WaitIdle(WaitBound));
    EXPECT_FALSE(p.out->IsPlaying());

    auto sounds = p.sink->Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    EXPECT_EQ(sounds[0].sampleRate, 8000u);
    EXPECT_TRUE(sounds[0].ended);
    EXPECT_TRUE(sounds[0].interrupted);
    EXPECT_GE(sounds[0].framesWritten, 900u);
    EXPECT_EQ(sounds[1].sampleRate, 11025u);
    EXPECT_TRUE(sounds[1].ended);
    EXPECT_FALSE(sounds[1].interrupted);
    // At 11025 Hz the blocks are 220 frames, so 500 frames are written as 220, 220 and 60, and
    // playback then ends without a wrap.
    EXPECT_EQ(sounds[1].framesWritten, 500u) << "a sound without looping plays once";
}

TEST(WaveOut, StopEndsSoundAndDestructionJoinsPlayer)
{
    Player p;
    p.out->Play(Constant(8000, 1, 100, 1), true);
    // 250 frames of a 100-frame clip means the third pass has begun.
    ASSERT_TRUE(WaitForFrames(*p.sink, 250));
    p.out->Stop();
    ASSERT_TRUE(p.out->WaitIdle(WaitBound));
    auto sounds = p.sink->Sounds();
    ASSERT_EQ(sounds.size(), 1u);
    EXPECT_TRUE(sounds[0].interrupted);

    // Destroyed in the middle of a looping sound: the thread ends.
    p.out->Play(Constant(8000, 1, 100, 1), true);
    ASSERT_TRUE(WaitForFrames(*p.sink, 50));
    // The destructor runs in the middle of the loop. It sets quit and joins, and the player sees
    // quit before its next block.
    p.out.reset();
}

TEST(WaveOut, VolumeIsGainPerChannel)
{
    Player p;
    EXPECT_EQ(p.out->SetVolume(32767, 65535), 0);
    EXPECT_EQ(p.out->GetVolume(), 0xFFFF7FFFu);

    // 64 stereo frames fit in one 160-frame block at 8000 Hz, so all 128 samples are kept.
    p.out->Play(Constant(8000, 2, 64, 20000, -20000), false);
    ASSERT_TRUE(p.out->WaitIdle(WaitBound));
    p.out->SetVolume(0, 65535);
    p.out->Play(Constant(8000, 1, 64, -12345), false);  // mono feeds both channels
    ASSERT_TRUE(p.out->WaitIdle(WaitBound));

    auto sounds = p.sink->Sounds();
    ASSERT_EQ(sounds.size(), 2u);
    ASSERT_EQ(sounds[0].samples.size(), 128u);
    EXPECT_EQ(sounds[0].samples[0], 9999);  // 20000 * 32767 / 65535, cut toward zero
    // A right level of 65535 leaves -20000 as it is.
    EXPECT_EQ(sounds[0].samples[1], -20000);
    EXPECT_EQ(sounds[0].samples[127], -20000);
    ASSERT_EQ(sounds[1].samples.size(), 128u);
    // A left level of 0 silences the left side, while the mono sample still reaches the right side
    // at full level.
    EXPECT_EQ(sounds[1].samples[0], 0);
    EXPECT_EQ(sounds[1].samples[1], -12345);
}

TEST(WaveOut, NullAndEmptyClipsPlayNothing)
{
    Player p;
    p.out->Play(nullptr, true);
    p.out->Play(std::make_shared<WaveClip>(), true);
    // Both clips are skipped before Begin, so the sink records no Sound at all.
    ASSERT_TRUE(p.out->WaitIdle(WaitBound));
    EXPECT_TRUE(p.sink->Sounds().empty());
}

TEST(WaveOutAlsa, OpensNullDeviceWithoutCard)
{
    EXPECT_EQ(OpenAlsaSink("korvanth_no_such_pcm"), nullptr);

    auto sink = OpenAlsaSink("null");
    ASSERT_NE(sink, nullptr) << "ALSA's null PCM needs no sound card";
    WaveOut out(std::move(sink));
    // 4410 frames at 44100 Hz is a tenth of a second.
    out.Play(Constant(44100, 2, 4410, 1000, -1000), false);
    EXPECT_TRUE(out.WaitIdle(WaitBound));
}

TEST(WaveOutAlsa, SamplesReachTheDeviceWithGain)
{
    // ALSA's file plugin keeps what the device is given.
    platform::paths::test::TempFolder folder("korvanth-wave");
    const std::string raw = folder.Native() + "/samples.raw";
    {
        auto sink = OpenAlsaSink("file:FILE=" + raw + ",FORMAT=raw");
        ASSERT_NE(sink, nullptr);
        WaveOut out(std::move(sink));
        // Left stays unchanged and right is scaled by 16384 / 65535.
        out.SetVolume(65535, 16384);
        auto clip = std::make_shared<WaveClip>();
        clip->sampleRate = 8000;
        clip->channels = 2;
        // Left ramps by 50 per frame from -10000 to 9950; right stays at 8000.
        for (int i = 0; i < 400; ++i) {
            clip->samples.push_back(static_cast<std::int16_t>(i * 50 - 10000));
            clip->samples.push_back(static_cast<std::int16_t>(8000));
        }
        out.Play(clip, false);
        ASSERT_TRUE(out.WaitIdle(WaitBound));
    }
    // Read only after the scope above has destroyed the WaveOut and, with it, the sink that wrote
    // the file.
    const std::string bytes = platform::paths::test::ReadAll(raw);
    // 400 frames of two 16-bit samples each.
    ASSERT_EQ(bytes.size(), 400u * 4);
    for (int i = 0; i < 400; ++i) {
        std::int16_t left, right;
        std::memcpy(&left, &bytes[static_cast<std::size_t>(i) * 4], 2);
        std::memcpy(&right, &bytes[static_cast<std::size_t>(i) * 4 + 2], 2);
        ASSERT_EQ(left, i * 50 - 10000) << i;
        // 8000 * 16384 / 65535 cuts down to 2000.
        ASSERT_EQ(right, 8000 * 16384 / 65535) << i;
    }
}

TEST(WaveOutAlsa, ProcessDeviceFallsBackToSilence)
{
    std::string logged;
    // The fallback message comes from the lambda that builds the static instance, so it can only
    // be written on the first Instance call in the process.
    auto previous = platform::win32::SetDebugSink([&](const std::string& text) { logged += text; });
    // Probes the default PCM separately, to know which outcome the log should show.
    const bool haveDevice = OpenAlsaSink("default") != nullptr;
    WaveOut& out = WaveOut::Instance();
    platform::win32::SetDebugSink(previous);

    if (haveDevice)
        EXPECT_EQ(logged.find("no audio device"), std::string::npos);
    else
        EXPECT_NE(logged.find("WaveOut: no audio device could be opened; sounds play silently"), std::string::npos);
    // Volume 0 keeps the process-wide device quiet even when a real card plays it.
    out.SetVolume(0, 0);
    out.Play(Constant(8000, 1, 80, 1), false);
    EXPECT_TRUE(out.WaitIdle(WaitBound));
}
