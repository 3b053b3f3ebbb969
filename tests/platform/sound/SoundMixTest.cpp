// The sound layer's mixer, channels and groups, driven through the memory output.

#include "platform/sound/Sound.h"

#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <thread>
#include <vector>

namespace ps = platform::sound;

namespace {

class SoundMixTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_EQ(ps::System::Create(&system), ps::kOk);
        ASSERT_EQ(system->SetOutput(ps::OutputType::kMemory), ps::kOk);
        ASSERT_EQ(system->Init(voices, 0, nullptr), ps::kOk);
    }
    void TearDown() override {
        if (system) system->Release();
    }

    ps::Sound* MakeSound(const std::string& file, uint32_t mode = ps::kModeOpenMemory) {
        ps::Sound* s = nullptr;
        EXPECT_EQ(system->CreateSound(file.data(), uint32_t(file.size()), mode, &s), ps::kOk);
        return s;
    }
    ps::Channel* Play(ps::Sound* s, float volume = 1.0f) {
        ps::Channel* ch = nullptr;
        EXPECT_EQ(system->PlaySound(ps::kChannelFree, s, false, &ch), ps::kOk);
        ps::channel::SetVolume(ch, volume);
        return ch;
    }
    std::vector<int16_t> Mix(uint32_t frames) {
        std::vector<int16_t> out(size_t(frames) * 2, 12345);
        EXPECT_EQ(system->MixToMemory(out.data(), frames), ps::kOk);
        return out;
    }

    int32_t voices = 16;
    ps::System* system = nullptr;
};

TEST_F(SoundMixTest, VolumeScalesAndChannelsSum) {
    ps::Sound* s = MakeSound(ZelvTest::MakeConstantWav(20000, 1000));
    Play(s, 0.5f);
    system->Update();
    std::vector<int16_t> out = Mix(64);
    for (int16_t v : out) ASSERT_EQ(v, 10000);

    Play(s, 0.5f);
    system->Update();
    out = Mix(64);
    for (int16_t v : out) ASSERT_EQ(v, 20000);
}

// The limiter. Its ceiling: a limited sum peaks a little below full scale.
constexpr int kCeiling = 31130;  // 0.95 of full scale

// A sum past full scale is brought to the ceiling, never clipped; once the sum fits again the
// gain climbs back without a jump, and a sound alone then plays bit for bit, full scale and all.
TEST_F(SoundMixTest, ASumPastFullScaleIsLimitedAndASoundAloneIsUntouched) {
    ps::Sound* s = MakeSound(ZelvTest::MakeConstantWav(20000, 3000, 1000));
    ps::Channel* a = Play(s);
    ps::Channel* b = Play(s);
    system->Update();
    for (int16_t v : Mix(4096)) ASSERT_NEAR(v, kCeiling, 1);

    ps::channel::Stop(b);
    const std::vector<int16_t> out = Mix(44100);
    for (size_t i = 2; i < out.size(); i += 2) {
        ASSERT_GE(out[i], out[i - 2]) << "frame " << i / 2;
        ASSERT_LE(out[i] - out[i - 2], 10) << "frame " << i / 2;
    }
    for (size_t i = out.size() - 4410; i < out.size(); ++i) ASSERT_EQ(out[i], 20000) << "frame " << i / 2;

    std::vector<int16_t> wave(5000);
    for (size_t i = 0; i < wave.size(); ++i)
        wave[i] = i % 50 == 0 ? 32767 : i % 50 == 25 ? -32768 : int16_t((int(i) * 7919) % 65536 - 32768);
    ps::Sound* lone = MakeSound(ZelvTest::MakeWav(wave));
    ps::channel::Stop(a);
    Play(lone);
    system->Update();
    const std::vector<int16_t> heard = Mix(uint32_t(wave.size()));
    for (size_t i = 0; i < wave.size(); ++i) {
        ASSERT_EQ(heard[2 * i], wave[i]) << "frame " << i;
        ASSERT_EQ(heard[2 * i + 1], wave[i]) << "frame " << i;
    }
}

