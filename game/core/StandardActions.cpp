/*
 * Implements the waits, which poll their condition in Update, and the delegate call, which does
 * its work in Start. An action ends by marking itself finished, and the factories return it
 * already held.
 */
#include "game/core/StandardActions.h"

using QZ::THolder;

THolder<CWaitAction> CWaitAction::Create(float seconds) {
    return THolder<CWaitAction>(new CWaitAction(seconds));
}

void CWaitAction::Update(float elapsed) {
    m_remaining -= elapsed;
    if (m_remaining <= 0.0f) SetFinished(true);
}

THolder<CInstanceExistsWaitAction> CInstanceExistsWaitAction::Create(ZelvEngine::Handle_IMovie handle,
                                                                     THolder<QZ::IHandleDelegate> source) {
    THolder<CInstanceExistsWaitAction> action(new CInstanceExistsWaitAction(handle));
    action->m_source.Add(std::move(source));
    return action;
}

void CInstanceExistsWaitAction::Start() {
    if (!m_source.IsEmpty()) m_handle = m_source.Fire();
}

void CInstanceExistsWaitAction::Update(float) {
    if (!m_handle.IsValid()) SetFinished(true);
}

void CInstanceExistsWaitAction::Stop() { m_handle = ZelvEngine::Handle_IMovie(); }

THolder<CActionsWaitAction> CActionsWaitAction::Create(CActionWorker* worker) {
    return THolder<CActionsWaitAction>(new CActionsWaitAction(worker));
}

void CActionsWaitAction::Update(float) {
    if (!m_worker) {
        SetFinished(true);
        return;
    }
    const auto& running = m_worker->GetRunningActions();
    // A wait running on the worker it watches finds itself in this list; without the second test
    // it would wait for itself forever.
    if (running.empty() || (running.size() == 1 && running.front().Get() == this)) SetFinished(true);
}

THolder<CExecuteAction> CExecuteAction::Create(THolder<QZ::IDelegate0> delegate) {
    THolder<CExecuteAction> action(new CExecuteAction());
    action->m_event.Add(std::move(delegate));
    return action;
}

void CExecuteAction::Start() {
    // A delegate may drop the last outside holder of this action; this one keeps the object alive
    // until SetFinished has run.
    THolder<CExecuteAction> self(this);
    m_event.Fire();
    SetFinished(true);
}
