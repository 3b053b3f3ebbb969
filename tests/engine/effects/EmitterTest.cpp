// Movie particle emitters: curves, timed and burst spawning, the MT19937 grid draws, pausing,
// record reuse, drawing, and the movie's update and drawing through the scene host.

#include "PfxTestSupport.h"

#include "engine/core/Random.h"
#include "engine/effects/EmitterManager.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "support/SceneEffectsRig.h"

#include <cmath>

using namespace ZelvEngine;

namespace {

constexpr float kStep = 1.0f / 60.0f;

KeyCurve Flat(float v) {
    KeyCurve c;
    c.AddKey(0.0f, v);
    return c;
}

// One type at the given rate, particles living `life` seconds.
EmitterDefinition Definition(float duration, float rate, float life) {
    EmitterDefinition d;
    d.duration = duration;
    MovieParticleType type;
    type.curves[u"Rate"] = Flat(rate);
    type.lifetime = Flat(life);
    type.scale = Flat(1.0f);
    type.alpha = Flat(1.0f);
    type.image.texture = 7;
    d.types.push_back(type);
    return d;
}

TEST(EmitterTest, CurvesInterpolateAndHoldTheirEnds) {
    KeyCurve c;
    EXPECT_FLOAT_EQ(c.Evaluate(0.5f), 0.0f);  // no keys
    c.AddKey(0.2f, 10.0f);
    c.AddKey(0.6f, 30.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.0f), 10.0f);  // before the first key
    EXPECT_FLOAT_EQ(c.Evaluate(0.4f), 20.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(0.6f), 30.0f);
    EXPECT_FLOAT_EQ(c.Evaluate(2.0f), 30.0f);

    ColorKeyCurve colour;
    colour.AddKey(0.0f, 0x102030);
    colour.AddKey(1.0f, 0x305070);
    EXPECT_EQ(colour.Evaluate(0.5f), 0x203850u);
    EXPECT_EQ(colour.Evaluate(1.0f), 0x305070u);
    // Each channel truncates its two halves separately: 0.5 * 0x01 + 0.5 * 0x00 -> 0.
    ColorKeyCurve odd;
    odd.AddKey(0.0f, 0x000000);
    odd.AddKey(1.0f, 0x010101);
    EXPECT_EQ(odd.Evaluate(0.5f), 0u);

    EXPECT_NEAR(MovieParticleEmitter::DirectionAngle(0.0f, -1.0f), 0.0f, 1e-5f);  // up
    EXPECT_NEAR(MovieParticleEmitter::DirectionAngle(1.0f, 0.0f), 1.570795f, 1e-5f);
    EXPECT_NEAR(MovieParticleEmitter::DirectionAngle(-1.0f, 0.0f), -1.570795f, 1e-5f);
    EXPECT_FLOAT_EQ(MovieParticleEmitter::DirectionAngle(0.0f, 0.0f), 0.0f);
}

TEST(EmitterTest, SpawnsAtItsRateAndDestroysItselfWhenAllAreDead) {
    EmitterManager manager;
    ASSERT_EQ(EmitterManager::Get(), &manager);
    const Handle_IMovie h = manager.CreateEmitter(Definition(2.0f, 10.0f, 0.25f));
    MovieParticleEmitter* e = manager.Resolve(h);
    ASSERT_NE(e, nullptr);
    int steps = 0;
    int spawned = 0;
    bool allDeadAtEnd = false;
    for (;;) {
        const bool pastEnd = e->GetElapsed() + kStep >= 2.0f;
        if (!manager.UpdateEmitter(h, kStep)) break;
        ++steps;
        ASSERT_LT(steps, 1000);
        // Spawned in this step: records made or reused this step have age 0.
        for (const MovieEmitterParticle& p : e->GetParticles()) spawned += p.active && p.age == 0.0f;
        allDeadAtEnd = pastEnd && e->CountActive() == 0;
        ASSERT_FALSE(allDeadAtEnd) << "alive after every particle died";
    }
    // Due at 0.1 s, 0.2 s, ... 1.9 s: the one due at 2 s falls on the step that ends the
    // spawning.
    EXPECT_EQ(spawned, 19);
    EXPECT_FALSE(h.IsValid());
    EXPECT_EQ(manager.Resolve(h), nullptr);
    EXPECT_EQ(manager.GetEmitterCount(), 0u);
    // The last spawn lives 0.25 s: the end comes 15 steps after the last spawn at most.
    EXPECT_LE(steps, 120 + 16);
    EXPECT_GE(steps, 120);
}