// A loud sound starting inside a block: the gain falls over the frames just before it, in steps
// too small to click, and the quiet sound before that is untouched.
TEST_F(SoundMixTest, TheGainFallsAheadOfAPeak) {
    Play(MakeSound(ZelvTest::MakeConstantWav(16000, 4096)));
    std::vector<int16_t> loud(4096, 30000);
    std::fill(loud.begin(), loud.begin() + 300, int16_t(0));
    Play(MakeSound(ZelvTest::MakeWav(loud)));
    system->Update();
    const std::vector<int16_t> out = Mix(1024);
    for (size_t f = 0; f < 200; ++f) ASSERT_EQ(out[2 * f], 16000) << "frame " << f;
    for (size_t f = 200; f < 300; ++f) {
        ASSERT_LE(out[2 * f], out[2 * f - 2]) << "frame " << f;
        ASSERT_LE(out[2 * f - 2] - out[2 * f], 200) << "frame " << f;
    }
    // One attack step (2 ms) above what the frame after it needs.
    EXPECT_NEAR(out[2 * 299], 16000.0 * (kCeiling / 46000.0 + 1.0 / 88.2), 3);
    for (size_t f = 300; f < 1024; ++f) ASSERT_NEAR(out[2 * f], kCeiling, 1) << "frame " << f;
}

// Sixteen loud voices at once, of different pitches: no sample at full scale, and the peaks
// held near the ceiling rather than far below it.
TEST_F(SoundMixTest, ManyLoudVoicesNeverReachFullScale) {
    for (int k = 0; k < 16; ++k) {
        std::vector<int16_t> sine(22050);
        for (size_t i = 0; i < sine.size(); ++i)
            sine[i] =
                int16_t(std::lrint(30000 * std::sin(6.283185307 * (200.0 + 37.0 * k) * double(i) / 44100)));
        Play(MakeSound(ZelvTest::MakeWav(sine)));
    }
    system->Update();
    int peak = 0;
    for (int16_t v : Mix(22050)) {
        ASSERT_LT(std::abs(int(v)), 32767);
        peak = std::max(peak, std::abs(int(v)));
    }
    EXPECT_GT(peak, kCeiling - 200);
}

TEST_F(SoundMixTest, NewChannelIsSilentUntilUpdate) {
    ps::Sound* s = MakeSound(ZelvTest::MakeConstantWav(8000, 1000));
    Play(s);
    for (int16_t v : Mix(32)) ASSERT_EQ(v, 0);
    system->Update();
    for (int16_t v : Mix(32)) ASSERT_EQ(v, 8000);
}

TEST_F(SoundMixTest, PauseHoldsAndMuteSilences) {
    // A ramp shows the position: pausing keeps it, muting lets it run on.
    std::vector<int16_t> ramp(400);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i * 10);
    ps::Sound* s = MakeSound(ZelvTest::MakeWav(ramp));
    ps::Channel* ch = Play(s);
    system->Update();
    std::vector<int16_t> out = Mix(10);
    EXPECT_EQ(out[18], 90);

    ps::channel::SetPaused(ch, true);
    for (int16_t v : Mix(50)) ASSERT_EQ(v, 0);
    ps::channel::SetPaused(ch, false);
    out = Mix(10);
    EXPECT_EQ(out[0], 100);

    ps::channel::SetMute(ch, true);
    for (int16_t v : Mix(50)) ASSERT_EQ(v, 0);
    ps::channel::SetMute(ch, false);
    out = Mix(1);
    EXPECT_EQ(out[0], 700);
}

TEST_F(SoundMixTest, GroupVolumeAndMuteApply) {
    ps::Sound* s = MakeSound(ZelvTest::MakeConstantWav(16000, 2000));
    ps::ChannelGroup* group = nullptr;
    ASSERT_EQ(system->CreateChannelGroup("music", &group), ps::kOk);
    ps::Channel* ch = Play(s);
    ASSERT_EQ(ps::channel::SetChannelGroup(ch, group), ps::kOk);
    group->SetVolume(0.25f);
    system->Update();
    for (int16_t v : Mix(16)) ASSERT_EQ(v, 4000);

    ps::ChannelGroup* master = nullptr;
    system->GetMasterChannelGroup(&master);
    master->SetVolume(0.5f);
    for (int16_t v : Mix(16)) ASSERT_EQ(v, 2000);

    group->SetMute(true);
    for (int16_t v : Mix(16)) ASSERT_EQ(v, 0);
    group->SetMute(false);
    // Back to the master group: only the master volume applies.
    ps::channel::SetChannelGroup(ch, nullptr);
    for (int16_t v : Mix(16)) ASSERT_EQ(v, 8000);
    float volume = 0;
    group->GetVolume(&volume);
    EXPECT_FLOAT_EQ(volume, 0.25f);
}

