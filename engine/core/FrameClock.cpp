#include "engine/core/FrameClock.h"

#include "engine/core/EnginePlatform.h"

namespace ZelvEngine {

namespace {
FrameClock* g_frameClock = nullptr;
}

FrameClock::FrameClock(EnginePlatform& platform) : m_platform(platform) { g_frameClock = this; }

FrameClock::~FrameClock() {
    if (g_frameClock == this) g_frameClock = nullptr;
}

FrameClock* FrameClock::Instance() { return g_frameClock; }

bool FrameClock::Init() {
    m_frequency = m_platform.CounterFrequency();
    m_stepLength = m_frequency / 60;
    m_nextStepTime = m_startTime = m_platform.QueryCounter();
    m_steppedTime = 0;
    m_sinceStart = m_previousSinceStart = 0;
    m_framesPerSecond = 0.0;
    m_stepDue = false;
    return true;
}

void FrameClock::CheckStep() {
    const int64_t now = m_platform.QueryCounter();
    const int64_t d = now - m_nextStepTime;
    if (d > 600 * m_stepLength) {
        m_nextStepTime = now;
        m_stepDue = false;
    } else if (d > m_stepLength) {
        m_nextStepTime += m_stepLength;
        m_steppedTime += m_stepLength;
        m_stepDue = true;
    } else {
        m_stepDue = false;
    }
}

void FrameClock::EndFrame() {
    m_sinceStart = m_platform.QueryCounter() - m_startTime;
    const double f = static_cast<double>(m_frequency);
    double frameTime = static_cast<double>(m_sinceStart) / f - static_cast<double>(m_previousSinceStart) / f;
    if (frameTime < 0.001) frameTime = 0.001;
    if (frameTime > 1.0) frameTime = 1.0;
    m_previousSinceStart = m_sinceStart;
    m_framesPerSecond = 1.0 / frameTime;
}

void FrameClock::ResetFrameTimer() { m_nextStepTime = m_platform.QueryCounter(); }

double FrameClock::GameTimeSeconds() const {
    return m_frequency > 0 ? static_cast<double>(m_steppedTime) / static_cast<double>(m_frequency) : 0.0;
}

}  // namespace ZelvEngine