TEST(EmitterTest, TimedAndBurstSpawnCounts) {
    EmitterManager manager;
    EmitterDefinition d = Definition(2.0f, 10.0f, 100.0f);  // nothing dies on the way
    d.types[0].burstCount = 3;
    MovieParticleType second = d.types[0];
    second.burstCount = 0;
    second.curves[u"Rate"] = Flat(5.0f);
    d.types.push_back(second);
    const Handle_IMovie h = manager.CreateEmitter(d);
    MovieParticleEmitter* e = manager.Resolve(h);
    while (e->GetElapsed() < 2.0f - 1e-4f) ASSERT_TRUE(manager.UpdateEmitter(h, kStep));
    // One more step reaches the end: no spawns, the emitter waits for its particles.
    ASSERT_TRUE(manager.UpdateEmitter(h, kStep));
    size_t byType[2] = {0, 0};
    for (const MovieEmitterParticle& p : e->GetParticles()) ++byType[p.type];
    EXPECT_EQ(byType[0], 3u + 19u);
    EXPECT_EQ(byType[1], 9u);
    // Stop with particles alive: it goes once they are dead (destroyed early here).
    e->SetStop(true);
    EXPECT_TRUE(manager.UpdateEmitter(h, kStep));
    manager.DestroyEmitter(h);
    EXPECT_FALSE(h.IsValid());
}

TEST(EmitterTest, RatesThatCannotEndTheSpawnLoopSpawnNothing) {
    for (float rate : {-5.0f, 0.0f, INFINITY, NAN}) {
        EmitterManager manager;
        const Handle_IMovie h = manager.CreateEmitter(Definition(1.0f, rate, 1.0f));
        for (int i = 0; i < 10; ++i) ASSERT_TRUE(manager.UpdateEmitter(h, kStep)) << rate;
        EXPECT_EQ(manager.Resolve(h)->GetParticles().size(), 0u) << rate;
    }
    // A huge rate is held to the record limit, and the backlog is not kept for later.
    EmitterManager manager;
    const Handle_IMovie h = manager.CreateEmitter(Definition(10.0f, 1e9f, 10.0f));
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(manager.UpdateEmitter(h, kStep));
    EXPECT_EQ(manager.Resolve(h)->GetParticles().size(), MovieParticleEmitter::kMaxParticles);
    EXPECT_EQ(manager.Resolve(h)->CountActive(), MovieParticleEmitter::kMaxParticles);
}

