// Content that would hang, corrupt or flood an effect: each is bounded or refused.
#include "PfxTestSupport.h"

#include <cmath>

using namespace ZelvEngine;
using namespace PfxTest;

namespace {

class PfxSafetyTest : public EffectFixture {
protected:
    // A root that emits "spark" by stream at the given rate (a curve text).
    std::unique_ptr<RPfxEffect> Stream(const std::string& rate, const std::string& sparkItems = std::string(),
                                       const std::string& sparkLifetime = "100") {
        return Make(
            "<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
            Item("0", "StreamEmitterAction", "<ParticleType>spark</ParticleType><Rate>" + rate + "</Rate>") +
            "</Template><Template name=\"spark\" lifetime=\"" + sparkLifetime + "\">" + sparkItems +
            "</Template>");
    }
};

TEST_F(PfxSafetyTest, RatesWithoutAPositiveIntervalEmitOnce) {
    // 0 is "once, then never"; negative and infinite rates, and explosion intervals of 0 or
    // less, would loop for ever: they end the same way.
    for (const std::string& rate :
         {Const(0), Const(-5), Const(INFINITY), std::string("1;linear;0;1;0,1;0,nan;0,nan,0;")}) {
        auto effect = Stream(rate);
        ASSERT_NE(effect, nullptr) << rate;
        Step(*effect, 30);
        EXPECT_EQ(Count(*effect, u"spark"), 1u) << rate;
    }
    for (const std::string& interval : {Const(0), Const(-1)}) {
        auto effect = Make("<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
                           Item("0", "ExplosionEmitterAction",
                                "<ParticleType>bit</ParticleType><Interval>" + interval +
                                    "</Interval><MinParticles>2</MinParticles>"
                                    "<MaxParticles>2</MaxParticles>") +
                           "</Template><Template name=\"bit\" lifetime=\"100\"/>");
        ASSERT_NE(effect, nullptr);
        Step(*effect, 30);
        EXPECT_EQ(Count(*effect, u"bit"), 2u) << interval;
    }
}

TEST_F(PfxSafetyTest, LiveParticlesAndCreationsPerStepAreCapped) {
    auto effect = Stream(Const(1e9f));
    ASSERT_NE(effect, nullptr);
    EXPECT_LE(effect->GetLiveCount(), RPfxEffect::kMaxCreationsPerStep + 1);
    Step(*effect, 3);
    EXPECT_EQ(effect->GetLiveCount(), RPfxEffect::kMaxLiveParticles);
    // Bursts beyond the cap stop early too.
    auto burst = Make("<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
                      Item("0", "ExplosionEmitterAction",
                           "<ParticleType>bit</ParticleType><Interval>" + Const(1) +
                               "</Interval><MinParticles>2000000000</MinParticles>"
                               "<MaxParticles>2100000000</MaxParticles>") +
                      "</Template><Template name=\"bit\" lifetime=\"100\"/>");
    ASSERT_NE(burst, nullptr);
    EXPECT_EQ(burst->GetLiveCount(), RPfxEffect::kMaxLiveParticles);
}

TEST_F(PfxSafetyTest, ParticlesThatDieAsTheyAreMadeCannotLoopForEver) {
    // Every spark destroys itself in its creation block, so the live cap never stops the
    // stream; the per-step creation budget does.
    const std::string selfDestroy =
        Item("creation", "SetVelocityTowardAction",
             "<OriginFrame>effect</OriginFrame><AutoDestroyDistance>1e30</AutoDestroyDistance>");
    auto effect = Stream(Const(1e9f), selfDestroy);
    ASSERT_NE(effect, nullptr);
    Step(*effect, 3);
    EXPECT_EQ(effect->GetLiveCount(), 1);
    EXPECT_EQ(Count(*effect, u"spark"), 0u);
}

TEST_F(PfxSafetyTest, AParticleDestroyedDuringItsCreationIsNotUsedTwice) {
    // The creation block destroys the spark before it joins a layer. Its record goes back to
    // the pool once; the destruction block runs once.
    const std::string items =
        Item("creation", "SetVelocityTowardAction",
             "<OriginFrame>effect</OriginFrame><AutoDestroyDistance>1e30</AutoDestroyDistance>") +
        Item("destruction", "ExplosionEmitterAction",
             "<ParticleType>ash</ParticleType><Interval>" + Const(100) +
                 "</Interval><MinParticles>1</MinParticles><MaxParticles>1</MaxParticles>");
    auto effect = Make(
        "<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
        Item("0", "StreamEmitterAction", "<ParticleType>spark</ParticleType><Rate>" + Const(60) + "</Rate>") +
        "</Template><Template name=\"spark\" lifetime=\"100\">" + items +
        "</Template><Template name=\"ash\" lifetime=\"100\"/>");
    ASSERT_NE(effect, nullptr);
    Step(*effect, 9);  // 10 sparks in all
    EXPECT_EQ(Count(*effect, u"spark"), 0u);
    EXPECT_EQ(Count(*effect, u"ash"), 10u);
    EXPECT_EQ(effect->GetLiveCount(), 11);
    // The pool still hands out sound records: the ash can die and be made again.
    RPfxFamily* ash = effect->FindFamily(u"ash");
    RPfxParticle* a = First(*effect, u"ash");
    ash->DestroyParticle(a);
    ash->DestroyParticle(a);  // a second call on a dead record does nothing
    EXPECT_EQ(effect->GetLiveCount(), 10);
    EXPECT_EQ(ash->CreateParticle(nullptr), a);
    EXPECT_EQ(Count(*effect, u"ash"), 10u);
}

TEST_F(PfxSafetyTest, ADestructionActionThatDestroysDoesNotRecurse) {
    auto effect =
        Make("<Template name=\"p\" lifetime=\"0.1\" autoemit=\"true\">" +
             Item("destruction", "SetVelocityTowardAction",
                  "<OriginFrame>effect</OriginFrame><AutoDestroyDistance>1e30</AutoDestroyDistance>") +
             "</Template>");
    ASSERT_NE(effect, nullptr);
    Step(*effect, 10);
    EXPECT_EQ(effect->GetLiveCount(), 0);
}

TEST_F(PfxSafetyTest, SelfEmissionAtCreationIsBoundedInDepth) {
    // A family that emits itself in its first layer: each new particle emits at once.
    auto effect =
        Make("<Template name=\"a\" lifetime=\"100\" autoemit=\"true\">" +
             Item("0", "StreamEmitterAction", "<ParticleType>a</ParticleType><Rate>" + Const(1) + "</Rate>") +
             "</Template>");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetLiveCount(), RPfxEffect::kMaxCreationDepth);
    Step(*effect, 120);
    EXPECT_LE(effect->GetLiveCount(), RPfxEffect::kMaxLiveParticles);
}

