#pragma once
// Numbered one-shot or repeating timers in milliseconds of one of the two TimeManager clocks.
// A Timer2 owns a set of timers under ids of its own choosing; the Timer2Scheduler keeps them
// under scheduler ids (from 1, never reused) and fires them from the main loop's steps.

#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

namespace ZelvEngine {

class Timer2Scheduler;

class Timer2 {
public:
    Timer2() = default;
    // Removes every timer it still has; none of them fires afterwards.
    virtual ~Timer2();
    Timer2(const Timer2&) = delete;
    Timer2& operator=(const Timer2&) = delete;

    // Called once per firing with the owner's id. The callback may set and kill timers and may
    // destroy this object.
    virtual void OnTimer(int id) = 0;

    // Schedules a timer of seconds (negative or NaN = 0, at most 2^31-1 ms) on clock 0 or 1.
    // False when there is no scheduler or the clock index is not 0 or 1.
    bool SetTimer(int id, float seconds, bool repeat, int clock);
    // Removes the oldest timer set under id; nothing when there is none.
    void KillTimer(int id);

    // Scheduler id -> own id, ordered by scheduler id.
    const std::map<int32_t, int32_t>& Timers() const { return m_timers; }

private:
    friend class Timer2Scheduler;
    // Drops ids that belong to a scheduler that is gone (ids restart with a new scheduler).
    Timer2Scheduler* LiveScheduler();

    std::map<int32_t, int32_t> m_timers;
    uint64_t m_generation = 0;  // of the scheduler that issued the ids in m_timers
};

class Timer2Scheduler {
public:
    Timer2Scheduler();
    // Drops every record; no listener is called.
    ~Timer2Scheduler();
    Timer2Scheduler(const Timer2Scheduler&) = delete;
    Timer2Scheduler& operator=(const Timer2Scheduler&) = delete;

    static Timer2Scheduler* Instance();
    // Counts schedulers made in this process; tells ids of an earlier scheduler apart.
    uint64_t Generation() const { return m_generation; }

    // Due at the clock's current total + interval. Returns the new id (>= 1), or 0 when clock is
    // not 0 or 1.
    int32_t Add(Timer2* listener, int clock, uint32_t intervalMs, bool repeat);
    // Removes the timer and cancels any call of it still pending in the running update.
    void Remove(int32_t id);
    // Fires every timer of clock whose due time has come, in due order (equal due times in the
    // order they were set). A repeating timer fires once per interval that has passed; one of
    // 0 ms fires once per update.
    void Update(int clock);

    bool Has(int32_t id) const { return m_timers.count(id) != 0; }
    size_t Count() const { return m_timers.size(); }

    // The clock totals; the engine binds these to its TimeManager, tests to their own clock.
    using ClockSource = uint32_t (*)(void* context, int clock);
    void SetClockSource(ClockSource source, void* context);
    uint32_t Now(int clock) const;

private:
    struct Record;
    using DueIndex = std::multimap<uint32_t, Record*>;
    struct Record {
        int32_t id = 0;
        uint32_t interval = 0;
        bool repeat = false;
        uint32_t due = 0;
        Timer2* listener = nullptr;
        DueIndex::iterator position;
        int clock = 0;
    };
    struct Fired {
        Timer2* listener;
        int32_t id;
        bool repeat;
        bool cancelled;
    };

    std::map<int32_t, Record> m_timers;
    std::vector<Fired> m_fired;
    DueIndex m_dueIndex[2];
    int32_t m_lastId = 0;
    uint64_t m_generation = 0;
    ClockSource m_clockSource = nullptr;
    void* m_clockContext = nullptr;
};

}  // namespace ZelvEngine
