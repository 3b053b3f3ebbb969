#pragma once
// CToolTip: a movie that fades itself in, after an optional delay, one fixed step at a time.

#include "engine/scene/InstanceMovie.h"
#include "game/core/GameClass.h"

#include <string>

class CToolTip : public ZelvEngine::Instance_Movie, public ZelvEngine::IInstanceEventHandler {
    GAME_DECLARE_CLASS(CToolTip)

    CToolTip() = default;

    // Movie initialisation; its own event handler.
    void Init(const ZelvEngine::WString& name) override;

    void SetDelay(float seconds) { m_delay = seconds; }
    void SetFadeDuration(float seconds) { m_fadeDuration = seconds; }
    float GetDelay() const { return m_delay; }

    // The delay runs down first; then the opacity rises with elapsed / duration to 1 and
    // stays there.
    void OnUpdate(const ZelvEngine::Handle_IMovie& movie) override;

private:
    float m_delay = 0.0f;
    float m_elapsed = 0.0f;
    float m_fadeDuration = 0.5f;
    bool m_faded = false;
};
