#pragma once
// The fixed-step clock of the main loop. Steps are 1/60 s of the high-resolution counter
// (frequency / 60, whole counts), decided in integer arithmetic so they never drift.
// Game time = steppedTime / frequency seconds; it stands still while no steps run.

#include <cstdint>

namespace ZelvEngine {

class EnginePlatform;

class FrameClock {
public:
    // platform supplies the counter; it must outlive the clock.
    explicit FrameClock(EnginePlatform& platform);
    ~FrameClock();
    FrameClock(const FrameClock&) = delete;
    FrameClock& operator=(const FrameClock&) = delete;

    // The engine's frame clock, or null outside the engine's life.
    static FrameClock* Instance();

    bool Init();  // always true
    // Sets StepDue(): true when more than one whole step length has passed since the last step
    // (and takes that step); more than 600 steps behind jumps to now and drops them.
    void CheckStep();
    // Measures the frame that just ended (clamped to 1 ms .. 1 s).
    void EndFrame();
    // Forgets time spent until now, so it is not caught up (after mode switches, activation,
    // loading on demand).
    void ResetFrameTimer();

    bool StepDue() const { return m_stepDue; }
    int64_t StepLength() const { return m_stepLength; }
    int64_t SteppedTime() const { return m_steppedTime; }
    int64_t Frequency() const { return m_frequency; }
    double GameTimeSeconds() const;
    double FramesPerSecond() const { return m_framesPerSecond; }

private:
    EnginePlatform& m_platform;
    int64_t m_stepLength = 0;
    bool m_stepDue = false;
    int64_t m_nextStepTime = 0;
    int64_t m_steppedTime = 0;
    int64_t m_frequency = 0;
    int64_t m_startTime = 0;
    int64_t m_sinceStart = 0;
    int64_t m_previousSinceStart = 0;
    double m_framesPerSecond = 0.0;
};

}  // namespace ZelvEngine
