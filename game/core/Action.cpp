#include "game/core/Action.h"

#include <algorithm>

using QZ::THolder;

THolder<CActionBase> CActionBase::AddNextAction(THolder<CActionBase> next) {
    if (next) m_next.push_back(next);
    return next;
}

CActionWorker::AliveScope::AliveScope(CActionWorker* worker) : m_worker(worker), m_outer(worker->m_alive) {
    worker->m_alive = &alive;
}

CActionWorker::AliveScope::~AliveScope() {
    if (alive) {
        m_worker->m_alive = m_outer;
    } else if (m_outer) {
        *m_outer = false;
    }
}

CActionWorker::~CActionWorker() {
    StopAll();
    if (m_alive) *m_alive = false;
}

THolder<CActionBase> CActionWorker::GetLastAction() {
    if (m_last && m_last->IsFinished()) m_last.Reset();
    return m_last;
}

THolder<CActionBase> CActionWorker::AddAction(THolder<CActionBase> action) {
    if (!action) return action;
    THolder<CActionBase> last = GetLastAction();
    m_last = action;
    if (last) {
        last->AddNextAction(action);
    } else {
        StartAction(action);
    }
    return action;
}

THolder<CActionBase> CActionWorker::StartAction(THolder<CActionBase> action) {
    if (!action) return action;
    // Listed before its Start: an action that stops this worker from its Start is stopped
    // with the rest, and its follow-ups never start.
    m_running.push_back(action);
    action->Start();
    return action;
}

bool CActionWorker::IsRunning(const CActionBase* action) const {
    return std::any_of(m_running.begin(), m_running.end(),
                       [action](const THolder<CActionBase>& a) { return a.Get() == action; });
}

void CActionWorker::Update(float elapsed) {
    // Actions run game code that may stop this worker (the walk then ends) or destroy the
    // object that owns it (the walk ends without touching it again).
    AliveScope scope(this);
    const uint32_t generation = m_generation;
    auto interrupted = [&] { return !scope.alive || m_generation != generation; };

    size_t i = 0;
    while (i < m_running.size()) {
        THolder<CActionBase> action = m_running[i];
        if (action->IsFinished()) {
            action->Stop();
            if (interrupted()) break;
            // Removed before its follow-ups start, so a StopAll that they cause does not stop
            // it a second time. Only appends happened since it was visited, unless a nested
            // update removed something before it.
            const auto it = std::find(m_running.begin(), m_running.end(), action);
            if (it != m_running.end()) {
                i = static_cast<size_t>(it - m_running.begin());
                m_running.erase(it);
            }
            // The follow-ups are copied: a Start may add to the finished action's list.
            const std::vector<THolder<CActionBase>> next = action->GetNextActions();
            for (const auto& n : next) {
                StartAction(n);
                if (interrupted()) break;
            }
            if (interrupted()) break;
        } else {
            action->Update(elapsed);
            if (interrupted()) break;
            ++i;
        }
    }
}

void CActionWorker::StopAll() {
    ++m_generation;
    // Stop may run code that adds to the worker: take the list first.
    std::vector<THolder<CActionBase>> running;
    running.swap(m_running);
    m_last.Reset();
    for (const auto& action : running) action->Stop();
}
