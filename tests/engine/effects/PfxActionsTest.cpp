/*
 * Checks the particle actions at two levels. The first group adds an action to a bare one-family
 * effect, sets its parameters in code and calls Update directly on hand-made particles, so a
 * result depends on that one action and not on a running simulation. The second group builds whole
 * effects from template text and advances them in fixed steps, which brings in emission, ageing,
 * parent links and destruction. A separate registry test ties the class names to the objects they
 * create. Expected values follow from a y axis that points down, angles that start at up and grow
 * clockwise, and a step of 1/60 second.
 */
#include "PfxTestSupport.h"

#include "engine/core/RClass.h"
#include "engine/core/Random.h"
#include "engine/effects/RPfxActionBase.h"
#include "engine/effects/RPfxEmitterActions.h"
#include "engine/effects/RPfxLookActions.h"
#include "engine/effects/RPfxMotionActions.h"

#include <cmath>
#include <set>

using namespace ZelvEngine;
using namespace ZelvEngine::Effects;
using namespace PfxTest;

namespace {

// The registry test walks this list, so an action class missing here goes unchecked. An entry must
// derive directly from RPfxActionBase, because the test compares its parent with that class and
// not with a more distant ancestor.
const char* const kActionClasses[] = {
    "RPfxStreamEmitterAction",     "RPfxExplosionEmitterAction",
    "RPfxMovePositionAction",      "RPfxRandomMoveAction",
    "RPfxRandomMoveTargetAction",  "RPfxSetVelocityAction",
    "RPfxSetVelocityTowardAction", "RPfxGravityAction",
    "RPfxPointGravityAction",      "RPfxSetRotationAction",
    "RPfxSpinRotationAction",      "RPfxAlignRotationToVelocityAction",
    "RPfxSetScaleAction",          "RPfxSetScaleFromVelocityAction",
    "RPfxSetOpacityAction",        "RPfxSetColorRGBAction",
    "RPfxSetImageListFrameAction", "RPfxSetFamilyImageListAction",
};

TEST(PfxActionRegistryTest, EveryActionIsCreatedByName) {
    RClass* base = RClassRegistry::Find(std::string_view("RPfxActionBase"));
    ASSERT_EQ(base, RPfxActionBase::StaticClass());
    EXPECT_EQ(base->GetParent(), RObject::StaticClass());
    // The base is registered so that it can be found and used as a parent, but it has no instances
    // of its own: Create yields null instead of an object.
    EXPECT_FALSE(base->IsCreatable());
    EXPECT_EQ(base->Create(), nullptr);
    for (const char* name : kActionClasses) {
        RClass* cls = RClassRegistry::Find(std::string_view(name));
        ASSERT_NE(cls, nullptr) << name;
        EXPECT_STREQ(cls->GetName(), name);
        EXPECT_EQ(cls->GetParent(), base) << name;
        RObject* object = cls->Create();
        // The cast gives null for an object that is not an action, so the assert after it stops
        // the test before the pointer is used.
        auto* action = instance_cast<RPfxActionBase>(object);
        ASSERT_NE(action, nullptr) << name;
        EXPECT_EQ(action->GetClass(), cls) << name;
        // An action that has not been added to a family has index -1, and its time source is the
        // particle itself until Load or a copy changes it.
        EXPECT_EQ(action->GetIndex(), -1);
        EXPECT_EQ(action->GetTimeSource(), RPfxActionBase::kSelf);
        EXPECT_EQ(action->IsFamilyAction(), std::string_view(name) == "RPfxSetFamilyImageListAction") << name;
        // These objects never join a family, so the test has to destroy them itself.
        RObject::Destroy(object);
    }
}

// One family of a bare effect with actions added in code: actions that need their effect
// (owner position, value records, families) can run on hand-made particles.
class PfxActionTest : public ::testing::Test {
protected:
    // Runs before each test. The fixed seed makes the random draws repeat from run to run, so the
    // spread and grid checks give the same result each time. The family's lifetime of 100 seconds
    // is far longer than the few steps a test passes to Update.
    void SetUp() override {
        Rand15 seed(12345);
        EngineRandom::Instance().SeedFrom(seed);
        family = &effect.AddFamily();
        family->SetLifetime(100.0f);
        family->AddLayer(0.0f, RPfxEffect::kEndOfTime);
    }

