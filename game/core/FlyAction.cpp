/*
 * Advances a movie's properties by a shared progress value, one read, compute and write per
 * strategy, and ends when the time is up or the handle no longer resolves.
 */
#include "game/core/FlyAction.h"

#include "engine/scene/Instance.h"

#include <algorithm>

using QZ::THolder;
using QZ::TPoint;

THolder<CFlyAction> CFlyAction::Create(ZelvEngine::Handle_IMovie movie, float duration,
                                       THolder<PointStrategy> position, THolder<PointStrategy> scale,
                                       THolder<FloatStrategy> rotation, THolder<FloatStrategy> opacity) {
    THolder<CFlyAction> action(new CFlyAction(movie, duration));
    action->m_position = std::move(position);
    action->m_scale = std::move(scale);
    action->m_rotation = std::move(rotation);
    action->m_opacity = std::move(opacity);
    return action;
}

void CFlyAction::Update(float elapsed) {
    ZelvEngine::Instance_Base* movie = m_movie.Get();
    if (!movie) {
        SetFinished(true);
        return;
    }
    // Added before t is computed, so the first step already moves: 1/60 s of a 0.5 s flight gives
    // t = 1/30.
    m_elapsed += elapsed;
    // A duration of 0 or less lands on the end at once rather than dividing by it.
    float t = m_duration > 0.0f ? std::min(m_elapsed / m_duration, 1.0f) : 1.0f;
    // Marked before the strategies run, yet this step still writes their values at t = 1.
    if (t >= 1.0f) SetFinished(true);

    // A strategy of a screen's own may remove the movie: it is looked up again after each.
    if (m_position) {
        TPoint<float> p(movie->GetX(), movie->GetY());
        // t goes by reference: a strategy that changes it changes the progress the later ones get.
        if (m_position->Compute(p, t) && (movie = m_movie.Get())) movie->SetPosition(p.x, p.y);
    }
    // A Compute that answers false skips the lookup above, so the pointer must be refreshed here
    // before the scale is read.
    if (m_scale && (movie = m_movie.Get())) {
        TPoint<float> s(movie->GetScaleX(), movie->GetScaleY());
        if (m_scale->Compute(s, t) && (movie = m_movie.Get())) movie->SetScale(s.x, s.y);
    }
    if (m_rotation && (movie = m_movie.Get())) {
        float r = movie->GetRotation();
        if (m_rotation->Compute(r, t) && (movie = m_movie.Get())) movie->SetRotation(r);
    }
    if (m_opacity && (movie = m_movie.Get())) {
        float o = movie->GetOpacity();
        if (m_opacity->Compute(o, t) && (movie = m_movie.Get())) movie->SetOpacity(o);
    }
}
