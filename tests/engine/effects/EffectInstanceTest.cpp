// Effect instances in a movie: made from the effect library by name, advanced by the movie's
// step, drawn through the renderer's sprite sink, ended with one death notice.

#include "../scene/SceneTestSupport.h"

#include "PfxTestSupport.h"
#include "engine/effects/InstanceEffect.h"
#include "support/SceneEffectsRig.h"

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

// Runs effect instances under a root movie and checks when they end, what they draw and what a
// death handler may do in the middle of an update. The fixture keeps effect files in memory, and
// CreateEffect on the root or a child movie makes instances from them by name. Each root->Update()
// advances the tree, and root->Render() passes quads to the recording sink of the stub renderer,
// so drawing needs no device. An ended effect goes away inside an update, so the tests ask the
// handle whether it still lives before they use a raw pointer again.
class SinkRenderer : public IInstanceRenderer {
public:
    std::unique_ptr<IInstanceCanvas> CreateCanvas() override { return nullptr; }
    void FlushSprites() override {}
    void DrawCanvas(IInstanceCanvas&, const Matrix3&, uint32_t) override {}
    bool DrawEmitter(const Handle_IMovie&, const Matrix3&, float) override { return true; }
    IPfxSpriteSink* GetSpriteSink() override { return &sink; }
    PfxTest::RecordingSink sink;
};

class DeathLog : public EffectDeathEventHandler {
public:
    // Reads the handle, the removed flag and the name before it runs then, because that callback
    // may remove the effect; afterwards the flag would tell of the callback's work and not of the
    // state at the notice.
    void OnEffectDeath(Instance_Effect* effect) override {
        ++calls;
        intact = effect->GetHandle().IsValid() && !effect->IsRemoved();
        name = WideToNarrow(effect->GetName());
        if (then) then(effect);
    }
    int calls = 0;
    bool intact = false;
    std::string name;
    std::function<void(Instance_Effect*)> then;
};

// A root of 0.1 s streaming "spark" particles (img1) of 0.05 s at 120 per second.
const std::string kPuff =
    "<Template name=\"root\" lifetime=\"0.1\" autoemit=\"true\">" +
    PfxTest::Item("0", "StreamEmitterAction",
                  "<ParticleType>spark</ParticleType><Rate>" + PfxTest::Const(120) + "</Rate>") +
    "</Template><Template name=\"spark\" lifetime=\"0.05\" image=\"img1\"/>";

class EffectInstanceTest : public SceneTest {
protected:
    ScopedSceneEffects sceneEffects;
    void SetUp() override {
        SceneTest::SetUp();
        // The source gets a pointer to content and not a copy, so the effects added below, after
        // AddSource, are still found.
        source = new MemorySource(&content);
        ASSERT_TRUE(files.AddSource(source));
        AddEffect("puff", kPuff);
        AddEffect("still", "<Template name=\"a\" lifetime=\"100\"/>");
        AddEffect("long", "<Template name=\"root\" lifetime=\"100\" autoemit=\"true\"/>");
        SetInstanceRenderer(&renderer);
    }
    void TearDown() override {
        // The installed renderer is a member of this fixture. It is taken out before the fixture
        // is destroyed, or the next scene would draw through a dangling pointer.
        SetInstanceRenderer(nullptr);
        SceneTest::TearDown();
    }
    // Stores the text under the file name that EffectLibrary derives from the effect name, so a
    // later lookup by name meets the same key. A second call with the same name replaces the text.
    void AddEffect(const std::string& name, const std::string& templates) {
        content[EffectLibrary::EffectFileName(NarrowToWide(name))] = PfxTest::EffectFile(templates);
    }
    Instance_Effect* Effect(const Handle_IMovie& h) {
        return static_cast<Instance_Effect*>(h.AsEffect().Get());
    }

    // Declared before files so that it is destroyed after it: the source owned by files points at
    // this map.
    std::map<WString, std::string> content;
    XmlCache cache;
    FileManager files;
    MemorySource* source = nullptr;  // owned by files
    PfxTest::FakeImages images;
    EffectLibrary effects{&images};
    SinkRenderer renderer;
};