struct EndLog {
    std::vector<ps::Channel*> channels;
    std::vector<int32_t> commands;
};
EndLog* g_endLog = nullptr;

ps::Result OnEnd(ps::Channel* ch, ps::CallbackType type, int32_t command, uint32_t, uint32_t) {
    EXPECT_EQ(type, ps::CallbackType::kEnd);
    void* data = nullptr;
    // The channel still answers inside its callback.
    EXPECT_EQ(ps::channel::GetUserData(ch, &data), ps::kOk);
    EXPECT_EQ(data, g_endLog);
    g_endLog->channels.push_back(ch);
    g_endLog->commands.push_back(command);
    return ps::kOk;
}

TEST_F(SoundMixTest, OneShotEndsThroughUpdateAndItsTokenGoesStale) {
    EndLog log;
    g_endLog = &log;
    ps::Sound* s = MakeSound(ZelvTest::MakeConstantWav(1000, 100));
    ps::Channel* ch = Play(s);
    ps::channel::SetCallback(ch, ps::CallbackType::kEnd, &OnEnd, 7);
    ps::channel::SetUserData(ch, &log);
    system->Update();
    std::vector<int16_t> out = Mix(150);
    EXPECT_EQ(out[2 * 99], 1000);
    EXPECT_EQ(out[2 * 100], 0);

    bool playing = true;
    EXPECT_EQ(ps::channel::IsPlaying(ch, &playing), ps::kOk);
    EXPECT_FALSE(playing);
    EXPECT_TRUE(log.channels.empty());  // only Update delivers the end
    int32_t count = -1;
    system->GetChannelsPlaying(&count);
    EXPECT_EQ(count, 0);

    system->Update();
    ASSERT_EQ(log.channels.size(), 1u);
    EXPECT_EQ(log.channels[0], ch);
    EXPECT_EQ(log.commands[0], 7);
    float volume = 1.0f;
    EXPECT_EQ(ps::channel::GetVolume(ch, &volume), ps::kErrInvalidHandle);
    EXPECT_EQ(volume, 0.0f);
    playing = true;
    EXPECT_EQ(ps::channel::IsPlaying(ch, &playing), ps::kErrInvalidHandle);
    EXPECT_FALSE(playing);

    // The next play on the same voice is a new token.
    ps::Channel* again = Play(s);
    EXPECT_NE(again, ch);
    system->Update();
    EXPECT_EQ(log.channels.size(), 1u);
    g_endLog = nullptr;
}

TEST_F(SoundMixTest, LoopCountDecidesRepeats) {
    ps::Sound* s = MakeSound(ZelvTest::MakeConstantWav(500, 50), ps::kModeOpenMemory | ps::kModeLoopNormal);
    ps::Channel* endless = Play(s);
    ps::Channel* once = Play(s);
    ps::channel::SetLoopCount(once, 0);
    ps::Channel* twice = Play(s);
    ps::channel::SetLoopCount(twice, 1);
    system->Update();
    std::vector<int16_t> out = Mix(120);
    EXPECT_EQ(out[2 * 49], 1500);
    EXPECT_EQ(out[2 * 50], 1000);
    EXPECT_EQ(out[2 * 100], 500);
    system->Update();
    bool playing = false;
    EXPECT_EQ(ps::channel::IsPlaying(endless, &playing), ps::kOk);
    EXPECT_TRUE(playing);
    EXPECT_EQ(ps::channel::IsPlaying(once, &playing), ps::kErrInvalidHandle);
    EXPECT_EQ(ps::channel::IsPlaying(twice, &playing), ps::kErrInvalidHandle);
}

TEST_F(SoundMixTest, SetPositionRestartsFromTheStart) {
    std::vector<int16_t> ramp(100);
    for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = int16_t(i + 1);
    ps::Sound* s = MakeSound(ZelvTest::MakeWav(ramp, 1, 1000));
    ps::Channel* ch = Play(s);
    system->Update();
    Mix(3);
    ASSERT_EQ(ps::channel::SetPosition(ch, 0, ps::kTimeUnitMs), ps::kOk);
    // 1 kHz into 44.1 kHz: the first output frame is the first source frame.
    EXPECT_EQ(Mix(1)[0], 1);
    ASSERT_EQ(ps::channel::SetPosition(ch, 50, ps::kTimeUnitMs), ps::kOk);
    EXPECT_EQ(Mix(1)[0], 51);
}

