#pragma once
// An engine platform whose high-resolution counter only moves when a test says so, for driving
// the frame clock step by step. Everything else does nothing.

#include "engine/core/EnginePlatform.h"
#include "engine/core/FrameClock.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace ZelvTest {

class CounterPlatform : public ZelvEngine::EnginePlatform {
public:
    int64_t QueryCounter() override { return counter; }
    int64_t CounterFrequency() override { return frequency; }
    void SleepMs(uint32_t) override {}
    std::unique_ptr<platform::os::NativeWindow> CreateNativeWindow(const platform::os::WindowDesc&,
                                                                   platform::os::MessageHandler) override {
        return nullptr;
    }
    bool PeekMessage(platform::os::Message&, bool) override { return false; }
    bool GetMessage(platform::os::Message&) override { return false; }
    void DispatchMessage(const platform::os::Message&) override {}
    void PostQuitMessage(int) override {}
    void PostMessage(const platform::os::Message&) override {}
    std::vector<platform::os::MonitorInfo> EnumMonitors() override { return {}; }
    bool MonitorFromWindow(const platform::os::NativeWindow&, platform::os::MonitorInfo&) override {
        return false;
    }
    bool IsShiftHeld() override { return false; }
    bool IsCtrlHeld() override { return false; }
    std::string ProgramPath() override { return {}; }
    bool SetCurrentFolder(const std::string&) override { return false; }

    int64_t counter = 0;
    int64_t frequency = 60000;  // one step = 1000 counts
};

// A frame clock on a CounterPlatform that runs whole fixed steps on request.
class SteppedClock {
public:
    SteppedClock() : clock(platform) { clock.Init(); }
    // Runs `count` steps of 1/60 s.
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) {
            platform.counter += clock.StepLength();
            // The clock takes a step once more than a whole step length has passed.
            const int64_t saved = platform.counter;
            platform.counter = saved + 1;
            clock.CheckStep();
            platform.counter = saved;
        }
    }
    double NowMs() const { return clock.GameTimeSeconds() * 1000.0; }

    CounterPlatform platform;
    ZelvEngine::FrameClock clock;
};

}  // namespace ZelvTest