// The root particle emits for 0.1 s and the last spark lives 0.05 s more, so the effect is over
// after about 0.15 s. At 120 sparks per second about 120 * 0.05 = 6 are alive together, which
// leaves room above the checked count of 2.
TEST_F(EffectInstanceTest, RunsEmitsAndDiesWithOneDeathNotice) {
    const Handle_IMovie h = root->CreateEffect(u"puff", u"", 5.0f, 6.0f, true);
    Instance_Effect* e = Effect(h);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->GetKind(), InstanceKind::Effect);
    EXPECT_STREQ(e->GetClass()->GetName(), "Instance_Effect");
    EXPECT_FLOAT_EQ(e->GetX(), 5.0f);
    EXPECT_EQ(e->GetEffect()->GetOwner(), h);
    // The position is already there before any update, so creation itself ties the effect to its
    // instance.
    EXPECT_FLOAT_EQ(e->GetEffect()->GetOwnerPosition().x, 5.0f);
    DeathLog log;
    e->SetDeathHandler(&log);

    int maxLive = 0;
    size_t quads = 0;
    int steps = 0;
    for (; steps < 60 && h.IsValid(); ++steps) {
        root->Update();
        // The update may have ended the effect, which leaves e dangling, so the loop stops before
        // e is touched.
        if (!h.IsValid()) break;
        maxLive = std::max(maxLive, e->GetLiveParticleCount());
        // The sink only collects. Clearing it per frame makes quads the largest single frame and
        // not a running total.
        renderer.sink.quads.clear();
        root->Render(Matrix3::Identity(), 1.0f);
        quads = std::max(quads, renderer.sink.quads.size());
    }
    EXPECT_GT(maxLive, 2);  // the root and its sparks
    EXPECT_GT(quads, 0u);
    EXPECT_LT(steps, 20);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(log.calls, 1);
    EXPECT_TRUE(log.intact);
    // No name was given, so one is made that begins with the effect's name; rfind at position 0 is
    // a starts-with test.
    EXPECT_EQ(log.name.rfind("puff", 0), 0u);
    for (int i = 0; i < 3; ++i) root->Update();
    EXPECT_EQ(log.calls, 1);
    EXPECT_EQ(host.GetLiveInstanceCount(), 1);  // the root alone
}

TEST_F(EffectInstanceTest, NamesHoldingAndMissingEffects) {
    const Handle_IMovie a = root->CreateEffect(u"long", u"", 0, 0, true);
    const Handle_IMovie b = root->CreateEffect(u"long", u"", 0, 0, true);
    const Handle_IMovie named = root->CreateEffect(u"long", u"mine", 0, 0, true);
    ASSERT_TRUE(a.IsValid() && b.IsValid());
    EXPECT_NE(Effect(a)->GetName(), Effect(b)->GetName());
    EXPECT_EQ(Effect(named)->GetName(), u"mine");
    EXPECT_FALSE(root->CreateEffect(u"nothing", u"", 0, 0, true).IsValid());

    // Not playing: held, never advanced and never ended, whatever its particles.
    const Handle_IMovie held = root->CreateEffect(u"puff", u"", 0, 0, false);
    ASSERT_TRUE(held.IsValid());
    EXPECT_TRUE(Effect(held)->IsHeld());
    // Taken before the updates and compared after them: the 30 steps are more than a playing puff
    // survives, yet the count of the held one must not move either way.
    const int heldCount = Effect(held)->GetLiveParticleCount();
    // No autoemit family: nothing alive, so a playing one ends in its first step.
    const Handle_IMovie empty = root->CreateEffect(u"still", u"", 0, 0, true);
    ASSERT_TRUE(empty.IsValid());
    for (int i = 0; i < 30; ++i) root->Update();
    EXPECT_TRUE(held.IsValid());
    EXPECT_EQ(Effect(held)->GetLiveParticleCount(), heldCount);
    EXPECT_FALSE(empty.IsValid());
}

TEST_F(EffectInstanceTest, DeathHandlerMayRemoveAndCreateInstances) {
    // A movie holding the effect, a sibling; the handler removes the effect itself, its sibling
    // and its parent movie, and creates a new child of the root, all during the update.
    Instance_Base* made = nullptr;
    // The new child comes back through made, which stays null on failure; the check below relies
    // on that.
    root->CreateChild(WString(), u"holder", true, Instance_Movie::StaticClass(), &made);
    auto* holder = static_cast<Instance_Movie*>(made);
    ASSERT_NE(holder, nullptr);
    const Handle_IMovie holderHandle = holder->GetHandle();
    const Handle_IMovie h = holder->CreateEffect(u"puff", u"fx", 0, 0, true);
    const Handle_IMovie sibling = holder->CreateEffect(u"long", u"sib", 0, 0, true);
    ASSERT_TRUE(h.IsValid() && sibling.IsValid());
    DeathLog log;
    log.then = [&](Instance_Effect* e) {
        e->RemoveFromParent(false);
        // Resolved through the handle at the moment of use, since an earlier removal may already
        // have taken the instance; Get() then gives null and the step is skipped.
        if (Instance_Base* s = sibling.Get()) s->RemoveFromParent(false);
        if (Instance_Base* m = holderHandle.Get()) m->RemoveFromParent(false);
        root->CreateEffect(u"long", u"after", 0, 0, true);
    };
    Effect(h)->SetDeathHandler(&log);
    for (int i = 0; i < 30; ++i) root->Update();
    EXPECT_EQ(log.calls, 1);
    EXPECT_FALSE(h.IsValid());
    EXPECT_FALSE(sibling.IsValid());
    EXPECT_FALSE(holderHandle.IsValid());
    EXPECT_NE(root->FindChild(u"after"), nullptr);
    // The root and "after" are left. The holder, the effect and its sibling are gone from the host
    // as well as from the tree.
    EXPECT_EQ(host.GetLiveInstanceCount(), 2);
}