TEST_F(SoundMixTest, ResamplesToTheOutputRate) {
    // A 22,050 Hz sound lasts twice as many output frames; a constant stays constant.
    ps::Sound* s = MakeSound(ZelvTest::MakeConstantWav(3000, 100, 22050));
    Play(s);
    system->Update();
    std::vector<int16_t> out = Mix(260);
    EXPECT_EQ(out[2 * 150], 3000);
    EXPECT_EQ(out[2 * 199], 3000);
    EXPECT_EQ(out[2 * 201], 0);
    // Linear interpolation between two source frames.
    ps::Sound* step = MakeSound(ZelvTest::MakeWav({0, 1000, 2000}, 1, 22050));
    Play(step);
    system->Update();
    out = Mix(4);
    EXPECT_EQ(out[0], 0);
    EXPECT_EQ(out[2], 500);
    EXPECT_EQ(out[4], 1000);
    EXPECT_EQ(out[6], 1500);
}

TEST_F(SoundMixTest, StereoAndEightBitFilesMix) {
    ps::Sound* stereo = MakeSound(ZelvTest::MakeWav({1000, -2000, 1000, -2000}, 2));
    Play(stereo);
    system->Update();
    std::vector<int16_t> out = Mix(2);
    EXPECT_EQ(out[0], 1000);
    EXPECT_EQ(out[1], -2000);
    Mix(4);
    ps::Sound* eight = MakeSound(ZelvTest::MakeWav({16384, -16384}, 1, 44100, 8));
    Play(eight);
    system->Update();
    out = Mix(2);
    EXPECT_EQ(out[0], 16384);
    EXPECT_EQ(out[1], 16384);
    EXPECT_EQ(out[2], -16384);
}

TEST(SoundVoiceTest, AFullSystemTakesOverTheLeastImportantChannel) {
    ps::System* system = nullptr;
    ASSERT_EQ(ps::System::Create(&system), ps::kOk);
    system->SetOutput(ps::OutputType::kMemory);
    ASSERT_EQ(system->Init(2, 0, nullptr), ps::kOk);
    std::string wav = ZelvTest::MakeConstantWav(100, 1000);
    ps::Sound* s = nullptr;
    system->CreateSound(wav.data(), uint32_t(wav.size()), ps::kModeOpenMemory, &s);
    ps::Channel* first = nullptr;
    ps::Channel* second = nullptr;
    ps::Channel* third = nullptr;
    system->PlaySound(ps::kChannelFree, s, false, &first);
    system->PlaySound(ps::kChannelFree, s, false, &second);
    ps::channel::SetPriority(second, 200);
    ASSERT_EQ(system->PlaySound(ps::kChannelFree, s, false, &third), ps::kOk);
    bool playing = true;
    EXPECT_EQ(ps::channel::IsPlaying(second, &playing), ps::kErrChannelStolen);
    EXPECT_FALSE(playing);
    EXPECT_EQ(ps::channel::IsPlaying(first, &playing), ps::kOk);

    // Equal priorities: the oldest goes. More important ones are never taken.
    ps::Channel* fourth = nullptr;
    ASSERT_EQ(system->PlaySound(ps::kChannelFree, s, false, &fourth), ps::kOk);
    EXPECT_EQ(ps::channel::IsPlaying(first, &playing), ps::kErrChannelStolen);
    ps::channel::SetPriority(third, 0);
    ps::channel::SetPriority(fourth, 10);
    ps::Channel* fifth = nullptr;
    EXPECT_EQ(system->PlaySound(ps::kChannelFree, s, false, &fifth), ps::kErrChannelAlloc);
    EXPECT_EQ(fifth, nullptr);
    int32_t count = 0;
    system->GetChannelsPlaying(&count);
    EXPECT_EQ(count, 2);
    system->Release();
}

