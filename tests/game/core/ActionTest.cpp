/*
 * Drives the action worker and the standard actions one fixed step at a time and compares what
 * happened with an exact list of events. Recording actions write their start, updates and stop
 * into a shared Log under the current step number and count their own destruction there, so the
 * tests can check both order and lifetime. Behind the expected lists lies one rule: an action that
 * finishes during a walk stays listed until the next walk, which stops it and starts its
 * follow-up. Some tests let actions call back into an Owner, which then stops, grows or destroys
 * the worker that is running them.
 */
#include <gtest/gtest.h>

#include "engine/core/HandleTable.h"
#include "framework/Delegate.h"
#include "game/core/Action.h"
#include "game/core/IPausable.h"
#include "game/core/StandardActions.h"

#include <memory>
#include <string>
#include <vector>

using QZ::THolder;

namespace {

// What happened, tagged with the update it happened in (0 = before the first update).
struct Log {
    int step = 0;
    std::vector<std::string> events;
    // Counts Recording objects only; waits and execute actions in the same chain do not show up
    // here.
    int destroyed = 0;
    void Add(const std::string& what) { events.push_back(what + "@" + std::to_string(step)); }
};

// Finishes after a given number of updates (0: finishes in its Start).
class Recording : public CActionBase {
public:
    // The constructor is private, so a Recording is held by a THolder from the start and the
    // destroyed count tells when the last holder let go.
    static THolder<Recording> Create(Log* log, std::string name, int updates) {
        return THolder<Recording>(new Recording(log, std::move(name), updates));
    }
    // Writes to the log, so the Log must outlive every holder. The tests that use Recording
    // therefore declare it before the worker.
    ~Recording() override { ++m_log->destroyed; }

    // With 0 updates the action is finished before any walk has seen it, which is how the tests
    // get an action that does not hold back the one added after it.
    void Start() override {
        m_log->Add("start " + m_name);
        if (m_left == 0) SetFinished(true);
    }
    void Stop() override { m_log->Add("stop " + m_name); }
    void Update(float) override {
        m_log->Add("update " + m_name);
        if (--m_left <= 0) SetFinished(true);
    }

private:
    Recording(Log* log, std::string name, int updates)
        : m_log(log), m_name(std::move(name)), m_left(updates) {}

