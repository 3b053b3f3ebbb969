// The frame scaled on the CPU: the sampling rule of bilinear filtering, and a part scaled alone
// showing what scaling the whole frame shows there.

#include "platform/gpu/FrameScaler.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

namespace {

using platform::gpu::FramePixelsFor;
using platform::gpu::FramePlacement;
using platform::gpu::Rect;
using platform::gpu::ScaleFramePart;

// The window pixels of `part`, made from exactly the frame's pixels FramePixelsFor names (a copy
// of just those, so that a read outside them is a read outside the buffer).
void ScalePart(const FramePlacement& p, const std::vector<uint32_t>& frame, const Rect& part,
               std::vector<uint32_t>& window, int windowWidth, bool swap = false) {
    const Rect from = FramePixelsFor(p, part);
    ASSERT_GE(from.left, 0);
    ASSERT_GE(from.top, 0);
    ASSERT_LE(from.right, p.frameWidth);
    ASSERT_LE(from.bottom, p.frameHeight);
    ASSERT_LT(from.left, from.right);
    ASSERT_LT(from.top, from.bottom);
    std::vector<uint32_t> source;
    for (int y = from.top; y < from.bottom; ++y)
        for (int x = from.left; x < from.right; ++x) source.push_back(frame[size_t(y * p.frameWidth + x)]);
    ScaleFramePart(p, part, source.data(), size_t(from.right - from.left), window.data(), size_t(windowWidth),
                   swap);
}

// Across a row of two texels, black then white, and down a column of the same.
TEST(FrameScalerTest, SamplesAtPixelCentresAndClampsAtTheEdges) {
    struct Case {
        int frameWidth, frameHeight, placedWidth, placedHeight;
        std::vector<uint8_t> expected;  // the blue channel along the placed row or column
    };
    const Case cases[] = {
        // Doubled: centres at -1/4, 1/4, 3/4 and 5/4 of a texel.
        {2, 1, 4, 1, {0, 64, 191, 255}},
        {1, 2, 1, 4, {0, 64, 191, 255}},
        // 1:1 is a copy.
        {2, 1, 2, 1, {0, 255}},
        // Halved: the one pixel's centre lies between the texels.
        {2, 1, 1, 1, {128}},
        // Five times: centres at -0.4, -0.2, 0, 0.2, 0.4, ... of a texel.
        {2, 1, 10, 1, {0, 0, 0, 51, 102, 153, 204, 255, 255, 255}},
    };
    for (const Case& c : cases) {
        const std::vector<uint32_t> frame = {0xff000000u, 0xffffffffu};
        const FramePlacement p{c.frameWidth, c.frameHeight,
                               Rect{1, 2, 1 + c.placedWidth, 2 + c.placedHeight}};
        const int windowWidth = c.placedWidth + 2;
        std::vector<uint32_t> window(size_t(windowWidth * (c.placedHeight + 4)), 0x12345678u);
        ScalePart(p, frame, p.at, window, windowWidth);
        std::vector<uint8_t> got;
        for (int y = p.at.top; y < p.at.bottom; ++y)
            for (int x = p.at.left; x < p.at.right; ++x) {
                const uint32_t px = window[size_t(y * windowWidth + x)];
                EXPECT_EQ(px >> 24, 0xffu);
                EXPECT_EQ((px >> 16) & 0xff, px & 0xff);  // all channels alike
                got.push_back(uint8_t(px & 0xff));
            }
        EXPECT_EQ(got, c.expected) << c.frameWidth << "x" << c.frameHeight << " to " << c.placedWidth << "x"
                                   << c.placedHeight;
        EXPECT_EQ(window[0], 0x12345678u);  // outside the part: untouched
    }
}

uint32_t SwapFirstAndThird(uint32_t px) {
    return (px & 0xff00ff00u) | (px >> 16 & 0xffu) | (px & 0xffu) << 16;
}

// Any part, scaled alone, gives exactly the pixels that scaling the whole frame gives there; a
// frame of the other channel order, scaled with the swap, gives them too.
TEST(FrameScalerTest, APartShowsWhatTheWholeShowsThere) {
    struct Case {
        int frameWidth, frameHeight;
        Rect at;
        int windowWidth, windowHeight;
    };
    const Case cases[] = {
        {64, 48, Rect{0, 2, 80, 62}, 80, 64},    // 1.25 times, bars above and below
        {64, 48, Rect{5, 0, 105, 75}, 110, 75},  // 1.5625 times, bars left and right
        {40, 30, Rect{0, 0, 32, 24}, 32, 24},    // made smaller
        {7, 5, Rect{3, 1, 22, 14}, 25, 15},      // odd sizes
        {16, 16, Rect{0, 0, 16, 16}, 16, 16},    // 1:1
    };
    std::mt19937 random(7);
    for (const Case& c : cases) {
        std::vector<uint32_t> frame(size_t(c.frameWidth * c.frameHeight));
        for (uint32_t& px : frame) px = uint32_t(random());
        const FramePlacement p{c.frameWidth, c.frameHeight, c.at};
        std::vector<uint32_t> whole(size_t(c.windowWidth * c.windowHeight), 0);
        ScalePart(p, frame, c.at, whole, c.windowWidth);
        std::vector<uint32_t> swappedFrame(frame.size()), swapped(whole.size(), 0);
        std::transform(frame.begin(), frame.end(), swappedFrame.begin(), SwapFirstAndThird);
        ScalePart(p, swappedFrame, c.at, swapped, c.windowWidth, true);
        ASSERT_TRUE(swapped == whole);
        const Rect parts[] = {
            {c.at.left, c.at.top, c.at.left + 1, c.at.top + 1},          // a corner pixel
            {c.at.right - 3, c.at.bottom - 2, c.at.right, c.at.bottom},  // the far corner
            {c.at.left + 2, c.at.top + 1, c.at.left + 9, c.at.bottom},   // a band, edge to edge
            {c.at.left + (c.at.right - c.at.left) / 3, c.at.top + (c.at.bottom - c.at.top) / 3,
             (c.at.left + c.at.right) / 2 + 1, (c.at.top + c.at.bottom) / 2 + 1},  // inside
        };
        for (const Rect& part : parts) {
            std::vector<uint32_t> window(whole.size(), 0);
            ScalePart(p, frame, part, window, c.windowWidth);
            for (int y = 0; y < c.windowHeight; ++y)
                for (int x = 0; x < c.windowWidth; ++x) {
                    const bool in = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
                    ASSERT_EQ(window[size_t(y * c.windowWidth + x)],
                              in ? whole[size_t(y * c.windowWidth + x)] : 0u)
                        << "pixel " << x << "," << y << " of part " << part.left << "," << part.top;
                }
        }
    }
}

}  // namespace
