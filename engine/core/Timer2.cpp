#include "engine/core/Timer2.h"

#include "engine/core/TimeManager.h"

#include <cmath>

namespace ZelvEngine {

namespace {
Timer2Scheduler* g_scheduler = nullptr;
uint64_t g_generations = 0;

uint32_t TimeManagerClock(void*, int clock) {
    const TimeManager* tm = TimeManager::Instance();
    return tm ? tm->Total(clock) : 0u;
}

uint32_t SecondsToMs(float seconds) {
    const double ms = std::trunc(static_cast<double>(seconds) * 1000.0);
    if (!(ms > 0.0)) return 0;  // negative, zero or NaN
    // Clamped to 2^31-1 ms (24 days): due times are compared as 32-bit values, and a longer
    // interval would wrap past the clock and fall due at once.
    if (ms >= 2147483647.0) return 2147483647u;
    return static_cast<uint32_t>(ms);
}
}  // namespace

// --- Timer2 -------------------------------------------------------------------------------

Timer2Scheduler* Timer2::LiveScheduler() {
    Timer2Scheduler* s = g_scheduler;
    if (!s || s->Generation() != m_generation) {
        m_timers.clear();
        if (s) m_generation = s->Generation();
    }
    return s;
}

Timer2::~Timer2() {
    Timer2Scheduler* s = LiveScheduler();
    if (!s) return;
    // Remove marks pending calls of these ids as cancelled, so a timer that destroys its owner
    // from a callback leaves no call behind that would reach this object.
    const auto timers = m_timers;
    m_timers.clear();
    for (const auto& [schedulerId, ownId] : timers) s->Remove(schedulerId);
}

bool Timer2::SetTimer(int id, float seconds, bool repeat, int clock) {
    Timer2Scheduler* s = LiveScheduler();
    if (!s) return false;
    const int32_t schedulerId = s->Add(this, clock, SecondsToMs(seconds), repeat);
    if (schedulerId == 0) return false;
    m_timers[schedulerId] = id;
    return true;
}

void Timer2::KillTimer(int id) {
    Timer2Scheduler* s = LiveScheduler();
    if (!s) return;
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        if (it->second == id) {
            const int32_t schedulerId = it->first;
            m_timers.erase(it);
            s->Remove(schedulerId);
            return;
        }
    }
}

// --- Timer2Scheduler ----------------------------------------------------------------------

Timer2Scheduler::Timer2Scheduler() {
    m_generation = ++g_generations;
    m_clockSource = &TimeManagerClock;
    g_scheduler = this;
}

Timer2Scheduler::~Timer2Scheduler() {
    if (g_scheduler == this) g_scheduler = nullptr;
}

Timer2Scheduler* Timer2Scheduler::Instance() { return g_scheduler; }

void Timer2Scheduler::SetClockSource(ClockSource source, void* context) {
    m_clockSource = source ? source : &TimeManagerClock;
    m_clockContext = source ? context : nullptr;
}

uint32_t Timer2Scheduler::Now(int clock) const { return m_clockSource(m_clockContext, clock); }

int32_t Timer2Scheduler::Add(Timer2* listener, int clock, uint32_t intervalMs, bool repeat) {
    if (clock != 0 && clock != 1) return 0;
    const int32_t id = ++m_lastId;
    Record& r = m_timers[id];
    r.id = id;
    r.interval = intervalMs;
    r.repeat = repeat;
    r.due = Now(clock) + intervalMs;
    r.listener = listener;
    r.clock = clock;
    // multimap::insert places the new element after every equal key: equal due times keep the
    // order in which they were set.
    r.position = m_dueIndex[clock].insert({r.due, &r});
    return id;
}

void Timer2Scheduler::Remove(int32_t id) {
    auto it = m_timers.find(id);
    if (it != m_timers.end()) {
        m_dueIndex[it->second.clock].erase(it->second.position);
        m_timers.erase(it);
    }
    for (Fired& f : m_fired)
        if (f.id == id) f.cancelled = true;
}

void Timer2Scheduler::Update(int clock) {
    if (clock != 0 && clock != 1) return;
    const uint32_t now = Now(clock);
    DueIndex& index = m_dueIndex[clock];
    const size_t firstFired = m_fired.size();

    // Always take the earliest record: records are moved and removed during the walk.
    std::vector<Record*> later;
    while (!index.empty() && index.begin()->first <= now) {
        Record* r = index.begin()->second;
        m_fired.push_back(Fired{r->listener, r->id, r->repeat, false});
        index.erase(index.begin());
        if (r->repeat) {
            const uint32_t next = r->due + r->interval;
            if (r->interval == 0 || next < r->due) {
                // A 0 ms repeat (or one whose due time wraps) would be met again forever: it
                // goes back into the index after the walk, so it fires once per update.
                r->due = r->interval == 0 ? now : next;
                later.push_back(r);
            } else {
                r->due = next;
                r->position = index.insert({r->due, r});
            }
        } else {
            m_timers.erase(r->id);
        }
    }
    for (Record* r : later) r->position = index.insert({r->due, r});

    for (size_t i = firstFired; i < m_fired.size(); ++i) {
        const Fired f = m_fired[i];
        if (f.cancelled) continue;
        auto it = f.listener->m_timers.find(f.id);
        if (it == f.listener->m_timers.end()) continue;
        const int ownId = it->second;
        // A one-shot leaves its owner's map before the call: the callback may destroy the owner,
        // and nothing touches it afterwards.
        if (!f.repeat) f.listener->m_timers.erase(it);
        f.listener->OnTimer(ownId);
    }
    m_fired.resize(firstFired);
}

}  // namespace ZelvEngine
