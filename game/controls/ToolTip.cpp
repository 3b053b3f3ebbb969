#include "game/controls/ToolTip.h"

using namespace ZelvEngine;

GAME_DEFINE_CLASS(CToolTip, Instance_Movie)

namespace {
constexpr float kStep = 1.0f / 60.0f;
}

void CToolTip::Init(const WString& name) {
    Instance_Movie::Init(name);
    m_delay = 0.0f;
    m_elapsed = 0.0f;
    m_fadeDuration = 0.5f;
    m_faded = false;
    SetEventHandler(this);
}

void CToolTip::OnUpdate(const Handle_IMovie& movie) {
    if (movie.Get() != this) return;
    if (m_delay > 0.0f) {
        m_delay -= kStep;
        return;
    }
    m_elapsed += kStep;
    if (m_faded) return;
    // A zero duration would divide by zero: show it at once. The sum of the steps misses 1 by
    // a rounding error, so the step that passes the end sets full opacity itself.
    const float t = m_fadeDuration > 0.0f ? m_elapsed / m_fadeDuration : 1.0f;
    m_faded = t >= 1.0f;
    SetOpacity(m_faded ? 1.0f : t);
}
