#include "support/EngineRig.h"

#include "engine/core/FrameClock.h"
#include "engine/core/ResourceManager.h"
#include "engine/core/TimeManager.h"
#include "engine/core/Timer2.h"
#include "engine/core/TimerTable.h"

#include <gtest/gtest.h>

using namespace ZelvTest;

namespace {

// An engine with fake services and fresh clocks, active, not yet ticked.
struct LoopRig : EngineRig {
    LoopRig() {
        AttachFakes();
        StartClocks(true);
    }
};

TEST(Loop, StepsPerTickFollowTheCounter) {
    struct Case {
        const char* name;
        std::vector<double> gapsMs;   // counter advance before each tick
        std::vector<uint32_t> steps;  // steps run by each tick
    };
    const Case cases[] = {
        {"less than one step", {10}, {0}},
        {"just over one step", {17}, {1}},
        {"exactly one step length is not yet due", {16.666}, {0}},
        {"100 ms frame", {100}, {6}},
        {"500 ms frame caught up over three ticks", {500, 0, 0, 0}, {10, 10, 10, 0}},
        {"11 s without ticks drops the steps", {11000, 20}, {0, 1}},
        {"steady 60 Hz", {17, 17, 17}, {1, 1, 1}},
    };
    for (const Case& c : cases) {
        LoopRig rig;
        std::vector<uint32_t> got;
        for (double gap : c.gapsMs) got.push_back(rig.TickAfter(gap));
        EXPECT_EQ(got, c.steps) << c.name;
        // Every step is accounted for in the game time, no more and no fewer.
        uint32_t total = 0;
        for (uint32_t s : got) total += s;
        const bool pendingStep = rig.engine.GetFrameClock()->StepDue();
        EXPECT_EQ(
            rig.engine.GetFrameClock()->SteppedTime(),
            static_cast<int64_t>(total + (pendingStep ? 1 : 0)) * rig.engine.GetFrameClock()->StepLength())
            << c.name;
    }
}

// A picture whose file is missing: every load fails.
class MissingPicture : public ResourceBase {
public:
    MissingPicture(int& loadCount, WStringView key) : ResourceBase(ResourceType::kTexture), loads(loadCount) {
        SetKey(key);
    }
    uint32_t GetMemorySize() const override { return 0; }
    bool IsLoaded() const override { return false; }
    bool IsTimed() const override { return true; }
    bool Load() override {
        ++loads;
        return false;
    }
    int& loads;
};

// Pictures that cannot be loaded, drawn every frame, neither slow the game down nor are read
// again at every frame.
TEST(Loop, MissingPicturesDoNotSlowGameTime) {
    struct Run {
        uint32_t steps = 0, frames = 0;
        int loads = 0;
    };
    auto run = [](int pictures) {
        Run r;
        LoopRig rig;
        ResourceManager rm;
        std::vector<int32_t> ids;
        for (int i = 0; i < pictures; ++i) {
            int32_t id = 0;
            auto* picture = new MissingPicture(r.loads, u"missing" + WString(1, char16_t(u'a' + i)));
            EXPECT_TRUE(rm.Register(picture, id));
            ids.push_back(id);
        }
        rig.render->onDraw = [&] {
            for (int32_t id : ids) rm.GetResource(id);
            rm.OnFramePresented();
        };
        for (int tick = 0; tick < 200; ++tick) r.steps += rig.TickAfter(10);  // 2 s
        rig.render->onDraw = nullptr;
        r.frames = rm.FrameCounter();
        return r;
    };
    const Run plain = run(0);
    EXPECT_GE(plain.steps, 119u);
    const Run missing = run(20);
    EXPECT_EQ(missing.steps, plain.steps);
    ASSERT_GT(missing.frames, ResourceManager::kLoadRetryFrames);
    // Each tried on the first frame, then once per kLoadRetryFrames frames.
    EXPECT_EQ(missing.loads, 20 * int((missing.frames - 1) / ResourceManager::kLoadRetryFrames + 1));
}

TEST(Loop, StepCallsRunInOrderAndFrameIsDrawnAfter) {
    struct TableListener : ITimerListener {
        CallLog* log;
        void OnTimer(TimerHandle) override { log->Add("timer table"); }
    };
    struct ClockTimer : Timer2 {
        CallLog* log;
        void OnTimer(int id) override { log->Add("timer2 clock" + std::to_string(id)); }
    };
    LoopRig rig;
    TableListener table;
    table.log = &rig.log;
    rig.engine.GetTimerTable()->Add(&table, rig.engine.GetFrameClock()->StepLength());
    ClockTimer t2;
    t2.log = &rig.log;
    // Registered clock 1 first: clock 0's timers still fire first.
    ASSERT_TRUE(t2.SetTimer(1, 0.0f, true, 1));
    ASSERT_TRUE(t2.SetTimer(0, 0.0f, true, 0));

    rig.log.Clear();
    ASSERT_EQ(rig.TickAfter(17), 1u);
    const std::vector<std::string> oneStep = {"timer table", "timer2 clock0", "timer2 clock1", "scene",
                                              "game",        "screens",       "audio",         "draw"};
    EXPECT_EQ(rig.log.calls, oneStep);

    rig.log.Clear();
    ASSERT_EQ(rig.TickAfter(17, false), 1u);
    const std::vector<std::string> splashStep = {"timer table", "timer2 clock0", "timer2 clock1",
                                                 "scene",       "audio",         "draw"};
    EXPECT_EQ(rig.log.calls, splashStep);

    rig.log.Clear();
    ASSERT_EQ(rig.TickAfter(5), 0u);
    EXPECT_EQ(rig.log.calls, std::vector<std::string>{"sleep 1"});
}

TEST(Loop, MinimisedOrInactiveMutesAndPauses) {
    LoopRig rig;
    // Inactive with pause-on-lost-focus: muted, no step, 1 ms sleep.
    rig.engine.SetActiveForTest(false);
    rig.log.Clear();
    EXPECT_EQ(rig.TickAfter(1000), 0u);
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"mute", "sleep 1"}));
    const uint32_t before = rig.engine.GetTimeManager()->Total(0);

    // Without the pause flag the game keeps running, and sound comes back.
    rig.engine.SetPauseOnLostFocus(false);
    rig.log.Clear();
    EXPECT_GT(rig.TickAfter(0), 0u);
    EXPECT_EQ(rig.log.Count("unmute"), 1u);
    EXPECT_EQ(rig.log.Count("game"), rig.engine.StepsThisTick());
    // The pause reaches the scaled clocks in one piece at the next normal tick.
    EXPECT_EQ(rig.engine.GetTimeManager()->Total(0) - before, 1000u);
}

