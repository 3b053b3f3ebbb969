#include "engine/core/TimerTable.h"

namespace ZelvEngine {

TimerTable::TimerTable() = default;

TimerTable::~TimerTable() {
    for (const TimerHandle& h : m_active) delete Resolve(h);
    for (const TimerHandle& h : m_pending) delete Resolve(h);
}

TimerTable::Entry* TimerTable::Resolve(TimerHandle h) const {
    if (h.table != &m_handles) return nullptr;
    return static_cast<Entry*>(m_handles.Get(h.index, h.serial));
}

void TimerTable::RemoveEntry(TimerHandle h) {
    Entry* e = Resolve(h);
    if (!e) return;
    m_handles.Remove(h);
    delete e;
}

TimerHandle TimerTable::Add(ITimerListener* listener, int64_t interval) {
    auto* e = new Entry;
    e->listener = listener;
    e->interval = interval < 1 ? 1 : interval;
    e->last = m_now;
    const TimerHandle h = m_handles.Add(e, kKindTimer);
    (m_walking ? m_pending : m_active).push_back(h);
    return h;
}

void TimerTable::Pause(TimerHandle h) {
    if (Entry* e = Resolve(h)) e->paused = true;
}

void TimerTable::Resume(TimerHandle h) {
    if (Entry* e = Resolve(h)) {
        if (e->paused) e->last = m_now;
        e->paused = false;
    }
}

void TimerTable::Kill(TimerHandle h) {
    if (Entry* e = Resolve(h)) e->dead = true;
}

bool TimerTable::IsActive(TimerHandle h) const {
    const Entry* e = Resolve(h);
    return e && !e->dead;
}

bool TimerTable::IsValid(TimerHandle h) const { return Resolve(h) != nullptr; }

void TimerTable::Update(int64_t t) {
    m_now = t;
    m_walking = true;
    for (size_t i = 0; i < m_active.size();) {
        const TimerHandle h = m_active[i];
        Entry* e = Resolve(h);
        if (!e || e->dead) {
            RemoveEntry(h);
            m_active.erase(m_active.begin() + static_cast<std::ptrdiff_t>(i));
            continue;
        }
        if (e->paused) e->last = t;
        int64_t elapsed = t - e->last;
        if (elapsed >= e->interval) {
            bool fired = false;
            // The listener may pause or kill its entry; both stop the repeat. The entry object
            // stays alive through the call (a kill only marks it).
            while (!e->dead && !e->paused && elapsed >= e->interval) {
                fired = true;
                e->listener->OnTimer(h);
                elapsed -= e->interval;
            }
            if (fired) e->last = t;
        }
        ++i;
    }
    m_walking = false;
    m_active.insert(m_active.end(), m_pending.begin(), m_pending.end());
    m_pending.clear();
}

}  // namespace ZelvEngine
