/*
 * Hands a sound request to the sink if one is set, otherwise to the audio system.
 */
#include "game/controls/ControlSound.h"

#include "engine/audio/Audio.h"

namespace {

constexpr size_t kMaxBusyChannels = 16;

std::function<void(const ZelvEngine::WString&)>& Sink() {
    // Built on first use, so it is ready for callers that run during static initialisation.
    static std::function<void(const ZelvEngine::WString&)> sink;
    return sink;
}

}  // namespace

void PlayControlSound(const ZelvEngine::WString& name) {
    if (Sink()) {
        Sink()(name);
        return;
    }
    ZelvEngine::Audio* audio = ZelvEngine::Audio::Get();
    // With 15 channels listed the sound still starts; with 16 it is dropped.
    if (!audio || audio->GetChannelList().size() >= kMaxBusyChannels) return;
    audio->StartSound(name, false);
}

void SetControlSoundSinkForTest(std::function<void(const ZelvEngine::WString&)> sink) { Sink() = std::move(sink); }
