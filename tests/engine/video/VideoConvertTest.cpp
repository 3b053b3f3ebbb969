// The YCbCr conversion tables and converters, on hand-made planes.

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "engine/video/VideoConvert.h"

namespace {

using namespace ZelvEngine;

TEST(VideoConvert, LumaIsOffsetNotScaled) {
    struct Case {
        uint8_t y;
        uint8_t expected;
    } cases[] = {{0, 0}, {15, 0}, {16, 0}, {17, 1}, {128, 112}, {235, 219}, {255, 239}};
    for (const Case& c : cases) {
        EXPECT_EQ(VideoLuma(c.y), c.expected) << "Y " << int(c.y);
        EXPECT_EQ(VideoPixel(c.y, 128, 128), 0xFF000000u | c.expected * 0x010101u) << "Y " << int(c.y);
    }
}

TEST(VideoConvert, ChromaTables) {
    const VideoChromaTables& t = GetVideoChromaTables();
    EXPECT_EQ(t.rV[128], 0);
    EXPECT_EQ(t.bU[128], 0);
    EXPECT_EQ(t.gU[128], 0);
    EXPECT_EQ(t.gV[128], 0);
    // Negative entries round towards minus infinity (arithmetic shift).
    EXPECT_EQ(t.bU[90], -66);
    EXPECT_EQ(t.gU[90], -13);
    EXPECT_EQ(t.gV[240], 78);
    EXPECT_EQ(t.rV[240], 194);
    EXPECT_EQ(t.rV[0], -222);
    // Y 81, Cb 90, Cr 240: red, with blue clamped at 0 and red at 255.
    EXPECT_EQ(VideoPixel(81, 90, 240), 0xFFFF0000u);
}

// A 4 x 2 picture at (2, 1) of an 8 x 4 frame, 4:2:0, luma counting up, the chroma samples
// telling their own column and row apart.
struct Planes {
    std::vector<uint8_t> y, u, v;
    VideoPicture picture;
    Planes() : y(8 * 4), u(4 * 2, 128), v(4 * 2, 128) {
        for (size_t i = 0; i < y.size(); ++i) y[i] = static_cast<uint8_t>(20 + i);
        u[1 * 4 + 1] = 200;  // the sample under picture pixels (0..1, 0) ... frame (2..3, 1)
        v[1 * 4 + 2] = 60;   // under frame columns 4..5 of row 2..3
        picture.planes[0] = {y.data(), 8, 8, 4};
        picture.planes[1] = {u.data(), 4, 4, 2};
        picture.planes[2] = {v.data(), 4, 4, 2};
        picture.picX = 2;
        picture.picY = 1;
        picture.width = 4;
        picture.height = 2;
    }
};

TEST(VideoConvert, ColourUsesPictureOffsetAndChromaOfEachBlock) {
    Planes p;
    std::vector<uint32_t> out(8, 0);
    ASSERT_TRUE(ConvertVideoColour(p.picture, out.data()));
    // Row 0 of the picture is frame row 1: chroma row 0; row 1 is frame row 2: chroma row 1.
    EXPECT_EQ(out[0], VideoPixel(p.y[1 * 8 + 2], 128, 128));
    EXPECT_EQ(out[4 + 0], VideoPixel(p.y[2 * 8 + 2], 200, 128));
    EXPECT_EQ(out[4 + 1], VideoPixel(p.y[2 * 8 + 3], 200, 128));
    EXPECT_EQ(out[4 + 2], VideoPixel(p.y[2 * 8 + 4], 128, 60));
    EXPECT_EQ(out[4 + 3], VideoPixel(p.y[2 * 8 + 5], 128, 60));
}

TEST(VideoConvert, BottomUpPlanes) {
    Planes p;
    // The same frame stored bottom-up: row 0 at the end, negative strides.
    std::vector<uint8_t> y(p.y.size()), u(p.u.size()), v(p.v.size());
    for (int r = 0; r < 4; ++r) std::copy_n(p.y.begin() + r * 8, 8, y.begin() + (3 - r) * 8);
    for (int r = 0; r < 2; ++r) {
        std::copy_n(p.u.begin() + r * 4, 4, u.begin() + (1 - r) * 4);
        std::copy_n(p.v.begin() + r * 4, 4, v.begin() + (1 - r) * 4);
    }
    VideoPicture flipped = p.picture;
    flipped.planes[0] = {y.data() + 3 * 8, -8, 8, 4};
    flipped.planes[1] = {u.data() + 4, -4, 4, 2};
    flipped.planes[2] = {v.data() + 4, -4, 4, 2};
    std::vector<uint32_t> a(8), b(8);
    ASSERT_TRUE(ConvertVideoColour(p.picture, a.data()));
    ASSERT_TRUE(ConvertVideoColour(flipped, b.data()));
    EXPECT_EQ(a, b);
}

TEST(VideoConvert, LumaOnlyGreyOrAlpha) {
    Planes p;
    std::vector<uint32_t> grey(8, 0), alpha(8, 0x00123456u);
    ASSERT_TRUE(ConvertVideoLuma(p.picture, false, grey.data()));
    ASSERT_TRUE(ConvertVideoLuma(p.picture, true, alpha.data()));
    const uint32_t n = VideoLuma(p.y[1 * 8 + 2]);
    EXPECT_EQ(grey[0], 0xFF000000u | n * 0x010101u);
    EXPECT_EQ(alpha[0], n << 24 | 0x123456u);
}

TEST(VideoConvert, PictureOutsideItsPlanesIsRefused) {
    struct Case {
        const char* name;
        void (*damage)(VideoPicture&);
    } cases[] = {
        {"wider than the luma plane", [](VideoPicture& p) { p.width = 7; }},
        {"lower than the luma plane", [](VideoPicture& p) { p.picY = 3; }},
        {"chroma plane too small", [](VideoPicture& p) { p.planes[1].width = 2; }},
        {"chroma plane too short", [](VideoPicture& p) { p.planes[2].height = 1; }},
        {"stride shorter than a row", [](VideoPicture& p) { p.planes[0].stride = 4; }},
        {"empty picture", [](VideoPicture& p) { p.width = 0; }},
        {"missing plane", [](VideoPicture& p) { p.planes[1].data = nullptr; }},
    };
    for (const Case& c : cases) {
        Planes p;
        c.damage(p.picture);
        std::vector<uint32_t> out(64, 7);
        EXPECT_FALSE(ConvertVideoColour(p.picture, out.data())) << c.name;
        EXPECT_EQ(out[0], 7u) << c.name;
    }
}

}  // namespace
