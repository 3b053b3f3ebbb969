#include "engine/audio/SoundHandle.h"

#include "platform/sound/Sound.h"

namespace ZelvEngine {

namespace ps = platform::sound;

bool SoundHandle::IsValid() const {
    if (!table || !table->IsValid(static_cast<int32_t>(slot), serial)) return false;
    return true;
}

ps::Channel* SoundHandle::GetChannel() const {
    if (!table) return nullptr;
    return static_cast<ps::Channel*>(table->Get(static_cast<int32_t>(slot), serial));
}

void SoundHandle::Stop() {
    if (!IsValid()) return;
    ps::channel::Stop(GetChannel());
    table->Remove(AsTableHandle());
}

void SoundHandle::SetVolume(float volume) {
    if (IsValid()) ps::channel::SetVolume(GetChannel(), volume);
}

float SoundHandle::GetVolume() const {
    if (!IsValid()) return -1.0f;
    float volume = 0.0f;
    ps::channel::GetVolume(GetChannel(), &volume);  // clears the volume when the channel is gone
    return volume;
}

bool SoundHandle::IsPlaying() const {
    if (!IsValid()) return false;
    bool playing = false;
    ps::channel::IsPlaying(GetChannel(), &playing);
    return playing;
}

}  // namespace ZelvEngine
