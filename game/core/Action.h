#pragma once
// Actions: timed steps of game behaviour. An action is started, updated once per step until it
// marks itself finished, then stopped; its follow-ups start when it has finished. A worker runs
// actions one after another (AddAction) or side by side (StartAction). Everything advances by
// the fixed step of 1/60 s given to CActionWorker::Update.

#include "framework/RefCount.h"

#include <cstdint>
#include <vector>

class CActionBase : public QZ::CRefCount {
public:
    // The fixed step every game object advances by.
    static constexpr float kStep = 1.0f / 60.0f;

    virtual void Start() {}
    virtual void Stop() {}
    // Elapsed seconds since the last update.
    virtual void Update(float /*elapsed*/) {}

    bool IsFinished() const { return m_finished; }
    void SetFinished(bool finished) { m_finished = finished; }

    // Appends next to the actions started when this one has finished; returns it.
    QZ::THolder<CActionBase> AddNextAction(QZ::THolder<CActionBase> next);
    template <class T>
    QZ::THolder<T> AddNextAction(QZ::THolder<T> next) {
        AddNextAction(QZ::THolder<CActionBase>(next));
        return next;
    }
    const std::vector<QZ::THolder<CActionBase>>& GetNextActions() const { return m_next; }

private:
    bool m_finished = false;
    std::vector<QZ::THolder<CActionBase>> m_next;
};

// An action of any kind as a holder of the base, for the lists that take one.
template <class T>
QZ::THolder<CActionBase> Hold(QZ::THolder<T> action) {
    return QZ::THolder<CActionBase>(action);
}

class CActionWorker {
public:
    CActionWorker() = default;
    // Stops every running action (StopAll).
    ~CActionWorker();
    CActionWorker(const CActionWorker&) = delete;
    CActionWorker& operator=(const CActionWorker&) = delete;

    // Sequence: the action follows the last added one while that one has not finished;
    // otherwise it starts at once. Either way it becomes the last added.
    QZ::THolder<CActionBase> AddAction(QZ::THolder<CActionBase> action);
    // Parallel: starts the action at once and runs it beside the others; the last added action
    // stays as it was.
    QZ::THolder<CActionBase> StartAction(QZ::THolder<CActionBase> action);
    // The same, handing back the caller's own type.
    template <class T>
    QZ::THolder<T> AddAction(QZ::THolder<T> action) {
        AddAction(QZ::THolder<CActionBase>(action));
        return action;
    }
    template <class T>
    QZ::THolder<T> StartAction(QZ::THolder<T> action) {
        StartAction(QZ::THolder<CActionBase>(action));
        return action;
    }
    // The last added action, dropped first when it has finished.
    QZ::THolder<CActionBase> GetLastAction();

    // One step: each finished action is stopped, its follow-ups are started (and reached later
    // in this same walk) and it is removed; every other action is updated. An action may stop
    // this worker, add to it or destroy its owner while it runs.
    void Update(float elapsed);
    // Stops every running action in order without starting their follow-ups, empties the list
    // and releases the last added action.
    void StopAll();

    const std::vector<QZ::THolder<CActionBase>>& GetRunningActions() const { return m_running; }
    bool IsIdle() const { return m_running.empty(); }
    bool IsRunning(const CActionBase* action) const;

private:
    // Notices, across a call into action code, that the worker was destroyed meanwhile.
    struct AliveScope {
        explicit AliveScope(CActionWorker* worker);
        ~AliveScope();
        bool alive = true;
        CActionWorker* m_worker;
        bool* m_outer;
    };

    QZ::THolder<CActionBase> m_last;
    std::vector<QZ::THolder<CActionBase>> m_running;
    uint32_t m_generation = 0;  // changes on every StopAll
    bool* m_alive = nullptr;    // the innermost AliveScope's flag
};
