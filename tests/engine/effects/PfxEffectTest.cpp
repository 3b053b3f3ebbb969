/*
 * Builds small particle effects from XML text, advances them by time steps and checks the
 * families, layers, particles and drawn quads that result. Make turns template text into a running
 * effect whose autoemit roots have already had their first update at age 0, so several tests check
 * counts or draw before stepping. Step then runs a number of updates of kStep, 1/60 s, while tests
 * that need one big step or the return value call Update directly. Drawing is checked through a
 * RecordingSink, where image "imgN" shows up as texture 100 + N. The reload tests go through the
 * fixture's library instead, as they need to control which file a name reads.
 */
#include "PfxTestSupport.h"

#include "engine/effects/RPfxActionBase.h"
#include "engine/effects/RPfxLookActions.h"

#include <bit>
#include <cmath>

using namespace ZelvEngine;
using namespace PfxTest;
using Effects::RPfxActionBase;

// A test action: a root particle emits one particle of its own family on its first update.
class RPfxTestEmitOnceAction : public Effects::RPfxActionBase {
    ZELV_DECLARE_RCLASS(RPfxTestEmitOnceAction)

public:
    void Update(RPfxParticle& p, float /*time*/, float /*dt*/) override {
        // Two cases are left out. A particle with a parent returns, so the emitted child does not
        // emit in its turn and start a chain. Age 0 is the update made at creation, before any
        // time has passed, and the layer walk test needs the emission to happen during a walk.
        if (p.parent || p.age == 0.0f) return;
        // The flag is kept with the particle, not in a member, because one action object serves
        // the particles of its whole family. It starts at 0 and comes back by reference, so the
        // write below is still there at the next update.
        float& done = Effects::RPfxAction::FindParameter(p, *GetEffect(), this, 0, 0.0f);
        if (done != 0.0f) return;
        // Set before the child is created, so the reference is no longer needed once
        // CreateParticle runs other actions.
        done = 1.0f;
        GetFamily()->CreateParticle(&p);
    }
};
// The class must be registered for the XML loader to build it. Item names it without the prefix,
// as "TestEmitOnceAction"; an unregistered name would load as an item without an action.
ZELV_DEFINE_RCLASS(RPfxTestEmitOnceAction, Effects::RPfxActionBase, ZELV_FACTORY(RPfxTestEmitOnceAction))

