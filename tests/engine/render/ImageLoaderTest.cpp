/*
 * Checks which file ImageLoader picks for an image name, how it joins a BMP mask to the picture,
 * and when it calls a result cacheable. The fixture registers a memory source over the `content`
 * map, so a test puts encoded files there and then calls the loader. Most pictures are of one flat
 * colour that differs by file format, so the decoded colour tells which file was used.
 */
#include "engine/render/ImageLoader.h"

#include <gtest/gtest.h>

#include <map>

#include "ImageFixtures.h"
#include "engine/files/FileManager.h"
#include "support/MemorySource.h"

using namespace ZelvEngine;
using namespace ZelvTest;

namespace {

constexpr uint32_t kPngColour = 0xFFC00000, kJpgColour = 0xFF00C000, kJp2Colour = 0xFF0000C0,
                   kTgaColour = 0xFFC0C0C0;

PixelFn Flat(uint32_t c) {
    return [c](uint32_t, uint32_t) { return c; };
}

// Which file a picture came from, by its flat colour (JPEG within a tolerance).
uint32_t SourceColour(const DecodedImage& img) {
    const uint32_t c = img.PixelAt(1, 1);
    // Any two of these colours differ by 0xC0 in at least one channel, far beyond the tolerance of
    // 6, so at most one can match. Alpha is not compared.
    for (uint32_t want : {kPngColour, kJpgColour, kJp2Colour, kTgaColour}) {
        bool near = true;
        for (int s = 0; s < 24; s += 8)
            near = near && std::abs(int((c >> s) & 0xFF) - int((want >> s) & 0xFF)) <= 6;
        if (near) return want;
    }
    // An unknown colour is returned as it is, so a failed comparison shows what was decoded.
    return c;
}

class ImageLoaderTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(files.AddSource(new MemorySource(&content))); }

    // The order matters: the loader points to `files` and the source points to `content`. Members
    // are destroyed in reverse, so each outlives its user.
    std::map<WString, std::string> content;
    FileManager files;
    ImageLoader loader{&files, nullptr};
};

}  // namespace

TEST_F(ImageLoaderTest, DecoderChoice) {
    const std::string png = MakePng(8, 8, Flat(kPngColour)), jpg = MakeJpeg(8, 8, Flat(kJpgColour)),
                      jp2 = MakeJp2(8, 8, Flat(kJp2Colour)), tga = MakeTga(8, 8, Flat(kTgaColour)),
                      bmp = MakeBmp8(8, 8, [](uint32_t, uint32_t) { return uint8_t{255}; });
    // clang-format off
    struct Case {
        const char* name;
        std::map<WString, std::string> files;
        WString image;
        ImageLoadResult result;
        uint32_t colour;
    } cases[] = {
        {"png", {{u"a.png", png}}, u"a.png", ImageLoadResult::Loaded, kPngColour},
        {"tga", {{u"a.tga", tga}}, u"a.tga", ImageLoadResult::Loaded, kTgaColour},
        {"missing png falls back to jpg", {{u"a.jpg", jpg}}, u"a.png", ImageLoadResult::Loaded,
         kJpgColour},
        {"broken png falls back to jp2", {{u"a.png", "\x89PNG junk"}, {u"a.jp2", jp2}}, u"a.png",
         ImageLoadResult::Loaded, kJp2Colour},
        {"upper-case PNG is not png", {{u"A.PNG", png}, {u"A.jpg", jpg}}, u"A.PNG",
         ImageLoadResult::Loaded, kJpgColour},
        {"upper-case PNG without fallback", {{u"A.PNG", png}}, u"A.PNG", ImageLoadResult::Failed, 0},
        {"jp2 before jpg", {{u"p.jp2", jp2}, {u"p.jpg", jpg}}, u"p", ImageLoadResult::Loaded,
         kJp2Colour},
        {"any extension finds jpg", {{u"dir\\p.jpg", jpg}}, u"dir\\p.whatever",
         ImageLoadResult::Loaded, kJpgColour},
        {"a broken jp2 fails, the jpg is not tried", {{u"p.jp2", "junk"}, {u"p.jpg", jpg}}, u"p.x",
         ImageLoadResult::Failed, 0},
        {"a mask alone is no picture", {{u"p.bmp", bmp}}, u"p.x", ImageLoadResult::Failed, 0},
        {"nothing", {}, u"p.png", ImageLoadResult::Failed, 0},
    };
    // clang-format on
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Replaces the whole map, so no file of an earlier case can serve as a fallback.
        content = c.files;
        DecodedImage img;
        bool cacheable = false;
        ASSERT_EQ(loader.Decode(c.image, img, &cacheable), c.result);
        EXPECT_EQ(img.IsEmpty(), c.result == ImageLoadResult::Failed);
        EXPECT_EQ(cacheable, c.result == ImageLoadResult::Loaded);
        // Colour 0 marks the cases that must fail and have no picture to compare.
        if (c.colour) {
            EXPECT_EQ(SourceColour(img), c.colour);
        }
    }
}