    Log* m_log;
    std::string m_name;
    // Updates still to come. It is lowered before the test for zero, so a value of 2 finishes in
    // the second update.
    int m_left;
};

// The step number rises before the update, so whatever happens in the n-th update is tagged n, and
// what happens while actions are being added keeps the number of the step before.
void Steps(CActionWorker& worker, Log& log, int steps) {
    for (int i = 0; i < steps; ++i) {
        ++log.step;
        worker.Update(CActionBase::kStep);
    }
}

using Events = std::vector<std::string>;

TEST(QZActionWorker, AddedActionsRunInSequence) {
    Log log;
    CActionWorker worker;
    worker.AddAction(Recording::Create(&log, "A", 1));
    worker.AddAction(Recording::Create(&log, "B", 1));
    worker.AddAction(Recording::Create(&log, "C", 1));
    Steps(worker, log, 4);
    // A follow-up starts in the update that finds its predecessor finished, and that same walk
    // reaches it.
    EXPECT_EQ(log.events, (Events{"start A@0", "update A@1", "stop A@2", "start B@2", "update B@2",
                                  "stop B@3", "start C@3", "update C@3", "stop C@4"}));
    EXPECT_TRUE(worker.IsIdle());
    EXPECT_EQ(log.destroyed, 2);  // C is still the last added
    // Asking for the last action when it has finished gives an empty holder and also drops the
    // worker's own reference, which is why the count goes from 2 to 3 on the next line.
    EXPECT_FALSE(worker.GetLastAction());
    EXPECT_EQ(log.destroyed, 3);
}

// The wait needs three steps to use up its 0.05 seconds. It is only stopped in the fourth, so that
// is where the follow-up starts and gets its first update.
TEST(QZActionWorker, AWaitOfFiftyMillisecondsFinishesInTheThirdStep) {
    Log log;
    CActionWorker worker;
    THolder<CWaitAction> wait = worker.AddAction(CWaitAction::Create(0.05f));
    worker.AddAction(Recording::Create(&log, "next", 1));
    Steps(worker, log, 2);
    EXPECT_FALSE(wait->IsFinished());
    Steps(worker, log, 1);
    EXPECT_TRUE(wait->IsFinished());
    EXPECT_TRUE(log.events.empty());
    Steps(worker, log, 1);
    EXPECT_EQ(log.events, (Events{"start next@4", "update next@4"}));
}

TEST(QZActionWorker, ParallelActionsRunBesideTheChain) {
    Log log;
    CActionWorker worker;
    THolder<CActionBase> a = worker.AddAction(Recording::Create(&log, "A", 2));
    worker.StartAction(Recording::Create(&log, "P", 3));
    EXPECT_EQ(worker.GetLastAction(), a);  // the parallel one is not the last added
    // B is chained behind A, not behind P. When A is stopped in step 3, B joins the list after P,
    // so P is updated before B in that walk.
    worker.AddAction(Recording::Create(&log, "B", 1));
    Steps(worker, log, 4);
    EXPECT_EQ(log.events,
              (Events{"start A@0", "start P@0", "update A@1", "update P@1", "update A@2", "update P@2",
                      "stop A@3", "start B@3", "update P@3", "update B@3", "stop P@4", "stop B@4"}));
}

TEST(QZActionWorker, ParallelWaitsFinishByTheirDurations) {
    CActionWorker worker;
    auto longer = worker.StartAction(CWaitAction::Create(0.1f));
    auto shorter = worker.StartAction(CWaitAction::Create(0.03f));
    Log log;
    Steps(worker, log, 2);
    EXPECT_TRUE(shorter->IsFinished());
    EXPECT_FALSE(longer->IsFinished());
    Steps(worker, log, 1);
    // The shorter wait finished in step 2 and was taken off the list by the walk of step 3, which
    // leaves the longer one alone.
    EXPECT_EQ(worker.GetRunningActions().size(), 1u);
    Steps(worker, log, 4);
    EXPECT_TRUE(longer->IsFinished());
    Steps(worker, log, 1);
    EXPECT_TRUE(worker.IsIdle());
}

TEST(QZActionWorker, AFinishedLastActionDoesNotHoldTheNextBack) {
    Log log;
    CActionWorker worker;
    worker.AddAction(Recording::Create(&log, "A", 0));  // finishes in its Start
    // A is still listed (it is stopped on the next walk) but has finished: B starts at once.
    worker.AddAction(Recording::Create(&log, "B", 1));
    EXPECT_EQ(log.events, (Events{"start A@0", "start B@0"}));
    Steps(worker, log, 1);
    EXPECT_EQ(log.events, (Events{"start A@0", "start B@0", "stop A@1", "update B@1"}));
}

// A is running with B and C chained behind it and P beside it. StopAll has to stop the two that
// run, in list order, and let go of the two that never started.
TEST(QZActionWorker, StopAllReleasesUnstartedFollowUpsWithoutStartingThem) {
    Log log;
    {
        CActionWorker worker;
        worker.AddAction(Recording::Create(&log, "A", 5));
        worker.AddAction(Recording::Create(&log, "B", 1));
        worker.AddAction(Recording::Create(&log, "C", 1));
        worker.StartAction(Recording::Create(&log, "P", 5));
        Steps(worker, log, 1);
        worker.StopAll();
        EXPECT_EQ(log.events,
                  (Events{"start A@0", "start P@0", "update A@1", "update P@1", "stop A@1", "stop P@1"}));
        // All four are gone, C included, so StopAll must also clear the reference to the last
        // added action.
        EXPECT_EQ(log.destroyed, 4);
        EXPECT_TRUE(worker.IsIdle());
        EXPECT_FALSE(worker.GetLastAction());
        // After StopAll the next added action starts at once.
        worker.AddAction(Recording::Create(&log, "D", 1));
        EXPECT_EQ(log.events.back(), "start D@1");
    }
    // The destructor stops what runs.
    EXPECT_EQ(log.events.back(), "stop D@1");
    EXPECT_EQ(log.destroyed, 5);
}

// The wait is itself in the list it watches, so it is done when nothing but itself is left. A
// finishes in step 2 but leaves the list in step 3, and the wait, coming later in that walk, sees
// it gone.
TEST(QZActionWorker, ActionsWaitFinishesWhenItIsTheOnlyActionLeft) {
    Log log;
    CActionWorker worker;
    worker.AddAction(Recording::Create(&log, "A", 2));
    auto wait = worker.StartAction(CActionsWaitAction::Create(&worker));
    Steps(worker, log, 2);
    EXPECT_FALSE(wait->IsFinished());  // A finished but is still listed
    Steps(worker, log, 1);
    EXPECT_TRUE(wait->IsFinished());

    // Updated by hand without being added to a worker: an empty list counts as done too.
    CActionWorker other;
    auto idle = CActionsWaitAction::Create(&other);
    idle->Update(CActionBase::kStep);
    EXPECT_TRUE(idle->IsFinished());
}

// Screen-like owner of a worker whose actions call back into it.
class Owner : public IPausable {
public:
    // Keeps the flags of each call in order, so a test can see both the pause and the resume.
    void Pause(uint32_t flags) override { pauses.push_back(flags); }
    void StopMine() { worker.StopAll(); }
    void AddTwo() {
        worker.StartAction(Recording::Create(log, "x", 1));
        worker.StartAction(Recording::Create(log, "y", 1));
    }
    void DestroyWorker() { ownedWorker.reset(); }

