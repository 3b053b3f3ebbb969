/*
 * Checks the picture decoders against files that the fixtures encode in memory from a pixel
 * function, so the same function also gives the expected pixels. Each decoder takes bytes, a
 * length and size limits, and fills a DecodedImage whose picture sits at the top left of a texture
 * with power-of-two sides. The tests compare layouts and row order, then go on to refusals, size
 * limits, cut and damaged input. The BMP mask is different: it changes the alpha of a picture that
 * has already been decoded.
 */
#include "engine/render/ImageDecoders.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <tuple>
#include <vector>

#include "ImageFixtures.h"

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

// Borrows the string's memory, so the string must stay alive and unchanged while the pointer is in
// use.
const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

// The expected value for formats without alpha: 0x10336699 becomes 0xFF336699.
uint32_t Opaque(uint32_t c) { return c | 0xFF000000u; }

// Every picture pixel equals the pattern, within a tolerance per channel.
void ExpectPicture(const DecodedImage& img, const PixelFn& px, int tolerance = 0, bool alpha = true) {
    // Covers the picture only; tests that care about the padding look at it themselves.
    for (uint32_t y = 0; y < img.Height(); ++y)
        for (uint32_t x = 0; x < img.Width(); ++x) {
            const uint32_t want = px(x, y), got = img.PixelAt(x, y);
            // Shifts 0, 8 and 16 are blue, green and red; 24, the alpha, is reached only when
            // alpha is true.
            for (int shift = 0; shift < (alpha ? 32 : 24); shift += 8) {
                // Both sides become int before the subtraction. Unsigned, 3 - 5 would wrap to a
                // huge number instead of giving -2.
                const int d =
                    static_cast<int>((want >> shift) & 0xFF) - static_cast<int>((got >> shift) & 0xFF);
                // A failed ASSERT leaves only this helper; the calling test carries on.
                ASSERT_LE(std::abs(d), tolerance)
                    << "pixel " << x << "," << y << " want " << std::hex << want << " got " << got;
            }
        }
}

// Four flat quadrants: survives lossy coding, and a flipped or mirrored picture shows.
uint32_t Quadrants(uint32_t x, uint32_t y, uint32_t w, uint32_t h) {
    static const uint32_t colours[4] = {0xFFE01010, 0xFF10E010, 0xFF1010E0, 0xFFE0E0E0};
    // The right half adds 1 and the lower half adds 2. In a 40 x 24 picture, (36, 20) gives index
    // 3, the light grey.
    return colours[(x >= w / 2 ? 1 : 0) + (y >= h / 2 ? 2 : 0)];
}

}  // namespace

TEST(ImageDecoders, TextureSidesArePowersOfTwo) {
    EXPECT_EQ(TextureSideFor(0), 1u);
    EXPECT_EQ(TextureSideFor(1), 1u);
    EXPECT_EQ(TextureSideFor(100), 128u);
    EXPECT_EQ(TextureSideFor(128), 128u);
    EXPECT_EQ(TextureSideFor(4097), 8192u);
    // The next power of two would be 2^32, which does not fit in 32 bits, so 0 reports the
    // failure.
    EXPECT_EQ(TextureSideFor(0x80000001u), 0u);
}

TEST(ImageDecoders, PngPictureSitsTopLeftInItsTexture) {
    const std::string png = MakePng(100, 60, Pattern);
    DecodedImage img;
    ASSERT_TRUE(DecodePng(Bytes(png), png.size(), {}, img));
    EXPECT_EQ(img.Width(), 100u);
    EXPECT_EQ(img.Height(), 60u);
    EXPECT_EQ(img.TextureWidth(), 128u);
    EXPECT_EQ(img.TextureHeight(), 64u);
    // The pitch covers the texture, not the picture: 128 * 4 bytes.
    EXPECT_EQ(img.Pitch(), 512u);
    ExpectPicture(img, Pattern);
    // Bytes in memory are blue, green, red, alpha; the padding stays clear.
    const uint8_t* p = img.Row(59) + 99 * 4;
    EXPECT_EQ(p[0], B(Pattern(99, 59)));
    EXPECT_EQ(p[2], R(Pattern(99, 59)));
    // The first column to the right of the picture and the first row below it.
    EXPECT_EQ(img.PixelAt(100, 0), 0u);
    EXPECT_EQ(img.PixelAt(0, 60), 0u);

    // Into a locked texture whose rows lie further apart.
    std::vector<uint8_t> locked(600 * 64, 0xEE);
    // Whole texture rows of 512 bytes are copied, padding included, and each starts 600 bytes
    // after the one before. The 88 bytes between them belong to the target and must keep their
    // 0xEE.
    img.CopyRowsTo(locked.data(), 600);
    EXPECT_EQ(0, std::memcmp(&locked[600 * 59], img.Row(59), 512));
    EXPECT_EQ(locked[600 * 59 + 512], 0xEE);
}

