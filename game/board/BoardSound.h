#pragma once
// The board's sounds go through one sink: by default the engine's Audio (silent when there is
// none), in tests a recorder.

#include "engine/core/EngineString.h"

class IBoardSoundSink {
public:
    virtual ~IBoardSoundSink() = default;
    virtual void Play(const ZelvEngine::WString& name) = 0;
    virtual bool IsPlaying(const ZelvEngine::WString& name) = 0;
};

// Null restores the engine's. The caller keeps the sink alive while it is set.
void SetBoardSoundSink(IBoardSoundSink* sink);
void PlayBoardSound(const ZelvEngine::WString& name);
bool IsBoardSoundPlaying(const ZelvEngine::WString& name);
