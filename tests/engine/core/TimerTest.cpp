#include "engine/core/TimeManager.h"
#include "engine/core/Timer2.h"
#include "engine/core/TimerTable.h"
#include "support/CounterPlatform.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace ZelvEngine;

namespace {

// A scheduler on two hand-driven millisecond clocks.
struct SchedulerRig {
    uint32_t clocks[2] = {1000, 5000};
    Timer2Scheduler scheduler;
    SchedulerRig() {
        scheduler.SetClockSource([](void* ctx, int c) { return static_cast<uint32_t*>(ctx)[c]; }, clocks);
    }
    void Advance(uint32_t ms) {
        clocks[0] += ms;
        clocks[1] += ms;
    }
    void Update() {
        scheduler.Update(0);
        scheduler.Update(1);
    }
};

struct Recorder : Timer2 {
    std::vector<std::string>* log = nullptr;
    std::string name;
    std::function<void(int)> onTimer;
    void OnTimer(int id) override {
        log->push_back(name + std::to_string(id));
        if (onTimer) onTimer(id);
    }
};

TEST(Timer2, FiresInDueOrderEqualTimesInSetOrderClockZeroFirst) {
    SchedulerRig rig;
    std::vector<std::string> log;
    Recorder a, b;
    a.log = b.log = &log;
    a.name = "a";
    b.name = "b";
    b.SetTimer(1, 0.2f, false, 1);  // clock 1
    a.SetTimer(1, 0.2f, false, 0);
    b.SetTimer(2, 0.1f, false, 0);  // earlier due time
    a.SetTimer(2, 0.2f, false, 0);  // same due time as a1, set later
    rig.Advance(199);
    rig.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"b2"}));
    rig.Advance(1);
    rig.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"b2", "a1", "a2", "b1"}));
}

TEST(Timer2, OneShotFiresOnceAndLeavesSchedulerAndOwner) {
    SchedulerRig rig;
    std::vector<std::string> log;
    Recorder r;
    r.log = &log;
    r.SetTimer(7, 0.5f, false, 0);
    rig.Advance(499);
    rig.Update();
    EXPECT_TRUE(log.empty());
    rig.Advance(1);
    rig.Update();
    rig.Advance(1000);
    rig.Update();
    EXPECT_EQ(log, std::vector<std::string>{"7"});
    EXPECT_EQ(rig.scheduler.Count(), 0u);
    EXPECT_TRUE(r.Timers().empty());
}

TEST(Timer2, RepeatFiresOncePerIntervalPassed) {
    SchedulerRig rig;
    std::vector<std::string> log;
    Recorder r;
    r.log = &log;
    r.SetTimer(3, 0.1f, true, 0);
    rig.Advance(350);
    rig.Update();
    EXPECT_EQ(log.size(), 3u);
    rig.Advance(50);  // 400: the fourth interval is due
    rig.Update();
    EXPECT_EQ(log.size(), 4u);
    EXPECT_EQ(r.Timers().size(), 1u);  // a repeat stays in its owner's map
}

TEST(Timer2, ZeroMillisecondRepeatFiresOncePerUpdateAndTerminates) {
    SchedulerRig rig;
    std::vector<std::string> log;
    Recorder r;
    r.log = &log;
    r.SetTimer(1, 0.0f, true, 0);
    r.SetTimer(2, 0.0004f, true, 0);  // truncates to 0 ms
    // Several steps of one tick see the same clock total: still one call per update.
    for (int i = 0; i < 3; ++i) {
        rig.Advance(i == 1 ? 0 : 16);
        rig.Update();
    }
    EXPECT_EQ(log, (std::vector<std::string>{"1", "2", "1", "2", "1", "2"}));
}

TEST(Timer2, KillFromAnotherCallbackCancelsThePendingCall) {
    SchedulerRig rig;
    std::vector<std::string> log;
    Recorder a, b;
    a.log = b.log = &log;
    a.name = "a";
    b.name = "b";
    a.SetTimer(1, 0.1f, false, 0);
    b.SetTimer(1, 0.1f, true, 0);
    a.onTimer = [&](int) { b.KillTimer(1); };
    rig.Advance(300);
    rig.Update();
    EXPECT_EQ(log, std::vector<std::string>{"a1"});
    EXPECT_EQ(rig.scheduler.Count(), 0u);
    EXPECT_TRUE(b.Timers().empty());
}

