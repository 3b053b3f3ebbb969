// The particle movie drawn on the device: point sprites of the texture at the particles'
// places and sizes, in their blend mode, in scene order with the sprite batch's quads.

#include "game/effects/FGParticle.h"

#include "engine/core/Random.h"
#include "engine/render/SceneImageFixture.h"

namespace {

using namespace rendertest;
using QZ::HGENS::CFGParticleImpl;

// Each particle is made to stand still with a constant size and colour, so single pixels can be
// predicted. Tests place them with Spark and run them with Play.
class FGParticleDrawTest : public SceneImageTest {
protected:
    void SetUp() override {
        SceneImageTest::SetUp();
        // A fixed seed makes the random draws at birth the same on every run.
        Rand15::EffectsInstance().Seed(7);
        files[u"images\\dot.png"] = ZelvTest::MakePng(8, 8, [](uint32_t, uint32_t) { return 0xFFFFFFFFu; });
    }

    // A still particle of 8 pixels at (x, y) in the given colour (0..255 a channel).
    CFGParticle* Spark(const WString& name, float x, float y, float r, float g, float b, float a,
                       int32_t blending) {
        CFGParticle* p =
            dynamic_cast<CFGParticle*>(root->CreateEmptyInstanceOfClass(name, "CFGParticle").Get());
        EXPECT_NE(p, nullptr);
        if (!p) return nullptr;
        CFGParticleImpl::Params& q = p->GetSystem().params;
        // No speed and no spread keep the particle exactly on the movie's position, and a life of
        // 100 seconds outlasts the test.
        q.velocityY = q.spreadX = q.spreadY = 0.0f;
        q.lifeBase = q.lifeOther = 100.0f;
        q.sizeBase = q.sizeOther = q.sizeEnd = 8.0f;
        q.startRed = q.endRed = r;
        q.startGreen = q.endGreen = g;
        q.startBlue = q.endBlue = b;
        q.startAlpha = q.endAlpha = a;
        q.blending = blending;
        // 60 births a second at 60 updates a second give one particle a step.
        q.rate = 60.0f;
        p->SetTexture(u"images\\dot.png");
        p->SetPosition(x, y);
        return p;
    }
    // Draw, one step (a birth each), no more births, draw.
    void Play() {
        DrawScene();
        root->Update();
        // SetActive(false) ends the births but leaves living particles on screen, unlike clearing
        // the system's own active flag, which hides them too.
        for (Instance_Base* child : root->GetChildren())
            if (auto* p = dynamic_cast<CFGParticle*>(child)) p->SetActive(false);
        DrawScene();
    }
};

TEST_F(FGParticleDrawTest, ParticlesShowAsTexturedPointsInTheirBlendMode) {
    Spark(u"alpha", 16, 12, 255, 0, 0, 128, 2);
    Spark(u"additive", 48, 12, 255, 0, 0, 128, 0);
    Spark(u"opaque", 16, 36, 255, 255, 255, 255, 1);
    Play();
    // Alpha 128 is about half. Over grey 0x80, red becomes (255 + 128) / 2, about 0xBF, and the
    // other channels halve to 0x40. Added instead, red reaches its limit of 0xFF and the others
    // stay 0x80.
    EXPECT_TRUE(NearRgb(Pixel(16, 12), 0xBF4040, 4)) << "alpha: half red over grey";
    EXPECT_TRUE(NearRgb(Pixel(48, 12), 0xFF8080, 4)) << "additive: half red added to grey";
    EXPECT_TRUE(NearRgb(Pixel(16, 36), 0xFFFFFF));
    // The point covers 4 pixels each way from its centre, so x = 18 is inside and x = 22 outside.
    EXPECT_TRUE(NearRgb(Pixel(18, 38), 0xFFFFFF)) << "a point 8 pixels across";
    EXPECT_TRUE(NearRgb(Pixel(16 + 6, 36), kBackground));
    EXPECT_TRUE(NearRgb(Pixel(32, 36), kBackground));
}

TEST_F(FGParticleDrawTest, QuadsBatchedBeforeStayBehindAndQuadsAfterStillDraw) {
    const int32_t green = MakeTexture(4, 4, {0xFF00FF00});
    const int32_t blue = MakeTexture(4, 4, {0xFF0000FF});
    Spark(u"spark", 20, 20, 255, 255, 255, 255, 1);
    // The green quad is still waiting in the batch when the particles are drawn. It has to reach
    // the device first, or it would later cover the white point at (20, 20).
    auto scene = [&] {
        Image(green, 10, 10, 20, 20, Alpha);
        SceneRenderer::RenderRoot(*root);
        Image(blue, 40, 10, 10, 10, Alpha);
    };
    Frame(scene);
    root->Update();
    Frame(scene);
    EXPECT_TRUE(NearRgb(Pixel(20, 20), 0xFFFFFF)) << "the particle over the quad queued before it";
    EXPECT_TRUE(NearRgb(Pixel(12, 12), 0x00FF00));
    EXPECT_TRUE(NearRgb(Pixel(45, 15), 0x0000FF)) << "the batch draws again after the particles";
}

TEST_F(FGParticleDrawTest, NothingIsDrawnWithoutATextureHiddenOrInactive) {
    CFGParticle* hidden = Spark(u"hidden", 16, 24, 255, 255, 255, 255, 1);
    CFGParticle* off = Spark(u"off", 48, 24, 255, 255, 255, 255, 1);
    CFGParticle* plain =
        dynamic_cast<CFGParticle*>(root->CreateEmptyInstanceOfClass(u"plain", "CFGParticle").Get());
    ASSERT_TRUE(hidden && off && plain);
    plain->GetSystem().params = hidden->GetSystem().params;  // the same, but no texture
    plain->SetPosition(32, 24);
    hidden->SetVisible(false);
    Play();
    // Cleared only after the birth, so that a living particle exists that must not be drawn.
    // Play's last frame still showed it, hence the extra draw.
    off->GetSystem().active = false;
    DrawScene();
    // The particle was born, so the empty pixel is due to the missing texture and not to a missing
    // particle.
    EXPECT_EQ(plain->GetSystem().GetLiveCount(), 1);
    EXPECT_TRUE(NearRgb(Pixel(32, 24), kBackground)) << "no texture";
    EXPECT_TRUE(NearRgb(Pixel(16, 24), kBackground)) << "hidden";
    EXPECT_TRUE(NearRgb(Pixel(48, 24), kBackground)) << "inactive";
}

}  // namespace
