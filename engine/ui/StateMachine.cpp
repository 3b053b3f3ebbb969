#include "engine/ui/StateMachine.h"

namespace ZelvEngine {

void StateMachine::SetState(int32_t state) {
    m_pending = state;
    if (m_updating) return;
    OnExit(m_current);
    m_previous = m_current;
    m_current = state;
    OnEnter(state);
}

void StateMachine::Update() {
    m_updating = true;
    OnUpdate(m_current);
    m_updating = false;
    if (m_pending != m_current) SetState(m_pending);
}

}  // namespace ZelvEngine