TEST(Timer2, CallbackThatDestroysItsOwnerLeavesNothingBehind) {
    SchedulerRig rig;
    std::vector<std::string> log;
    struct SelfDestroying : Timer2 {
        std::vector<std::string>* log;
        void OnTimer(int id) override {
            log->push_back("self" + std::to_string(id));
            delete this;
        }
    };
    // Both kinds: the one-shot's map entry and the repeat's pending calls must not be touched
    // after the owner is gone.
    for (bool repeat : {false, true}) {
        log.clear();
        auto* owner = new SelfDestroying;
        owner->log = &log;
        owner->SetTimer(1, 0.1f, repeat, 0);
        owner->SetTimer(2, 0.1f, false, 0);
        owner->SetTimer(3, 0.05f, true, 1);
        rig.Advance(250);
        rig.Update();
        EXPECT_EQ(log, std::vector<std::string>{"self1"}) << repeat;
        EXPECT_EQ(rig.scheduler.Count(), 0u) << repeat;
    }
}

TEST(Timer2, KillTakesTheOldestOfEqualIdsAndDestructorRemovesAll) {
    SchedulerRig rig;
    std::vector<std::string> log;
    auto* r = new Recorder;
    r->log = &log;
    r->SetTimer(5, 0.1f, false, 0);
    r->SetTimer(5, 0.2f, false, 0);
    r->SetTimer(6, 0.2f, true, 1);
    const int32_t firstId = r->Timers().begin()->first;
    r->KillTimer(5);
    EXPECT_FALSE(rig.scheduler.Has(firstId));
    EXPECT_EQ(rig.scheduler.Count(), 2u);
    r->KillTimer(99);  // nothing set under it
    EXPECT_EQ(rig.scheduler.Count(), 2u);
    delete r;
    EXPECT_EQ(rig.scheduler.Count(), 0u);
    rig.Advance(1000);
    rig.Update();
    EXPECT_TRUE(log.empty());

    // Ids only grow.
    const int32_t next = rig.scheduler.Add(nullptr, 0, 10, false);
    EXPECT_EQ(next, firstId + 3);
    rig.scheduler.Remove(next);
}

TEST(Timer2, OddArgumentsAreSafe) {
    SchedulerRig rig;
    std::vector<std::string> log;
    Recorder r;
    r.log = &log;
    EXPECT_FALSE(r.SetTimer(1, 1.0f, false, 2));  // no such clock
    EXPECT_FALSE(r.SetTimer(1, 1.0f, false, -1));
    EXPECT_TRUE(r.SetTimer(2, -3.0f, false, 0));  // negative: due now
    EXPECT_TRUE(r.SetTimer(3, std::nanf(""), false, 0));
    EXPECT_TRUE(r.SetTimer(4, 1e30f, false, 0));  // clamped, far away
    rig.Update();
    EXPECT_EQ(log, (std::vector<std::string>{"2", "3"}));
    rig.scheduler.Update(7);  // no such clock: nothing happens
}

TEST(Timer2, NoSchedulerMeansNoTimers) {
    std::vector<std::string> log;
    Recorder r;
    r.log = &log;
    EXPECT_FALSE(r.SetTimer(1, 1.0f, false, 0));
    r.KillTimer(1);
}

// --- timer table ---------------------------------------------------------------------------

struct TableListener : ITimerListener {
    std::function<void(TimerHandle)> onTimer;
    int calls = 0;
    void OnTimer(TimerHandle h) override {
        ++calls;
        if (onTimer) onTimer(h);
    }
};

TEST(TimerTable, FiresForEveryIntervalAndDropsTheRemainder) {
    TimerTable table;
    TableListener l;
    table.Add(&l, 100);
    table.Update(99);
    EXPECT_EQ(l.calls, 0);
    table.Update(350);  // three intervals due at once
    EXPECT_EQ(l.calls, 3);
    table.Update(449);  // the 50 left over were dropped: last = 350
    EXPECT_EQ(l.calls, 3);
    table.Update(450);
    EXPECT_EQ(l.calls, 4);
}