    Log* log = nullptr;
    CActionWorker worker;
    // A worker on the heap beside the member one, so that an action can destroy it while the Owner
    // stays alive to receive the call.
    std::unique_ptr<CActionWorker> ownedWorker;
    std::vector<uint32_t> pauses;
};

TEST(QZActionWorker, ActionsMayStopOrGrowTheirOwnWorkerDuringTheWalk) {
    Log log;
    Owner owner;
    owner.log = &log;
    auto adder = owner.worker.AddAction(Recording::Create(&log, "A", 1));
    // The delegate runs in the Start of the follow-up, which is in the middle of the walk of step
    // 2. The list grows while it is being walked, so the walk must not rely on a size or position
    // taken earlier.
    adder->AddNextAction(CExecuteAction::Create(QZ::MakeMethodDelegate0(&owner, &Owner::AddTwo)));
    Steps(owner.worker, log, 2);
    // The two started during step 2 were reached in that same walk.
    EXPECT_EQ(log.events, (Events{"start A@0", "update A@1", "stop A@2", "start x@2", "start y@2",
                                  "update x@2", "update y@2"}));

    // StopAll is called from inside StartAction here, outside a walk. The action that made the
    // call must not be left in the list afterwards.
    owner.worker.StartAction(CExecuteAction::Create(QZ::MakeMethodDelegate0(&owner, &Owner::StopMine)));
    EXPECT_TRUE(owner.worker.IsIdle());
    log.events.clear();
    log.step = 0;
    owner.worker.AddAction(Recording::Create(&log, "B", 3));
    // Starts in step 4, when B is stopped, and empties the worker during that walk. The action
    // chained behind it is dropped unstarted, and step 5 walks an empty list.
    owner.worker.AddAction(CExecuteAction::Create(QZ::MakeMethodDelegate0(&owner, &Owner::StopMine)));
    owner.worker.AddAction(Recording::Create(&log, "never", 1));
    Steps(owner.worker, log, 5);
    EXPECT_EQ(log.events, (Events{"start B@0", "update B@1", "update B@2", "update B@3", "stop B@4"}));
    EXPECT_TRUE(owner.worker.IsIdle());
}

TEST(QZActionWorker, AnActionMayDestroyTheWorkerRunningIt) {
    Log log;
    Owner owner;
    owner.ownedWorker = std::make_unique<CActionWorker>();
    owner.ownedWorker->AddAction(Recording::Create(&log, "A", 1));
    owner.ownedWorker->AddAction(
        CExecuteAction::Create(QZ::MakeMethodDelegate0(&owner, &Owner::DestroyWorker)));
    owner.ownedWorker->AddAction(Recording::Create(&log, "never", 1));
    owner.ownedWorker->StartAction(Recording::Create(&log, "P", 5));
    ++log.step;
    // The first walk finishes A. The second stops A and starts the follow-up that resets the
    // owner's pointer, so Update has to return without touching the worker again.
    owner.ownedWorker->Update(CActionBase::kStep);
    ++log.step;
    owner.ownedWorker->Update(CActionBase::kStep);  // destroys the worker from inside
    EXPECT_FALSE(owner.ownedWorker);
    EXPECT_EQ(log.destroyed, 3);  // A, P and the follow-up that never started
    EXPECT_EQ(std::count(log.events.begin(), log.events.end(), "start never@2"), 0);
}

TEST(QZActionWorker, ChainPausesAndResumesAScreenThroughIPausable) {
    Owner screen;
    CActionWorker& worker = screen.worker;
    // Bound through the interface pointer; the virtual call still ends up in Owner::Pause.
    auto pause = QZ::MakeMethodDelegate1(static_cast<IPausable*>(&screen), &IPausable::Pause);
    worker.AddAction(CExecuteAction1<uint32_t>::Create(IPausable::kFadePause, pause));
    // Runs out in step 2 and is stopped in step 3, where the second execute action starts and
    // reports 0.
    worker.AddAction(CWaitAction::Create(2 * CActionBase::kStep));
    worker.AddAction(CExecuteAction1<uint32_t>::Create(0, pause));
    // The pause finished in its Start, so the wait did not wait for it.
    EXPECT_EQ(screen.pauses, std::vector<uint32_t>{0xEF});
    Log log;
    Steps(worker, log, 2);
    EXPECT_EQ(screen.pauses, std::vector<uint32_t>{0xEF});
    Steps(worker, log, 1);
    EXPECT_EQ(screen.pauses, (std::vector<uint32_t>{0xEF, 0}));
}

class Lookup {
public:
    // Returns the handle as it is at the time of the call, so the test can tell when the action
    // asked for it.
    ZelvEngine::Handle_IMovie Find() { return found; }
    ZelvEngine::Handle_IMovie found;
};

TEST(QZStandardActions, InstanceWaitEndsWhenTheHandleDiesAndTakesItsSourceAtStart) {
    // Plain ints take the place of movies, since the test needs only handles that can be made to
    // die.
    ZelvEngine::HandleTable table;
    int object = 0, other = 0;
    const ZelvEngine::Handle_IMovie first = table.Add(&object, 1);
    Lookup lookup;
    lookup.found = table.Add(&other, 1);

    CActionWorker worker;
    auto plain = worker.StartAction(CInstanceExistsWaitAction::Create(first));
    // Given both a handle and a source, the action uses the source: once started it holds the
    // handle from Find and no longer depends on the first one.
    auto sourced = worker.StartAction(
        CInstanceExistsWaitAction::Create(first, QZ::MakeHandleDelegate(&lookup, &Lookup::Find)));
    EXPECT_EQ(sourced->GetHandle(), lookup.found);
    Log log;
    Steps(worker, log, 2);
    EXPECT_FALSE(plain->IsFinished());
    table.Remove(first);
    Steps(worker, log, 1);
    EXPECT_TRUE(plain->IsFinished());
    EXPECT_FALSE(sourced->IsFinished());
    table.Remove(lookup.found);
    // The first of these steps notices the dead handle and finishes; the second stops the action,
    // which resets its handle.
    Steps(worker, log, 2);
    EXPECT_TRUE(sourced->IsFinished());
    EXPECT_EQ(sourced->GetHandle(), ZelvEngine::Handle_IMovie());  // forgotten at Stop
}

TEST(QZStandardActions, SetValueAndExecuteFinishInTheirStart) {
    bool flag = false;
    CActionWorker worker;
    Log log;
    auto set = worker.AddAction(CSetValueAction<bool>::Create(&flag, true));
    EXPECT_TRUE(flag);
    EXPECT_TRUE(set->IsFinished());

    Owner owner;
    auto exec = CExecuteAction1<uint32_t>::Create(
        5, QZ::MakeMethodDelegate1(static_cast<IPausable*>(&owner), &IPausable::Pause));
    // A second subscriber on the same event, so one Start reports the value 5 twice.
    exec->GetEvent().Add(QZ::MakeMethodDelegate1(static_cast<IPausable*>(&owner), &IPausable::Pause));
    worker.AddAction(exec);
    EXPECT_EQ(owner.pauses, (std::vector<uint32_t>{5, 5}));
    // Both actions were finished on being added, so a single walk clears them.
    Steps(worker, log, 1);
    EXPECT_TRUE(worker.IsIdle());
}

}  // namespace
