#pragma once
// The sound action: plays a declared sound once through the game's sound helpers, and
// optionally waits for it to end.

#include "engine/core/EngineString.h"
#include "game/core/Action.h"

class CPlaySoundAction : public CActionBase {
public:
    static QZ::THolder<CPlaySoundAction> Create(ZelvEngine::WString name, bool wait = false);

    // Plays the sound without looping (dropped when too many channels play); without the wait
    // flag the action has finished.
    void Start() override;
    // With the wait flag: finished once no channel plays the sound (at once when it could not
    // be started). A copy of the sound looping elsewhere holds the wait as long as it plays.
    void Update(float elapsed) override;

private:
    CPlaySoundAction(ZelvEngine::WString name, bool wait) : m_name(std::move(name)), m_wait(wait) {}

    ZelvEngine::WString m_name;
    bool m_wait;
};
