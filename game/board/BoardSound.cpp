/*
 * Passes board sounds to a replaceable sink whose pointer is never null, so playing and asking
 * need no check.
 */
#include "game/board/BoardSound.h"

#include "engine/audio/Audio.h"

namespace {

class EngineSoundSink : public IBoardSoundSink {
public:
    void Play(const ZelvEngine::WString& name) override {
        if (ZelvEngine::Audio* audio = ZelvEngine::Audio::Get()) audio->StartSound(name, false);
    }
    bool IsPlaying(const ZelvEngine::WString& name) override {
        // Without an Audio nothing counts as playing, so code waiting for a sound to end is not
        // held up.
        ZelvEngine::Audio* audio = ZelvEngine::Audio::Get();
        return audio && audio->IsSoundPlaying(name);
    }
};

EngineSoundSink g_engineSink;
IBoardSoundSink* g_sink = &g_engineSink;

}  // namespace

void SetBoardSoundSink(IBoardSoundSink* sink) { g_sink = sink ? sink : &g_engineSink; }
void PlayBoardSound(const ZelvEngine::WString& name) { g_sink->Play(name); }
bool IsBoardSoundPlaying(const ZelvEngine::WString& name) { return g_sink->IsPlaying(name); }