TEST(ImageDecoders, PngLayouts) {
    struct Case {
        const char* name;
        int colorType, bitDepth;
        bool interlaced, accepted;
    } cases[] = {
        {"rgba8", PNG_COLOR_TYPE_RGBA, 8, false, true},
        {"rgb8 gets opaque alpha", PNG_COLOR_TYPE_RGB, 8, false, true},
        {"interlaced rgb8", PNG_COLOR_TYPE_RGB, 8, true, true},
        {"palette", PNG_COLOR_TYPE_PALETTE, 8, false, false},
        {"grey", PNG_COLOR_TYPE_GRAY, 8, false, false},
        {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false},
        {"rgb16", PNG_COLOR_TYPE_RGB, 16, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string png = MakePng(13, 7, Pattern, c.colorType, c.bitDepth, c.interlaced);
        // Without a real file the refusal cases would pass for the wrong reason.
        ASSERT_FALSE(png.empty());
        DecodedImage img;
        ASSERT_EQ(DecodePng(Bytes(png), png.size(), {}, img), c.accepted);
        if (!c.accepted) {
            // A refused file must not leave a half-filled picture behind.
            EXPECT_TRUE(img.IsEmpty());
            continue;
        }
        // An RGB file has lost the pattern's alpha, so 255 is expected in its place.
        if (c.colorType == PNG_COLOR_TYPE_RGB)
            ExpectPicture(img, [](uint32_t x, uint32_t y) { return Opaque(Pattern(x, y)); });
        else
            ExpectPicture(img, Pattern);
    }
}

TEST(ImageDecoders, TgaRowsTopDownOrBottomUp) {
    // The three id bytes move the pixels from offset 18 to 21; a decoder that ignored them would
    // read shifted colours.
    const std::string tga = MakeTga(5, 3, Pattern, 32, "id!");
    DecodedImage img;
    ASSERT_TRUE(DecodeTga(Bytes(tga), tga.size(), {}, img));
    EXPECT_EQ(img.TextureWidth(), 8u);
    EXPECT_EQ(img.TextureHeight(), 4u);
    ExpectPicture(img, Pattern);
    // The same bytes again: the caller's flag turns the rows over. With three rows, output row 0
    // is the file's row 2.
    ASSERT_TRUE(DecodeTga(Bytes(tga), tga.size(), {}, img, /*bottomUp=*/true));
    ExpectPicture(img, [](uint32_t x, uint32_t y) { return Pattern(x, 2 - y); });
}

TEST(ImageDecoders, TgaRefusals) {
    // Each file breaks one rule. "last row short" lacks a single byte of its 82, and the replaced
    // first byte claims an id of 255 bytes in a file of 22.
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"24 bits", MakeTga(4, 4, Pattern, 24)},
        {"4097 wide", MakeTga(4097, 1, Pattern)},
        {"short header", MakeTga(2, 2, Pattern).substr(0, 17)},
        {"last row short", MakeTga(4, 4, Pattern).substr(0, 18 + 4 * 4 * 4 - 1)},
        {"id longer than the file", std::string("\xFF", 1) + MakeTga(1, 1, Pattern).substr(1)},
        {"zero width", MakeTga(0, 4, Pattern)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage img;
        EXPECT_FALSE(DecodeTga(Bytes(c.file), c.file.size(), {}, img));
        EXPECT_TRUE(img.IsEmpty());
    }
    // The widest accepted row under the default limits, one pixel below the refused 4097.
    const std::string big = MakeTga(4096, 1, [](uint32_t, uint32_t) { return 0u; });
    DecodedImage img;
    EXPECT_TRUE(DecodeTga(Bytes(big), big.size(), {}, img));
}

