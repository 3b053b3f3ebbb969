// Spline paths: the Catmull-Rom curve through control points in the frame of a start-to-end
// segment, its tangent angle, one shared count for both strategy views, and the fly action
// that moves and turns a movie along a path of the game data.

#include "game/effects/SplineStrategy.h"

#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <numbers>

using namespace ZelvEngine;
using QZ::THolder;
using QZ::TPoint;

namespace {

// Builds short paths whose positions and angles can be worked out by hand and compares them with
// what DoLineSplineStrategy computes, then lets CAnimalFlyAction drive a real movie through a
// CActionWorker. Both helpers call the same Compute name; the type of the output argument picks
// position or angle. Angles are mostly compared through sine and cosine, because the strategy's
// result can carry a whole extra turn. Tolerances are loose where float steps add up or where a
// chord stands in for the tangent.
constexpr float kPi = std::numbers::pi_v<float>;

TPoint<float> At(DoLineSplineStrategy& s, float t) {
    TPoint<float> p;
    EXPECT_TRUE(s.Compute(p, t));
    return p;
}
float AngleAt(DoLineSplineStrategy& s, float t) {
    float a = 0.0f;
    EXPECT_TRUE(s.Compute(a, t));
    return a;
}

TEST(SplineStrategyTest, PointsOfThePathInTheFrameOfTheSegment) {
    const TPoint<float> start{10, 20}, end{110, 20};  // d = (100, 0), sideways = (0, 100)
    const struct {
        const char* name;
        std::vector<TPoint<float>> points;
        float t;
        TPoint<float> expected;
    } cases[] = {
        {"a straight line at its start", {{0, 0}, {1, 0}}, 0.0f, {10, 20}},
        {"a straight line half way", {{0, 0}, {1, 0}}, 0.5f, {60, 20}},
        {"a straight line, reached exactly at 1", {{0, 0}, {1, 0}}, 1.0f, {110, 20}},
        {"through a lifted middle point", {{0, 0}, {0.5f, 0.5f}, {1, 0}}, 0.5f, {60, 70}},
        {"the end of a three-point path", {{0, 0}, {0.5f, 0.5f}, {1, 0}}, 1.0f, {110, 20}},
        {"one point at any parameter", {{0.5f, 0.25f}}, 0.7f, {60, 45}},
        {"one point past the end", {{0.5f, 0.25f}}, 3.0f, {60, 45}},
    };
    // A control point (a, b) lands at start + a * d + b * sideways, so (0.5, 0.25) gives (10 + 50,
    // 20 + 25) = (60, 45). The parameter is shared evenly among the segments, so 0.5 on three
    // points falls exactly on the middle one.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        THolder<DoLineSplineStrategy> s = DoLineSplineStrategy::Create(start, end, c.points);
        const TPoint<float> p = At(*s, c.t);
        EXPECT_NEAR(p.x, c.expected.x, 1e-3);
        EXPECT_NEAR(p.y, c.expected.y, 1e-3);
    }
}

TEST(SplineStrategyTest, WithoutControlPointsThePreviousValuesStay) {
    THolder<DoLineSplineStrategy> s = DoLineSplineStrategy::Create({5, 6}, {7, 8}, {});
    EXPECT_EQ(At(*s, 0.5f), (TPoint<float>{5, 6})) << "the start: the curve's point is (0, 0)";
    // With no tangent to follow, the angle is that of the segment itself, d = (2, 2), plus one
    // turn. The raw number is compared here, so the turn has to be in the expected value.
    EXPECT_FLOAT_EQ(AngleAt(*s, 0.5f), 2 * kPi + std::atan2(2.0f, 2.0f));
}

// Not clamped: beyond 1 the segment past the last point goes on, below 0 the first one.
TEST(SplineStrategyTest, ParametersOutsideTheRangeExtrapolateTheEndCubics) {
    THolder<DoLineSplineStrategy> s = DoLineSplineStrategy::Create({0, 0}, {1, 0}, {{0, 0}, {1, 0}});
    // Past the end the missing neighbours repeat the last point, so segment 1 runs on the values
    // 0, 1, 1, 1, which gives this cubic.
    EXPECT_NEAR(At(*s, 1.5f).x, 1.0625f, 1e-5);  // 0.5 (u^3 - 2u^2 + u + 2) at u = 0.5
    THolder<DoLineSplineStrategy> line =
        DoLineSplineStrategy::Create({0, 0}, {1, 0}, {{0, 0}, {0.5f, 0}, {1, 0}});
    // Here the first point is its own left neighbour: 0.5 (0.5u + u^2 - 0.5u^3) at u = -0.5 is
    // 0.03125.
    EXPECT_NEAR(At(*line, -0.25f).x, 0.03125f, 1e-6);  // segment 0 at u = -0.5
}

TEST(SplineStrategyTest, TheSegmentAtTheEndFollowsTheStoredSegmentLength) {
    const struct {
        int points;
        int32_t atEnd;
    } cases[] = {{2, 1}, {3, 2}, {4, 2}, {5, 4}, {6, 4}};
    // Lengths 1, 1/2 and 1/4 are exact floats, so parameter 1 opens the segment after the last
    // full one. 1/3 and 1/5 are stored slightly too large, so 1 still falls in the last full
    // segment. Both give the last point.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.points);
        std::vector<TPoint<float>> points;
        for (int i = 0; i < c.points; ++i) points.push_back({float(i) / float(c.points - 1), 0});
        THolder<DoLineSplineStrategy> s = DoLineSplineStrategy::Create({0, 0}, {1, 0}, points);
        EXPECT_EQ(s->SegmentOf(1.0f), c.atEnd);
        EXPECT_EQ(s->SegmentOf(0.0f), 0);
        EXPECT_EQ(s->SegmentOf(-1.0f), 0);
        EXPECT_NEAR(At(*s, 1.0f).x, 1.0f, 1e-5);
    }
}