TEST(EmitterTest, PausedFreezesClockAndParticles) {
    EmitterManager manager;
    const Handle_IMovie h = manager.CreateEmitter(Definition(1.0f, 60.0f, 1.0f));
    MovieParticleEmitter* e = manager.Resolve(h);
    for (int i = 0; i < 5; ++i) manager.UpdateEmitter(h, kStep);
    const float elapsed = e->GetElapsed();
    const std::vector<MovieEmitterParticle> before = e->GetParticles();
    manager.SetPaused(true);
    for (int i = 0; i < 100; ++i) EXPECT_TRUE(manager.UpdateEmitter(h, kStep));
    EXPECT_FLOAT_EQ(e->GetElapsed(), elapsed);
    ASSERT_EQ(e->GetParticles().size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_FLOAT_EQ(e->GetParticles()[i].age, before[i].age);
    manager.SetPaused(false);
    manager.UpdateEmitter(h, kStep);
    EXPECT_GT(e->GetElapsed(), elapsed);
}

TEST(EmitterTest, GridPositionsUseTheMersenneTwisterAndRecordsAreReused) {
    EmitterManager manager;
    EmitterDefinition d = Definition(10.0f, 0.0f, 10.0f);
    d.grid = true;
    d.gridColumns = 5;
    d.gridRows = 3;
    d.curves[u"Width"] = Flat(40.0f);
    d.curves[u"Height"] = Flat(20.0f);
    d.curves[u"OffsetX"] = Flat(100.0f);
    const Handle_IMovie h = manager.CreateEmitter(d);
    MovieParticleEmitter* e = manager.Resolve(h);
    Random::EffectsInstance().Seed(1234);
    Random expected;
    expected.Seed(1234);
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(e->SpawnParticle(0));
    for (const MovieEmitterParticle& p : e->GetParticles()) {
        const uint32_t col = expected.Next() % 5;
        const uint32_t row = expected.Next() % 3;
        EXPECT_FLOAT_EQ(p.x, 100.0f - 20.0f + 40.0f * static_cast<float>(col) / 4.0f);
        EXPECT_FLOAT_EQ(p.y, -10.0f + 20.0f * static_cast<float>(row) / 2.0f);
    }
    EXPECT_FALSE(e->SpawnParticle(5));  // no such type

    // Not a grid: one-sided jitter of the 15-bit generator over half the size.
    EmitterDefinition loose = Definition(10.0f, 0.0f, 0.05f);
    loose.curves[u"Width"] = Flat(40.0f);
    loose.curves[u"Height"] = Flat(20.0f);
    const Handle_IMovie lh = manager.CreateEmitter(loose);
    MovieParticleEmitter* le = manager.Resolve(lh);
    Rand15::EffectsInstance().Seed(99);
    Rand15 r(99);
    for (int i = 0; i < 4; ++i) le->SpawnParticle(0);
    for (const MovieEmitterParticle& p : le->GetParticles()) {
        const float jx = static_cast<float>(r.Next()) / 32767.0f;
        const float jy = static_cast<float>(r.Next()) / 32767.0f;
        r.Next();  // the rotation spread's draw
        EXPECT_FLOAT_EQ(p.x, jx * 20.0f);
        EXPECT_FLOAT_EQ(p.y, jy * 10.0f);
    }
    // Let all four die (0.05 s), then spawn: the first inactive records come back in order.
    for (int i = 0; i < 4; ++i) manager.UpdateEmitter(lh, kStep);
    ASSERT_EQ(le->CountActive(), 0u);
    EXPECT_EQ(le->GetFreeSlots(), 4);
    EXPECT_FALSE(le->SpawnParticle(0));
    EXPECT_TRUE(le->GetParticles()[0].active);
    EXPECT_FALSE(le->GetParticles()[1].active);
    EXPECT_EQ(le->GetFreeSlots(), 3);
}

TEST(EmitterTest, DrawsActiveParticlesWithClampedAlpha) {
    EmitterManager manager;
    EmitterDefinition d = Definition(10.0f, 0.0f, 10.0f);
    d.types[0].alpha = Flat(3.0f);  // past 1: must not spill into the colour
    d.types[0].colour.AddKey(0.0f, 0x123456);
    d.types[0].additive = true;
    d.types[0].regX = 2.0f;
    d.types[0].image.textureMatrix.SetIdentity();
    const Handle_IMovie h = manager.CreateEmitter(d);
    MovieParticleEmitter* e = manager.Resolve(h);
    e->SetPosition(50.0f, 60.0f);
    e->SpawnParticle(0);
    manager.UpdateEmitter(h, kStep);
    PfxTest::RecordingSink sink;
    ASSERT_TRUE(manager.DrawEmitter(h, Matrix3::Identity(), 0.5f, sink));
    ASSERT_EQ(sink.quads.size(), 1u);
    EXPECT_EQ(sink.quads[0].colour, (127u << 24) | 0x123456u);
    EXPECT_EQ(sink.quads[0].texture, 7u);
    EXPECT_EQ(sink.quads[0].blend, PfxBlendMode::Additive);
    EXPECT_FLOAT_EQ(sink.quads[0].matrix.m[2][0], 48.0f);  // registration shift, then position
    EXPECT_FLOAT_EQ(sink.quads[0].matrix.m[2][1], 60.0f);
    e->SetVisible(false);
    sink.quads.clear();
    EXPECT_TRUE(manager.DrawEmitter(h, Matrix3::Identity(), 1.0f, sink));
    EXPECT_TRUE(sink.quads.empty());
    manager.DestroyEmitter(h);
    EXPECT_FALSE(manager.DrawEmitter(h, Matrix3::Identity(), 1.0f, sink));
}

TEST(EmitterTest, MoviesUpdateAndDropTheirEmitters) {
    ScopedSceneEffects sceneEffects;
    BasicSceneHost host;
    EmitterManager manager;
    Instance_Movie movie;
    movie.Init(u"root");
    host.RegisterInstance(&movie);
    const Handle_IMovie a = manager.CreateEmitter(Definition(0.1f, 60.0f, 0.05f));
    const Handle_IMovie b = manager.CreateEmitter(Definition(100.0f, 60.0f, 1.0f));
    movie.AttachEmitter(a);
    movie.AttachEmitter(b);
    for (int i = 0; i < 30; ++i) movie.Update();
    EXPECT_FALSE(a.IsValid());  // finished and gone
    ASSERT_TRUE(b.IsValid());
    EXPECT_GT(manager.Resolve(b)->GetParticles().size(), 20u);
    movie.DeleteAllParticles();
    EXPECT_FALSE(b.IsValid());
    EXPECT_TRUE(movie.GetEmitters().empty());
    // The movie's end takes the emitters it still holds.
    {
        Instance_Movie other;
        other.Init(u"other");
        const Handle_IMovie c = manager.CreateEmitter(Definition(1.0f, 1.0f, 1.0f));
        other.AttachEmitter(c);
        ASSERT_TRUE(c.IsValid());
    }
    EXPECT_EQ(manager.GetEmitterCount(), 0u);
}

TEST(EmitterTest, NamedDefinitions) {
    EmitterManager manager;
    manager.AddDefinition(u"sparkle", std::make_unique<EmitterDefinition>(Definition(1.0f, 5.0f, 1.0f)));
    EXPECT_NE(manager.FindDefinition(u"sparkle"), nullptr);
    EXPECT_TRUE(manager.CreateEmitter(u"sparkle").IsValid());
    EXPECT_FALSE(manager.CreateEmitter(u"other").IsValid());
    [[maybe_unused]] Handle_IMovie left = manager.CreateEmitter(u"sparkle");
    EXPECT_EQ(manager.GetEmitterCount(), 2u);
}

}  // namespace
