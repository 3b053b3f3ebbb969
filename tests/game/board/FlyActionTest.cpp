/*
 * Checks that a fly action moves, scales, turns and fades a movie along its value strategies, and
 * that it ends on time. The strategies turn a progress t between 0 and 1 into a value and report
 * whether they wrote one. The scene tests hand the action to a worker and advance it in fixed
 * steps of a sixtieth of a second.
 */
#include "SceneTestSupport.h"

#include "game/core/FlyAction.h"

#include <cmath>

using namespace ZelvEngine;
using namespace ZelvTest;
using QZ::THolder;
using QZ::TPoint;

namespace {

class FlyActionTest : public SceneTest {
protected:
    // The handle gives a plain pointer that is good only while the movie exists, so the tests
    // fetch it anew for each check.
    Instance_Base* Made(const Handle_IMovie& h) { return h.Get(); }
    void Step(int count = 1) {
        for (int i = 0; i < count; ++i) worker.Update(CActionBase::kStep);
    }
    CActionWorker worker;
};

TEST(ValueStrategies, LinesInterpolateAndTheOthersLeaveTheValue) {
    float f = 7.0f, t = 0.25f;
    // 2 + (6 - 2) * 0.25 = 3; the 7 that f held before plays no part.
    EXPECT_TRUE(DoLineStrategy<float>::Create(2.0f, 6.0f)->Compute(f, t));
    EXPECT_FLOAT_EQ(f, 3.0f);
    TPoint<float> p(9.0f, 9.0f);
    t = 0.5f;
    EXPECT_TRUE(DoLineStrategy<TPoint<float>>::Create({0.0f, 10.0f}, {4.0f, 20.0f})->Compute(p, t));
    EXPECT_EQ(p, TPoint<float>(2.0f, 15.0f));
    // A false result tells the caller to leave the property alone, and the value passed in stays
    // as it was.
    EXPECT_FALSE(DoNothingStrategy<float>::Create()->Compute(f, t));
    EXPECT_FALSE(DoNothingStrategy<TPoint<float>>::Create()->Compute(p, t));
    DoBaseStrategy<float> base;
    EXPECT_FALSE(base.Compute(f, t));
    EXPECT_FLOAT_EQ(f, 3.0f);
    EXPECT_EQ(p, TPoint<float>(2.0f, 15.0f));
}

TEST_F(FlyActionTest, MovesScalesTurnsAndFadesAlongItsStrategiesUntilTheDurationEnds) {
    const Handle_IMovie h = root->CreateEmptyInstance(u"m");
    // The strategies come in the order position, scale, rotation, opacity. Half a second makes 30
    // steps.
    auto fly = worker.StartAction(
        CFlyAction::Create(h, 0.5f, DoLineStrategy<TPoint<float>>::Create({0, 0}, {30, 60}),
                           DoLineStrategy<TPoint<float>>::Create({1, 1}, {2, 3}),
                           DoLineStrategy<float>::Create(0, 3), DoLineStrategy<float>::Create(1, 0)));
    Step(15);  // t = 0.5
    EXPECT_NEAR(Made(h)->GetX(), 15.0f, 1e-3);
    EXPECT_NEAR(Made(h)->GetY(), 30.0f, 1e-3);
    // Both axes run separately: x from 1 to 2 gives 1.5 at half time, y from 1 to 3 gives 2.
    EXPECT_NEAR(Made(h)->GetScaleX(), 1.5f, 1e-4);
    EXPECT_NEAR(Made(h)->GetScaleY(), 2.0f, 1e-4);
    EXPECT_NEAR(Made(h)->GetRotation(), 1.5f, 1e-4);
    EXPECT_NEAR(Made(h)->GetOpacity(), 0.5f, 1e-4);
    EXPECT_FALSE(fly->IsFinished());
    Step(15);
    EXPECT_TRUE(fly->IsFinished());
    // The last update lands exactly on the end values, so no rounding rest of the steps stays in
    // the movie.
    EXPECT_FLOAT_EQ(Made(h)->GetX(), 30.0f);
    EXPECT_FLOAT_EQ(Made(h)->GetOpacity(), 0.0f);
    // The worker drops a finished action at the update after the one that finished it.
    Step();
    EXPECT_TRUE(worker.IsIdle());
}

TEST_F(FlyActionTest, AFadeInPlaceKeepsPositionAndScale) {
    const Handle_IMovie h = root->CreateEmptyInstance(u"m");
    Made(h)->SetPosition(5, 6);
    Made(h)->SetScale(2, 2);
    auto fly =
        worker.StartAction(CFlyAction::Create(h, 0.2f, nullptr, DoNothingStrategy<TPoint<float>>::Create(),
                                              nullptr, DoLineStrategy<float>::Create(1, 0)));
    Step(12);
    EXPECT_TRUE(fly->IsFinished());
    EXPECT_FLOAT_EQ(Made(h)->GetX(), 5.0f);
    EXPECT_FLOAT_EQ(Made(h)->GetScaleX(), 2.0f);
    EXPECT_FLOAT_EQ(Made(h)->GetOpacity(), 0.0f);
    // A strategy swapped in later takes over from the value the movie has now.
    fly = CFlyAction::Create(h, 1.0f, nullptr, nullptr, nullptr, nullptr);
    fly->SetOpacityStrategy(DoLineStrategy<float>::Create(0, 1));
    // A line from 1 to 1 still writes its value, so the scale of 2 set above becomes 1.
    fly->SetScaleStrategy(DoLineStrategy<TPoint<float>>::Create({1, 1}, {1, 1}));
    worker.StartAction(fly);
    Step(61);  // sixty float steps fall just short of 1 s
    EXPECT_FLOAT_EQ(Made(h)->GetOpacity(), 1.0f);
    EXPECT_FLOAT_EQ(Made(h)->GetScaleX(), 1.0f);
}

TEST_F(FlyActionTest, AGoneMovieOrAZeroDurationEndsAtTheNextUpdate) {
    const Handle_IMovie h = root->CreateEmptyInstance(u"m");
    auto line = DoLineStrategy<float>::Create(0, 1);
    auto fly = worker.StartAction(CFlyAction::Create(h, 5.0f, nullptr, nullptr, nullptr, line));
    Made(h)->RemoveFromParent(false);
    // The removal takes effect at the parent's update; before that the handle would still be
    // valid.
    root->Update();
    ASSERT_FALSE(h.IsValid());
    Step();
    EXPECT_TRUE(fly->IsFinished());
    // The action noticed the missing movie before it counted any time.
    EXPECT_FLOAT_EQ(fly->GetElapsed(), 0.0f);

    const Handle_IMovie g = root->CreateEmptyInstance(u"g");
    auto instant = worker.StartAction(CFlyAction::Create(g, 0.0f, nullptr, nullptr, nullptr, line));
    Step();
    EXPECT_TRUE(instant->IsFinished());
    // Elapsed time divided by a duration of zero would give no number. The action goes straight to
    // the end of its line instead, so the opacity is 1.
    EXPECT_FALSE(std::isnan(Made(g)->GetOpacity()));
    EXPECT_FLOAT_EQ(Made(g)->GetOpacity(), 1.0f);
}

}  // namespace