TEST(SplineStrategyTest, TheAngleFollowsTheTangentAndSharesTheSegmentWithThePosition) {
    const std::vector<TPoint<float>> wave{{0, 0}, {0.25f, 0.2f}, {0.5f, 0}, {0.75f, -0.2f}, {1, 0}};
    THolder<DoLineSplineStrategy> mixed = DoLineSplineStrategy::Create({0, 0}, {1, 0}, wave);
    THolder<DoLineSplineStrategy> positions = DoLineSplineStrategy::Create({0, 0}, {1, 0}, wave);
    THolder<DoLineSplineStrategy> angles = DoLineSplineStrategy::Create({0, 0}, {1, 0}, wave);
    // The parameters jump forwards and back through segments 0, 3, 1, 2 and 0, so a segment left
    // over from an earlier call would show as a difference from the single-purpose objects.
    for (float t : {0.1f, 0.9f, 0.3f, 0.6f, 0.1f}) {
        SCOPED_TRACE(t);
        const TPoint<float> p = At(*mixed, t);
        const float a = AngleAt(*mixed, t);
        EXPECT_EQ(p, At(*positions, t));
        EXPECT_FLOAT_EQ(a, AngleAt(*angles, t));
    }
    // Along +x the rotation is a whole turn (no turn); rising towards +y it turns positive.
    THolder<DoLineSplineStrategy> line = DoLineSplineStrategy::Create({0, 0}, {1, 0}, {{0, 0}, {1, 0}});
    EXPECT_NEAR(std::cos(AngleAt(*line, 0.5f)), 1.0f, 1e-5);
    // 0.8 is the slope of the first chord, 0.2 / 0.25; the curve itself is somewhat steeper at
    // this point, hence the wide tolerance.
    EXPECT_NEAR(std::sin(AngleAt(*mixed, 0.1f)), std::sin(std::atan2(0.8f, 1.0f)), 0.35f);
    EXPECT_GT(std::sin(AngleAt(*mixed, 0.1f)), 0.0f);
    EXPECT_LT(std::sin(AngleAt(*mixed, 0.6f)), 0.0f);
}

// Holding one object through both views never deletes it twice.
TEST(SplineStrategyTest, BothViewsShareOneCount) {
    THolder<DoLineSplineStrategy> s = DoLineSplineStrategy::Create({0, 0}, {1, 0}, {{0, 0}, {1, 0}});
    {
        THolder<PointStrategy> position(s);
        // Made from a raw pointer, yet it joins the same count, since the count lives in the
        // object and not in the holder.
        THolder<FloatStrategy> angle(s.Get());
        EXPECT_EQ(s->GetReferenceCount(), 3);
        s.Reset();
        EXPECT_EQ(static_cast<DoLineSplineStrategy*>(position.Get())->GetReferenceCount(), 2);
    }
}

TEST(SplineStrategyTest, AnAnimalFliesAlongItsPathTurningWithIt) {
    BasicSceneHost host;
    auto root = std::make_unique<Instance_Movie>();
    root->Init(u"root");
    host.RegisterInstance(root.get());
    const Handle_IMovie bird = root->CreateEmptyInstance(u"bird");
    bird.Get()->SetScale(2.0f, 3.0f);
    bird.Get()->SetOpacity(0.5f);
    PathDef path;
    path.name = "butterfly_1";
    // With a unit segment from the origin the frame changes nothing, so control points are already
    // pixels.
    path.points = {{100, 100}, {200, 50}, {300, 100}};  // pixel points, start (0, 0) and end (1, 0)

    CActionWorker worker;
    THolder<CAnimalFlyAction> fly =
        worker.StartAction(CAnimalFlyAction::Create(bird, 1.0f, path, {0, 0}, {1, 0}));
    for (int i = 0; i < 30; ++i) worker.Update(CActionBase::kStep);
    Instance_Base* b = bird.Get();
    EXPECT_NEAR(b->GetX(), 200.0f, 0.5f);
    EXPECT_NEAR(b->GetY(), 50.0f, 0.5f);
    // The tangent at an inner point is parallel to the line between its neighbours, here both at y
    // = 100.
    EXPECT_NEAR(std::cos(b->GetRotation()), 1.0f, 1e-3) << "level at the top of the arc";
    EXPECT_EQ(b->GetScaleX(), 2.0f);
    EXPECT_EQ(b->GetOpacity(), 0.5f);
    // One update more than the first half took, so the finish does not depend on the summed steps
    // hitting the duration exactly.
    for (int i = 0; i < 31; ++i) worker.Update(CActionBase::kStep);
    EXPECT_TRUE(fly->IsFinished());
    EXPECT_NEAR(b->GetX(), 300.0f, 1e-3);
    EXPECT_NEAR(b->GetY(), 100.0f, 1e-3);
}

}  // namespace