TEST(Loop, MinimisedWindowPausesEvenWithoutPauseFlag) {
    LoopRig rig;
    ASSERT_TRUE(rig.engine.CreateWindowForTest(GameParams(u"T")));
    rig.engine.SetPauseOnLostFocus(false);
    rig.platform.window->minimised = true;
    rig.log.Clear();
    EXPECT_EQ(rig.TickAfter(100), 0u);
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"mute", "sleep 1"}));
    rig.platform.window->minimised = false;
    EXPECT_EQ(rig.TickAfter(0), 6u);  // the 100 ms were not lost: stepped time did not move
}

TEST(Loop, SessionLockedOnlySleeps) {
    LoopRig rig;
    rig.engine.SetSessionLocked(true);
    rig.log.Clear();
    EXPECT_EQ(rig.TickAfter(100), 0u);
    EXPECT_EQ(rig.log.calls, std::vector<std::string>{"sleep 200"});
}

TEST(Loop, DeviceTroubleRunsNoStepButRepairs) {
    LoopRig rig;
    rig.render->state = 0x104;  // device lost
    rig.log.Clear();
    EXPECT_EQ(rig.TickAfter(100), 0u);
    EXPECT_EQ(rig.log.Count("repair"), 1u);
    EXPECT_EQ(rig.log.Count("game"), 0u);
    EXPECT_EQ(rig.log.Count("draw"), 0u);
    EXPECT_EQ(rig.log.calls.back(), "sleep 1");
    // Back to running: the due steps run.
    rig.render->state = kRenderStateRunning;
    EXPECT_EQ(rig.TickAfter(0), 6u);
}

