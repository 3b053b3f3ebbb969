// The page curl: the grid's bend at the turn's ends and inside the curl, and the pixels of a page
// turning over the page beneath it.

#include "game/effects/PageEffect.h"

#include "engine/render/SceneImageFixture.h"
#include "game/core/CaptureTargets.h"

#include <cmath>

namespace {

using namespace rendertest;

// Places the grid at set moments of the turn, from 0 for flat to 1 for turned over, and compares
// its points with positions worked out by hand. No drawing is involved.
TEST(PageCurl, FlatAtTheStartMirroredAtTheEndAndBentInTheCurl) {
    CPageEffect effect;
    EXPECT_FALSE(effect.UpdateCurl(0.5f)) << "no grid yet";
    effect.BuildGrid(400.0f, 300.0f, 1, 2);
    auto corner = [](int a, int b) {
        // The 16 points along a side span 15 gaps and the page is centred on the origin, so a = 0
        // gives x -200 and a = 15 gives x 200.
        return std::pair<float, float>{a / 15.0f * 400.0f - 200.0f, b / 15.0f * 300.0f - 150.0f};
    };

    ASSERT_TRUE(effect.UpdateCurl(0.0f));
    for (int b = 0; b < 16; ++b)
        for (int a = 0; a < 16; ++a) {
            const auto [x, y] = corner(a, b);
            // The row comes first, so b precedes a here, unlike in corner().
            const GridVertex& v = effect.At(b, a);
            EXPECT_NEAR(v.x, x, 1e-3) << a << "," << b;
            EXPECT_NEAR(v.y, y, 1e-3) << a << "," << b;
            EXPECT_EQ(v.color, 0xFFFFFFFFu);
        }
    // The page fills just part of a 1024 texture, so its far corner maps to 400 / 1024 = 0.39 and
    // not to 1.
    EXPECT_FLOAT_EQ(effect.At(15, 15).u, 400.0f / 1024.0f);
    EXPECT_FLOAT_EQ(effect.At(15, 15).v, 300.0f / 1024.0f);

    // Turned over: the whole page lies mirrored left of its left edge.
    ASSERT_TRUE(effect.UpdateCurl(1.0f));
    // Steps of 5 and 3 both end on 15, so the sample includes all four corners.
    for (int b = 0; b < 16; b += 5)
        for (int a = 0; a < 16; a += 3) {
            const auto [x, y] = corner(a, b);
            // The left edge lies at -200 and x mirrored about it is -400 - x: the right edge at
            // 200 ends up at -600.
            EXPECT_NEAR(effect.At(b, a).x, -400.0f - x, 1e-2) << a << "," << b;
            EXPECT_NEAR(effect.At(b, a).y, y, 1e-2) << a << "," << b;
        }

    // Half way: the far corner rolls up near the fold, the grey darkest in the curl's middle;
    // the near corner stays put.
    ASSERT_TRUE(effect.UpdateCurl(0.5f));
    const struct {
        int a, b;
        float x, y;
        uint32_t grey;
    } cases[] = {
        {15, 15, 44.5886f, 57.8113f, 237}, {10, 12, 49.8200f, 80.0067f, 195}, {0, 0, -200.0f, -150.0f, 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + "," + std::to_string(c.b));
        const GridVertex& v = effect.At(c.b, c.a);
        EXPECT_NEAR(v.x, c.x, 1e-2);
        EXPECT_NEAR(v.y, c.y, 1e-2);
        // The shade is the same in all three channels, so it darkens the texture without tinting
        // it, and alpha stays full.
        EXPECT_EQ(v.color, 0xFF000000u | c.grey << 16 | c.grey << 8 | c.grey);
    }

    // A wide page: the roll never reaches further than 100 units off the fold line.
    effect.BuildGrid(1000.0f, 300.0f, 1, 2);
    ASSERT_TRUE(effect.UpdateCurl(0.2f));
    // Starts at white, so the last check fails if the curl shaded no point at all.
    float darkest = 255.0f;
    for (const GridVertex& v : effect.vertices) darkest = std::min(darkest, float(v.color & 0xFF));
    // The lower bound comes to 53. A point rolled further than the limit would be darker than
    // that.
    EXPECT_GE(darkest, std::trunc(255.0f * (1.0f - 0.99f * 0.8f)));
    EXPECT_LT(darkest, 255.0f);
}

class PageEffectDrawTest : public SceneImageTest {
protected:
    void SetUp() override {
        SceneImageTest::SetUp();
        auto fill = [](uint32_t argb) { return [argb](uint32_t, uint32_t) { return argb; }; };
        // Black, so red seen later in the page's place must come from the captured page and not
        // from this image.
        files[u"capture.png"] = ZelvTest::MakePng(1024, 1024, fill(0xFF000000u));
        files[u"paper.png"] = ZelvTest::MakePng(1024, 1024, fill(0xFF0000FFu));
        files[u"red.png"] = ZelvTest::MakePng(32, 24, fill(0xFFFF0000u));
        files[u"green.png"] = ZelvTest::MakePng(32, 24, fill(0xFF00FF00u));
    }
    void TearDown() override {
        // The capture targets are released while the base fixture is still up.
        ReleaseCaptureTargets();
        SceneImageTest::TearDown();
    }
    // Two pages of 32 x 24 centred on the page place at the window's middle; the old one on top.
    void Pages(bool withCapture) {
        std::string d =
            "<Definition type=\"image\" name=\"listok.png\" src=\"paper.png\"/>"
            "<Definition type=\"image\" name=\"red\" src=\"red.png\"/>"
            "<Definition type=\"image\" name=\"green\" src=\"green.png\"/>";
        // Leaving this image out is how the second test takes away the capture.
        if (withCapture) d += "<Definition type=\"image\" name=\"texture1024.png\" src=\"capture.png\"/>";
        for (auto [page, pic] : {std::pair{"OldPage", "red"}, std::pair{"NewPage", "green"}})
            d += std::string("<Definition type=\"movie\" name=\"") + page +
                 "\" length=\"1\" fps=\"60\">"
                 "<Instance type=\"library\" instancename=\"pic\" definition=\"" +
                 pic +
                 "\" depth=\"1\" create=\"0\" death=\"1\" regx=\"0\" regy=\"0\">"
                 "<Frame alpha=\"100\" transform=\"1,0,0,1,-16,-12\"/></Instance></Definition>";
        Library(d);
        place = static_cast<Instance_Movie*>(root->CreateEmptyInstance(u"PagePlace").Get());
        ASSERT_NE(place, nullptr);
        place->SetPosition(32, 24);
        // Created first, so the old page and then the effect are drawn over it.
        place->CreateInstance(u"NewPage", u"new");
        oldPage = place->CreateInstance(u"OldPage", u"old");
        ASSERT_TRUE(oldPage.IsValid());
        effect = dynamic_cast<CPageEffect*>(place->CreateEmptyInstanceOfClass(u"anim0", "CPageEffect").Get());
        ASSERT_NE(effect, nullptr);
    }
    static bool Paper(uint32_t argb) {
        // Allows for the shading, which darkens the blue: a grey of 195 would still pass the limit
        // of 150.
        return (argb & 0xFF) > 150 && ((argb >> 8) & 0xFF) < 60 && ((argb >> 16) & 0xFF) < 60;
    }
    Instance_Movie* place = nullptr;
    Handle_IMovie oldPage;
    CPageEffect* effect = nullptr;
};

TEST_F(PageEffectDrawTest, AHalfTurnedPageLiesBetweenTheOldPageAndTheNewOne) {
    Pages(true);
    ASSERT_NE(effect, nullptr);
    // Captures the page once. The later draws use this picture, so the page has to be intact at
    // this point.
    effect->SetPage(oldPage);
    ASSERT_NE(effect->GetFrontTexture(), 0);
    // The registration point must read as before, although the capture has to place the page for
    // its own picture.
    EXPECT_FLOAT_EQ(oldPage.Get()->GetRegistrationX(), 0.0f) << "the page's own placing is back";
    EXPECT_FLOAT_EQ(effect->GetPageWidth(), 32.0f);
    // The journal removes the page being left: from now on only the capture shows it.
    oldPage.Get()->RemoveFromParent(true);

    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(32, 24), 0xFF0000)) << "flat: the captured page where it stood";
    // The page covers x 16 to 48 and y 12 to 36, so this point and the next lie just inside two
    // opposite corners and would show a shifted or scaled capture.
    EXPECT_TRUE(NearRgb(Pixel(17, 13), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(46, 34), 0xFF0000));

    ASSERT_TRUE(effect->UpdateCurl(0.5f));
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(20, 14), 0xFF0000)) << "the corner not lifted yet";
    EXPECT_TRUE(NearRgb(Pixel(44, 34), 0x00FF00)) << "the new page under the lifted corner";
    // Well outside the page, where the curl must not draw.
    EXPECT_TRUE(NearRgb(Pixel(8, 8), kBackground));

    ASSERT_TRUE(effect->UpdateCurl(0.75f));
    DrawScene();
    EXPECT_TRUE(Paper(Pixel(22, 20))) << std::hex << Pixel(22, 20) << ": the paper of the folded side";
    EXPECT_TRUE(NearRgb(Pixel(18, 34), 0xFF0000));
    EXPECT_TRUE(NearRgb(Pixel(40, 24), 0x00FF00));
}

TEST_F(PageEffectDrawTest, WithoutItsCaptureImageNothingCurlsAndThePageStaysAsItWas) {
    Pages(false);
    ASSERT_NE(effect, nullptr);
    // Values other than 0, so a point that was reset and not restored would be noticed.
    oldPage.Get()->SetRegistrationPoint(3, 4);
    effect->SetPage(oldPage);
    EXPECT_EQ(effect->GetFrontTexture(), 0);
    EXPECT_FALSE(effect->UpdateCurl(0.5f));
    EXPECT_FLOAT_EQ(oldPage.Get()->GetRegistrationX(), 3.0f);
    EXPECT_FLOAT_EQ(oldPage.Get()->GetRegistrationY(), 4.0f);
    // With the old page hidden, the new one shows at the centre unless the effect paints over it.
    oldPage.Get()->SetVisible(false);
    DrawScene();
    EXPECT_TRUE(NearRgb(Pixel(32, 24), 0x00FF00)) << "the effect draws nothing";
}

}  // namespace