namespace {

class PfxEffectTest : public EffectFixture {};

// A root that lives long and streams "spark" particles at a constant rate.
std::string StreamRoot(const std::string& rate, const std::string& extra = std::string()) {
    // The text holds only the root, so the caller has to append a "spark" template. The rate is a
    // curve text such as Const(8), not a bare number, and extra goes inside the root's template,
    // after the stream item.
    return "<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
           Item("0", "StreamEmitterAction", "<ParticleType>spark</ParticleType><Rate>" + rate + "</Rate>") +
           extra + "</Template>";
}

TEST_F(PfxEffectTest, ReadsTemplatesAndTheirAttributes) {
    // The first template sets its attributes in awkward forms: hexadecimal 0x10 reads as 16, and
    // TRUE and False are accepted in mixed case. The second gives values that cannot be used, to
    // show what a family falls back on: lifetime 1, no autoemit, additive blending, and no frame
    // for an unknown image.
    auto effect = Make(
        "<Template name=\"Smoke\" lifetime=\"2.5\" image=\"img3\" regx=\"4\" regy=\"0x10\" "
        "autoemit=\"TRUE\" additive=\"False\"/>"
        "<Template name=\"plain\" image=\"missing\" autoemit=\"maybe\" additive=\"maybe\"/>");
    ASSERT_NE(effect, nullptr);
    ASSERT_EQ(effect->GetFamilies().size(), 2u);
    const RPfxFamily& smoke = *effect->GetFamilies()[0];
    EXPECT_EQ(smoke.GetName(), u"Smoke");
    EXPECT_FLOAT_EQ(smoke.GetLifetime(), 2.5f);
    EXPECT_EQ(smoke.GetRegX(), 4);
    EXPECT_EQ(smoke.GetRegY(), 16);
    EXPECT_TRUE(smoke.IsAutoEmit());
    EXPECT_FALSE(smoke.IsAdditive());
    ASSERT_EQ(smoke.ImageFrames().size(), 1u);
    EXPECT_EQ(smoke.ImageFrames()[0].imageName, u"img3");
    EXPECT_EQ(smoke.ImageFrames()[0].texture, 103u);

    const RPfxFamily& plain = *effect->GetFamilies()[1];
    EXPECT_FLOAT_EQ(plain.GetLifetime(), 1.0f);
    EXPECT_FALSE(plain.IsAutoEmit());
    EXPECT_TRUE(plain.IsAdditive());
    EXPECT_TRUE(plain.ImageFrames().empty());
    // A template without items still gets one layer, from 0 to kEndOfTime, so its particles have a
    // layer to live in.
    ASSERT_EQ(plain.GetLayers().size(), 1u);
    EXPECT_FLOAT_EQ(plain.GetLayers()[0]->endTime, RPfxEffect::kEndOfTime);
    EXPECT_TRUE(plain.GetLayers()[0]->actions.empty());

    // The autoemit family has its root; the family name is found in any case.
    EXPECT_EQ(effect->FindFamily(u"SMOKE"), effect->GetFamilies()[0].get());
    ASSERT_NE(effect->FindFamily(u"smoke")->GetSelectedParticle(), nullptr);
    // Only "Smoke" has autoemit on, so one root is alive; "plain" waits for something to emit it.
    EXPECT_EQ(effect->GetLiveCount(), 1);
    EXPECT_EQ(effect->FindFamily(u"nothing"), nullptr);
}

TEST_F(PfxEffectTest, BuildsTimedLayersFromItemTimes) {
    const std::string scale = "<Scale>" + Const(1) + "</Scale>";
    // The items are out of order on purpose. Their times 0.5, 0.7 and 1.0 cut the life into [0,
    // 0.5), [0.5, 0.7), [0.7, 1.0) and [1.0, end). The disabled item at 0.2 adds no boundary. The
    // number after the parameters is the slot and the last text is the label read back below.
    auto effect =
        Make("<Template name=\"f\">" + Item("1.0", "SetScaleAction", scale, 0, "c") +
             Item("0.5", "SetScaleAction", scale, 0, "a") + Item("0.5", "SetScaleAction", scale, 1, "b") +
             Item("creation", "SetScaleAction", scale, 2, "late") +
             Item("CREATION", "SetScaleAction", scale, 1, "early") +
             Item("destruction", "SetScaleAction", scale, 0, "gone") +
             "<BehaviorItem enabled=\"false\" event=\"0.2\"><Action><SetScaleAction/>"
             "</Action></BehaviorItem>"
             "<BehaviorItem event=\"0.7\"><Action><NoSuchAction/></Action></BehaviorItem>"
             "</Template>");
    ASSERT_NE(effect, nullptr);
    const RPfxFamily& f = *effect->GetFamilies()[0];
    auto labels = [](const RPfxLayer& layer) {
        std::string out;
        for (const RPfxActionBase* a : layer.actions) out += WideToNarrow(a->GetLabel());
        return out;
    };
    // The unknown action still marks a boundary at 0.7.
    ASSERT_EQ(f.GetLayers().size(), 4u);
    EXPECT_FLOAT_EQ(f.GetLayers()[0]->startTime, 0.0f);
    EXPECT_FLOAT_EQ(f.GetLayers()[0]->endTime, 0.5f);
    EXPECT_EQ(labels(*f.GetLayers()[0]), "");
    EXPECT_FLOAT_EQ(f.GetLayers()[1]->endTime, 0.7f);
    EXPECT_EQ(labels(*f.GetLayers()[1]), "ab");
    // From 0.7 s on the item without an action holds slot 0.
    EXPECT_FLOAT_EQ(f.GetLayers()[2]->startTime, 0.7f);
    EXPECT_FLOAT_EQ(f.GetLayers()[2]->endTime, 1.0f);
    EXPECT_EQ(labels(*f.GetLayers()[2]), "b");
    EXPECT_FLOAT_EQ(f.GetLayers()[3]->startTime, 1.0f);
    EXPECT_FLOAT_EQ(f.GetLayers()[3]->endTime, RPfxEffect::kEndOfTime);
    // Within a layer each slot holds the item that started last, and the actions run in slot
    // order. At 1.0 s "c" takes slot 0, while "b" stays in slot 1 from 0.5 s and keeps that start
    // time.
    EXPECT_EQ(labels(*f.GetLayers()[3]), "cb");
    EXPECT_FLOAT_EQ(f.GetLayers()[3]->actions[0]->GetStartTime(), 1.0f);
    EXPECT_FLOAT_EQ(f.GetLayers()[3]->actions[1]->GetStartTime(), 0.5f);
    // The creation block is sorted by slot too: "early" in slot 1 comes before "late" in slot 2,
    // although the file lists them the other way round. The event name matches in any case.
    EXPECT_EQ(labels(f.CreationBlock()), "earlylate");
    EXPECT_EQ(labels(f.DestructionBlock()), "gone");
    // Six actions, indexed in file order.
    ASSERT_EQ(f.GetActions().size(), 6u);
    for (size_t i = 0; i < f.GetActions().size(); ++i)
        EXPECT_EQ(f.GetActions()[i]->GetIndex(), static_cast<int32_t>(i));
    // Compared as bits, since EXPECT_FLOAT_EQ would also accept neighbouring floats.
    EXPECT_EQ(std::bit_cast<uint32_t>(RPfxEffect::kEndOfTime), 0x7EFFFFFFu);
}

TEST_F(PfxEffectTest, StreamEmitsAtItsRateFromTheFirstUpdate) {
    // Rate 8: one particle every 0.125 s of the root's age, the first at age 0.
    auto effect = Make(StreamRoot(Const(8)) + "<Template name=\"spark\" lifetime=\"100\"/>");
    ASSERT_NE(effect, nullptr);
    // No step has run yet, so this spark comes from the root's update at age 0.
    EXPECT_EQ(Count(*effect, u"spark"), 1u);
    // Stopping at 59 steps keeps clear of the emission due at 1.0 s, where rounding of the summed
    // age would decide the count. The sparks so far are due at 0, 0.125 and so on up to 0.875,
    // which makes 8.
    Step(*effect, 59);  // age 0.983
    EXPECT_EQ(Count(*effect, u"spark"), 8u);
    Step(*effect, 60);  // age 1.983
    EXPECT_EQ(Count(*effect, u"spark"), 16u);
    // The 16 sparks and their root; the long lifetimes keep any of them from dying during the
    // test.
    EXPECT_EQ(effect->GetLiveCount(), 17);
    // The root never moves without an action to move it; its children start where it is.
    const RPfxParticle* root = effect->FindFamily(u"root")->GetSelectedParticle();
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->x, 0.0f);
    EXPECT_EQ(root->y, 0.0f);
    EXPECT_EQ(First(*effect, u"spark")->parent, root);
}