TEST(ImageDecoders, JpegIsOpaqueAndUpright) {
    auto px = [](uint32_t x, uint32_t y) { return Quadrants(x, y, 40, 24); };
    const std::string jpg = MakeJpeg(40, 24, px);
    DecodedImage img;
    ASSERT_TRUE(DecodeJpeg(Bytes(jpg), jpg.size(), {}, img));
    EXPECT_EQ(img.TextureWidth(), 64u);
    EXPECT_EQ(img.TextureHeight(), 32u);
    // One point in each quadrant, well away from the borders at x = 20 and y = 12, where lossy
    // coding blends the colours. The tolerance of 8 is small beside the differences between
    // quadrants, so a flip or mirror still fails.
    for (auto [x, y] : {std::pair{3u, 3u}, {36u, 3u}, {3u, 20u}, {36u, 20u}}) {
        SCOPED_TRACE(testing::Message() << x << "," << y);
        const uint32_t got = img.PixelAt(x, y), want = px(x, y);
        EXPECT_EQ(A(got), 255);
        EXPECT_NEAR(R(got), R(want), 8);
        EXPECT_NEAR(G(got), G(want), 8);
        EXPECT_NEAR(B(got), B(want), 8);
    }
    // A single component is refused. The image still holds the picture decoded above, so the check
    // after it shows that a failed decode also clears old contents.
    const std::string grey = MakeJpeg(16, 16, Pattern, 1);
    EXPECT_FALSE(DecodeJpeg(Bytes(grey), grey.size(), {}, img));
    EXPECT_TRUE(img.IsEmpty());
}