TEST(SoundSystemTest, TokensStaySafeAfterRelease) {
    ps::System* system = nullptr;
    ASSERT_EQ(ps::System::Create(&system), ps::kOk);
    system->SetOutput(ps::OutputType::kMemory);
    ASSERT_EQ(system->Init(4, 0, nullptr), ps::kOk);
    std::string wav = ZelvTest::MakeConstantWav(100, 1000);
    ps::Sound* s = nullptr;
    system->CreateSound(wav.data(), uint32_t(wav.size()), ps::kModeOpenMemory, &s);
    int marker = 0;
    ps::sound::SetUserData(s, &marker);
    ps::Channel* ch = nullptr;
    system->PlaySound(ps::kChannelFree, s, true, &ch);
    ps::Sound* current = nullptr;
    EXPECT_EQ(ps::channel::GetCurrentSound(ch, &current), ps::kOk);
    EXPECT_EQ(current, s);
    void* data = nullptr;
    ps::sound::GetUserData(current, &data);
    EXPECT_EQ(data, &marker);

    system->Release();
    EXPECT_EQ(ps::channel::Stop(ch), ps::kErrInvalidHandle);
    EXPECT_EQ(ps::channel::GetCurrentSound(ch, &current), ps::kErrInvalidHandle);
    EXPECT_EQ(current, nullptr);
    EXPECT_EQ(ps::sound::Release(s), ps::kErrInvalidHandle);
    EXPECT_EQ(ps::channel::SetVolume(nullptr, 1.0f), ps::kErrInvalidHandle);
}

TEST(SoundSystemTest, ReleasingASoundStopsItsChannels) {
    ps::System* system = nullptr;
    ps::System::Create(&system);
    system->SetOutput(ps::OutputType::kMemory);
    system->Init(4, 0, nullptr);
    std::string wav = ZelvTest::MakeConstantWav(100, 1000);
    ps::Sound* s = nullptr;
    system->CreateSound(wav.data(), uint32_t(wav.size()), ps::kModeOpenMemory, &s);
    ps::Channel* ch = nullptr;
    system->PlaySound(ps::kChannelFree, s, false, &ch);
    EXPECT_EQ(ps::sound::Release(s), ps::kOk);
    bool playing = true;
    EXPECT_EQ(ps::channel::IsPlaying(ch, &playing), ps::kErrInvalidHandle);
    EXPECT_EQ(system->PlaySound(ps::kChannelFree, s, false, &ch), ps::kErrInvalidHandle);
    system->Release();
}

TEST(SoundSystemTest, SilentOutputStillAdvancesTime) {
    ps::System* system = nullptr;
    ps::System::Create(&system);
    ASSERT_EQ(system->SetOutput(ps::OutputType::kNoSound), ps::kOk);
    ASSERT_EQ(system->Init(4, 0, nullptr), ps::kOk);
    EXPECT_FALSE(system->HasDevice());
    std::string wav = ZelvTest::MakeConstantWav(100, 441);  // 10 ms
    ps::Sound* s = nullptr;
    system->CreateSound(wav.data(), uint32_t(wav.size()), ps::kModeOpenMemory, &s);
    ps::Channel* ch = nullptr;
    system->PlaySound(ps::kChannelFree, s, false, &ch);
    system->Update();
    bool playing = false;
    for (int i = 0; i < 200 && ps::channel::IsPlaying(ch, &playing) == ps::kOk; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        system->Update();
    }
    EXPECT_EQ(ps::channel::IsPlaying(ch, &playing), ps::kErrInvalidHandle);
    system->Release();
}

TEST(SoundSystemTest, DeviceOutputOpensWithABoundedBuffer) {
    // CTest runs this on SDL's dummy driver.
    ps::System* system = nullptr;
    ps::System::Create(&system);
    system->SetDSPBufferSize(4096, 8);
    ps::Result r = system->Init(16, 0, nullptr);
    if (r == ps::kErrOutputInit) {
        // No driver at all: the caller falls back to the silent output.
        ASSERT_EQ(system->SetOutput(ps::OutputType::kNoSound), ps::kOk);
        r = system->Init(16, 0, nullptr);
    } else {
        EXPECT_TRUE(system->HasDevice());
    }
    EXPECT_EQ(r, ps::kOk);
    EXPECT_EQ(system->DeviceBufferFrames(), 1024u);
    EXPECT_GT(system->OutputRate(), 0);
    EXPECT_EQ(system->SetOutput(ps::OutputType::kMemory), ps::kErrInitialization);
    system->Release();

    ps::System::Create(&system);
    system->SetDSPBufferSize(64, 2);
    EXPECT_EQ(system->DeviceBufferFrames(), 512u);
    system->Release();
}

}  // namespace