TEST_F(PfxEffectTest, SoftwareRenderingScalesTheStreamRate) {
    // The multiplier 0.5 turns rate 8 into 4, so sparks are due at 0, 0.25, 0.5 and 0.75 by age
    // 0.983.
    library.SetSoftwareRendering(true);
    auto effect = Make("<Template name=\"root\" lifetime=\"100\" autoemit=\"true\">" +
                       Item("0", "StreamEmitterAction",
                            "<ParticleType>spark</ParticleType><Rate>" + Const(8) +
                                "</Rate><SoftwareRateMultiplier>0.5</SoftwareRateMultiplier>") +
                       "</Template><Template name=\"spark\" lifetime=\"100\"/>");
    ASSERT_NE(effect, nullptr);
    Step(*effect, 59);
    EXPECT_EQ(Count(*effect, u"spark"), 4u);
    // The effect is already running when the setting changes, so the stream must look it up as it
    // goes rather than once at load. The next second then brings 8 more sparks, at the full rate.
    library.SetSoftwareRendering(false);
    Step(*effect, 60);
    EXPECT_EQ(Count(*effect, u"spark"), 12u);
}

TEST_F(PfxEffectTest, VelocityAndGravityIntegrateEachStep) {
    // Velocity (100, 0) at creation; gravity pointing down (180 degrees) at 60 px/s^2.
    auto effect = Make("<Template name=\"p\" lifetime=\"10\" autoemit=\"true\">" +
                       Item("creation", "SetVelocityAction",
                            "<Angle>" + Const(90) + "</Angle><Magnitude>" + Const(100) + "</Magnitude>") +
                       Item("0", "GravityAction",
                            "<Angle>" + Const(180) + "</Angle><Magnitude>" + Const(60) + "</Magnitude>") +
                       "</Template>");
    ASSERT_NE(effect, nullptr);
    const int n = 30;
    Step(*effect, n);
    const RPfxParticle* p = First(*effect, u"p");
    ASSERT_NE(p, nullptr);
    const float dt = RPfxEffect::kStep;
    // Velocity first, then position with the new velocity.
    EXPECT_NEAR(p->vx, 100.0f, 1e-3f);
    EXPECT_NEAR(p->vy, n * dt * 60.0f, 1e-3f);
    EXPECT_NEAR(p->x, n * dt * 100.0f, 1e-2f);
    // The position uses the velocity already raised in the same step, which gives the sum 1 + 2 +
    // ... + n. For n = 30 that is 60 / 3600 x 465 = 7.75. Moving before accelerating would give
    // 7.25 and the exact integral 7.5, so the tolerance tells the orders apart.
    EXPECT_NEAR(p->y, dt * dt * 60.0f * n * (n + 1) / 2.0f, 1e-3f);
}

