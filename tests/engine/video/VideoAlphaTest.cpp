// Alpha videos: the pair of a colour and an alpha clip, the alpha-only video over an image's own
// pixels, and the factory's choice between them.

#include <gtest/gtest.h>

#include "engine/video/TheoraAVideo.h"
#include "engine/video/TheoraVideo.h"
#include "engine/video/VideoFactory.h"
#include "tests/engine/video/VideoTestSupport.h"

namespace {

using namespace ZelvEngine;
using namespace ZelvTest;

const Yuv kColour{81, 90, 240};
const std::vector<Yuv> kAlphaSteps = {{66, 128, 128}, {166, 128, 128}, {216, 128, 128}};  // 50, 150, 200

class VideoAlpha : public VideoFixture {
protected:
    void SetUp() override {
        VideoFixture::SetUp();
        Add(u"colour.ogv", WriteTheoraClip(SolidClip({kColour}, 3)));
        Add(u"alpha.ogv", WriteTheoraClip(SolidClip(kAlphaSteps, 3)));
        TheoraClipParams small = SolidClip(kAlphaSteps, 3);
        small.width = small.height = 16;
        Add(u"alpha16.ogv", WriteTheoraClip(small));
    }
    bool Play(IImageSource& video) {
        clock.Step(7);
        return video.Update();
    }
};

TEST_F(VideoAlpha, PairTakesAlphaFromTheSecondVideosLuma) {
    FakeVideoImage image(32, 32, 0);
    aTheoraAVideo video(&image, u"colour.ogv", u"alpha.ogv");
    ASSERT_TRUE(video.Open(false));
    EXPECT_TRUE(video.IsOpen());
    EXPECT_EQ(video.GetWidth(), 32u);
    EXPECT_EQ(video.GetHeight(), 32u);
    const uint32_t rgb = VideoPixel(kColour.y, kColour.u, kColour.v) & 0xFFFFFFu;
    const uint32_t alphas[] = {50, 150, 200};
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Play(video)) << "frame " << i;
        EXPECT_TRUE(PixelNear(image.At(7, 9), alphas[i] << 24 | rgb, 8)) << "frame " << i;
        EXPECT_TRUE(PixelNear(video.Frame()[31 * 32 + 31], alphas[i] << 24 | rgb, 8)) << "frame " << i;
    }
    EXPECT_EQ(image.writes, 3);
    EXPECT_FALSE(Play(video));
    EXPECT_FALSE(video.IsOpen());
}

TEST_F(VideoAlpha, PairNeedsBothVideosOfOneSize) {
    struct Case {
        const char16_t* colour;
        const char16_t* alpha;
    } cases[] = {
        {u"colour.ogv", u"missing.ogv"}, {u"missing.ogv", u"alpha.ogv"}, {u"colour.ogv", u"alpha16.ogv"}};
    for (const Case& c : cases) {
        FakeVideoImage image(32, 32, 0);
        aTheoraAVideo video(&image, c.colour, c.alpha);
        EXPECT_FALSE(video.Open(false));
        EXPECT_FALSE(Play(video));
        EXPECT_EQ(image.writes, 0);
        video.Close();
        EXPECT_FALSE(video.IsOpen());
    }
    // Different sizes close both again.
    aTheoraAVideo mismatched(nullptr, u"colour.ogv", u"alpha16.ogv");
    EXPECT_FALSE(mismatched.Open(false));
    EXPECT_FALSE(mismatched.ColourVideo().IsOpen());
    EXPECT_FALSE(mismatched.AlphaVideo().IsOpen());
}

TEST_F(VideoAlpha, PairLoopsBothVideos) {
    FakeVideoImage image(32, 32, 0);
    aTheoraAVideo video(&image, u"colour.ogv", u"alpha.ogv");
    ASSERT_TRUE(video.Open(true));
    const uint32_t alphas[] = {50, 150, 200};
    for (int i = 0; i < 7; ++i) {
        ASSERT_TRUE(Play(video)) << "update " << i;
        EXPECT_NEAR(Channel(image.At(4, 4), 24), alphas[i % 3], 8) << "update " << i;
    }
}

// Only an alpha video: its luma animates the alpha of the pixels the image already has. The
// image here is wider and shorter than the video, so only the overlap is taken over.
TEST_F(VideoAlpha, AlphaOnlyKeepsTheImagesColours) {
    FakeVideoImage image(40, 24, 0x80112233u);
    image.pixels[5 * 40 + 6] = 0x80445566u;
    std::unique_ptr<IImageSource> video = VideoFactory::Create(u"", u"alpha.ogv", &image);
    ASSERT_TRUE(video->Open(false));
    ASSERT_TRUE(Play(*video));
    EXPECT_TRUE(PixelNear(image.At(0, 0), 50u << 24 | 0x112233u, 6));
    EXPECT_TRUE(PixelNear(image.At(6, 5), 50u << 24 | 0x445566u, 6));
    EXPECT_TRUE(PixelNear(image.At(31, 23), 50u << 24 | 0x112233u, 6));
    // Beyond the video's width the image is left alone.
    EXPECT_EQ(image.At(32, 0), 0x80112233u);
    ASSERT_TRUE(Play(*video));
    EXPECT_TRUE(PixelNear(image.At(6, 5), 150u << 24 | 0x445566u, 6));
}

TEST_F(VideoAlpha, FactoryChoosesBySuppliedNames) {
    FakeVideoImage image(32, 32, 0x00ABCDEFu);
    struct Case {
        const char16_t* colour;
        const char16_t* alpha;
        bool pair;
        const char16_t* file;  // the single video's file
        uint32_t pixel;        // (5, 5) after the first frame, before tolerance
    } cases[] = {
        {u"colour.ogv", u"alpha.ogv", true, nullptr, 50u << 24 | (VideoPixel(81, 90, 240) & 0xFFFFFFu)},
        {u"", u"alpha.ogv", false, u"alpha.ogv", 50u << 24 | 0xABCDEFu},
        {u"colour.ogv", u"", false, u"colour.ogv", VideoPixel(81, 90, 240)},
    };
    for (const Case& c : cases) {
        image.pixels.assign(image.pixels.size(), 0x00ABCDEFu);
        std::unique_ptr<IImageSource> video = VideoFactory::Create(c.colour, c.alpha, &image);
        ASSERT_NE(video, nullptr);
        EXPECT_EQ(dynamic_cast<aTheoraAVideo*>(video.get()) != nullptr, c.pair);
        if (!c.pair) {
            auto* single = dynamic_cast<aTheoraVideo*>(video.get());
            ASSERT_NE(single, nullptr);
            EXPECT_EQ(single->FileName(), c.file);
        }
        EXPECT_FALSE(video->IsOpen()) << "the factory does not open";
        ASSERT_TRUE(video->Open(false));
        ASSERT_TRUE(Play(*video));
        EXPECT_TRUE(PixelNear(image.At(5, 5), c.pixel, 8));
    }
    // Neither name: a video of nothing, which does not open.
    std::unique_ptr<IImageSource> none = VideoFactory::Create(u"", u"", &image);
    EXPECT_FALSE(none->Open(false));
}

}  // namespace
