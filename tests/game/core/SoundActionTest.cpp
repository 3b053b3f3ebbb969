#include "engine/audio/AudioFixture.h"
#include "game/core/GameServices.h"
#include "game/core/SoundActions.h"

using namespace ZelvEngine;
using QZ::THolder;

namespace {

class QZSoundAction : public ZelvTest::AudioFixture {
protected:
    void SetUp() override {
        AudioFixture::SetUp();
        files[u"Sounds\\long.wav"] = ZelvTest::MakeConstantWav(1000, 44100);
        SetConfig(R"(<Sound name="blip" source="Sounds\short.wav"/>
                     <Sound name="hum" source="Sounds\long.wav"/>)");
        ASSERT_TRUE(audio->LoadConfig());
    }
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) worker.Update(CActionBase::kStep);
    }
    CActionWorker worker;
};

TEST_F(QZSoundAction, PlaysOnceAndWaitsForTheSoundToEnd) {
    auto noWait = worker.AddAction(CPlaySoundAction::Create(u"hum"));
    EXPECT_TRUE(noWait->IsFinished());
    EXPECT_TRUE(audio->IsSoundPlaying(u"hum"));

    auto wait = worker.StartAction(CPlaySoundAction::Create(u"blip", true));
    EXPECT_EQ(audio->GetChannelList().size(), 2u);
    Step();
    EXPECT_FALSE(wait->IsFinished());
    audio->Update();
    Mix(250);  // the 100 frames of "blip" are played, not looped
    audio->Update();
    Step();
    EXPECT_TRUE(wait->IsFinished());
    EXPECT_TRUE(audio->IsSoundPlaying(u"hum"));
}

TEST_F(QZSoundAction, AnUndeclaredOrDroppedSoundEndsTheWaitOnItsFirstUpdate) {
    auto unknown = worker.StartAction(CPlaySoundAction::Create(u"nothing", true));
    EXPECT_FALSE(unknown->IsFinished());
    Step();
    EXPECT_TRUE(unknown->IsFinished());

    for (size_t i = 0; i < size_t(kMaxPlayingChannels); ++i) audio->StartSound(u"hum", false);
    auto dropped = worker.StartAction(CPlaySoundAction::Create(u"blip", true));
    EXPECT_EQ(audio->GetChannelList().size(), size_t(kMaxPlayingChannels));
    Step();
    EXPECT_TRUE(dropped->IsFinished());
}

}  // namespace
