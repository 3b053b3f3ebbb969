#pragma once
// The timer table: entries that call an ITimerListener every interval of stepped (game) time,
// in frame-clock counter units. Checked once per fixed step, before the timer scheduler.
//
// Entries live in the table's own HandleTable: a timer's handle is the engine's usual weak
// handle {serial, slot index, table}, and a stale handle resolves to nothing.

#include "engine/core/HandleTable.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace ZelvEngine {

using TimerHandle = Handle_IMovie;

class ITimerListener {
public:
    virtual ~ITimerListener() = default;
    virtual void OnTimer(TimerHandle timer) = 0;
};

class TimerTable {
public:
    TimerTable();
    ~TimerTable();  // deletes every entry; no listener is called
    TimerTable(const TimerTable&) = delete;
    TimerTable& operator=(const TimerTable&) = delete;

    // Adds an entry that fires every interval counts of stepped time, counted from now
    // (the stepped time of the last update). listener is not owned and must stay alive until
    // the entry is killed. An interval below 1 count is taken as 1 so that the update always
    // ends. Entries added during the update join after it.
    TimerHandle Add(ITimerListener* listener, int64_t interval);
    // A paused entry neither fires nor accumulates time.
    void Pause(TimerHandle h);
    void Resume(TimerHandle h);
    // Stops the entry at once; it is deleted at the next update. Safe inside OnTimer.
    void Kill(TimerHandle h);

    // True for a live entry that has not been killed.
    bool IsActive(TimerHandle h) const;
    bool IsValid(TimerHandle h) const;
    size_t Count() const { return m_active.size() + m_pending.size(); }

    // Once per fixed step with the frame clock's stepped time.
    void Update(int64_t steppedTime);

private:
    struct Entry {
        bool paused = false;
        bool dead = false;
        ITimerListener* listener = nullptr;
        int64_t last = 0;
        int64_t interval = 1;
    };
    // The slot kind of timer entries in the table.
    static constexpr int32_t kKindTimer = 2;

    Entry* Resolve(TimerHandle h) const;
    void RemoveEntry(TimerHandle h);

    HandleTable m_handles;

    std::vector<TimerHandle> m_active;
    std::vector<TimerHandle> m_pending;
    bool m_walking = false;
    int64_t m_now = 0;
};

}  // namespace ZelvEngine