TEST(TimerTable, PauseOrKillInsideTheCallbackStopsTheRepeat) {
    for (bool kill : {false, true}) {
        TimerTable table;
        TableListener l;
        const TimerHandle h = table.Add(&l, 10);
        l.onTimer = [&](TimerHandle self) { kill ? table.Kill(self) : table.Pause(self); };
        table.Update(1000);
        EXPECT_EQ(l.calls, 1) << kill;
        table.Update(2000);
        EXPECT_EQ(l.calls, 1) << kill;
        if (kill) {
            EXPECT_FALSE(table.IsValid(h));  // deleted at the next update
        } else {
            table.Resume(h);  // a paused entry accumulated nothing
            table.Update(2009);
            EXPECT_EQ(l.calls, 1);
            table.Update(2010);
            EXPECT_EQ(l.calls, 2);
        }
    }
}

TEST(TimerTable, ListenerThatKillsItsEntryAndDiesIsNotTouchedAgain) {
    TimerTable table;
    auto* l = new TableListener;
    l->onTimer = [&](TimerHandle self) {
        table.Kill(self);
        delete l;
    };
    table.Add(l, 10);
    table.Update(100);
    table.Update(200);
    EXPECT_EQ(table.Count(), 0u);
}

TEST(TimerTable, EntriesAddedDuringTheWalkJoinAfterIt) {
    TimerTable table;
    TableListener first, added;
    first.onTimer = [&](TimerHandle) {
        if (first.calls == 1) table.Add(&added, 10);
    };
    table.Add(&first, 10);
    table.Update(10);
    EXPECT_EQ(added.calls, 0);
    EXPECT_EQ(table.Count(), 2u);
    table.Update(20);
    EXPECT_EQ(added.calls, 1);
}

TEST(TimerTable, HandlesGoStaleAndSlotsAreReused) {
    TimerTable table;
    TableListener l;
    const TimerHandle a = table.Add(&l, 10);
    EXPECT_EQ(a.serial, 1u);
    EXPECT_EQ(a.index, 0);
    table.Kill(a);
    table.Kill(a);
    table.Update(0);
    EXPECT_FALSE(table.IsValid(a));
    const TimerHandle b = table.Add(&l, 10);
    EXPECT_EQ(b.index, 0);
    EXPECT_EQ(b.serial, 2u);
    EXPECT_NE(a, b);
    table.Pause(a);  // stale: no effect on the new entry
    table.Update(10);
    EXPECT_EQ(l.calls, 1);
}

TEST(TimerTable, ZeroIntervalDoesNotStall) {
    TimerTable table;
    TableListener l;
    table.Add(&l, 0);
    table.Add(&l, -5);
    table.Update(3);
    EXPECT_EQ(l.calls, 6);  // taken as one count each
}

}  // namespace

namespace {

TEST(Timer2, OwnerOutlivingItsSchedulerDoesNotTouchTheNextOne) {
    std::vector<std::string> log;
    Recorder old;
    old.log = &log;
    {
        SchedulerRig first;
        old.SetTimer(1, 0.1f, false, 0);
    }
    SchedulerRig second;
    Recorder fresh;
    fresh.log = &log;
    fresh.name = "fresh";
    fresh.SetTimer(1, 0.1f, false, 0);  // gets scheduler id 1 again
    old.KillTimer(1);                   // must not remove the new scheduler's id 1
    EXPECT_EQ(second.scheduler.Count(), 1u);
    EXPECT_TRUE(old.Timers().empty());
    second.Advance(100);
    second.Update();
    EXPECT_EQ(log, std::vector<std::string>{"fresh1"});
}

}  // namespace

// The time manager's elapsed counter starts with the manager, in the counter's own units.
TEST(TimeManager, ElapsedCounterCountsFromTheManagersStart) {
    ZelvTest::CounterPlatform platform;
    platform.counter = 5000000;
    ZelvEngine::TimeManager time(platform);
    EXPECT_EQ(time.GetElapsedCounter(), 0);
    platform.counter += 3 * platform.frequency;
    EXPECT_EQ(time.GetElapsedCounter() / time.GetCounterFrequency(), 3);
}