TEST_F(EffectInstanceTest, RootParticleSelectionAndDestruction) {
    const Handle_IMovie h = root->CreateEffect(u"long", u"", 0, 0, true);
    Instance_Effect* e = Effect(h);
    ASSERT_NE(e, nullptr);
    e->SetPosition(100.0f, 50.0f);
    e->SetScale(2.0f, 2.0f);
    ASSERT_TRUE(e->SelectRootParticle());
    RPfxParticle* p = e->GetSelectedParticle();
    ASSERT_NE(p, nullptr);
    // Relative: only the translation is taken off.
    e->SetSelectedParticlePosition(110.0f, 70.0f, true);
    // 110 - 100 = 10 and 70 - 50 = 20. If the scale of 2 were undone too, the results would be 5
    // and 10.
    EXPECT_FLOAT_EQ(p->x, 10.0f);
    EXPECT_FLOAT_EQ(p->y, 20.0f);
    e->SetSelectedParticlePosition(3.0f, 4.0f, false);
    EXPECT_FLOAT_EQ(p->x, 3.0f);
    e->SetSelectedParticleVelocity(7.0f, 8.0f);
    EXPECT_FLOAT_EQ(p->vy, 8.0f);

    EXPECT_FALSE(e->DestroyRootParticle(u"nope"));
    // The name is matched without regard to case: "ROOT" finds the template called "root".
    EXPECT_TRUE(e->DestroyRootParticle(u"ROOT"));
    EXPECT_FALSE(e->DestroyRootParticle(u"root"));  // already gone
    EXPECT_EQ(e->GetSelectedParticle(), nullptr);   // the stale selection is not used
    e->SetSelectedParticlePosition(1.0f, 1.0f, false);
    // The template would live 100 s, but with its only particle destroyed nothing is alive, so the
    // next update ends the effect.
    root->Update();
    EXPECT_FALSE(h.IsValid());

    // No autoemit family: nothing to select, and the setters do nothing.
    const Handle_IMovie s = root->CreateEffect(u"still", u"", 0, 0, false);
    EXPECT_FALSE(Effect(s)->SelectRootParticle());
    Effect(s)->SetSelectedParticlePosition(1.0f, 1.0f, false);
    EXPECT_EQ(Effect(s)->GetLiveParticleCount(), 0);
}

TEST_F(EffectInstanceTest, CopyHasItsOwnParticlesAndIsBound) {
    const Handle_IMovie h = root->CreateEffect(u"long", u"src", 0, 0, true);
    ASSERT_TRUE(h.IsValid());
    Effect(h)->SetPosition(40.0f, 30.0f);
    const Handle_IMovie c = root->CreateCloneInstance(h, u"copy");
    Instance_Effect* copy = Effect(c);
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy->GetEffect(), nullptr);
    ASSERT_TRUE(copy->SelectRootParticle());
    ASSERT_TRUE(Effect(h)->SelectRootParticle());
    // Different particle addresses show that the copy runs an effect of its own and does not share
    // the source's.
    EXPECT_NE(copy->GetSelectedParticle(), Effect(h)->GetSelectedParticle());
    EXPECT_EQ(copy->GetEffect()->GetOwner(), c);
    EXPECT_FLOAT_EQ(copy->GetEffect()->GetOwnerPosition().x, 40.0f);
    // Copying an instance without an effect leaves the copy without one.
    Instance_Effect bare;
    bare.Init(u"bare");
    Instance_Effect other;
    other.Init(u"other");
    other.CopyFrom(bare);
    EXPECT_EQ(other.GetEffect(), nullptr);
    // Without an effect there is nothing to advance, and Update answers false. The bounds then
    // fall back to a huge box from -1000000 to 1000000.
    EXPECT_FALSE(other.Update(RPfxEffect::kStep));
    float corners[8];
    ASSERT_TRUE(other.UpdateBounds(corners));
    EXPECT_FLOAT_EQ(corners[0], -1000000.0f);
    EXPECT_FLOAT_EQ(corners[7], 1000000.0f);
}

}  // namespace
