#include "game/core/SoundActions.h"

#include "engine/audio/Audio.h"

using QZ::THolder;
using ZelvEngine::Audio;

THolder<CPlaySoundAction> CPlaySoundAction::Create(ZelvEngine::WString name, bool wait) {
    return THolder<CPlaySoundAction>(new CPlaySoundAction(std::move(name), wait));
}

void CPlaySoundAction::Start() {
    Audio* audio = Audio::Get();
    if (audio && audio->GetChannelList().size() < kMaxPlayingChannels)
        m_channel = audio->StartSound(m_name, false);
    if (!m_wait) SetFinished(true);
}

void CPlaySoundAction::Update(float) {
    // The action's own channel, not any channel of that name: the same sound looping elsewhere
    // (an ambience) would otherwise hold the wait for ever.
    // Without Audio the handle's table is gone too.
    if (!Audio::Get() || !m_channel.IsValid() || !m_channel.IsPlaying()) SetFinished(true);
}