TEST_F(PfxEffectTest, OpacityScaleAndColourFollowTheirCurvesOnScreen) {
    auto effect = Make(
        "<Template name=\"p\" lifetime=\"10\" autoemit=\"true\" image=\"img2\" regx=\"5\" "
        "regy=\"10\">" +
        Item("0", "SetOpacityAction", "<Opacity>1;linear;0;2;0,2;0,1;0,1,0;2,0,0;</Opacity>", 0) +
        Item("0", "SetScaleAction", "<Scale>1;linear;0;2;0,1;1,3;0,1,0;1,3,0;</Scale>", 1) +
        Item("0", "SetColorRGBAction",
             "<Red>1;linear;0;2;0,1;0,255;0,0,0;1,255,0;</Red><Green>" + Const(255) + "</Green><Blue>" +
                 Const(0) + "</Blue><Range>255</Range>",
             2) +
        "</Template>");
    ASSERT_NE(effect, nullptr);
    // At age 0.5 the opacity curve is a quarter of the way from 1 to 0, so 0.75. Scale is halfway
    // from 1 to 3, so 2. Red is halfway to 255, and Range 255 brings 127.5 down to 0.5.
    Step(*effect, 30);  // age 0.5
    const RPfxParticle* p = First(*effect, u"p");
    ASSERT_NE(p, nullptr);
    EXPECT_NEAR(p->alpha, 0.75f, 1e-4f);
    EXPECT_NEAR(p->scaleX, 2.0f, 1e-4f);
    EXPECT_NEAR(p->scaleY, 2.0f, 1e-4f);
    EXPECT_NEAR(p->red, 0.5f, 1e-4f);
    EXPECT_NEAR(p->green, 1.0f, 1e-4f);
    EXPECT_EQ(p->blue, 0.0f);

    RecordingSink sink;
    const Matrix3 world = Matrix3::Translation(300.0f, 200.0f);
    // The second argument is an opacity for the whole effect, multiplied into each particle's
    // alpha. World moves the particle, which sits at the origin, to (300, 200).
    effect->Draw(world, 0.5f, sink);
    ASSERT_EQ(sink.quads.size(), 1u);
    const Quad& q = sink.quads[0];
    EXPECT_EQ(q.texture, 102u);
    EXPECT_EQ(q.blend, PfxBlendMode::Additive);
    EXPECT_FLOAT_EQ(q.rect[2], 0.5f);
    // A = truncate(0.75 x 255 x 0.5) = 95, R = truncate(0.5 x 255) = 127.
    EXPECT_EQ(q.colour, 0x5F7FFF00u);
    // The 10 x 20 picture with its registration point (5, 10) on the particle, scaled 2.
    const Vector2 centre = Matrix3::TransformPoint(q.matrix, Vector2{0.0f, 0.0f});
    EXPECT_NEAR(centre.x, 300.0f, 1e-3f);
    EXPECT_NEAR(centre.y, 200.0f, 1e-3f);
    // The matrix takes a unit square centred on the origin to the screen. Its corner (0.5, 0.5) is
    // (5, 10) in picture pixels, (10, 20) after scaling by 2, and (310, 220) after the move.
    const Vector2 corner = Matrix3::TransformPoint(q.matrix, Vector2{0.5f, 0.5f});
    EXPECT_NEAR(corner.x, 310.0f, 1e-3f);
    EXPECT_NEAR(corner.y, 220.0f, 1e-3f);
}

