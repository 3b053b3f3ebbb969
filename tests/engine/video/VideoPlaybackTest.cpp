// Playing generated Theora clips: frame colours, picture offsets, timing against the fixed
// steps, looping and the end of a clip.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/video/TheoraVideo.h"
#include "engine/video/VideoConvert.h"
#include "tests/engine/video/VideoTestSupport.h"

namespace {

using namespace ZelvEngine;
using namespace ZelvTest;

constexpr int kTolerance = 8;

const Yuv kQuadrants[4] = {{81, 90, 240}, {145, 54, 34}, {41, 240, 110}, {170, 166, 16}};

uint32_t Expected(Yuv c) { return VideoPixel(c.y, c.u, c.v); }

class VideoPlayback : public VideoFixture {
protected:
    // One step more than the frame period of a 10 fps clip: every update is due.
    bool Play(IImageSource& video) {
        clock.Step(7);
        return video.Update();
    }
};

TEST_F(VideoPlayback, ChromaLayoutsDecodeToTheirColours) {
    struct Case {
        const char* name;
        th_pixel_fmt format;
    } cases[] = {{"4:2:0", TH_PF_420}, {"4:2:2", TH_PF_422}, {"4:4:4", TH_PF_444}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TheoraClipParams params;
        params.format = c.format;
        params.frames = 1;
        params.pixel = [](uint32_t, int x, int y) { return kQuadrants[(x >= 16) + 2 * (y >= 16)]; };
        const std::string clip = WriteTheoraClip(params);
        ASSERT_FALSE(clip.empty());
        Add(u"quad.ogv", clip);

        FakeVideoImage image(32, 32, 0);
        aTheoraVideo video(&image, u"quad.ogv", false);
        ASSERT_TRUE(video.Open(false));
        EXPECT_EQ(video.GetWidth(), 32u);
        EXPECT_EQ(video.GetHeight(), 32u);
        ASSERT_TRUE(video.Update());
        EXPECT_EQ(image.writes, 1);
        // Probes near the inner edges catch a chroma sample taken from the wrong block.
        const struct {
            uint32_t x, y;
            int quadrant;
        } probes[] = {{2, 2, 0},   {13, 13, 0}, {18, 13, 1}, {29, 2, 1},
                      {13, 18, 2}, {2, 29, 2},  {18, 18, 3}, {29, 29, 3}};
        for (const auto& p : probes) {
            EXPECT_TRUE(PixelNear(image.At(p.x, p.y), Expected(kQuadrants[p.quadrant]), kTolerance))
                << "at " << p.x << "," << p.y;
        }
    }
}

TEST_F(VideoPlayback, PictureOffsetCropsTheCodedFrame) {
    TheoraClipParams params;
    params.width = 20;
    params.height = 12;
    params.picX = 6;
    params.picY = 2;
    params.frames = 1;
    const Yuv padding{41, 240, 110};
    params.pixel = [&](uint32_t, int x, int y) {
        if (x < 0 || y < 0 || x >= 20 || y >= 12) return padding;
        return kQuadrants[x >= 10 ? 1 : 0];
    };
    Add(u"offset.ogv", WriteTheoraClip(params));
    FakeVideoImage image(32, 32, 0);
    aTheoraVideo video(&image, u"offset.ogv", false);
    ASSERT_TRUE(video.Open(false));
    EXPECT_EQ(video.GetWidth(), 20u);
    EXPECT_EQ(video.GetHeight(), 12u);
    ASSERT_TRUE(video.Update());
    EXPECT_TRUE(PixelNear(image.At(0, 0), Expected(kQuadrants[0]), kTolerance));
    EXPECT_TRUE(PixelNear(image.At(7, 11), Expected(kQuadrants[0]), kTolerance));
    EXPECT_TRUE(PixelNear(image.At(12, 0), Expected(kQuadrants[1]), kTolerance));
    EXPECT_TRUE(PixelNear(image.At(19, 11), Expected(kQuadrants[1]), kTolerance));
    // Only the picture is written: the image outside it stays as it was.
    EXPECT_EQ(image.At(20, 0), 0u);
    EXPECT_EQ(image.At(0, 12), 0u);
}

TEST_F(VideoPlayback, LumaOnlyGivesGrey) {
    Add(u"grey.ogv", WriteTheoraClip(SolidClip({{235, 128, 128}}, 1)));
    FakeVideoImage image(32, 32, 0);
    aTheoraVideo video(&image, u"grey.ogv", true, false);
    ASSERT_TRUE(video.Open(false));
    ASSERT_TRUE(video.Update());
    EXPECT_TRUE(PixelNear(image.At(5, 5), 0xFFDBDBDBu, 2));  // 235 - 16 = 219, not scaled
}

// 25 frames a second drawn on every fixed step of 1/60 s.
TEST_F(VideoPlayback, FrameTimingFollowsTheFixedSteps) {
    Add(u"clip.ogv", WriteTheoraClip(SolidClip({{100, 128, 128}}, 40, 25)));
    aTheoraVideo video(nullptr, u"clip.ogv", false);
    ASSERT_TRUE(video.Open(false));
    EXPECT_DOUBLE_EQ(video.FrameDuration(), 0.04);
    ASSERT_TRUE(video.Update()) << "the first frame is due at once";
    std::vector<int> frameSteps;
    for (int step = 1; step <= 59; ++step) {
        clock.Step();
        if (video.Update()) frameSteps.push_back(step);
    }
    // Frames due at 40, 80, ... 960 ms: 24 more within 59 steps (983 ms).
    ASSERT_EQ(frameSteps.size(), 24u);
    for (size_t i = 1; i < frameSteps.size(); ++i) {
        const int gap = frameSteps[i] - frameSteps[i - 1];
        EXPECT_TRUE(gap == 2 || gap == 3) << "gap " << gap << " before step " << frameSteps[i];
    }
}

TEST_F(VideoPlayback, LateUpdateMakesOneFrameAndSkipsMissedPeriods) {
    Add(u"clip.ogv", WriteTheoraClip(SolidClip({{100, 128, 128}}, 10, 25)));
    aTheoraVideo video(nullptr, u"clip.ogv", false);
    ASSERT_TRUE(video.Open(false));
    ASSERT_TRUE(video.Update());  // at 0 ms
    EXPECT_DOUBLE_EQ(video.NextFrameTime(), 40.0);
    clock.Step(8);  // 133 ms: 93 ms late, two periods missed
    EXPECT_TRUE(video.Update());
    EXPECT_NEAR(video.NextFrameTime(), 160.0, 1e-9);
    EXPECT_FALSE(video.Update()) << "one frame per update, whatever the delay";
    clock.Step();  // 150 ms
    EXPECT_FALSE(video.Update());
    clock.Step();  // 167 ms
    EXPECT_TRUE(video.Update());
}

const std::vector<Yuv> kThreeGreys = {{40, 128, 128}, {120, 128, 128}, {200, 128, 128}};

uint32_t Grey(const Yuv& c) { return 0xFF000000u | VideoLuma(c.y) * 0x010101u; }

TEST_F(VideoPlayback, EndOfClipClosesAndKeepsTheLastFrame) {
    Add(u"three.ogv", WriteTheoraClip(SolidClip(kThreeGreys, 3)));
    FakeVideoImage image(32, 32, 0);
    aTheoraVideo video(&image, u"three.ogv", false);
    ASSERT_TRUE(video.Open(false));
    for (int i = 0; i < 3; ++i) {
        ASSERT_TRUE(Play(video)) << "frame " << i;
        EXPECT_TRUE(PixelNear(image.At(3, 3), Grey(kThreeGreys[i]), 3)) << "frame " << i;
    }
    EXPECT_TRUE(video.IsOpen());
    EXPECT_FALSE(Play(video));
    EXPECT_FALSE(video.IsOpen());
    EXPECT_EQ(image.writes, 3);
    EXPECT_TRUE(PixelNear(image.At(3, 3), Grey(kThreeGreys[2]), 3));
    EXPECT_FALSE(Play(video));

    // Opening again plays from the start.
    ASSERT_TRUE(video.Open(false));
    ASSERT_TRUE(Play(video));
    EXPECT_TRUE(PixelNear(image.At(3, 3), Grey(kThreeGreys[0]), 3));
}

TEST_F(VideoPlayback, LoopingContinuesFromTheFirstFrame) {
    Add(u"three.ogv", WriteTheoraClip(SolidClip(kThreeGreys, 3)));
    FakeVideoImage image(32, 32, 0);
    aTheoraVideo video(&image, u"three.ogv", false);
    ASSERT_TRUE(video.Open(true));
    for (int i = 0; i < 8; ++i) {
        ASSERT_TRUE(Play(video)) << "update " << i;
        EXPECT_TRUE(PixelNear(image.At(30, 30), Grey(kThreeGreys[i % 3]), 3)) << "update " << i;
    }
    EXPECT_TRUE(video.IsOpen());
    EXPECT_EQ(image.writes, 8);
}

TEST_F(VideoPlayback, NotDueBeforeTheClockMoves) {
    Add(u"three.ogv", WriteTheoraClip(SolidClip(kThreeGreys, 3)));
    aTheoraVideo video(nullptr, u"three.ogv", false);
    ASSERT_TRUE(video.Open(false));
    EXPECT_TRUE(video.Update());
    EXPECT_FALSE(video.Update());
    clock.Step(5);  // 83 ms of a 100 ms period
    EXPECT_FALSE(video.Update());
    clock.Step();
    EXPECT_TRUE(video.Update());
    video.Close();
    EXPECT_FALSE(video.IsOpen());
    clock.Step(7);
    EXPECT_FALSE(video.Update());
}

}  // namespace
