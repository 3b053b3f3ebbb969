#pragma once
// The sound action: plays a declared sound once, and optionally waits for it to end.

#include "engine/audio/SoundHandle.h"
#include "engine/core/EngineString.h"
#include "game/core/Action.h"

class CPlaySoundAction : public CActionBase {
public:
    // At most this many channels play at once; a sound asked for beyond them is dropped.
    static constexpr size_t kMaxPlayingChannels = 16;

    static QZ::THolder<CPlaySoundAction> Create(ZelvEngine::WString name, bool wait = false);

    // Plays the sound without looping; without the wait flag the action has finished.
    void Start() override;
    // With the wait flag: finished once the channel this action started has ended (at once
    // when nothing could be started).
    void Update(float elapsed) override;

private:
    CPlaySoundAction(ZelvEngine::WString name, bool wait) : m_name(std::move(name)), m_wait(wait) {}

    ZelvEngine::WString m_name;
    bool m_wait;
    ZelvEngine::SoundHandle m_channel;
};
