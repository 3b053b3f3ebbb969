#pragma once
// The finale of the artefact hunt, opened over the journal once the last artefact piece is set:
// the journal closes, the artefact wall opens with sand, lianas and the key, the artefacts shine,
// and 1.5 s after that the last conversation (block 13) starts, which leads on to the island.
// It answers no click or key of its own.

#include "engine/ui/Screen.h"
#include "game/core/Action.h"
#include "game/core/GameClass.h"

class FinalScreen : public ZelvEngine::Screen {
    GAME_DECLARE_CLASS(FinalScreen)

    FinalScreen() = default;

    void OnStart(const ZelvEngine::Handle_IMovie& movie) override;
    void OnFrameChanged(const ZelvEngine::Handle_IMovie& movie) override;
    void OnTimelineStop(const ZelvEngine::Handle_IMovie& movie) override;
    void Update() override;
    void Close(bool okButton) override;

    // Block 13 of the dialogs, by a fade from this screen.
    void StartFinalDialog();

    const ZelvEngine::Handle_IMovie& GetBack() const { return m_back; }
    const ZelvEngine::Handle_IMovie& GetArtefactAnim() const { return m_artefactAnim; }
    CActionWorker& GetWorker() { return m_worker; }

private:
    void Effect(const char16_t* place, const char16_t* effect, const char16_t* name, float x, float y);

    CActionWorker m_worker;
    ZelvEngine::Handle_IMovie m_back;
    ZelvEngine::Handle_IMovie m_artefactAnim;
    bool m_started = false;
    bool m_dialogPending = false;
};