    // Creates an action, attaches it to the family and returns a reference for setting parameters.
    // Attaching matters even though tests call Update themselves, since some actions reach their
    // effect through the family. The test keeps no ownership and must not delete the action.
    template <class T>
    T& Add() {
        auto* action = new T();
        family->AddAction(action);
        return *action;
    }

    // Makes a particle with no parent at the given point. Tests hold the returned pointer while
    // they create further particles.
    RPfxParticle* Particle(float x = 0.0f, float y = 0.0f) {
        RPfxParticle* p = family->CreateParticle(nullptr);
        p->x = x;
        p->y = y;
        return p;
    }

    // Wraps a plain number as a parameter with the same value at all times, so the time passed to
    // Update has no influence on the result.
    static PfxParam C(float v) {
        PfxParam p;
        p.SetConstant(v);
        return p;
    }

    RPfxEffect effect;
    RPfxFamily* family = nullptr;
};

// Stands in for the object an effect is attached to. The effect reads the position through the
// interface, so a test sets the field and sees it reflected in frames that depend on the owner.
struct Owner : IPfxOwner {
    Vector2 GetEffectOwnerPosition() const override { return position; }
    Vector2 position;
};

// Expected values follow vx = magnitude * sin(angle) and vy = -magnitude * cos(angle), in degrees.
// With angle 180 and magnitude 50, the sine is 0 and the cosine is -1, which gives (0, 50):
// straight down. Angle 0 points up and therefore has a negative vy.
TEST_F(PfxActionTest, SetVelocityPointsByAngle) {
    struct Case {
        float angle, magnitude, vx, vy;
    };
    // clang-format off
    const Case cases[] = {
        {90, 100, 100, 0}, {0, 100, 0, -100}, {180, 50, 0, 50}, {-90, 10, -10, 0},
    };
    // clang-format on
    auto& action = Add<RPfxSetVelocityAction>();
    for (const Case& c : cases) {
        action.GetParams().angle = C(c.angle);
        action.GetParams().magnitude = C(c.magnitude);
        RPfxParticle* p = Particle();
        action.Update(*p, 0.0f, RPfxEffect::kStep);
        EXPECT_NEAR(p->vx, c.vx, 1e-3f) << c.angle;
        EXPECT_NEAR(p->vy, c.vy, 1e-3f) << c.angle;
    }
    // The random parts spread around the value.
    action.GetParams().angle = C(90);
    action.GetParams().magnitude = C(100);
    action.GetParams().magnitudeRand = C(10);
    // At 90 degrees the whole magnitude lies in vx, so vx shows the spread directly: 100 plus or
    // minus 10 gives values from 90 up to but not including 110.
    for (int i = 0; i < 50; ++i) {
        RPfxParticle* p = Particle();
        action.Update(*p, 0.0f, RPfxEffect::kStep);
        EXPECT_GE(p->vx, 90.0f);
        EXPECT_LT(p->vx, 110.0f);
    }
}

TEST_F(PfxActionTest, GravityAddsToTheAcceleration) {
    auto& action = Add<RPfxGravityAction>();
    action.GetParams().angle = C(180);
    action.GetParams().magnitude = C(30);
    RPfxParticle* p = Particle();
    // The starting value of 5 tells adding from assigning: 180 degrees is down, so 30 joins the 5
    // for 35, where an assignment would give 30.
    p->ay = 5.0f;
    action.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_NEAR(p->ay, 35.0f, 1e-4f);
    EXPECT_NEAR(p->ax, 0.0f, 1e-4f);
}

// A grid splits the width into evenly spaced points that include both edges, centred on zero.
// Width 100 with 3 points has a spacing of 100 / (3 - 1) = 50, hence -50, 0 and 50. With 1 point
// there is no spacing to compute and the offset is the low edge, -50, not the centre.
TEST_F(PfxActionTest, RandomMoveUsesItsGrid) {
    auto& action = Add<RPfxRandomMoveAction>();
    action.GetParams().width = C(100);
    struct Case {
        int32_t grid;
        std::set<float> allowed;
    };
    const Case cases[] = {{3, {-50.0f, 0.0f, 50.0f}}, {1, {-50.0f}}, {2, {-50.0f, 50.0f}}};
    for (const Case& c : cases) {
        action.GetParams().gridX = c.grid;
        RPfxParticle* p = Particle();
        std::set<float> seen;
        for (int i = 0; i < 200; ++i) {
            const float before = p->x;
            action.Update(*p, 0.0f, RPfxEffect::kStep);
            // The move is relative, so x wanders and the offset is the difference from the
            // previous x. All positions here are multiples of 50, which floats hold exactly, so
            // the set can compare them without a tolerance.
            seen.insert(p->x - before);
            EXPECT_EQ(p->y, 0.0f);  // no height: no offset
        }
        // Set equality checks both directions: no offset outside the allowed points, and each
        // allowed point hit at least once in 200 draws.
        EXPECT_EQ(seen, c.allowed) << c.grid;
    }
    // No grid: anywhere in [-50, 50).
    action.GetParams().gridX = 0;
    RPfxParticle* p = Particle();
    float low = 1e9f, high = -1e9f;
    for (int i = 0; i < 500; ++i) {
        // Starting again from zero makes x equal to the latest offset; otherwise the offsets would
        // add up and leave the range.
        p->x = 0.0f;
        action.Update(*p, 0.0f, RPfxEffect::kStep);
        low = std::min(low, p->x);
        high = std::max(high, p->x);
    }
    EXPECT_GE(low, -50.0f);
    EXPECT_LE(high, 50.0f);
    // The outer bounds alone would also hold for offsets stuck near zero. These two checks require
    // draws in the outer tenth on both sides.
    EXPECT_LT(low, -40.0f);
    EXPECT_GT(high, 40.0f);
}

TEST_F(PfxActionTest, RandomMoveTargetMovesTheTargetOnly) {
    auto& action = Add<RPfxRandomMoveTargetAction>();
    action.GetParams().width = C(10);
    action.GetParams().height = C(20);
    // One grid point per axis removes the randomness: the offset is the low edge, -10 / 2 = -5
    // across and -20 / 2 = -10 down.
    action.GetParams().gridX = 1;
    action.GetParams().gridY = 1;
    RPfxParticle* p = Particle(3.0f, 4.0f);
    action.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_EQ(p->x, 3.0f);
    EXPECT_EQ(p->y, 4.0f);
    EXPECT_FLOAT_EQ(p->targetX, -5.0f);
    EXPECT_FLOAT_EQ(p->targetY, -10.0f);
}

TEST_F(PfxActionTest, MovePositionByOriginFrame) {
    Owner owner;
    owner.position = Vector2{100.0f, 50.0f};
    // An empty handle with a valid owner pointer still yields the owner's position, as the screen
    // cases below depend on it.
    effect.SetOwner(Handle_IMovie{}, &owner);
    auto& action = Add<RPfxMovePositionAction>();
    action.GetParams().posX = C(10);
    action.GetParams().posY = C(20);

    RPfxParticle* parent = Particle(200.0f, 300.0f);
    parent->rotation = 3.1415925f / 2.0f;  // a quarter turn clockwise
    parent->scaleX = 2.0f;
    parent->scaleY = 3.0f;
    using F = RPfxMovePositionAction::Factors;
    struct Case {
        PfxOriginFrame frame;
        F factors;
        float x, y;
    };
    // Particle coordinates are relative to the owner, so a screen point has the owner's position
    // subtracted: 10 - 100 = -90 and 20 - 50 = -30. The target frame adds the particle's target to
    // that. The emitter frame starts from the parent at (200, 300). With both factors, scaling
    // comes before rotation: (10, 20) becomes (20, 60), a clockwise quarter turn makes it (-60,
    // 20), and the result is (140, 320). Rotating first would give (160, 330).
    const Case cases[] = {
        {PfxOriginFrame::Screen, F::PositionOnly, -90, -30},
        {PfxOriginFrame::Effect, F::PositionOnly, 10, 20},
        {PfxOriginFrame::Target, F::PositionOnly, -90 + 7, -30 + 8},
        {PfxOriginFrame::Emitter, F::PositionOnly, 210, 320},
        {PfxOriginFrame::Emitter, F::PositionScale, 220, 360},
        {PfxOriginFrame::Emitter, F::PositionRotation, 180, 310},
        {PfxOriginFrame::Emitter, F::PositionRotationScale, 140, 320},
    };
    for (const Case& c : cases) {
        action.GetParams().frame = c.frame;
        action.GetParams().factors = c.factors;
        // The parent is passed on creation because the emitter frame reads its position, rotation
        // and scale at update time. A fresh particle for each case keeps one result from feeding
        // the next.
        RPfxParticle* p = family->CreateParticle(parent);
        p->targetX = 7.0f;
        p->targetY = 8.0f;
        action.Update(*p, 0.0f, RPfxEffect::kStep);
        EXPECT_NEAR(p->x, c.x, 1e-3f) << int(c.frame) << "/" << int(c.factors);
        EXPECT_NEAR(p->y, c.y, 1e-3f) << int(c.frame) << "/" << int(c.factors);
    }
    // "self" moves by the point on every update.
    action.GetParams().frame = PfxOriginFrame::Self;
    action.GetParams().factors = F::PositionOnly;
    RPfxParticle* p = Particle(1.0f, 1.0f);
    // Two updates show that the moves add up: 1 + 2 * 10 = 21 and 1 + 2 * 20 = 41.
    action.Update(*p, 0.0f, RPfxEffect::kStep);
    action.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_FLOAT_EQ(p->x, 21.0f);
    EXPECT_FLOAT_EQ(p->y, 41.0f);
}

// The handle decides whether the owner may still be read. After removal from the table the
// position falls back to zero, although the owner object still exists and the effect was given its
// pointer. Having no owner at all gives zero too.
TEST_F(PfxActionTest, OwnerPositionIsZeroOnceTheOwnerHandleIsStale) {
    Owner owner;
    owner.position = Vector2{100.0f, 50.0f};
    HandleTable table;
    const Handle_IMovie handle = table.Add(&owner, HandleTable::kKindInstance);
    effect.SetOwner(handle, &owner);
    EXPECT_FLOAT_EQ(effect.GetOwnerPosition().x, 100.0f);
    table.Remove(handle);
    EXPECT_FLOAT_EQ(effect.GetOwnerPosition().x, 0.0f);
    effect.SetOwner(Handle_IMovie{}, nullptr);
    EXPECT_FLOAT_EQ(effect.GetOwnerPosition().y, 0.0f);
}

// Angle and spin parameters are in degrees while a particle's rotation is in radians, so the
// expected values are converted.
TEST_F(PfxActionTest, RotationsSetSpinAndAlign) {
    auto& set = Add<RPfxSetRotationAction>();
    set.GetParams().angle = C(90);
    RPfxParticle* p = Particle();
    set.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_NEAR(p->rotation, 1.5707963f, 1e-6f);
    // A relative rotation is added to the current one, so the second update takes the particle
    // from a quarter turn to a half turn.
    set.GetParams().relative = true;
    set.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_NEAR(p->rotation, 3.1415925f, 1e-6f);

    // 60 degrees per second for one step of 1/60 s: one degree.
    auto& spin = Add<RPfxSpinRotationAction>();
    spin.GetParams().spin = C(60);
    p->rotation = 0.0f;
    spin.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_NEAR(p->rotation, 3.1415925f / 180.0f, 1e-6f);
    // An initial spread gives each record one offset, kept across updates.
    spin.GetParams().spinInitRand = 600.0f;
    // A new particle is used because p already went through this action before the spread was set.
    // The one-second step turns the speed directly into an angle, and with a spread this wide a
    // fresh draw on the second update would show up as a different rotation.
    RPfxParticle* q = Particle();
    spin.Update(*q, 0.0f, 1.0f);
    const float first = q->rotation;
    q->rotation = 0.0f;
    spin.Update(*q, 0.0f, 1.0f);
    EXPECT_FLOAT_EQ(q->rotation, first);

    auto& align = Add<RPfxAlignRotationToVelocityAction>();
    struct Case {
        float vx, vy, rotation;
    };
    const Case cases[] = {{1, 0, 1.5707963f}, {0, -5, 0.0f}, {0, 3, 3.1415927f}, {-2, 0, -1.5707963f}};
    for (const Case& c : cases) {
        p->vx = c.vx;
        p->vy = c.vy;
        align.Update(*p, 0.0f, RPfxEffect::kStep);
        // Angles that differ by full turns are equal here. The remainder brings the difference to
        // the nearest turn, so -90 and 270 degrees both match, and so do the two ways of writing a
        // half turn.
        EXPECT_NEAR(std::remainder(p->rotation - c.rotation, 2 * 3.1415927f), 0.0f, 1e-5f)
            << c.vx << "," << c.vy;
    }
    // At rest the rotation stays as it is rather than becoming NaN.
    p->vx = p->vy = 0.0f;
    p->rotation = 0.25f;
    align.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_FLOAT_EQ(p->rotation, 0.25f);
}

TEST_F(PfxActionTest, ScaleFromVelocityInvertsBySign) {
    using I = RPfxSetScaleFromVelocityAction::Inversion;
    auto& action = Add<RPfxSetScaleFromVelocityAction>();
    // Speed 5 -> x scale 0.5 (a curve over speed 0..10), y scale 2.
    ASSERT_TRUE(action.GetParams().xScale.Parse(u"1;linear;0;2;0,10;0,1;0,0,0;10,1,0;"));
    action.GetParams().yScale = C(2);
    struct Case {
        I mode;
        float vx;
        float sx;
    };
    // clang-format off
    const Case cases[] = {
        {I::Never, 5, 0.5f},          {I::Never, -5, 0.5f},
        {I::WhenPositive, 5, -0.5f},  {I::WhenPositive, -5, 0.5f},
        {I::WhenNegative, 5, 0.5f},   {I::WhenNegative, -5, -0.5f},
        {I::Always, 5, -0.5f},        {I::Always, -5, -0.5f},
    };
    // clang-format on
    for (const Case& c : cases) {
        action.GetParams().xInversion = c.mode;
        RPfxParticle* p = Particle();
        p->vx = c.vx;
        p->vy = 0.0f;
        action.Update(*p, 0.0f, RPfxEffect::kStep);
        EXPECT_NEAR(p->scaleX, c.sx, 1e-5f) << int(c.mode) << " " << c.vx;
        EXPECT_FLOAT_EQ(p->scaleY, 2.0f);
    }
    // At vx = 0 both rules apply.
    for (I mode : {I::WhenPositive, I::WhenNegative}) {
        action.GetParams().xInversion = mode;
        RPfxParticle* p = Particle();
        // With vx at zero, the vertical speed keeps the total speed at 5. The scale before
        // inversion is then 0.5, not 0, and the sign check has something to detect. This also
        // shows that the curve takes the length of the whole velocity and not just its x part.
        p->vy = 5.0f;
        action.Update(*p, 0.0f, RPfxEffect::kStep);
        EXPECT_LT(p->scaleX, 0.0f);
    }
}

TEST_F(PfxActionTest, OpacityAndColourDivideByTheirRange) {
    auto& opacity = Add<RPfxSetOpacityAction>();
    // The range is the value that stands for fully opaque: 128 / 256 = 0.5. Zero switches the
    // division off instead of dividing by it.
    opacity.GetParams().opacity = C(128);
    opacity.GetParams().range = 256;
    RPfxParticle* p = Particle();
    opacity.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_FLOAT_EQ(p->alpha, 0.5f);
    opacity.GetParams().range = 0;  // no range: the value itself
    opacity.GetParams().opacity = C(0.25f);
    opacity.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_FLOAT_EQ(p->alpha, 0.25f);

    auto& colour = Add<RPfxSetColorRGBAction>();
    colour.GetParams().red = C(10);
    colour.GetParams().green = C(5);
    colour.GetParams().blue = C(0);
    // One range serves all three channels: 10 / 10 = 1, 5 / 10 = 0.5 and 0 / 10 = 0.
    colour.GetParams().range = 10;
    colour.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_FLOAT_EQ(p->red, 1.0f);
    EXPECT_FLOAT_EQ(p->green, 0.5f);
    EXPECT_FLOAT_EQ(p->blue, 0.0f);
}

// Names of time sources and frames are matched without regard to case: upper case is read here,
// and other tests write the same names differently. An empty Magnitude element is accepted, leaves
// that parameter without keys and does not make Load fail.
TEST_F(PfxActionTest, LoadReadsParametersAndTheTimeSource) {
    auto root = ParseXmlText(
        "<SetVelocityTowardAction><TimeSource>EMITTER</TimeSource>"
        "<PosX>1;linear;0;1;0,1;0,30;0,30,0;</PosX><OriginFrame>Effect</OriginFrame>"
        "<AutoDestroyDistance>2.5</AutoDestroyDistance><Magnitude></Magnitude>"
        "</SetVelocityTowardAction>");
    ASSERT_NE(root, nullptr);
    auto& action = Add<RPfxSetVelocityTowardAction>();
    EXPECT_TRUE(action.Load(*root));
    EXPECT_EQ(action.GetTimeSource(), RPfxActionBase::kEmitter);
    EXPECT_EQ(action.GetParams().point.frame, PfxOriginFrame::Effect);
    EXPECT_FLOAT_EQ(action.GetParams().point.posX.Evaluate(0.0f), 30.0f);
    EXPECT_TRUE(action.GetParams().point.magnitude.GetKeys().empty());
    EXPECT_FLOAT_EQ(action.GetParams().autoDestroyDistance, 2.5f);

    // "self" is not a frame of this action; an unknown time source keeps the default.
    auto other = ParseXmlText(
        "<PointGravityAction><TimeSource>Parent</TimeSource><OriginFrame>self</OriginFrame>"
        "</PointGravityAction>");
    auto& gravity = Add<RPfxPointGravityAction>();
    gravity.Load(*other);
    EXPECT_EQ(gravity.GetTimeSource(), RPfxActionBase::kSelf);
    // The rejected frame name leaves the action on the screen frame.
    EXPECT_EQ(gravity.GetParams().frame, PfxOriginFrame::Screen);

    // Copies carry the base fields and the parameters.
    action.SetLabel(u"tag");
    action.SetStartTime(0.5f);
    // The copy is a plain local that never joins a family, so an index equal to the source's can
    // only come from CopyTo.
    RPfxSetVelocityTowardAction copy;
    action.CopyTo(copy);
    EXPECT_EQ(copy.GetLabel(), u"tag");
    EXPECT_EQ(copy.GetIndex(), action.GetIndex());
    EXPECT_FLOAT_EQ(copy.GetStartTime(), 0.5f);
    EXPECT_EQ(copy.GetTimeSource(), RPfxActionBase::kEmitter);
    EXPECT_FLOAT_EQ(copy.GetParams().autoDestroyDistance, 2.5f);
    EXPECT_FLOAT_EQ(copy.GetParams().point.posX.Evaluate(0.0f), 30.0f);
}

// The velocity is the unit direction to the point times magnitude times radial magnitude. From (0,
// 0) to (30, 40) the distance is 50 and the direction (0.6, 0.8), and 10 * 2 = 20 gives (12, 16).
TEST_F(PfxActionTest, PullTowardsAPointHasNoDirectionOnThePoint) {
    auto& toward = Add<RPfxSetVelocityTowardAction>();
    toward.GetParams().point.frame = PfxOriginFrame::Effect;
    toward.GetParams().point.posX = C(30);
    toward.GetParams().point.posY = C(40);
    toward.GetParams().point.magnitude = C(10);
    toward.GetParams().point.radialMagnitude = C(2);
    RPfxParticle* p = Particle();
    toward.Update(*p, 0.0f, RPfxEffect::kStep);
    EXPECT_NEAR(p->vx, 12.0f, 1e-4f);
    EXPECT_NEAR(p->vy, 16.0f, 1e-4f);
    // On the point itself: no direction, no NaN.
    RPfxParticle* q = Particle(30.0f, 40.0f);
    // A nonzero start shows that the velocity is overwritten with zero on the point, not left as
    // it was.
    q->vx = 7.0f;
    toward.Update(*q, 0.0f, RPfxEffect::kStep);
    EXPECT_EQ(q->vx, 0.0f);
    EXPECT_EQ(q->vy, 0.0f);

    auto& gravity = Add<RPfxPointGravityAction>();
    // Both actions use the same parameter type for the point and its pull, so the settings carry
    // over in one assignment. The gravity action applies the result to the acceleration instead of
    // the velocity.
    gravity.GetParams() = toward.GetParams().point;
    RPfxParticle* r = Particle(30.0f, 40.0f);
    gravity.Update(*r, 0.0f, RPfxEffect::kStep);
    EXPECT_EQ(r->ax, 0.0f);
    EXPECT_EQ(r->ay, 0.0f);
    // Straight above the point, the direction is (0, 1), so the full pull of 20 goes into ay.
    RPfxParticle* s = Particle(30.0f, 0.0f);
    gravity.Update(*s, 0.0f, RPfxEffect::kStep);
    EXPECT_NEAR(s->ay, 20.0f, 1e-4f);
}

// ---- actions in effects loaded from files ----

class PfxActionEffectTest : public EffectFixture {};

TEST_F(PfxActionEffectTest, ExplosionBurstCounts) {
    struct Case {
        int min, max, low, high;
    };
    // The maximum is exclusive when it is above the minimum: 5 and 10 give bursts of 5 to 9. Equal
    // values give exactly that number, and zero gives empty bursts.
    const Case cases[] = {{5, 10, 5, 9}, {3, 3, 3, 3}, {0, 0, 0, 0}};
    for (const Case& c : cases) {
        auto effect =
            Make("<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
                 Item("0", "ExplosionEmitterAction",
                      "<ParticleType>Bit</ParticleType><Interval>" + Const(1) + "</Interval><MinParticles>" +
                          std::to_string(c.min) + "</MinParticles><MaxParticles>" + std::to_string(c.max) +
                          "</MaxParticles>") +
                 "</Template><Template name=\"bit\" lifetime=\"0.5\"/>");
        ASSERT_NE(effect, nullptr);
        std::set<size_t> sizes;
        // One burst per second, each living half a second: count a quarter second in.
        Step(*effect, 15);
        for (int burst = 0; burst < 40; ++burst) {
            const size_t n = Count(*effect, u"bit");
            EXPECT_GE(n, size_t(c.low)) << c.min << ".." << c.max;
            EXPECT_LE(n, size_t(c.high)) << c.min << ".." << c.max;
            sizes.insert(n);
            Step(*effect, 60);
        }
        if (c.low != c.high) {
            // Five sizes are possible, so seeing at least three in 40 bursts shows that the size
            // is drawn again for each burst.
            EXPECT_GE(sizes.size(), 3u);
        }
    }
}

TEST_F(PfxActionEffectTest, VelocityTowardDestroysOnArrival) {
    // 240 px/s towards (20, 0): 4 px a step. At 4 px away (within 5) the particle dies,
    // running its destruction block.
    auto effect =
        Make("<Template name=\"p\" lifetime=\"100\" autoemit=\"true\">" +
             Item("0", "SetVelocityTowardAction",
                  "<OriginFrame>effect</OriginFrame><PosX>" + Const(20) + "</PosX><PosY>" + Const(0) +
                      "</PosY><Magnitude>" + Const(240) + "</Magnitude><RadialMagnitude>" + Const(1) +
                      "</RadialMagnitude><AutoDestroyDistance>5</AutoDestroyDistance>") +
             Item("destruction", "ExplosionEmitterAction",
                  "<ParticleType>flash</ParticleType><Interval>" + Const(1) +
                      "</Interval><MinParticles>1</MinParticles><MaxParticles>1</MaxParticles>") +
             "</Template><Template name=\"flash\" lifetime=\"10\"/>");
    ASSERT_NE(effect, nullptr);
    // The distance is tested against the position at the start of a step. The fourth step starts 8
    // px away and still moves the particle to 16; the fifth starts 4 px away and destroys it.
    Step(*effect, 4);
    ASSERT_EQ(Count(*effect, u"p"), 1u);
    EXPECT_NEAR(First(*effect, u"p")->x, 16.0f, 1e-3f);
    Step(*effect, 1);
    EXPECT_EQ(Count(*effect, u"p"), 0u);
    ASSERT_EQ(Count(*effect, u"flash"), 1u);
    // The flash appears where the particle died, at 16 and not at the target point 20, so arrival
    // does not snap the particle to its goal.
    EXPECT_NEAR(First(*effect, u"flash")->x, 16.0f, 1e-3f);
    EXPECT_EQ(effect->GetLiveCount(), 1);
}

TEST_F(PfxActionEffectTest, EmitterFrameStopsWhenTheParentDies) {
    auto effect = Make(
        "<Template name=\"root\" lifetime=\"0.5\" autoemit=\"true\">" +
        Item("creation", "SetVelocityAction",
             "<Angle>" + Const(90) + "</Angle><Magnitude>" + Const(60) + "</Magnitude>") +
        Item("0", "ExplosionEmitterAction",
             "<ParticleType>kid</ParticleType><Interval>" + Const(100) +
                 "</Interval><MinParticles>1</MinParticles><MaxParticles>1</MaxParticles>") +
        "</Template><Template name=\"kid\" lifetime=\"10\">" +
        Item("0", "MovePositionAction", "<OriginFrame>Emitter</OriginFrame><PosX>" + Const(10) + "</PosX>") +
        "</Template>");
    ASSERT_NE(effect, nullptr);
    // The root moves 60 px/s, or 1 px a step, and dies at about step 30. After 20 steps both
    // particles are alive. The long interval keeps the emitter to a single kid throughout the
    // test.
    Step(*effect, 20);
    const RPfxParticle* root = First(*effect, u"root");
    const RPfxParticle* kid = First(*effect, u"kid");
    ASSERT_NE(root, nullptr);
    ASSERT_NE(kid, nullptr);
    // The match within 0.001 means the kid uses the root's position from the same step; a position
    // one step old would be off by a whole pixel.
    EXPECT_NEAR(kid->x, root->x + 10.0f, 1e-3f);
    Step(*effect, 20);  // the root is gone after 0.5 s
    EXPECT_EQ(Count(*effect, u"root"), 0u);
    // From here the root pointer must not be read, as its particle is gone. The kid lives for 10
    // seconds, so its pointer stays usable. Its position must hold still instead of jumping to the
    // point measured from some other origin.
    const float x = kid->x;
    Step(*effect, 20);
    EXPECT_FLOAT_EQ(kid->x, x);
}

TEST_F(PfxActionEffectTest, EmitterTimeSourceFollowsTheParentsAge) {
    // The child's opacity follows the parent's age (0 -> 1 over 2 s), not its own.
    auto effect = Make("<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
                       Item("1", "ExplosionEmitterAction",
                            "<ParticleType>kid</ParticleType><Interval>" + Const(100) +
                                "</Interval><MinParticles>1</MinParticles><MaxParticles>1</MaxParticles>") +
                       "</Template><Template name=\"kid\" lifetime=\"10\">" +
                       Item("0", "SetOpacityAction",
                            "<TimeSource>Emitter</TimeSource>"
                            "<Opacity>1;linear;0;2;0,2;0,1;0,0,0;2,1,0;</Opacity>") +
                       "</Template>");
    ASSERT_NE(effect, nullptr);
    // The emitter starts at one second, so after 61 steps the kid has just been born while the
    // root is about a second old.
    Step(*effect, 61);
    const RPfxParticle* kid = First(*effect, u"kid");
    ASSERT_NE(kid, nullptr);
    const RPfxParticle* root = First(*effect, u"root");
    // The tolerance of 0.01 in opacity equals 0.02 seconds of age, slightly more than one step, so
    // it allows for the two ages being read a step apart.
    EXPECT_NEAR(kid->alpha, root->age / 2.0f, 0.01f);
    // The kid's own age would give an opacity near 0, while the parent's gives about 0.5, so this
    // bound tells the two sources apart.
    EXPECT_GT(kid->alpha, 0.45f);
}

}  // namespace