// Grey files carry the pattern's green channel. Multiplying by 0x010101 copies one byte into all
// three colours, so 0x5A becomes 0x5A5A5A. Alpha comes from the second or fourth band where there
// is one and is 255 otherwise.
TEST(ImageDecoders, Jpeg2000Bands) {
    struct Case {
        const char* name;
        int bands;
        bool codestream;
        PixelFn expected;
    } cases[] = {
        {"rgb", 3, false, [](uint32_t x, uint32_t y) { return Opaque(Pattern(x, y)); }},
        {"rgba", 4, false, Pattern},
        {"rgb codestream", 3, true, [](uint32_t x, uint32_t y) { return Opaque(Pattern(x, y)); }},
        {"grey", 1, false, [](uint32_t x, uint32_t y) { return 0xFF000000u | G(Pattern(x, y)) * 0x010101u; }},
        {"grey alpha", 2, false,
         [](uint32_t x, uint32_t y) {
             return static_cast<uint32_t>(A(Pattern(x, y))) << 24 | G(Pattern(x, y)) * 0x010101u;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string jp2 = MakeJp2(30, 20, Pattern, c.bands, c.codestream);
        ASSERT_FALSE(jp2.empty());
        DecodedImage img;
        ASSERT_EQ(DecodeJpeg2000(Bytes(jp2), jp2.size(), {}, img), Jpeg2000Result::Decoded);
        EXPECT_EQ(img.Width(), 30u);
        EXPECT_EQ(img.TextureWidth(), 32u);
        ExpectPicture(img, c.expected);
        // Row 31 lies below the picture, whose 20 rows sit in a texture of 32. PNG padding, by
        // contrast, is 0.
        EXPECT_EQ(img.PixelAt(31, 31), 0xFFFFFFFFu);  // the padding starts white
    }
}

TEST(ImageDecoders, Jpeg2000SubsampledBandsAreStretched) {
    const std::string jp2 = MakeJp2(9, 7, Pattern, 3, false, 0, /*subsample=*/true);
    ASSERT_FALSE(jp2.empty());
    DecodedImage img;
    ASSERT_EQ(DecodeJpeg2000(Bytes(jp2), jp2.size(), {}, img), Jpeg2000Result::Decoded);
    // Red at full size; green and blue from the half-size band's sample at (x / 2, y / 2).
    ExpectPicture(img, [](uint32_t x, uint32_t y) {
        // The integer division drops the odd part: pixel (5, 3) takes green and blue from (4, 2).
        const uint32_t full = Pattern(x, y), half = Pattern(x / 2 * 2, y / 2 * 2);
        // Red comes from the pixel itself, green and blue from the shared sample, and alpha is 255
        // because three bands hold none.
        return 0xFF000000u | (full & 0xFF0000u) | (half & 0xFFFFu);
    });
}

TEST(ImageDecoders, Jpeg2000BrokenAfterItsHeaderIsBlank) {
    const std::string jp2 = MakeJp2(64, 64, Pattern, 3);
    DecodedImage img;
    // The size is known from the header, but the pixel data ends early. The result is a 64 x 64
    // picture of zeros, alpha included, so it draws as nothing.
    ASSERT_EQ(DecodeJpeg2000(Bytes(jp2), jp2.size() * 2 / 3, {}, img), Jpeg2000Result::Blank);
    EXPECT_EQ(img.Width(), 64u);
    for (auto [x, y] : {std::pair{0u, 0u}, {63u, 63u}, {10u, 40u}}) EXPECT_EQ(img.PixelAt(x, y), 0u);
    // Twenty bytes do not hold a complete header, so there is no size for a blank picture and the
    // earlier one must be cleared.
    EXPECT_EQ(DecodeJpeg2000(Bytes(jp2), 20, {}, img), Jpeg2000Result::Failed);
    EXPECT_TRUE(img.IsEmpty());
}

TEST(ImageDecoders, Jpeg2000TileCountsAreBoundedByTheFile) {
    // Tiled pictures decode.
    const std::string tiled = MakeJp2(40, 24, Pattern, 4, false, 8);
    DecodedImage img;
    ASSERT_EQ(DecodeJpeg2000(Bytes(tiled), tiled.size(), {}, img), Jpeg2000Result::Decoded);
    ExpectPicture(img, Pattern);

    // A header alone asking for 4096 tiles of 16 bands: refused before the decoder allocates
    // structures for all of them.
    auto be16 = [](std::string& s, uint32_t v) {
        s.push_back(static_cast<char>(v >> 8));
        s.push_back(static_cast<char>(v));
    };
    auto be32 = [&](std::string& s, uint32_t v) {
        be16(s, v >> 16);
        be16(s, v & 0xFFFF);
    };
    // Builds the start of a bare codestream: the start marker, then the size segment, whose length
    // is 38 plus 3 bytes per band. After the sizes and offsets each band gets 7 for eight bits and
    // 1, 1 for no subsampling. The zeros at the end are filler, not tile data.
    auto header = [&](uint32_t side, uint32_t tile, uint32_t bands) {
        std::string s = "\xFF\x4F\xFF\x51";
        be16(s, 38 + 3 * bands);
        be16(s, 0);
        for (uint32_t v : {side, side, 0u, 0u, tile, tile, 0u, 0u}) be32(s, v);
        be16(s, bands);
        for (uint32_t i = 0; i < bands; ++i) s += "\x07\x01\x01";
        return s + std::string(64, '\0');
    };
    // 1024 / 16 gives 64 x 64 = 4096 tiles, in a file of only 154 bytes. The other two ask for
    // 1048576 and 4096 tiles from 115 bytes, so a check on picture size alone would let them
    // through.
    for (auto [side, tile, bands] : {std::tuple{1024u, 16u, 16u}, {1024u, 1u, 3u}, {64u, 1u, 3u}}) {
        SCOPED_TRACE(testing::Message() << side << " " << tile << " " << bands);
        const std::string bomb = header(side, tile, bands);
        EXPECT_EQ(DecodeJpeg2000(Bytes(bomb), bomb.size(), {}, img), Jpeg2000Result::Failed);
    }
}

TEST(ImageDecoders, OversizePicturesAreRefused) {
    // The limit applies to each side separately: some files here exceed it in width, the JPEG in
    // height, by one pixel.
    const ImageLimits small{64};
    auto px = [](uint32_t, uint32_t) { return 0xFF336699u; };
    const std::string png = MakePng(65, 2, px), jpg = MakeJpeg(2, 65, px), jp2 = MakeJp2(65, 4, px),
                      tga = MakeTga(65, 1, px);
    DecodedImage img;
    EXPECT_FALSE(DecodePng(Bytes(png), png.size(), small, img));
    EXPECT_FALSE(DecodeJpeg(Bytes(jpg), jpg.size(), small, img));
    EXPECT_EQ(DecodeJpeg2000(Bytes(jp2), jp2.size(), small, img), Jpeg2000Result::Failed);
    EXPECT_FALSE(DecodeTga(Bytes(tga), tga.size(), small, img));
    // 64 itself fits.
    const std::string fits = MakePng(64, 64, px);
    // The limit is inclusive, for both sides at once.
    EXPECT_TRUE(DecodePng(Bytes(fits), fits.size(), small, img));
}

// Every prefix of each file and a spread of damaged bytes must fail or decode without a fault;
// prefixes that cut the pixel data must fail (JPEG 2000 may give a blank picture instead).
TEST(ImageDecoders, TruncatedAndDamagedFilesFailCleanly) {
    const std::string png = MakePng(20, 12, Pattern), jpg = MakeJpeg(20, 12, Pattern),
                      jp2 = MakeJp2(20, 12, Pattern, 4), tga = MakeTga(20, 12, Pattern),
                      progressive = MakeJpeg(20, 12, Pattern, 3, true);
    DecodedImage img;
    // Adding to n rather than subtracting from size() keeps the unsigned comparison from wrapping
    // on an empty file.
    for (size_t n = 0; n + 1 < png.size(); ++n)
        ASSERT_FALSE(DecodePng(Bytes(png), n, {}, img)) << "png prefix " << n;
    for (const std::string* file : {&jpg, &progressive})
        for (size_t n = 0; n + 2 < file->size(); ++n)  // the last two bytes are the end marker
            ASSERT_FALSE(DecodeJpeg(Bytes(*file), n, {}, img)) << "jpeg prefix " << n;
    // Proves that the progressive file is good when complete, so the failures above come from the
    // cut and not from its coding.
    ASSERT_TRUE(DecodeJpeg(Bytes(progressive), progressive.size(), {}, img));
    for (size_t n = 0; n < tga.size(); ++n)
        ASSERT_FALSE(DecodeTga(Bytes(tga), n, {}, img)) << "tga prefix " << n;
    // Blank and Failed are both acceptable here; only a claim of a full picture is wrong.
    for (size_t n = 0; n + 2 < jp2.size(); ++n)
        ASSERT_NE(DecodeJpeg2000(Bytes(jp2), n, {}, img), Jpeg2000Result::Decoded) << "jp2 prefix " << n;

    for (const std::string* file : {&png, &jpg, &progressive, &jp2, &tga}) {
        for (size_t i = 0; i < file->size(); i += 3) {
            std::string bad = *file;
            // XOR with a nonzero value changes the byte whatever it was, so no round repeats the
            // intact file.
            bad[i] = static_cast<char>(bad[i] ^ 0x5A);
            // Every damaged file goes through all four decoders, so each also meets foreign
            // formats. The results are ignored, since a changed pixel byte may well decode; what
            // counts is that the calls return.
            DecodePng(Bytes(bad), bad.size(), {}, img);
            DecodeJpeg(Bytes(bad), bad.size(), {}, img);
            DecodeJpeg2000(Bytes(bad), bad.size(), {}, img);
            DecodeTga(Bytes(bad), bad.size(), {}, img);
        }
    }
    // A null pointer with length 0 must be refused before any byte is read.
    EXPECT_FALSE(DecodePng(nullptr, 0, {}, img));
    EXPECT_FALSE(DecodeJpeg(nullptr, 0, {}, img));
    EXPECT_EQ(DecodeJpeg2000(nullptr, 0, {}, img), Jpeg2000Result::Failed);
}

TEST(ImageDecoders, BmpMaskBecomesAlphaBottomUp) {
    const std::string png = MakePng(6, 3, Pattern, PNG_COLOR_TYPE_RGB);  // texture 8 x 4
    // Gives each texel its own value, for instance 37 at (5, 2), so swapped rows or columns cannot
    // go unnoticed.
    auto mask = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(y * 16 + x); };
    DecodedImage img;
    ASSERT_TRUE(DecodePng(Bytes(png), png.size(), {}, img));
    // The mask has the texture's size, 8 x 4, not the picture's 6 x 3.
    const std::string bmp = MakeBmp8(8, 4, mask);
    ASSERT_TRUE(ApplyBmpAlphaMask(Bytes(bmp), bmp.size(), img));
    // Runs over the whole texture: the padding receives mask alpha too.
    for (uint32_t y = 0; y < 4; ++y)
        for (uint32_t x = 0; x < 8; ++x) ASSERT_EQ(A(img.PixelAt(x, y)), mask(x, y)) << x << "," << y;
    EXPECT_EQ(img.PixelAt(2, 1) & 0xFFFFFFu, Pattern(2, 1) & 0xFFFFFFu);  // colour untouched
}

TEST(ImageDecoders, BmpMaskRefusals) {
    auto mask = [](uint32_t, uint32_t) { return uint8_t{7}; };
    const std::string good = MakeBmp8(8, 4, mask);
    std::string smallFileSize = good;
    // Offset 2 is the low byte of the file size in the BMP header. The rows are all present, but
    // the header now claims fewer bytes than they need.
    smallFileSize[2] = static_cast<char>(smallFileSize[2] - 1);
    struct Case {
        const char* name;
        std::string file;
    } cases[] = {
        {"picture size, not texture size", MakeBmp8(6, 3, mask)},
        {"24 bits", MakeBmp8(8, 4, mask, 24)},
        {"not BM", "XY" + good.substr(2)},
        {"shorter than 54 bytes", good.substr(0, 53)},
        {"rows cut short", good.substr(0, good.size() - 1)},
        {"header size smaller than the rows", smallFileSize},
    };
    const std::string png = MakePng(6, 3, Pattern);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DecodedImage img;
        // Decoded afresh for each case, so a mask wrongly applied in one cannot affect the next.
        ASSERT_TRUE(DecodePng(Bytes(png), png.size(), {}, img));
        EXPECT_FALSE(ApplyBmpAlphaMask(Bytes(c.file), c.file.size(), img));
        // A refused mask must leave every pixel as it was, alpha included; a partly applied one
        // would show here.
        ExpectPicture(img, Pattern);
    }
}
