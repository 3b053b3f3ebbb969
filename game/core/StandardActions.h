#pragma once
// The standard actions that need no scene object: waits on time, on a handle and on another
// worker, calls of delegates and the setting of a variable. Each is made by its Create factory,
// which returns it held.

#include "engine/core/HandleTable.h"
#include "framework/Delegate.h"
#include "game/core/Action.h"

// Waits the given number of seconds (finished in the update that takes the remainder to 0 or
// below).
class CWaitAction : public CActionBase {
public:
    static QZ::THolder<CWaitAction> Create(float seconds);

    void Update(float elapsed) override;
    float GetRemaining() const { return m_remaining; }

protected:
    explicit CWaitAction(float seconds) : m_remaining(seconds) {}

private:
    float m_remaining;
};

// A wait of that many seconds, held as a plain action.
inline QZ::THolder<CActionBase> Wait(float seconds) {
    return QZ::THolder<CActionBase>(CWaitAction::Create(seconds));
}

// Waits until an instance is gone. When the handle source holds delegates at Start, the
// handle is replaced by the source's result.
class CInstanceExistsWaitAction : public CActionBase {
public:
    static QZ::THolder<CInstanceExistsWaitAction> Create(ZelvEngine::Handle_IMovie handle,
                                                         QZ::THolder<QZ::IHandleDelegate> source = {});

    void Start() override;
    void Update(float elapsed) override;
    void Stop() override;

    QZ::CHandleEvent& GetHandleSource() { return m_source; }
    const ZelvEngine::Handle_IMovie& GetHandle() const { return m_handle; }

protected:
    explicit CInstanceExistsWaitAction(ZelvEngine::Handle_IMovie handle) : m_handle(handle) {}

    ZelvEngine::Handle_IMovie m_handle;
    QZ::CHandleEvent m_source;
};

// Waits until another worker runs nothing, or only this action. Follow-ups that have not
// started yet do not count.
class CActionsWaitAction : public CActionBase {
public:
    // worker: not owned; forgotten at Stop. Its owner must outlive the wait or stop it first.
    static QZ::THolder<CActionsWaitAction> Create(CActionWorker* worker);

    void Update(float elapsed) override;
    void Stop() override { m_worker = nullptr; }

private:
    explicit CActionsWaitAction(CActionWorker* worker) : m_worker(worker) {}

    CActionWorker* m_worker;  // not owned
};

// Calls every delegate of its event once, in order, when it starts; then it has finished.
class CExecuteAction : public CActionBase {
public:
    static QZ::THolder<CExecuteAction> Create(QZ::THolder<QZ::IDelegate0> delegate);

    void Start() override;
    QZ::CEvent0& GetEvent() { return m_event; }

private:
    CExecuteAction() = default;

    QZ::CEvent0 m_event;
};

// The same with one argument, a value fixed when the action is made.
template <class T>
class CExecuteAction1 : public CActionBase {
public:
    static QZ::THolder<CExecuteAction1> Create(T value, QZ::THolder<QZ::IDelegate1<T>> delegate) {
        QZ::THolder<CExecuteAction1> action(new CExecuteAction1(std::move(value)));
        action->m_event.Add(std::move(delegate));
        return action;
    }

    void Start() override {
        // A delegate may drop the last outside holder of this action: keep it while they run.
        QZ::THolder<CExecuteAction1> self(this);
        m_event.Fire(m_value);
        SetFinished(true);
    }
    QZ::CEvent1<T>& GetEvent() { return m_event; }

private:
    explicit CExecuteAction1(T value) : m_value(std::move(value)) {}

    T m_value;
    QZ::CEvent1<T> m_event;
};

// Stores a value in a variable when it starts; then it has finished.
template <class T>
class CSetValueAction : public CActionBase {
public:
    // variable: not owned; must outlive the action's start.
    static QZ::THolder<CSetValueAction> Create(T* variable, T value) {
        return QZ::THolder<CSetValueAction>(new CSetValueAction(variable, std::move(value)));
    }

    void Start() override {
        if (m_variable) *m_variable = m_value;
        SetFinished(true);
    }

private:
    CSetValueAction(T* variable, T value) : m_variable(variable), m_value(std::move(value)) {}

    T* m_variable;  // not owned
    T m_value;
};
