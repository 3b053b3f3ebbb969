#pragma once
// A small state machine: numbered states with enter, exit and update hooks. A change requested
// while an update runs takes effect right after it, and only the last such request counts.

#include <cstdint>

namespace ZelvEngine {

class StateMachine {
public:
    virtual ~StateMachine() = default;

    // Outside an update: exit the current state, enter this one (also when it is the current
    // one). During an update: only remembered for the end of it.
    void SetState(int32_t state);
    // Runs the current state's update hook, then applies the last state requested during it,
    // when that differs from the current one.
    void Update();

    int32_t GetState() const { return m_current; }
    int32_t GetPreviousState() const { return m_previous; }
    int32_t GetPendingState() const { return m_pending; }
    bool IsUpdating() const { return m_updating; }

protected:
    virtual void OnEnter(int32_t state) = 0;
    virtual void OnExit(int32_t state) = 0;
    virtual void OnUpdate(int32_t state) = 0;

private:
    int32_t m_current = 0;
    int32_t m_previous = 0;
    int32_t m_pending = 0;
    bool m_updating = false;
};

}  // namespace ZelvEngine