TEST(Loop, QuitRaisedDuringAStepStopsTheTick) {
    LoopRig rig;
    rig.game.onUpdate = [&] { rig.engine.quit = true; };
    EXPECT_EQ(rig.TickAfter(100), 1u);
}

TEST(Loop, ConsoleQueueRunsAtTheNextNormalTick) {
    LoopRig rig;
    rig.engine.QueueConsoleLine(u"fake a");
    rig.engine.QueueConsoleLine(u"fake b");
    rig.log.Clear();
    rig.TickAfter(5);
    EXPECT_EQ(rig.log.calls, (std::vector<std::string>{"console fake a", "console fake b", "sleep 1"}));
}

TEST(Loop, RunDispatchesUntilQuitAndTicksWhenIdle) {
    LoopRig rig;
    ASSERT_TRUE(rig.engine.CreateWindowForTest(GameParams(u"T")));
    rig.engine.SetInitialisedForTest(true);
    Message key;
    key.message = WM_KEYDOWN;
    key.wParam = VK_SPACE;
    rig.platform.queue.push_back(key);
    // A close request (a signal, the desktop) asks the game like the close box and ends Run.
    rig.engine.RequestClose();
    rig.log.Clear();
    rig.engine.Run();
    EXPECT_EQ(rig.log.Count("keydown 32"), 1u);
    EXPECT_EQ(rig.log.Count("game.close?"), 1u);
    EXPECT_EQ(rig.platform.quitPosts, 1);
}

TEST(Loop, RunEndsOnQuitFlagAfterTheTick) {
    LoopRig rig;
    rig.game.onUpdate = [&] { rig.engine.quit = true; };
    rig.platform.AdvanceMs(17);
    rig.engine.Run();
    EXPECT_EQ(rig.log.Count("game"), 1u);
}

TEST(FrameClock, FrameRateIsClamped) {
    CallLog log;
    FakePlatform platform(log);
    FrameClock clock(platform);
    ASSERT_TRUE(clock.Init());
    EXPECT_EQ(clock.FramesPerSecond(), 0.0);
    platform.AdvanceMs(3000);
    clock.EndFrame();
    EXPECT_DOUBLE_EQ(clock.FramesPerSecond(), 1.0);
    clock.EndFrame();  // same counter value
    EXPECT_DOUBLE_EQ(clock.FramesPerSecond(), 1000.0);
    platform.AdvanceMs(20);
    clock.EndFrame();
    EXPECT_NEAR(clock.FramesPerSecond(), 50.0, 1e-6);
}

TEST(FrameClock, ResetDropsTimeSpentElsewhere) {
    CallLog log;
    FakePlatform platform(log);
    FrameClock clock(platform);
    clock.Init();
    platform.AdvanceMs(200);
    clock.ResetFrameTimer();
    clock.CheckStep();
    EXPECT_FALSE(clock.StepDue());
    EXPECT_EQ(clock.SteppedTime(), 0);
}

TEST(TimeManager, ClocksStartAtZeroWhateverTheUptime) {
    CallLog log;
    FakePlatform platform(log);
    // 100 ms before the millisecond count wraps at 2^32.
    platform.counter = (int64_t{1} << 32) * 1000 - 100'000;
    TimeManager tm(platform);
    EXPECT_EQ(tm.Total(0), 0u);
    EXPECT_EQ(tm.Total(1), 0u);
    platform.AdvanceMs(250);  // crosses the wrap of the real millisecond count
    tm.Tick();
    EXPECT_EQ(tm.RealDelta(), 250u);
    EXPECT_EQ(tm.Total(0), 250u);
    EXPECT_EQ(tm.GetClock(1).delta, 250);
}

}  // namespace
