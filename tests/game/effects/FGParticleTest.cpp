// The game particle system: the ".fgp" reader and writer, emission, motion, deflectors,
// velocity keys and colour, and the particle movie's timing and spaces. Every test seeds the
// game's generator, so the draws are the same on every run.

#include "game/effects/FGParticle.h"

#include "engine/core/Random.h"
#include "engine/files/FileManager.h"
#include "engine/scene/InstanceMovie.h"
#include "engine/scene/SceneHost.h"
#include "support/MemorySource.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <map>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace ZelvEngine;
using QZ::HGENS::CFGParticleImpl;
using QZ::HGENS::FgpFile;
using QZ::HGENS::FgpParams;

namespace {

// One frame at 60 a second. The tests pick rates as multiples of it, so births per step are whole:
// rate 60 gives 1 a step, rate 3000 gives 50.
constexpr float kStep = 1.0f / 60.0f;

// Lists whose records carry their index, so a test can see which records were read where.
FgpFile Tagged(int emitters, int deflectors, int keys) {
    FgpFile f;
    // Differs from the default rate of 10, so a test can tell a loaded parameter block from an
    // untouched one.
    f.params.rate = 33.0f;
    // Emitter tags start at 1, deflector tags at 100 and key tags at 200. With at most 40 emitters
    // in a loadable file the ranges stay apart, and a record read into the wrong list shows up by
    // its value.
    for (int i = 0; i < emitters; ++i) f.emitters.push_back({float(i + 1), 0, 0, 0, 0, 0});
    for (int i = 0; i < deflectors; ++i) f.deflectors.push_back({float(100 + i), 0, 0, 0, 0, 0});
    for (int i = 0; i < keys; ++i) f.keys.push_back({0, 0, float(200 + i), 0, 0});
    return f;
}

std::vector<uint8_t> Bytes(const FgpFile& f) {
    std::vector<uint8_t> out;
    EXPECT_TRUE(QZ::HGENS::WriteFgp(f, out));
    return out;
}

// Overwrites four bytes in place and leaves the records alone, so the count and the contents can
// disagree. The caller must pass an offset with four bytes left behind it.
void SetCount(std::vector<uint8_t>& bytes, size_t offset, int32_t value) {
    std::memcpy(bytes.data() + offset, &value, sizeof value);
}

// A system of still particles that live long, born one a step while emitting.
CFGParticleImpl StillSystem() {
    CFGParticleImpl s;
    s.params.velocityX = s.params.velocityY = 0.0f;
    s.params.spreadX = s.params.spreadY = 0.0f;
    // Equal values leave the lifetime no spread. At 100 s no particle dies during the tests that
    // keep this setting, so the live count equals the number of births.
    s.params.lifeBase = s.params.lifeOther = 100.0f;
    s.params.rate = 60.0f;
    return s;
}

class FGParticleTest : public ::testing::Test {
protected:
    // The generator is one shared instance, so seeding it before each test keeps the draws
    // independent of which tests ran earlier.
    void SetUp() override { Rand15::EffectsInstance().Seed(12345); }
};

TEST_F(FGParticleTest, DefaultsBeforeAnyFile) {
    CFGParticleImpl s;
    const FgpParams defaults;
    // Comparing the whole block byte for byte also covers parameters that the lines below do not
    // name.
    EXPECT_EQ(std::memcmp(&s.params, &defaults, sizeof defaults), 0);
    EXPECT_EQ(s.params.rate, 10.0f);
    EXPECT_EQ(s.params.velocityY, -200.0f);
    EXPECT_EQ(s.params.blending, 2);
    // The emit time test of the movie relies on this value: 2 s of emission plus 6 s of life gives
    // its 8 s.
    EXPECT_EQ(s.LongestLifetime(), 6.0f);
    // A fresh system already holds one key, which is why the refused files in the loader test
    // expect a key count of 1 and not 0.
    EXPECT_EQ(s.keyCount, 1);
    EXPECT_FLOAT_EQ(s.keys[0].duration, 0.1f);
    EXPECT_TRUE(s.active);
    EXPECT_TRUE(s.emitting);
    EXPECT_FALSE(s.deflectorsFollow);
}

TEST_F(FGParticleTest, WriterAndReaderAgreeOnTheLayout) {
    const std::vector<uint8_t> bytes = Bytes(Tagged(2, 3, 4));
    // A fixed block of 160 bytes comes first, then six floats for each emitter and deflector and
    // five for each key: 160 + 48 + 72 + 80 = 360 bytes here.
    EXPECT_EQ(bytes.size(), 160u + 24 * 2 + 24 * 3 + 20 * 4);
    int32_t counts[3];
    // The three counts lie side by side at offsets 144, 148 and 152, in the same order as the
    // lists. The loader test patches them at these offsets.
    std::memcpy(counts, bytes.data() + 144, sizeof counts);
    EXPECT_EQ(counts[0], 2);
    EXPECT_EQ(counts[1], 3);
    EXPECT_EQ(counts[2], 4);
    float rate;
    std::memcpy(&rate, bytes.data() + 128, sizeof rate);
    EXPECT_EQ(rate, 33.0f);
    float firstKeyDuration;
    // Two emitters and three deflectors, 24 bytes each, precede the keys, and the duration is the
    // third float of a key: 160 + 120 + 8 = 288.
    std::memcpy(&firstKeyDuration, bytes.data() + 160 + 24 * 5 + 8, sizeof firstKeyDuration);
    EXPECT_EQ(firstKeyDuration, 200.0f);

    std::vector<uint8_t> out;
    // One emitter past the room for 40. The writer refuses the whole file instead of cutting the
    // list, and leaves the output empty.
    EXPECT_FALSE(QZ::HGENS::WriteFgp(Tagged(41, 0, 0), out)) << "more than the system can hold";
    EXPECT_TRUE(out.empty());
}

// Damaged files never overrun the lists: counts are cut to the room and to the bytes present.
TEST_F(FGParticleTest, LoaderTakesWhatTheFileHoldsAndTheListsHaveRoomFor) {
    struct Case {
        const char* name;
        std::vector<uint8_t> bytes;
        bool loads;
        // What the system must hold after the call, which may be less than the file declares.
        int32_t emitters, deflectors, keys;
        float firstDeflectorTag;  // 0: none expected
    };
    // Fills the emitter list to its limit and puts one tagged deflector right behind it, ready to
    // be pushed back by an extra record.
    std::vector<uint8_t> over = Bytes(Tagged(40, 1, 0));
    {
        // 41 emitter records declared and present: the 41st is stepped over, not read as a deflector.
        std::vector<uint8_t> extra(24, 0);
        extra[0] = 0;
        // The zero record goes in at 160 + 960 = 1120 and moves the deflector to 1144. A loader
        // that cut the count to 40 and read on from there would take the zeros as the deflector,
        // with tag 0 instead of 100.
        over.insert(over.begin() + 160 + 24 * 40, extra.begin(), extra.end());
        SetCount(over, 144, 41);
    }
    std::vector<uint8_t> huge = Bytes(Tagged(0, 2, 0));
    // The largest 32-bit count. Multiplied by 24 bytes it no longer fits in 32 bits, so the limit
    // has to come from the bytes that are left, which hold two records.
    SetCount(huge, 148, 0x7FFFFFFF);
    std::vector<uint8_t> negative = Bytes(Tagged(0, 1, 0));
    // Counts as no emitters at all, so the deflectors still begin right after the block at offset
    // 160.
    SetCount(negative, 144, -5);
    std::vector<uint8_t> cut = Bytes(Tagged(0, 2, 3));
    // 50 bytes remain for the keys, enough for two whole records of 20. The half record is dropped
    // and the file still loads.
    cut.resize(cut.size() - 10);  // half of the last key
    std::vector<uint8_t> shortBlock = Bytes(Tagged(0, 0, 0));
    // One byte less than the fixed block, the longest input that must be refused.
    shortBlock.resize(159);

    // A file with zero keys replaces the default key and leaves none, while a refused file leaves
    // that key in place, hence 0 against 1 in the key column.
    const Case cases[] = {
        {"counts 0", Bytes(Tagged(0, 0, 0)), true, 0, 0, 0, 0},
        {"every list", Bytes(Tagged(2, 3, 4)), true, 2, 3, 4, 100},
        {"41 emitters", over, true, 40, 1, 0, 100},
        {"a count far past the file", huge, true, 0, 2, 0, 100},
        {"a negative count", negative, true, 0, 1, 0, 100},
        {"a truncated list", cut, true, 0, 2, 2, 100},
        {"shorter than the block", shortBlock, false, 0, 0, 1, 0},
        {"empty", {}, false, 0, 0, 1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFGParticleImpl s;
        // For the empty case the data pointer may be null, so the size has to be tested before
        // anything is read.
        EXPECT_EQ(s.LoadFromMemory(c.bytes.data(), c.bytes.size()), c.loads);
        EXPECT_EQ(s.emitterCount, c.emitters);
        EXPECT_EQ(s.deflectorCount, c.deflectors);
        EXPECT_EQ(s.keyCount, c.keys);
        EXPECT_EQ(s.params.rate, c.loads ? 33.0f : 10.0f) << "a refused file keeps what was there";
        if (c.firstDeflectorTag != 0) {
            EXPECT_EQ(s.deflectors[0].x1, c.firstDeflectorTag);
        }
        for (int32_t i = 0; i < s.emitterCount; ++i) EXPECT_EQ(s.emitters[i].x1, float(i + 1));
        // A refused system still has its default key of 0.1 s, which carries no tag, so the check
        // is limited to files that loaded.
        for (int32_t i = 0; i < s.keyCount && c.loads; ++i) EXPECT_EQ(s.keys[i].duration, float(200 + i));
    }
}

TEST_F(FGParticleTest, RateTenBearsAParticleEverySixthStep) {
    CFGParticleImpl s = StillSystem();
    // Each step adds 10 / 60, a sixth of a particle. The fractions add up from step to step and
    // make a whole one on step 6, then on every sixth step after it.
    s.params.rate = 10.0f;
    std::vector<int> births;
    int previous = 0;
    for (int step = 1; step <= 60; ++step) {
        s.Update(kStep);
        // A rise in the live count marks a birth, which works because no particle dies within this
        // second.
        if (s.GetLiveCount() > previous) births.push_back(step);
        previous = s.GetLiveCount();
    }
    EXPECT_EQ(births, (std::vector<int>{6, 12, 18, 24, 30, 36, 42, 48, 54, 60}));
    EXPECT_EQ(s.GetLiveCount(), 10);
}

TEST_F(FGParticleTest, ThePoolNeverGrowsAndTheVerticesFollowTheLiveParticles) {
    CFGParticleImpl s = StillSystem();
    // About 16667 births fall due in this one step, so the pool's limit has to stop them.
    s.params.rate = 1e6f;
    s.Update(kStep);
    EXPECT_EQ(s.GetLiveCount(), CFGParticleImpl::kMaxParticles);
    // Without this, emission would refill the places freed below within the same step and hide the
    // deaths.
    s.emitting = false;
    // Even slots get half a step of life and end in the next update, odd slots live on. The
    // survivors are thus spread through the pool, and removing the dead has to cope with gaps
    // everywhere.
    for (int i = 0; i < CFGParticleImpl::kMaxParticles; ++i)
        s.pool[i].lifetime = (i % 2) ? 100.0f : 0.5f * kStep;
    s.Update(kStep);
    EXPECT_EQ(s.GetLiveCount(), CFGParticleImpl::kMaxParticles / 2);
}

TEST_F(FGParticleTest, AStepAcrossADeflectorHoldsThePositionAndMirrorsTheVelocity) {
    CFGParticleImpl s = StillSystem();
    s.params.velocityY = 100.0f;
    // A level line at y 4 from x -50 to 50, so a particle rising along x 0 must cross it.
    s.deflectors[0] = {-50.0f, 4.0f, 50.0f, 4.0f, 0.0f, -1.0f};
    s.deflectorCount = 1;
    s.Update(kStep);  // born at (0, 0)
    // One particle is enough. Stopping here keeps index 0 on the particle being followed.
    s.emitting = false;
    s.Update(kStep);  // 1.67
    s.Update(kStep);  // 3.33
    const float before = s.GetParticle(0).y;
    s.Update(kStep);  // would reach 5.0, past the line at 4
    // The crossing step is given up: the particle stays at 3.33 and does not land on the line or
    // beyond it.
    EXPECT_FLOAT_EQ(s.GetParticle(0).y, before);
    EXPECT_FLOAT_EQ(s.GetParticle(0).vy, -100.0f);
    // Motion resumes with the mirrored velocity, from 3.33 back to 1.67, without the line catching
    // the particle a second time.
    s.Update(kStep);
    EXPECT_NEAR(s.GetParticle(0).y, before - 100.0f * kStep, 1e-4);
}

TEST_F(FGParticleTest, DeflectorsFollowTheEmitterInWholeUnits) {
    CFGParticleImpl s;
    s.deflectors[0] = {0, 0, 10, 0, 0, -1};
    s.deflectorCount = 1;
    // This move is not passed on to the deflectors, but it sets the place from which the next
    // change is measured.
    s.SetPosition(2.7f, 0.0f);
    EXPECT_EQ(s.deflectors[0].x1, 0.0f) << "not following unless asked";
    s.deflectorsFollow = true;
    s.SetPosition(5.9f, -1.5f);  // change 3.2, -1.5
    // The change of 3.2 is cut to 3.
    EXPECT_EQ(s.deflectors[0].x1, 3.0f);
    EXPECT_EQ(s.deflectors[0].x2, 13.0f);
    // -1.5 becomes -1, so the cut goes towards zero. Rounding down would give -2.
    EXPECT_EQ(s.deflectors[0].y1, -1.0f);
    // The emitter itself keeps its fraction. Only the shift given to the deflectors is whole.
    EXPECT_EQ(s.emitterX, 5.9f);
}

TEST_F(FGParticleTest, AWhiteParticleFadesOutLinearlyOverItsLife) {
    CFGParticleImpl s = StillSystem();
    s.params.lifeBase = s.params.lifeOther = 1.0f;
    s.params.startRed = s.params.startGreen = s.params.startBlue = s.params.startAlpha = 255.0f;
    s.params.endRed = s.params.endGreen = s.params.endBlue = 255.0f;
    // The birth step leaves the age at 0, so the vertex below shows the start colour unchanged.
    s.Update(kStep);
    s.emitting = false;
    EXPECT_EQ(s.GetVertices()[0].color, 0xFFFFFFFFu);
    // 15 steps bring the age to a quarter of the lifetime. Only alpha falls, because the start and
    // end colours are both white.
    for (int i = 0; i < 15; ++i) s.Update(kStep);
    EXPECT_EQ(s.GetVertices()[0].color >> 24, 191u);  // 255 x 0.75, truncated
    EXPECT_EQ(s.GetVertices()[0].color & 0xFFFFFF, 0xFFFFFFu);
    for (int i = 0; i < 15; ++i) s.Update(kStep);
    // Half way the exact value is 127.5, and the float sum of the steps may land on either side,
    // hence the tolerance of 1.
    EXPECT_NEAR(double(s.GetVertices()[0].color >> 24), 127.0, 1.0);
    for (int i = 0; i < 29; ++i) s.Update(kStep);
    EXPECT_EQ(s.GetLiveCount(), 1);
    s.Update(kStep);
    s.Update(kStep);  // the sum of 60 float steps falls just short of 1 s
    EXPECT_EQ(s.GetLiveCount(), 0) << "gone when its age reaches its lifetime";
}

TEST_F(FGParticleTest, ColoursAndSizesOutOfRangeAreClampedInTheVertices) {
    CFGParticleImpl s = StillSystem();
    s.params.lifeBase = s.params.lifeOther = 1.0f;
    s.params.startRed = 300.0f;
    s.params.startGreen = -40.0f;
    s.params.startAlpha = 255.0f;
    // One step into a life of 1 s alpha is 255 + 745 / 60, about 267. Kept to eight bits without a
    // clamp it would wrap to 11, nearly invisible.
    s.params.endAlpha = 1000.0f;
    s.params.sizeBase = s.params.sizeOther = -3.0f;
    s.Update(kStep);
    // The second step is needed for the alpha case: at age 0 alpha is exactly 255 and nothing
    // would have to be clamped.
    s.Update(kStep);
    const CFGParticleImpl::PointVertex& v = s.GetVertices()[0];
    EXPECT_EQ(v.color, 0xFFFF0000u);
    EXPECT_EQ(v.size, 0.0f);
    EXPECT_EQ(v.z, 0.5f);
    EXPECT_EQ(v.rhw, 0.5f);
}

// Key 1 is active while the age is within its duration; key 2 after that.
TEST_F(FGParticleTest, VelocityKeysOfNoOrShortDurationNeitherBreakNorOvershoot) {
    {
        SCOPED_TRACE("a key of duration 0 met by a rebuild of a newborn particle");
        CFGParticleImpl s = StillSystem();
        s.params.velocityY = 100.0f;
        s.keys[1] = {0, 0, 0.0f, 50.0f, 0.0f};
        s.keyCount = 2;
        s.Update(kStep);
        // A step of no length keeps the age at 0, which is still within the key's duration of 0.
        // Time divided by duration would then be 0 / 0, and the resulting NaN would spread into
        // velocity and position.
        s.Update(0.0f);
        EXPECT_TRUE(std::isfinite(s.GetParticle(0).vx));
        EXPECT_EQ(s.GetParticle(0).vy, 100.0f);
        EXPECT_TRUE(std::isfinite(s.GetVertices()[0].x));
    }
    {
        SCOPED_TRACE("a key shorter than the step stops at its target");
        CFGParticleImpl s = StillSystem();
        s.params.velocityY = 100.0f;
        s.keys[1] = {0, 0, 0.49f, 0.0f, 100.0f};  // keeps the start velocity
        // Shorter than a step of 0.0167 s. Unlimited, the easing fraction would be the root of
        // 0.0167 / 0.015, about 1.05, and carry the velocity past 0 to about -5.
        s.keys[2] = {0, 0, 0.015f, 0.0f, 0.0f};
        s.keyCount = 3;
        s.Update(kStep);
        s.emitting = false;
        // 29 steps make an age of 0.483, still inside the first key's 0.49.
        for (int i = 0; i < 29; ++i) s.Update(kStep);
        EXPECT_FLOAT_EQ(s.GetParticle(0).vy, 100.0f);
        s.Update(kStep);  // age 0.5: key 2, whose duration is below the step
        // Compared exactly, since a fraction held at 1 leaves nothing of the old velocity.
        EXPECT_EQ(s.GetParticle(0).vy, 0.0f);
    }
    {
        SCOPED_TRACE("an ordinary key eases towards its target");
        CFGParticleImpl s = StillSystem();
        s.params.velocityY = 100.0f;
        s.keys[1] = {0, 0, 1.0f, 0.0f, 0.0f};
        s.keyCount = 2;
        s.Update(kStep);
        s.Update(kStep);
        // The fraction is the square root of step over duration, about 0.129 here, so one step
        // takes the velocity from 100 to about 87.1.
        const float t = std::sqrt(kStep / 1.0f);
        EXPECT_NEAR(s.GetParticle(0).vy, (1.0f - t) * 100.0f, 1e-3);
    }
}

TEST_F(FGParticleTest, EmitterShapesPlaceBirthsWithinTheirExtents) {
    struct Case {
        const char* name;
        int32_t shape;
        bool onOutline;
    };
    // Shape 7 stands for a number outside the other shapes in use: its births land exactly on the
    // emitter's position.
    const Case cases[] = {
        {"box", 0, false}, {"ellipse", 1, false}, {"outline", 2, true}, {"point", 7, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CFGParticleImpl s = StillSystem();
        s.params.shape = c.shape;
        s.params.extentX = 20.0f;
        s.params.extentY = 10.0f;
        s.params.rate = 60.0f * 50.0f;
        s.SetPosition(100.0f, 200.0f);
        s.Update(kStep);
        // Fatal on purpose, because with no particles the loop below would check nothing and pass.
        ASSERT_EQ(s.GetLiveCount(), 50);
        for (int i = 0; i < s.GetLiveCount(); ++i) {
            // Offsets are divided by the extents, which reach to either side of the centre: the
            // box covers x 80 to 120 and y 190 to 210. Every shape can then be tested against 1.
            const float dx = (s.GetVertices()[i].x - 100.0f) / 20.0f,
                        dy = (s.GetVertices()[i].y - 200.0f) / 10.0f;
            if (c.shape == 0) {
                EXPECT_LE(std::fabs(dx), 1.0f);
                EXPECT_LE(std::fabs(dy), 1.0f);
            } else if (c.shape == 7) {
                EXPECT_EQ(dx, 0.0f);
                EXPECT_EQ(dy, 0.0f);
            } else if (c.onOutline) {
                // After the division the ellipse is a unit circle, so a point on its outline has a
                // squared distance of 1.
                EXPECT_NEAR(dx * dx + dy * dy, 1.0f, 1e-3);
            } else {
                EXPECT_LE(dx * dx + dy * dy, 1.0f + 1e-4);
            }
        }
    }
    {
        SCOPED_TRACE("segments, turned by the emitter rotation");
        CFGParticleImpl s = StillSystem();
        s.params.shape = 3;
        // A quarter turn sends (10t, 0) to (0, 10t): births move from the x axis to the y axis.
        // The float value of pi leaves a tiny rest in x, hence the tolerance.
        s.params.rotation = std::numbers::pi_v<float> / 2;
        s.emitters[0] = {0, 0, 10, 0, 0, 0};
        s.emitterCount = 1;
        s.params.rate = 60.0f * 20.0f;
        s.Update(kStep);
        for (int i = 0; i < s.GetLiveCount(); ++i) {
            EXPECT_NEAR(s.GetVertices()[i].x, 0.0f, 1e-4);  // (t x 10, 0) turned a quarter
            EXPECT_GE(s.GetVertices()[i].y, -1e-4);
            EXPECT_LE(s.GetVertices()[i].y, 10.0f + 1e-4);
        }
    }
}

// ---- the movie ----

class FGParticleMovieTest : public FGParticleTest {
protected:
    void SetUp() override {
        FGParticleTest::SetUp();
        root = std::make_unique<Instance_Movie>();
        root->Init(u"root");
        host.RegisterInstance(root.get());
        // The movie is made from its class name, without a definition, so its system starts with
        // the defaults.
        handle = root->CreateEmptyInstanceOfClass(u"sparks", "CFGParticle");
        particle = dynamic_cast<CFGParticle*>(handle.Get());
        ASSERT_NE(particle, nullptr);
    }
    // The tree goes first, while the host in which the root is registered still exists.
    void TearDown() override { root.reset(); }

    void Step(int n = 1) {
        // Updates without drawing, so each test decides when a draw happens.
        for (int i = 0; i < n; ++i) root->Update();
    }
    void Draw() { root->Render(Matrix3::Identity(), 1.0f); }

    BasicSceneHost host;
    std::unique_ptr<Instance_Movie> root;
    Handle_IMovie handle;
    CFGParticle* particle = nullptr;
};

TEST_F(FGParticleMovieTest, NothingAdvancesBeforeTheFirstDraw) {
    particle->GetSystem().params.rate = 60.0f;
    Step(10);
    EXPECT_EQ(particle->GetSystem().GetLiveCount(), 0);
    Draw();
    Step(10);
    // Exactly 10 and not 20: the steps before the first draw are not saved up and made good later.
    EXPECT_EQ(particle->GetSystem().GetLiveCount(), 10);
}

TEST_F(FGParticleMovieTest, AnEmitTimeStopsEmissionThenRemovesTheMovie) {
    // The default lifetimes, 1 to 6 s.
    particle->SetEmitTime(2.0f);
    // Emission time plus the longest lifetime, 2 + 6, so the last particle born can live out its
    // life before the movie goes.
    EXPECT_FLOAT_EQ(particle->GetTimeLeft(), 8.0f);
    Draw();
    // 119 steps are 1.98 s and 121 are 2.02 s. Checking on both sides of 2 s leaves room for
    // rounding in the summed steps.
    Step(119);
    EXPECT_TRUE(particle->GetSystem().emitting);
    Step(2);
    EXPECT_FALSE(particle->GetSystem().emitting);
    // The saved fraction of a particle is dropped together with emission.
    EXPECT_EQ(particle->GetSystem().emissionAccumulator, 0.0f);
    // This makes 478 steps, 7.97 s, just short of the 8. The next three reach 8.02 s. After that
    // the particle pointer must not be used, and the handle alone can tell that the movie is gone.
    Step(6 * 60 - 3);
    EXPECT_TRUE(handle.IsValid());
    Step(3);
    EXPECT_FALSE(handle.IsValid()) << "removed 6 s after emission stopped";
}

TEST_F(FGParticleMovieTest, WithoutAnEmitTimeItLivesOnAndSetActiveSwitchesEmission) {
    particle->GetSystem().params.rate = 60.0f;
    Draw();
    Step(3);
    particle->SetActive(false);
    EXPECT_FALSE(particle->GetSystem().emitting);
    const int live = particle->GetSystem().GetLiveCount();
    // The shortest default lifetime is 1 s, so nothing dies in these few steps either and the
    // count must stand still.
    Step(5);
    EXPECT_EQ(particle->GetSystem().GetLiveCount(), live);
    particle->SetActive(true);
    // 10 s, well past the longest lifetime: without an emit time, age does not remove the movie.
    Step(600);
    EXPECT_TRUE(handle.IsValid());
}

TEST_F(FGParticleMovieTest, LocalSpaceCarriesTheCloudAndGlobalSpaceLeavesATrail) {
    for (bool local : {true, false}) {
        SCOPED_TRACE(local ? "local space" : "global space");
        CFGParticle* p = particle;
        if (!local) {
            // The first movie keeps its local space, so the global case runs on a second one with
            // a fresh system.
            handle = root->CreateEmptyInstanceOfClass(u"trail", "CFGParticle");
            p = dynamic_cast<CFGParticle*>(handle.Get());
            ASSERT_NE(p, nullptr);
            p->localSpace = false;
        }
        CFGParticleImpl& s = p->GetSystem();
        s.params.velocityY = 0.0f;
        s.params.spreadX = s.params.spreadY = 0.0f;
        s.params.lifeBase = s.params.lifeOther = 100.0f;
        s.params.rate = 60.0f;
        // Set before the first draw and step, so the birth happens at x 100 in both spaces.
        p->SetPosition(100.0f, 50.0f);
        Draw();
        Step();  // one particle born where the emitter is
        p->SetActive(false);
        Draw();
        ASSERT_EQ(s.GetLiveCount(), 1);
        EXPECT_FLOAT_EQ(s.GetVertices()[0].x, 100.0f);
        p->SetPosition(200.0f, 50.0f);
        Draw();  // no step in between: rebuilt, not mapped twice
        // In local space the particle sits at offset 0 and follows to 200. If the last draw's
        // vertices were mapped again instead of rebuilt, it would read 300.
        EXPECT_FLOAT_EQ(s.GetVertices()[0].x, local ? 200.0f : 100.0f);
    }
}

TEST_F(FGParticleMovieTest, LoadReadsTheFileAndAMissingFileChangesNothing) {
    // The source holds a pointer to this map, so files added later are found, and the map has to
    // outlive the manager declared after it.
    std::map<WString, std::string> files;
    FileManager fileManager;
    ASSERT_TRUE(fileManager.AddSource(new ZelvTest::MemorySource(&files)));
    const std::vector<uint8_t> bytes = Bytes(Tagged(1, 0, 2));
    files[u"effects\\sparks.fgp"] = std::string(bytes.begin(), bytes.end());
    files[u"effects\\empty.fgp"] = std::string();

    EXPECT_FALSE(particle->Load(u"effects\\missing.fgp"));
    // This file exists but is shorter than the fixed block, so it is refused like the missing one
    // and the rate stays at its default.
    EXPECT_FALSE(particle->Load(u"effects\\empty.fgp"));
    EXPECT_EQ(particle->GetSystem().params.rate, 10.0f);
    EXPECT_TRUE(particle->Load(u"effects\\sparks.fgp"));
    EXPECT_EQ(particle->GetSystem().params.rate, 33.0f);
    EXPECT_EQ(particle->GetSystem().emitterCount, 1);
    EXPECT_EQ(particle->GetSystem().keyCount, 2);
}

}  // namespace
