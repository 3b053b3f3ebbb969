/*
 * Runs the scene actions on a small movie tree and checks when each one starts, finishes and lets
 * go of its instance. The fixture loads two movie definitions, creates a root movie and drives the
 * actions through a CActionWorker. Time has two sources here: Step updates the worker, while
 * root->Update moves the instances on, and the effect test needs both in turn. Handles show
 * whether an instance still exists after an action has removed it.
 */
#include "SceneTestSupport.h"
#include "game/TestEffectHost.h"

#include "framework/Delegate.h"
#include "game/core/SceneActions.h"

using namespace ZelvEngine;
using namespace ZelvTest;
using QZ::THolder;

namespace {

// Frames count from 0. Playing "show" starts on frame 1 and halts at the stop on frame 3, so it
// takes two steps and never reaches "hide".
const char* const kLibrary = R"(<Definitions>
  <Definition type="movie" name="anim" length="6" fps="60">
    <Label name="show" frame="1"/>
    <Event frame="0" type="stop"/>
    <Event frame="3" type="stop"/>
    <Label name="hide" frame="4"/>
    <Event frame="5" type="stop"/>
  </Definition>
  <Definition type="movie" name="button" length="1" fps="60"/>
</Definitions>)";

class QZSceneActions : public ::testing::Test {
protected:
    void SetUp() override {
        auto doc = ParseXmlText(kLibrary);
        ASSERT_NE(doc, nullptr);
        ASSERT_TRUE(library.LoadDefinitionsFile(*doc));
        root = std::make_unique<Instance_Movie>();
        root->Init(u"root");
        host.RegisterInstance(root.get());
    }
    // Frees the movies while the worker, host and library still exist. Left to member order, the
    // worker would be destroyed before the root.
    void TearDown() override { root.reset(); }

    // The cast is not checked at run time, so h must refer to a movie.
    Instance_Movie* Movie(const Handle_IMovie& h) { return static_cast<Instance_Movie*>(h.AsMovie().Get()); }
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) worker.Update(CActionBase::kStep);
    }

    // Declared before the host, which keeps company with its address: members are destroyed in
    // reverse order, so the library outlives the host.
    DefinitionLibrary library;
    gametest::TestEffectHost host{&library, {u"spark"}};  // one particle effect
    std::unique_ptr<Instance_Movie> root;
    CActionWorker worker;
};

TEST_F(QZSceneActions, AnimationWaitPlaysTheLabelUntilItsStopThenRemovesTheMovie) {
    const Handle_IMovie h = root->CreateInstance(u"anim", u"a");
    ASSERT_NE(Movie(h), nullptr);
    Movie(h)->SetVisible(false);
    // Adding the action already starts it: the checks below see the movie shown and on its label
    // before any Step.
    auto wait = worker.AddAction(CAnimationWaitAction::Create(h, u"show", true, true));
    EXPECT_TRUE(Movie(h)->GetVisible());
    EXPECT_EQ(Movie(h)->GetFrame(), 1u);
    EXPECT_TRUE(Movie(h)->GetPlaying());
    Step();  // frame 2
    EXPECT_FALSE(wait->IsFinished());
    Step();  // frame 3: its stop
    EXPECT_EQ(Movie(h)->GetFrame(), 3u);
    EXPECT_TRUE(wait->IsFinished());
    EXPECT_TRUE(h.IsValid());
    // Finishing and removing are separate updates: the handle is still valid after the step that
    // reached the stop.
    Step();  // stopped: removed at the end
    EXPECT_FALSE(h.IsValid());
}

TEST_F(QZSceneActions, AnimationWaitEndsOnceTheMovieIsGoneAndTakesItsTargetFromASource) {
    struct Finder {
        Handle_IMovie Find() { return target; }
        Handle_IMovie target;
    } finder;
    finder.target = root->CreateInstance(u"anim", u"late");
    // With an empty handle and no label, the action gets its movie from the finder and plays it
    // from where it stands.
    auto wait = worker.AddAction(CAnimationWaitAction::Create(
        Handle_IMovie(), u"", false, false, QZ::MakeHandleDelegate(&finder, &Finder::Find)));
    Instance_Movie* movie = Movie(finder.target);
    EXPECT_EQ(movie->GetFrame(), 0u);
    EXPECT_TRUE(movie->GetPlaying());  // the stop on frame 0 does not end it at once
    Step(2);
    EXPECT_FALSE(wait->IsFinished());  // nothing steps the movie here
    // The movie never reaches a stop in this test, so its removal is the only thing that can end
    // the wait.
    root->RemoveChild(u"late");
    Step();
    EXPECT_TRUE(wait->IsFinished());
}

TEST_F(QZSceneActions, SetVisibleAndDeleteActOnLiveInstancesOnly) {
    const Handle_IMovie h = root->CreateInstance(u"button", u"b");
    Movie(h)->SetVisible(false);
    worker.AddAction(CSetVisibleAction::Create(h));
    EXPECT_TRUE(Movie(h)->GetVisible());
    worker.AddAction(CSetVisibleAction::Create(h, false));
    EXPECT_FALSE(Movie(h)->GetVisible());
    // Deletion also happens while the action is being added, without a Step.
    auto del = worker.AddAction(CDeleteAnimAction::Create(h));
    EXPECT_FALSE(h.IsValid());
    EXPECT_TRUE(del->IsFinished());
    // The instance is gone: the same actions do nothing and finish.
    EXPECT_TRUE(worker.AddAction(CDeleteAnimAction::Create(h))->IsFinished());
    EXPECT_TRUE(worker.AddAction(CSetVisibleAction::Create(h))->IsFinished());
    Step(2);
    EXPECT_TRUE(worker.IsIdle());
}

