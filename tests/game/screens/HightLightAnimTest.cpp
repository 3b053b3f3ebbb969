/*
 * Checks the highlight action's effects one by one on probe movies: tint, pulse, bob, overlay and
 * particle stars. Each test creates the action for a list of target handles, starts it, advances
 * it by hand with Update(), and compares the targets with the values they had before. Stop() has
 * to put back what the effects changed and remove what they added. A duration of -1 keeps the
 * action running until it is stopped or its targets are gone.
 */
#include "SceneTestSupport.h"

#include "game/effects/HightLightAnim.h"

#include <numbers>

using namespace ZelvEngine;
using namespace ZelvTest;

namespace hightlighttest {

// A movie that keeps the last colour it was given.
class ColorProbe : public Instance_Movie {
    ZELV_DECLARE_RINSTANCECLASS(ColorProbe)
    void SetColor(uint32_t argb) override { color = argb; }
    // Starts at 0, which has no alpha, so it cannot be mistaken for the tints expected below, all
    // of them opaque.
    uint32_t color = 0;
};
ZELV_DEFINE_RINSTANCECLASS(ColorProbe, Instance_Movie, ZELV_FACTORY(ColorProbe), u"ColorProbe", nullptr)

}  // namespace hightlighttest

namespace {

using hightlighttest::ColorProbe;
constexpr float kPi = std::numbers::pi_v<float>;

class HightLightAnimTest : public SceneTest {
protected:
    // Puts the probe directly under the root, so its position is in root coordinates. The cast
    // holds because the instance is created with the probe's own class.
    ColorProbe* Add(const char16_t* name, float x, float y, float scale) {
        auto* probe =
            static_cast<ColorProbe*>(root->CreateEmptyInstance(name, ColorProbe::StaticClass()).Get());
        probe->SetPosition(x, y);
        probe->SetScale(scale, scale);
        return probe;
    }
};

TEST_F(HightLightAnimTest, PhaseDrivesTintPulseAndBob) {
    // Each row gives a phase in radians and the values expected there. The tint runs from black at
    // 0 to its full colour at pi, the pulse adds 0.1 to the scale at pi, and the bob moves by 4 at
    // pi/2, from 10 to 14.
    const struct {
        int32_t flags;
        float phase;
        uint32_t color;
        float scale, x;
    } cases[] = {
        {CHightLightAnim::kTint, 0.0f, 0xFF000000, 1.0f, 10.0f},
        {CHightLightAnim::kTint, kPi, 0xFF805A40, 1.0f, 10.0f},
        {CHightLightAnim::kPulse, 0.0f, 0, 1.0f, 10.0f},
        {CHightLightAnim::kPulse, kPi, 0, 1.1f, 10.0f},
        {CHightLightAnim::kBob, kPi / 2.0f, 0, 1.0f, 14.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.flags);
        ColorProbe* t = Add(u"t", 10.0f, 20.0f, 1.0f);
        auto anim = CHightLightAnim::Create({t->GetHandle()}, -1.0f, c.flags, {}, u"");
        anim->Start();
        // The phase is elapsed time multiplied by speed, so dividing by speed lands on the wanted
        // phase whatever the speed is.
        anim->Update(c.phase / anim->speed);
        EXPECT_FALSE(anim->IsFinished());
        if (c.flags == CHightLightAnim::kTint) {
            EXPECT_EQ(t->color, c.color);
            EXPECT_EQ(t->GetRenderFlags() & 0xFFFF, 6u);
        }
        EXPECT_NEAR(t->GetScaleX(), c.scale, 1e-5f);
        EXPECT_NEAR(t->GetX(), c.x, 1e-4f);
        // The target starts at (10, 20) and bobs equally on both axes, so y stays 10 above x: 24
        // when x is 14.
        EXPECT_NEAR(t->GetY(), c.x + 10.0f, 1e-4f);
        anim->Stop();
        EXPECT_FLOAT_EQ(t->GetScaleX(), 1.0f);
        EXPECT_FLOAT_EQ(t->GetX(), 10.0f);
        if (c.flags == CHightLightAnim::kTint) {
            // Stopping leaves the colour at opaque white, not at the 0 the probe began with.
            EXPECT_EQ(t->color, 0xFFFFFFFF);
            EXPECT_EQ(t->GetRenderFlags() & 0xFFFF, 1u);
        }
        // Every case names its target "t", so the old one goes before the next is added.
        t->RemoveFromParent(true);
        root->Update();
    }
}

TEST_F(HightLightAnimTest, EachTargetKeepsItsOwnSavedValuesWhenAnotherDies) {
    // Scales and positions all differ, so a saved value taken from the wrong target shows up: c
    // restored from b's entry would get scale 2 and x 100.
    ColorProbe* a = Add(u"a", 0.0f, 0.0f, 1.0f);
    ColorProbe* b = Add(u"b", 100.0f, 100.0f, 2.0f);
    ColorProbe* c = Add(u"c", 200.0f, 300.0f, 3.0f);
    auto anim = CHightLightAnim::Create({a->GetHandle(), b->GetHandle(), c->GetHandle()}, -1.0f,
                                        CHightLightAnim::kPulse | CHightLightAnim::kBob, {}, u"");
    anim->Start();
    anim->Update(0.2f);
    b->RemoveFromParent(true);
    // 0.2 has already elapsed, so this brings the total to pi / speed.
    anim->Update(kPi / anim->speed - 0.2f);  // phase pi: pulse full, bob at 0
    // The pulse adds 0.1 to the target's own scale and does not multiply it: 3 becomes 3.1, not
    // 3.3.
    EXPECT_NEAR(c->GetScaleX(), 3.1f, 1e-4f);
    EXPECT_NEAR(c->GetX(), 200.0f, 1e-3f);
    EXPECT_NEAR(c->GetY(), 300.0f, 1e-3f);
    anim->Stop();
    EXPECT_FLOAT_EQ(a->GetScaleX(), 1.0f);
    EXPECT_FLOAT_EQ(c->GetScaleX(), 3.0f);
    EXPECT_FLOAT_EQ(c->GetX(), 200.0f);
    EXPECT_FLOAT_EQ(c->GetY(), 300.0f);

    // With every target gone the action ends by itself.
    auto alone = CHightLightAnim::Create({c->GetHandle()}, -1.0f, CHightLightAnim::kPulse, {}, u"");
    alone->Start();
    c->RemoveFromParent(true);
    alone->Update(CActionBase::kStep);
    EXPECT_TRUE(alone->IsFinished());
}

TEST_F(HightLightAnimTest, EndsAfterItsDurationAndRemovesItsOverlays) {
    Load(
        R"(<Definitions><Definition type="movie" name="HightLightAnim" length="1" fps="60"/></Definitions>)");
    ColorProbe* t = Add(u"t", 0.0f, 0.0f, 1.0f);
    auto anim = CHightLightAnim::Create({t->GetHandle()}, 0.5f, CHightLightAnim::kOverlay, {}, u"glow");
    anim->Start();
    Instance_Base* overlay = t->FindChild(u"glow");
    ASSERT_NE(overlay, nullptr);
    EXPECT_FLOAT_EQ(overlay->GetScaleX(), 1.0f);  // empty art: no division by its size
    // Adds up the same float steps to get the same rounding. The action ends on the first step
    // that takes the sum past 0.5; a sum of exactly 0.5 still needs one more.
    int expected = 0;
    for (float time = 0.0f; !(time > 0.5f);) {
        time += CActionBase::kStep;
        ++expected;
    }
    int steps = 0;
    while (!anim->IsFinished() && steps < 100) {
        anim->Update(CActionBase::kStep);
        ++steps;
    }
    EXPECT_EQ(steps, expected);
    // Finishing does not remove the overlay, so the pointer still holds here. Stop() removes it,
    // hence the lookup by name afterwards.
    EXPECT_GE(overlay->GetOpacity(), 0.3f);
    anim->Stop();
    EXPECT_EQ(t->FindChild(u"glow"), nullptr);
}

TEST_F(HightLightAnimTest, StarsSitOnTheTargetInTheParticleParentUntilTheEnd) {
    ColorProbe* t = Add(u"t", 100.0f, 50.0f, 1.0f);
    t->SetRegistrationPoint(0.0f, 0.0f);
    Instance_Movie* layer = Movie(root->CreateEmptyInstance(u"layer"));
    // With the layer at (40, 20) and the target at (100, 50), the stars belong at (60, 30) inside
    // the layer.
    layer->SetPosition(40.0f, 20.0f);
    auto anim = CHightLightAnim::Create({t->GetHandle()}, -1.0f, CHightLightAnim::kStars, layer->GetHandle(),
                                        u"stars.fgp");
    anim->Start();
    ASSERT_EQ(layer->GetChildren().size(), 1u);
    Instance_Base* stars = layer->GetChildren().front();
    // Searching backwards from position 0 can match only at the start, so this tests the prefix
    // and leaves the rest of the name open.
    EXPECT_EQ(WideToNarrow(stars->GetName()).rfind("Hiparticle", 0), 0u);
    EXPECT_STREQ(stars->GetClass()->GetName(), "CFGParticle");
    EXPECT_FLOAT_EQ(stars->GetX(), 60.0f);  // the target's point in the layer's coordinates
    EXPECT_FLOAT_EQ(stars->GetY(), 30.0f);
    anim->Update(CActionBase::kStep);
    anim->Stop();
    // The stars are gone as soon as Stop() returns, without a scene update.
    EXPECT_TRUE(layer->GetChildren().empty());
}

}  // namespace