TEST_F(PfxEffectTest, RotationTurnsTheQuadClockwise) {
    auto effect = Make(
        "<Template name=\"p\" lifetime=\"10\" autoemit=\"true\" image=\"img0\" "
        "additive=\"false\" regx=\"5\" regy=\"10\">" +
        Item("creation", "SetRotationAction", "<Angle>" + Const(90) + "</Angle>") + "</Template>");
    ASSERT_NE(effect, nullptr);
    RecordingSink sink;
    // Drawn without a step: the rotation is set in the creation block, which has run by the time
    // Make returns.
    effect->Draw(Matrix3::Identity(), 1.0f, sink);
    ASSERT_EQ(sink.quads.size(), 1u);
    EXPECT_EQ(sink.quads[0].blend, PfxBlendMode::Alpha);
    // With no opacity or colour action, the particle keeps full alpha and white.
    EXPECT_EQ(sink.quads[0].colour, 0xFFFFFFFFu);
    // The picture's right-hand point (5, 0 from its centre at 5, 10) turns to point down.
    const Vector2 right = Matrix3::TransformPoint(sink.quads[0].matrix, Vector2{0.5f, 0.0f});
    EXPECT_NEAR(right.x, 0.0f, 1e-3f);
    EXPECT_NEAR(right.y, 5.0f, 1e-3f);
}

TEST_F(PfxEffectTest, LifetimeEndsParticlesAndRunsTheDestructionBlock) {
    // Equal MinParticles and MaxParticles fix the burst at 3 in place of a random count. The
    // destruction block runs as the particle dies, so the debris must appear in the same step in
    // which "p" goes.
    auto effect = Make("<Template name=\"p\" lifetime=\"0.25\" autoemit=\"true\">" +
                       Item("destruction", "ExplosionEmitterAction",
                            "<ParticleType>debris</ParticleType><Interval>" + Const(10) +
                                "</Interval><MinParticles>3</MinParticles><MaxParticles>3</MaxParticles>") +
                       "</Template><Template name=\"debris\" lifetime=\"0.5\"/>");
    ASSERT_NE(effect, nullptr);
    // A lifetime of 0.25 s is 15 steps. The checks are made after 14 and 16, one step to either
    // side, so rounding of the age cannot change the result.
    Step(*effect, 14);
    EXPECT_EQ(Count(*effect, u"p"), 1u);
    EXPECT_EQ(Count(*effect, u"debris"), 0u);
    Step(*effect, 2);
    EXPECT_EQ(Count(*effect, u"p"), 0u);
    EXPECT_EQ(Count(*effect, u"debris"), 3u);
    EXPECT_EQ(effect->FindFamily(u"p")->GetSelectedParticle(), nullptr);
    // Update returns true while particles are left, even though the root itself is dead.
    EXPECT_TRUE(effect->Update(RPfxEffect::kStep));
    // The debris lives half a second, and then the effect is empty.
    Step(*effect, 40);
    EXPECT_EQ(effect->GetLiveCount(), 0);
    EXPECT_FALSE(effect->Update(RPfxEffect::kStep));
}

