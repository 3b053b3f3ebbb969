#include "game/core/SceneActions.h"

#include "engine/scene/Instance.h"

using QZ::THolder;
using ZelvEngine::Handle_IMovie;
using ZelvEngine::IInstanceEventHandler;
using ZelvEngine::Instance_Movie;

THolder<CSetVisibleAction> CSetVisibleAction::Create(Handle_IMovie instance, bool visible) {
    return THolder<CSetVisibleAction>(new CSetVisibleAction(instance, visible));
}

void CSetVisibleAction::Start() {
    if (ZelvEngine::Instance_Base* instance = m_instance.Get()) instance->SetVisible(m_visible);
    SetFinished(true);
}

THolder<CDeleteAnimAction> CDeleteAnimAction::Create(Handle_IMovie instance) {
    return THolder<CDeleteAnimAction>(new CDeleteAnimAction(instance));
}

void CDeleteAnimAction::Start() {
    if (ZelvEngine::Instance_Base* instance = m_instance.Get()) instance->RemoveFromParent(false);
    SetFinished(true);
}

THolder<CEffectWaitAction> CEffectWaitAction::Create(Handle_IMovie parent, ZelvEngine::WString effect,
                                                     float x, float y,
                                                     THolder<QZ::IHandleDelegate> parentSource) {
    THolder<CEffectWaitAction> action(new CEffectWaitAction(parent, std::move(effect), x, y));
    action->GetHandleSource().Add(std::move(parentSource));
    return action;
}

void CEffectWaitAction::Start() {
    CInstanceExistsWaitAction::Start();  // the parent from its source
    if (m_effect.empty()) return;
    Instance_Movie* parent = m_handle.GetMovie();
    // An empty instance name is numbered by the engine: two waits started at the same moment
    // in one parent each get their own effect.
    m_handle = parent ? parent->CreateEffect(m_effect, ZelvEngine::WString(), m_x, m_y) : Handle_IMovie();
}

THolder<CAnimationWaitAction> CAnimationWaitAction::Create(Handle_IMovie movie, ZelvEngine::WString label,
                                                           bool removeAtEnd, bool updateItself,
                                                           THolder<QZ::IHandleDelegate> source) {
    THolder<CAnimationWaitAction> action(
        new CAnimationWaitAction(movie, std::move(label), removeAtEnd, updateItself));
    action->m_source.Add(std::move(source));
    return action;
}

Instance_Movie* CAnimationWaitAction::Movie() const { return m_movie.GetMovie(); }

void CAnimationWaitAction::Start() {
    if (!m_source.IsEmpty()) m_movie = m_source.Fire();
    Instance_Movie* movie = Movie();
    if (!movie) return;
    movie->SetVisible(true);
    if (m_label.empty()) {
        movie->SetFrame(0);
    } else {
        movie->SetFrameFromLabel(m_label);
    }
    // After the jump: a stop on the label's first frame does not end the wait at once.
    movie->SetPlaying(true);
}

void CAnimationWaitAction::Update(float) {
    Instance_Movie* movie = Movie();
    if (movie && m_updateItself) {
        movie->Update();
        movie = Movie();  // the step may have removed it
    }
    if (!movie || !movie->GetPlaying()) SetFinished(true);
}

void CAnimationWaitAction::Stop() {
    if (!m_removeAtEnd) return;
    if (Instance_Movie* movie = Movie()) movie->RemoveFromParent(false);
}

THolder<CWaitMouseAction> CWaitMouseAction::Create(Handle_IMovie movie, int32_t event) {
    return THolder<CWaitMouseAction>(new CWaitMouseAction(movie, event));
}

CWaitMouseAction::~CWaitMouseAction() { Restore(); }

Instance_Movie* CWaitMouseAction::Movie() const { return m_movie.GetMovie(); }

void CWaitMouseAction::Start() {
    Instance_Movie* movie = Movie();
    if (!movie) return;
    m_previous = movie->GetEventHandler();
    movie->SetEventHandler(this);
    m_installed = true;
}

void CWaitMouseAction::Restore() {
    if (!m_installed) return;
    m_installed = false;
    Instance_Movie* movie = Movie();
    if (!movie) return;
    IInstanceEventHandler* current = movie->GetEventHandler();
    if (current == this) {
        movie->SetEventHandler(m_previous);
        return;
    }
    // A later wait on the same movie stands in front of this one: unlink this one from the
    // chain, so that the later one passes events to, and gives back, the handler before it.
    for (auto* wait = dynamic_cast<CWaitMouseAction*>(current); wait && wait->m_installed;
         wait = dynamic_cast<CWaitMouseAction*>(wait->m_previous)) {
        if (wait->m_previous == this) {
            wait->m_previous = m_previous;
            return;
        }
    }
}

void CWaitMouseAction::Stop() { Restore(); }

void CWaitMouseAction::OnFrameChanged(const Handle_IMovie& movie) {
    if (m_previous) m_previous->OnFrameChanged(movie);
}

void CWaitMouseAction::OnStart(const Handle_IMovie& movie) {
    if (m_previous) m_previous->OnStart(movie);
}

void CWaitMouseAction::OnMouseDown(const Handle_IMovie& movie, int32_t button) {
    THolder<CWaitMouseAction> self(this);
    if (m_previous) m_previous->OnMouseDown(movie, button);
    Seen(kMouseDown);
}

void CWaitMouseAction::OnMouseEnter(const Handle_IMovie& movie) {
    THolder<CWaitMouseAction> self(this);
    if (m_previous) m_previous->OnMouseEnter(movie);
    Seen(kMouseEnter);
}

void CWaitMouseAction::OnMouseLeave(const Handle_IMovie& movie) {
    THolder<CWaitMouseAction> self(this);
    if (m_previous) m_previous->OnMouseLeave(movie);
    Seen(kMouseLeave);
}

void CWaitMouseAction::OnMouseUp(const Handle_IMovie& movie, int32_t button) {
    THolder<CWaitMouseAction> self(this);
    if (m_previous) m_previous->OnMouseUp(movie, button);
    Seen(kMouseUp);
}

void CWaitMouseAction::OnMouseUpOutside(const Handle_IMovie& movie, int32_t button) {
    if (m_previous) m_previous->OnMouseUpOutside(movie, button);
}

void CWaitMouseAction::OnTimelineStop(const Handle_IMovie& movie) {
    if (m_previous) m_previous->OnTimelineStop(movie);
}