TEST_F(PfxSafetyTest, ColourChannelsAreClampedWhenCurvesOvershoot) {
    auto effect = Make(
        "<Template name=\"p\" lifetime=\"10\" autoemit=\"true\" image=\"img1\">" +
        Item("creation", "SetOpacityAction", "<Opacity>" + Const(2) + "</Opacity>") +
        Item("creation", "SetColorRGBAction",
             "<Red>" + Const(-1) + "</Red><Green>" + Const(3) + "</Green><Blue>" + Const(0.5) + "</Blue>",
             1) +
        "</Template>");
    ASSERT_NE(effect, nullptr);
    RecordingSink sink;
    effect->Draw(Matrix3::Identity(), 1.0f, sink);
    ASSERT_EQ(sink.quads.size(), 1u);
    EXPECT_EQ(sink.quads[0].colour, 0xFF00FF7Fu);
}

TEST_F(PfxSafetyTest, OddLayerNumbersAndTimesLoad) {
    auto effect = Make("<Template name=\"p\" lifetime=\"10\" autoemit=\"true\">" +
                       Item("0.5", "SetScaleAction", "<Scale>" + Const(2) + "</Scale>", 2000000000) +
                       Item("0.25", "SetScaleAction", "<Scale>" + Const(3) + "</Scale>", -7) +
                       Item("nan", "SetScaleAction", "<Scale>" + Const(4) + "</Scale>") +
                       Item("1e39", "SetScaleAction", "<Scale>" + Const(5) + "</Scale>") + "</Template>");
    ASSERT_NE(effect, nullptr);
    const RPfxFamily& f = *effect->GetFamilies()[0];
    // [0, 0.25), [0.25, 0.5), [0.5, inf): the item at infinity opens no later layer; the one
    // at NaN is dropped.
    ASSERT_EQ(f.GetLayers().size(), 3u);
    EXPECT_EQ(f.GetLayers()[2]->actions.size(), 2u);
    Step(*effect, 40);
    // Slot -7 runs before slot 2000000000.
    EXPECT_FLOAT_EQ(First(*effect, u"p")->scaleX, 2.0f);
}

TEST_F(PfxSafetyTest, FramesBeyondTheFrameCountWrap) {
    auto effect = Make("<Template name=\"p\" lifetime=\"10\" autoemit=\"true\" image=\"img4\">" +
                       Item("0", "SetImageListFrameAction",
                            "<FrameSequence>4294967295</FrameSequence><Rate>" + Const(1) + "</Rate>") +
                       "</Template>");
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(First(*effect, u"p")->frame, -1);
    RecordingSink sink;
    effect->Draw(Matrix3::Identity(), 1.0f, sink);
    ASSERT_EQ(sink.quads.size(), 1u);
    EXPECT_EQ(sink.quads[0].texture, 104u);
}

}  // namespace
