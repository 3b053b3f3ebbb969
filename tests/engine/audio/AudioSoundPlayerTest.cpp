// SoundPlayer fades over Audio, one step per Audio::Update.

#include "AudioFixture.h"

namespace ZelvEngine {
namespace {

class AudioSoundPlayerTest : public ZelvTest::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        SetConfig(R"(<Sound name="music" source="Sounds\tone.wav" defaultvolume="0.8"/>
                     <Sound name="blip" source="Sounds\short.wav"/>)");
        ASSERT_TRUE(audio->LoadConfig());
        player = SoundPlayer::Get();
        ASSERT_NE(player, nullptr);
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) audio->Update();
    }
    SoundPlayer* player = nullptr;
};

TEST_F(AudioSoundPlayerTest, FadeInStartsSilentAndReachesTheTargetInTheSixtyFirstUpdate) {
    player->FadeIn(u"music", 1.0f, 0.0f, 1.0f, true);
    SoundHandle h = audio->FindSoundChannel(u"music");
    ASSERT_TRUE(h.IsValid());
    EXPECT_EQ(h.GetVolume(), 0.0f);
    ASSERT_EQ(player->FadeIns().size(), 1u);
    Steps(30);
    EXPECT_NEAR(h.GetVolume(), 0.5f, 1e-5f);
    Steps(30);
    EXPECT_LT(h.GetVolume(), 1.0f);  // single-precision sums fall just short after 60 steps
    EXPECT_EQ(player->FadeIns().size(), 1u);
    Steps(1);
    EXPECT_EQ(h.GetVolume(), 1.0f);
    EXPECT_TRUE(player->FadeIns().empty());
}

TEST_F(AudioSoundPlayerTest, FadeInOfASoundAtItsTargetChangesNothing) {
    SoundHandle h = audio->StartSound(u"music", true);
    player->FadeIn(u"music", 1.0f, 0.0f, 0.8f, true);
    EXPECT_TRUE(player->FadeIns().empty());
    EXPECT_EQ(h.GetVolume(), 0.8f);
    EXPECT_EQ(audio->GetChannelList().size(), 1u);  // nothing new started
    // Below the target: the ramp starts from the current volume, whatever start says.
    player->FadeIn(u"music", 1.0f, 0.0f, 1.0f, true);
    ASSERT_EQ(player->FadeIns().size(), 1u);
    EXPECT_FLOAT_EQ(player->FadeIns()[0].start, 0.8f);
    EXPECT_EQ(h.GetVolume(), 0.8f);
    // Defaults: 1.5 s towards 1.0.
    player->FadeIn(u"blip", -1.0f, -1.0f, -1.0f, false);
    ASSERT_EQ(player->FadeIns().size(), 1u);  // blip starts at its default volume 1.0 = target
}

TEST_F(AudioSoundPlayerTest, FadeOutWithStopEndsTheChannelInTheFinalUpdate) {
    SoundHandle h = audio->StartSound(u"music", true);
    player->FadeOut(u"music", 0.05f, -1.0f, -1.0f, true, false);  // 3 steps from 0.8 to 0
    ASSERT_EQ(player->FadeOuts().size(), 1u);
    EXPECT_EQ(h.GetVolume(), 0.8f);  // untouched until the first update
    Steps(2);
    EXPECT_TRUE(h.IsPlaying());
    Steps(1);
    EXPECT_FALSE(h.IsPlaying());
    EXPECT_TRUE(player->FadeOuts().empty());

    // Start if idle plays the sound once to fade it.
    player->FadeOut(u"blip", 1.0f, 1.0f, 0.0f, false, true);
    EXPECT_TRUE(audio->IsSoundPlaying(u"blip"));
    EXPECT_EQ(player->FadeOuts().size(), 1u);
    // Without it an idle sound is left alone.
    player->FadeOut(u"music", 1.0f, 1.0f, 0.0f, false, false);
    EXPECT_EQ(player->FadeOuts().size(), 1u);
}

TEST_F(AudioSoundPlayerTest, OppositeFadesTakeTheRecordOver) {
    player->FadeIn(u"music", 1.0f, 0.0f, 1.0f, true);
    SoundHandle h = audio->FindSoundChannel(u"music");
    while (h.GetVolume() < 0.3f) audio->Update();
    const float volume = h.GetVolume();
    const float step = player->FadeIns()[0].step;
    player->FadeOut(u"music", 1.0f, -1.0f, 0.0f, true, false);
    EXPECT_TRUE(player->FadeIns().empty());
    ASSERT_EQ(player->FadeOuts().size(), 1u);
    EXPECT_EQ(player->FadeOuts()[0].step, -step);
    EXPECT_TRUE(player->FadeOuts()[0].stopAtEnd);
    Steps(1);
    EXPECT_FLOAT_EQ(h.GetVolume(), volume - step);

    // A fade-in aiming below the fading-out volume leaves the fade-out running.
    SoundHandle b = audio->StartSound(u"blip", true);
    b.SetVolume(0.2f);
    player->FadeOut(u"blip", 1.0f, 0.2f, 0.0f, false, false);
    ASSERT_EQ(player->FadeOuts().size(), 2u);
    player->FadeIn(u"blip", 1.0f, 0.0f, 0.1f, true);
    EXPECT_EQ(player->FadeOuts().size(), 2u);
    EXPECT_TRUE(player->FadeIns().empty());
    // Aiming above it turns the record round.
    player->FadeIn(u"blip", 1.0f, 0.0f, 0.9f, true);
    EXPECT_EQ(player->FadeOuts().size(), 1u);
    ASSERT_EQ(player->FadeIns().size(), 1u);
    EXPECT_GT(player->FadeIns()[0].step, 0.0f);
    EXPECT_EQ(player->FadeIns()[0].target, 0.9f);
}

TEST_F(AudioSoundPlayerTest, AChannelThatEndsDropsItsRecord) {
    player->FadeIn(u"blip", 10.0f, 0.0f, 1.0f, false);
    ASSERT_EQ(player->FadeIns().size(), 1u);
    Steps(1);
    Mix(200);  // the 100-frame sound ends
    Steps(1);
    EXPECT_TRUE(player->FadeIns().empty());
    // A zero duration reaches the target in the first update.
    SoundHandle h = audio->StartSound(u"music", true);
    player->FadeOut(u"music", 0.0f, 0.8f, 0.2f, false, false);
    Steps(1);
    EXPECT_FLOAT_EQ(h.GetVolume(), 0.2f);
    EXPECT_TRUE(player->FadeOuts().empty());
}

// The game's forms: a fade-out of a channel it holds, and the count of playing channels.
TEST_F(AudioSoundPlayerTest, AHeldChannelFadesOutAndPlayingChannelsAreCounted) {
    EXPECT_EQ(audio->GetChannelsPlaying(), 0);
    SoundHandle music = audio->StartSound(u"music", true);
    audio->StartSound(u"blip", false);
    EXPECT_EQ(audio->GetChannelsPlaying(), 2);
    player->FadeOut(music, 0.05f, -1.0f, 0.0f, true);
    ASSERT_EQ(player->FadeOuts().size(), 1u);
    EXPECT_FLOAT_EQ(player->FadeOuts()[0].start, 0.8f);
    Steps(3);
    EXPECT_FALSE(music.IsPlaying());
    player->FadeOut(SoundHandle{}, 1.0f, 1.0f, 0.0f, false);  // an empty handle fades nothing
    EXPECT_TRUE(player->FadeOuts().empty());
}

}  // namespace
}  // namespace ZelvEngine
