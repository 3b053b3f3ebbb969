#pragma once
// Two scaled millisecond clocks (0 and 1) that follow real time from tick to tick; the timer
// scheduler runs on them. A pause (minimised, locked) reaches the clocks in one piece at the next
// normal tick.
//
// Both totals start at 0 when the manager is made, not at the system's uptime, so they wrap only
// after 49.7 days of running rather than whenever the uptime crosses 2^32 ms.

#include <cstdint>

namespace ZelvEngine {

class EnginePlatform;

class TimeManager {
public:
    struct Clock {
        uint32_t previous = 0;  // total before the last advance, ms
        uint32_t total = 0;     // ms since the manager was made, scaled
        int32_t delta = 0;      // last advance, ms
        float speed = 1.0f;
    };

    explicit TimeManager(EnginePlatform& platform);
    virtual ~TimeManager();
    TimeManager(const TimeManager&) = delete;
    TimeManager& operator=(const TimeManager&) = delete;

    static TimeManager* Instance();

    // Reads the real time and advances both clocks by the time since the previous tick.
    void Tick();
    // Advances both clocks by realDelta x speed x clock speed.
    void Advance();

    // Real time in ms from the counter (wraps at 2^32; differences stay right across the wrap).
    uint32_t RealTimeMs() const;

    // High-resolution counts since the manager was made, and counts per second (time played in
    // seconds = counter / frequency).
    int64_t GetElapsedCounter() const;
    int64_t GetCounterFrequency() const;

    const Clock& GetClock(int index) const { return m_clocks[index & 1]; }
    uint32_t Total(int index) const { return m_clocks[index & 1].total; }
    uint32_t RealDelta() const { return m_realDelta; }

private:
    EnginePlatform& m_platform;
    Clock m_clocks[2];
    uint32_t m_realPrevious = 0;
    uint32_t m_realNow = 0;
    uint32_t m_realDelta = 0;
    float m_speed = 1.0f;
    int64_t m_countsPerMs = 1;
    int64_t m_startCounter = 0;
};

}  // namespace ZelvEngine
