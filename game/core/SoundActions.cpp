/*
 * Hands the sound to the game's sound helpers, then finishes at once or polls each update until no
 * channel plays that name.
 */
#include "game/core/SoundActions.h"

#include "game/core/GameServices.h"

using QZ::THolder;

THolder<CPlaySoundAction> CPlaySoundAction::Create(ZelvEngine::WString name, bool wait) {
    return THolder<CPlaySoundAction>(new CPlaySoundAction(std::move(name), wait));
}

void CPlaySoundAction::Start() {
    PlaySoundEffect(m_name, false);
    if (!m_wait) SetFinished(true);
}

void CPlaySoundAction::Update(float) {
    if (!GetGameSound().IsSoundPlaying(m_name)) SetFinished(true);
}
