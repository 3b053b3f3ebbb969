#include "platform/os/WindowGeometry.h"

#include <gtest/gtest.h>

namespace platform::os {
namespace {

void ExpectRect(const Rect& r, int l, int t, int rr, int b) {
    EXPECT_EQ(r.left, l);
    EXPECT_EQ(r.top, t);
    EXPECT_EQ(r.right, rr);
    EXPECT_EQ(r.bottom, b);
}

TEST(WindowGeometryTest, FitFrameLetterboxesOrFills) {
    // clang-format off
    struct Case { int ow, oh, fw, fh, l, t, r, b; } cases[] = {
        {1024, 768, 1024, 768, 0, 0, 1024, 768},   // windowed: the whole client
        {2048, 1536, 1024, 768, 0, 0, 2048, 1536}, // high-DPI drawable
        {1920, 1080, 1024, 768, 240, 0, 1680, 1080},  // wide desktop: bars left and right
        {1280, 1024, 1024, 768, 0, 32, 1280, 992},    // 5:4 desktop: bars above and below
        {800, 600, 1024, 768, 0, 0, 800, 600},        // smaller: scaled down
        {1366, 768, 1024, 768, 171, 0, 1195, 768},    // odd bar: the spare pixel goes right
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.ow << "x" << c.oh);
        ExpectRect(FitFrame(c.ow, c.oh, c.fw, c.fh), c.l, c.t, c.r, c.b);
    }
    ExpectRect(FitFrame(0, 768, 1024, 768), 0, 0, 0, 0);
    ExpectRect(FitFrame(1024, 768, 0, 768), 0, 0, 0, 0);
}

TEST(WindowGeometryTest, FrameMappingRoundTripsAndKeepsBarsOutside) {
    const Rect fit = FitFrame(1920, 1080, 1024, 768);
    for (int fx : {0, 1, 511, 512, 1000, 1023}) {
        for (int fy : {0, 1, 383, 767}) {
            int x = 0, y = 0, bx = 0, by = 0;
            FrameToOuter(fit, 1024, 768, fx, fy, x, y);
            OuterToFrame(fit, 1024, 768, x, y, bx, by);
            EXPECT_EQ(bx, fx);
            EXPECT_EQ(by, fy);
        }
    }
    int fx = 0, fy = 0;
    OuterToFrame(fit, 1024, 768, 0, 0, fx, fy);
    EXPECT_LT(fx, 0);
    OuterToFrame(fit, 1024, 768, 1919, 1079, fx, fy);
    EXPECT_GE(fx, 1024);
    EXPECT_EQ(fy, 767);
    // Without a fit (minimised window) points pass unchanged.
    OuterToFrame(Rect{}, 1024, 768, 33, 44, fx, fy);
    EXPECT_EQ(fx, 33);
    EXPECT_EQ(fy, 44);
}

TEST(WindowGeometryTest, PickMonitorTakesTheLargestShareElseTheNearest) {
    std::vector<MonitorInfo> monitors(2);
    monitors[0].monitor = Rect{0, 0, 1920, 1080};
    monitors[0].primary = true;
    monitors[1].monitor = Rect{1920, 0, 3200, 1024};
    EXPECT_EQ(PickMonitor(Rect{100, 100, 1124, 868}, monitors), 0);
    EXPECT_EQ(PickMonitor(Rect{1800, 100, 2824, 868}, monitors), 1);  // mostly on the right
    EXPECT_EQ(PickMonitor(Rect{-5000, 0, -3976, 768}, monitors), 0);  // off every monitor
    EXPECT_EQ(PickMonitor(Rect{4000, 2000, 5024, 2768}, monitors), 1);
    EXPECT_EQ(PickMonitor(Rect{0, 0, 10, 10}, {}), -1);
}

TEST(WindowGeometryTest, CursorCounterShowsWhileNotNegative) {
    CursorCounter c;
    EXPECT_TRUE(c.Visible());
    EXPECT_EQ(c.Change(false), -1);
    EXPECT_EQ(c.Change(false), -2);
    EXPECT_FALSE(c.Visible());
    EXPECT_EQ(c.Change(true), -1);
    EXPECT_FALSE(c.Visible());  // one show does not undo two hides
    EXPECT_EQ(c.Change(true), 0);
    EXPECT_TRUE(c.Visible());
    EXPECT_EQ(c.Change(true), 1);
    EXPECT_TRUE(c.Visible());
}

}  // namespace
}  // namespace platform::os