TEST_F(QZSceneActions, TwoEffectWaitsStartedTogetherInOneParentEachGetTheirEffect) {
    const Handle_IMovie parent = root->CreateEmptyInstance(u"layer");
    // Both waits ask for the same effect name in the same parent before either is updated, so a
    // lookup by name alone could give both the same instance.
    auto first = worker.StartAction(CEffectWaitAction::Create(parent, u"spark", 1, 2));
    auto second = worker.StartAction(CEffectWaitAction::Create(parent, u"spark", 3, 4));
    ASSERT_TRUE(first->GetHandle().AsEffect().IsValid());
    ASSERT_TRUE(second->GetHandle().AsEffect().IsValid());
    EXPECT_NE(first->GetHandle(), second->GetHandle());
    // The different lives separate the two waits: one root update ends the first effect, and the
    // second needs two more.
    static_cast<TestEffect*>(first->GetHandle().Get())->lifeSteps = 1;
    static_cast<TestEffect*>(second->GetHandle().Get())->lifeSteps = 3;
    const Handle_IMovie firstEffect = first->GetHandle();
    EXPECT_FLOAT_EQ(firstEffect.Get()->GetX(), 1.0f);

    // Updating the worker alone does not age the effects, so the first wait must still be open.
    Step();
    EXPECT_FALSE(first->IsFinished());
    root->Update();  // the effect ends and leaves its parent
    Step();
    EXPECT_TRUE(first->IsFinished());
    EXPECT_FALSE(second->IsFinished());
    root->Update();
    root->Update();
    Step();
    EXPECT_TRUE(second->IsFinished());

    // An unknown effect gives nothing to wait on: the wait ends on its first update.
    auto unknown = worker.StartAction(CEffectWaitAction::Create(parent, u"nothing", 0, 0));
    Step();
    EXPECT_TRUE(unknown->IsFinished());
}

TEST_F(QZSceneActions, MouseWaitStandsInForTheHandlerUntilItsEvent) {
    const Handle_IMovie h = root->CreateInstance(u"button", u"ok");
    RecordingHandler original;
    Movie(h)->SetEventHandler(&original);
    auto wait = worker.AddAction(CWaitMouseAction::Create(h, CWaitMouseAction::kMouseUp));
    IInstanceEventHandler* installed = Movie(h)->GetEventHandler();
    // The action is itself the event handler now, which is how it sees the mouse.
    ASSERT_EQ(installed, wait.Get());

    installed->OnMouseDown(h, 0);
    installed->OnUpdate(h);        // not passed on
    installed->OnTimelineStop(h);  // passed on
    EXPECT_FALSE(wait->IsFinished());
    installed->OnMouseUp(h, 0);
    EXPECT_TRUE(wait->IsFinished());
    // Only the timeline stop got through; the mouse down and the mouse up were both kept from the
    // original handler.
    EXPECT_EQ(original.events, std::vector<std::string>{"stop"});
    Step();
    EXPECT_EQ(Movie(h)->GetEventHandler(), &original);

    // Stopped early, it gives the handler back too; a movie gone meanwhile is left alone.
    auto early = worker.AddAction(CWaitMouseAction::Create(h));
    EXPECT_EQ(Movie(h)->GetEventHandler(), early.Get());
    worker.StopAll();
    EXPECT_EQ(Movie(h)->GetEventHandler(), &original);
    worker.AddAction(CWaitMouseAction::Create(h));
    // The movie goes first, so stopping the wait must cope with a handle that no longer leads to
    // an instance.
    root->RemoveChild(u"ok");
    worker.StopAll();
}

TEST_F(QZSceneActions, TwoMouseWaitsOnOneMovieEndInEitherOrder) {
    const Handle_IMovie h = root->CreateInstance(u"button", u"ok");
    RecordingHandler original;
    Movie(h)->SetEventHandler(&original);
    // The newer wait is installed over the older one. If the older ends first, the newer must no
    // longer forward to it; if the newer ends first, the older must be reachable again.
    for (const bool olderFirst : {true, false}) {
        // Separate workers allow one wait to be stopped without the other.
        CActionWorker older, newer;
        auto first = older.AddAction(CWaitMouseAction::Create(h));
        auto second = newer.AddAction(CWaitMouseAction::Create(h, CWaitMouseAction::kMouseUp));
        CActionWorker& early = olderFirst ? older : newer;
        CActionWorker& late = olderFirst ? newer : older;
        early.StopAll();
        (olderFirst ? first : second) = {};  // the ended wait is deleted
        // The wait left reaches the original handler, never the deleted one.
        Movie(h)->GetEventHandler()->OnTimelineStop(h);
        late.StopAll();
        EXPECT_EQ(Movie(h)->GetEventHandler(), &original) << olderFirst;
    }
    // One stop for each pass of the loop: the event reaches the original handler once, not once
    // per wait.
    EXPECT_EQ(original.events, (std::vector<std::string>{"stop", "stop"}));
}

}  // namespace
