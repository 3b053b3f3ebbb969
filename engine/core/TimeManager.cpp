#include "engine/core/TimeManager.h"

#include "engine/core/EnginePlatform.h"

#include <cmath>

namespace ZelvEngine {

namespace {
TimeManager* g_timeManager = nullptr;
}

TimeManager::TimeManager(EnginePlatform& platform) : m_platform(platform) {
    m_startCounter = platform.QueryCounter();
    m_countsPerMs = platform.CounterFrequency() / 1000;
    if (m_countsPerMs <= 0) m_countsPerMs = 1;
    m_realPrevious = m_realNow = RealTimeMs();
    m_realDelta = 0;
    Advance();
    g_timeManager = this;
}

TimeManager::~TimeManager() {
    if (g_timeManager == this) g_timeManager = nullptr;
}

TimeManager* TimeManager::Instance() { return g_timeManager; }

int64_t TimeManager::GetElapsedCounter() const { return m_platform.QueryCounter() - m_startCounter; }

int64_t TimeManager::GetCounterFrequency() const { return m_platform.CounterFrequency(); }

uint32_t TimeManager::RealTimeMs() const {
    return static_cast<uint32_t>(static_cast<uint64_t>(m_platform.QueryCounter()) /
                                 static_cast<uint64_t>(m_countsPerMs));
}

void TimeManager::Tick() {
    m_realPrevious = m_realNow;
    m_realNow = RealTimeMs();
    m_realDelta = m_realNow - m_realPrevious;
    Advance();
}

void TimeManager::Advance() {
    for (Clock& c : m_clocks) {
        c.previous = c.total;
        // The product can exceed 32 bits after a very long pause; keep it in range.
        double d = std::trunc(static_cast<double>(m_realDelta) * m_speed * c.speed);
        if (!(d == d)) d = 0.0;
        if (d > 2147483647.0) d = 2147483647.0;
        if (d < -2147483648.0) d = -2147483648.0;
        c.delta = static_cast<int32_t>(d);
        c.total += static_cast<uint32_t>(c.delta);
    }
}

}  // namespace ZelvEngine