TEST_F(PfxEffectTest, ImageListFramesAdvanceThroughTheSequence) {
    // Sequence numbers index the frames that are left once the missing image is dropped, so 1
    // means img1 and 2 means img2. The spaces around the numbers are allowed. The template's own
    // img9 must not survive the list.
    auto effect = Make(
        "<Template name=\"p\" lifetime=\"10\" autoemit=\"true\" image=\"img9\">"
        "<BehaviorItem event=\"creation\"><Action><SetFamilyImageListAction><ImageNames>"
        "<ImageName><Image>img0</Image></ImageName><ImageName><Image>nothing</Image></ImageName>"
        "<ImageName><Image>img1</Image></ImageName><ImageName><Image>img2</Image></ImageName>"
        "</ImageNames></SetFamilyImageListAction></Action></BehaviorItem>" +
        Item("0", "SetImageListFrameAction",
             "<FrameSequence> 2, 0 ,1 </FrameSequence><Rate>" + Const(60) + "</Rate>") +
        "</Template>");
    ASSERT_NE(effect, nullptr);
    const RPfxFamily& f = *effect->GetFamilies()[0];
    // The family action replaced the frames (the missing image is skipped) and is gone.
    ASSERT_EQ(f.ImageFrames().size(), 3u);
    EXPECT_EQ(f.ImageFrames()[2].texture, 102u);
    EXPECT_EQ(f.GetActions().size(), 1u);
    EXPECT_TRUE(f.CreationBlock().actions.empty());

    std::vector<uint32_t> shown;
    // Each round draws before it updates, so the first picture is the one at age 0. Rate 60 moves
    // on one entry per step, and after the third entry the sequence starts again.
    for (int i = 0; i < 5; ++i) {
        RecordingSink sink;
        effect->Draw(Matrix3::Identity(), 1.0f, sink);
        ASSERT_EQ(sink.quads.size(), 1u);
        shown.push_back(sink.quads[0].texture - 100);
        effect->Update(RPfxEffect::kStep);
    }
    EXPECT_EQ(shown, (std::vector<uint32_t>{2, 0, 1, 2, 0}));
}

TEST_F(PfxEffectTest, ALargeStepCarriesAParticleThroughSeveralLayers) {
    auto effect =
        Make("<Template name=\"p\" lifetime=\"10\" autoemit=\"true\">" +
             Item("0", "SetScaleAction", "<Scale>" + Const(1) + "</Scale>") +
             Item("0.5", "SetScaleAction", "<Scale>" + Const(2) + "</Scale>") +
             Item("1.0", "SetScaleAction", "<Scale>" + Const(3) + "</Scale>") +
             Item("0", "SetOpacityAction", "<Opacity>" + Const(0.5) + "</Opacity>", 1) + "</Template>");
    ASSERT_NE(effect, nullptr);
    const RPfxFamily& f = *effect->GetFamilies()[0];
    ASSERT_EQ(f.GetLayers().size(), 3u);
    // One update of 1.2 s crosses the boundaries at 0.5 and 1.0. The particle must end in the
    // third layer with that layer's scale, not move on by one layer per update. The opacity item
    // in slot 1 reaches into each of the three layers.
    effect->Update(1.2f);
    EXPECT_TRUE(f.GetLayers()[0]->IsEmpty());
    EXPECT_TRUE(f.GetLayers()[1]->IsEmpty());
    ASSERT_EQ(f.GetLayers()[2]->CountParticles(), 1u);
    const RPfxParticle* p = First(*effect, u"p");
    EXPECT_NEAR(p->age, 1.2f, 1e-5f);
    EXPECT_FLOAT_EQ(p->scaleX, 3.0f);
    EXPECT_FLOAT_EQ(p->alpha, 0.5f);
}

TEST_F(PfxEffectTest, ParticlesEmittedIntoTheLayerBeingWalkedUpdateInTheSameStep) {
    // Both roots emit one particle of their own family on their first update. "a" does it
    // from its first layer: the new particle joins the front, which the walk reaches last.
    // "b" does it from its second layer, after the first layer's walk: it waits a step.
    auto effect =
        Make("<Template name=\"a\" lifetime=\"10\" autoemit=\"true\">" + Item("0", "TestEmitOnceAction", "") +
             "</Template><Template name=\"b\" lifetime=\"10\" autoemit=\"true\">" +
             Item("0.01", "TestEmitOnceAction", "") + "</Template>");
    ASSERT_NE(effect, nullptr);
    Step(*effect, 1);
    const RPfxFamily& a = *effect->FindFamily(u"a");
    ASSERT_EQ(a.GetLayers()[0]->CountParticles(), 2u);
    // The list head's next is the particle added last, which is the child; the root is behind it.
    const auto* childA = static_cast<RPfxParticle*>(a.GetLayers()[0]->particles.next);
    EXPECT_NE(childA->parent, nullptr);
    EXPECT_FLOAT_EQ(childA->age, RPfxEffect::kStep);

    const RPfxFamily& b = *effect->FindFamily(u"b");
    ASSERT_EQ(b.GetLayers().size(), 2u);
    ASSERT_EQ(b.GetLayers()[0]->CountParticles(), 1u);
    ASSERT_EQ(b.GetLayers()[1]->CountParticles(), 1u);
    // The root has moved on to layer 1, so this is the child. Age 0 shows that it has not been
    // updated by a step yet.
    EXPECT_EQ(static_cast<RPfxParticle*>(b.GetLayers()[0]->particles.next)->age, 0.0f);
}