TEST_F(ImageLoaderTest, MaskOfTextureSizeIsAppliedOtherwiseRefused) {
    // With y below 4, each pixel gets its own value, such as 73 at (7, 3) and 21 at (2, 1), so a
    // flipped or shifted mask shows.
    auto mask = [](uint32_t x, uint32_t y) { return static_cast<uint8_t>(x * 10 + y); };
    content[u"m.jpg"] = MakeJpeg(6, 3, Flat(kJpgColour));  // texture 8 x 4
    // The mask has to match the texture, whose sides are the next powers of two above 6 x 3, and
    // not the picture.
    content[u"m.bmp"] = MakeBmp8(8, 4, mask);
    content[u"n.jp2"] = MakeJp2(6, 3, Flat(kJp2Colour));
    content[u"n.bmp"] = MakeBmp8(6, 3, mask);  // the picture's size: does not fit

    DecodedImage img;
    bool cacheable = false;
    ASSERT_EQ(loader.Decode(u"m.png", img, &cacheable), ImageLoadResult::Loaded);
    EXPECT_TRUE(cacheable);
    EXPECT_EQ(A(img.PixelAt(0, 0)), mask(0, 0));  // the mask's last stored row is the top
    EXPECT_EQ(A(img.PixelAt(7, 3)), mask(7, 3));
    EXPECT_EQ(A(img.PixelAt(2, 1)), mask(2, 1));

    ASSERT_EQ(loader.Decode(u"n", img, &cacheable), ImageLoadResult::MaskRefused);
    // `cacheable` is still true from the first picture, so this also shows that Decode clears it.
    EXPECT_FALSE(cacheable);
    EXPECT_EQ(img.PixelAt(1, 1), kJp2Colour);  // the picture stays, without the mask
}

TEST_F(ImageLoaderTest, Jpeg2000SourceIsFoundByLowerCaseBase) {
    // The content is no real picture: only the presence of the file counts here. The key is lower
    // case while the first two names asked for are not.
    content[u"images\\pic.jp2"] = "x";
    EXPECT_TRUE(loader.HasJpeg2000Source(u"images\\Pic.PNG"));
    EXPECT_TRUE(loader.HasJpeg2000Source(u"images\\pic"));
    EXPECT_FALSE(loader.HasJpeg2000Source(u"images\\other.png"));
}

TEST_F(ImageLoaderTest, BlankJpeg2000IsLoadedButNotCacheable) {
    const std::string jp2 = MakeJp2(64, 64, Pattern);
    // Half of the codestream is cut off, so the file is found but cannot be fully decoded.
    content[u"b.jp2"] = jp2.substr(0, jp2.size() / 2);
    DecodedImage img;
    bool cacheable = true;
    ASSERT_EQ(loader.Decode(u"b", img, &cacheable), ImageLoadResult::Loaded);
    EXPECT_FALSE(cacheable);
    // Pattern has alpha 190 at (5, 5), so a zero pixel cannot come from the encoded picture.
    EXPECT_EQ(img.PixelAt(5, 5), 0u);
}