TEST_F(PfxEffectTest, CopiesAreIndependentOfEachOtherAndOfReloads) {
    AddFile("fx", EffectFile(StreamRoot(Const(8)) + "<Template name=\"spark\" lifetime=\"100\"/>"));
    ASSERT_TRUE(library.LoadEffect(u"fx"));
    EXPECT_TRUE(library.IsLoaded(u"fx"));
    EXPECT_TRUE(library.IsLoaded(u"Fx"));
    // The name is found in any case, yet the copy reports the spelling used at load.
    auto first = library.CreateEffect(u"fX");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetName(), u"fx");
    Step(*first, 30);

    // Reloading reads the file again and replaces the prototype.
    AddFile("fx", EffectFile("<Template name=\"other\" autoemit=\"true\"/>"));
    ASSERT_TRUE(library.LoadEffect(u"fx"));
    EXPECT_EQ(library.GetEffectCount(), 1u);
    auto second = library.CreateEffect(u"fx");
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second->FindFamily(u"other"), nullptr);
    EXPECT_EQ(second->FindFamily(u"spark"), nullptr);
    // The earlier copy goes on with its own actions.
    Step(*first, 30);
    // The library now holds a file without "spark", yet this copy still emits them.
    EXPECT_EQ(Count(*first, u"spark"), 8u);

    // A copy of a copy's prototype starts fresh: new root, no children yet but the first.
    auto third = library.CreateEffect(u"fx");
    // The reloaded file has just the autoemit template "other", so a fresh copy holds one root and
    // nothing from the steps run on the first copy.
    EXPECT_EQ(third->GetLiveCount(), 1);
}

TEST_F(PfxEffectTest, BadFilesAreRefusedAndLeaveTheLibraryAlone) {
    AddFile("good", EffectFile("<Template name=\"kept\"/>"));
    ASSERT_TRUE(library.LoadEffect(u"good"));
    const std::pair<const char*, const char*> bad[] = {
        {"broken", "<Root><ParticleEffect><Template name=\"x\"></ParticleEffect>"},
        {"empty", ""},
        {"noeffect", "<Root><Effect><Template/></Effect></Root>"},
        {"utf16be", "\xFE\xFF\0<\0R\0/\0>"},
    };
    // A refused file must leave no half-made entry: the name is not listed as loaded and no effect
    // can be created from it.
    for (const auto& [name, text] : bad) {
        AddFile(name, text);
        EXPECT_FALSE(library.LoadEffect(NarrowToWide(name))) << name;
        EXPECT_FALSE(library.IsLoaded(NarrowToWide(name))) << name;
        EXPECT_EQ(library.CreateEffect(NarrowToWide(name)), nullptr) << name;
    }
    EXPECT_FALSE(library.LoadEffect(u"missing"));
    // A bad reload of a loaded name keeps the old prototype.
    AddFile("good", "<Root><ParticleEffect>");
    EXPECT_FALSE(library.LoadEffect(u"good"));
    auto kept = library.CreateEffect(u"good");
    ASSERT_NE(kept, nullptr);
    EXPECT_NE(kept->FindFamily(u"kept"), nullptr);
    // Only "good" counts; none of the refused names added an entry.
    EXPECT_EQ(library.GetEffectCount(), 1u);
}

TEST_F(PfxEffectTest, TheLibraryIsTheGlobalOneWhileItLives) {
    EXPECT_EQ(EffectLibrary::Get(), &library);
    EXPECT_EQ(EffectLibrary::EffectFileName(u"sparkle"), u"effects\\sparkle.xml");
}

}  // namespace
