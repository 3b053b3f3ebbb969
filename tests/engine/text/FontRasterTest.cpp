// Glyph rasterising of the FreeType and system fonts into text bitmaps: ink placement, colour
// markup, clipping, pixel formats.

#include "TextTestSupport.h"

#include "engine/text/FreeTypeFont.h"
#include "engine/text/GdiFont.h"

using namespace ZelvEngine;
using texttest::ContentFolder;
using texttest::Desc;
using texttest::TextEnv;

namespace {

struct Ink {
    int32_t left = INT32_MAX, right = -1, bottom = INT32_MAX, top = -1;  // rows count upward
    int32_t count = 0;
    bool Empty() const { return count == 0; }
};

template <typename Pred>
Ink FindInk(const TextBitmapBuffer& b, Pred pred) {
    Ink ink;
    for (int32_t row = 0; row < b.Height(); ++row)
        for (int32_t x = 0; x < b.Width(); ++x) {
            uint32_t p = b.Pixel(x, row);
            if ((p >> 24) == 0 || !pred(p)) continue;
            ++ink.count;
            ink.left = std::min(ink.left, x);
            ink.right = std::max(ink.right, x);
            ink.bottom = std::min(ink.bottom, row);
            ink.top = std::max(ink.top, row);
        }
    return ink;
}

Ink AllInk(const TextBitmapBuffer& b) {
    return FindInk(b, [](uint32_t) { return true; });
}
bool IsColour(uint32_t p, uint32_t rgb) { return (p & 0xFFFFFF) == rgb; }

class FontRender : public ::testing::Test {
protected:
    void SetUp() override {
        content.CopyFont("DejaVuSans.ttf");
        env = std::make_unique<TextEnv>(content);
        raw = env->Renderer().GetFont(Desc(u"DejaVu Sans", 32), true, false);
        ASSERT_GE(raw, 0);
    }
    void TearDown() override { env.reset(); }

    TextBitmapBuffer Draw(const std::u16string& text, int32_t w, int32_t h, uint32_t format,
                          int32_t index = -2, TextPixelFormat pf = TextPixelFormat::B8G8R8A8) {
        TextBitmapBuffer buf(w, h, pf);
        EXPECT_TRUE(env->Renderer().RenderText(index == -2 ? raw : index, text, w, h, format, buf.View()));
        return buf;
    }

    ContentFolder content;
    std::unique_ptr<TextEnv> env;
    int32_t raw = -1;
};

}  // namespace

TEST_F(FontRender, FontInkSitsInTheBoxAsAligned) {
    const int32_t w = 96, h = 48;
    TextBitmapBuffer left = Draw(u"I", w, h, 0);
    Ink a = AllInk(left);
    ASSERT_FALSE(a.Empty());
    // A white capital near the left edge, standing on the first baseline below the top edge.
    EXPECT_LT(a.left, 8);
    EXPECT_LT(a.right, 16);
    EXPECT_GT(a.top, h - 12);
    EXPECT_LT(a.bottom, h - 15);
    EXPECT_GT(a.bottom, 0);
    EXPECT_EQ(FindInk(left, [](uint32_t p) { return !IsColour(p, 0xFFFFFF); }).count, 0);

    Ink r = AllInk(Draw(u"I", w, h, kTextRight));
    EXPECT_GT(r.right, w - 10);
    Ink c = AllInk(Draw(u"I", w, h, kTextCenter));
    EXPECT_NEAR((c.left + c.right) / 2, w / 2, 4);
    // Vertical placement moves the ink down, row for row the same glyph.
    Ink bottom = AllInk(Draw(u"I", w, 96, kTextBottom));
    EXPECT_LT(bottom.bottom, 16);
    Ink vc = AllInk(Draw(u"I", w, 96, kTextVCenter));
    EXPECT_NEAR((vc.bottom + vc.top) / 2, 48, 8);
    EXPECT_EQ(a.top - a.bottom, vc.top - vc.bottom);
}

TEST_F(FontRender, FontColourMarkupColoursTheFollowingGlyphs) {
    const int32_t widthA = env->Renderer().MeasureText(raw, u"A").width;
    TextBitmapBuffer b = Draw(u"A^FF0000B^^C", 160, 48, 0);
    Ink white = FindInk(b, [](uint32_t p) { return IsColour(p, 0xFFFFFF); });
    Ink red = FindInk(b, [](uint32_t p) { return IsColour(p, 0xFF0000); });
    ASSERT_FALSE(white.Empty());
    ASSERT_FALSE(red.Empty());
    EXPECT_LE(white.right, widthA + 1);
    EXPECT_GE(red.left, widthA - 4);
    // B, one caret and C: the ink runs well past two capitals' width.
    EXPECT_GT(red.right, 3 * widthA);
    EXPECT_EQ(white.count + red.count, AllInk(b).count);

    // A change at the very start applies to the first glyph.
    TextBitmapBuffer g = Draw(u"^00ff00AB", 96, 48, 0);
    EXPECT_EQ(FindInk(g, [](uint32_t p) { return IsColour(p, 0x00FF00); }).count, AllInk(g).count);

    // Spaces do not move the change point: "a" and "b" stay white, "c" and "d" are blue.
    const int32_t widthAB = env->Renderer().MeasureText(raw, u"a b").width;
    TextBitmapBuffer s = Draw(u"a b^0000FFcd", 160, 48, 0);
    Ink w2 = FindInk(s, [](uint32_t p) { return IsColour(p, 0xFFFFFF); });
    Ink blue = FindInk(s, [](uint32_t p) { return IsColour(p, 0x0000FF); });
    EXPECT_GT(w2.right, widthAB - 12);
    EXPECT_LE(w2.right, widthAB + 1);
    EXPECT_GE(blue.left, widthAB - 3);
}

TEST(FontMarkup, ParsingTable) {
    struct Case {
        std::u16string text, clean;
        std::vector<ColourChange> changes;
    } cases[] = {
        {u"A^FF0000B^^C", u"AB^C", {{1, 0xFF0000}}},
        {u"^00ff00x", u"x", {{0, 0x00FF00}}},
        {u"a b\n^123456c^abcdefd", u"a b\ncd", {{2, 0x123456}, {1, 0xABCDEF}}},
        {u"^zz00zzq", u"q", {{0, 0x000000}}},
        // Too short to hold a colour: the caret is shown, nothing is read past the end.
        {u"ab^12", u"ab^12", {}},
        {u"^", u"^", {}},
        {u"^^", u"^", {}},
        {u"x^abcdef", u"x", {{1, 0xABCDEF}}},
    };
    for (const Case& c : cases) {
        WString clean;
        std::vector<ColourChange> changes;
        ParseColourMarkup(c.text, clean, changes);
        EXPECT_EQ(clean, c.clean) << WideToNarrow(c.text);
        ASSERT_EQ(changes.size(), c.changes.size()) << WideToNarrow(c.text);
        for (size_t i = 0; i < changes.size(); ++i) {
            EXPECT_EQ(changes[i].count, c.changes[i].count) << WideToNarrow(c.text);
            EXPECT_EQ(changes[i].colour, c.changes[i].colour) << WideToNarrow(c.text);
        }
    }
}

TEST_F(FontRender, FontTextIsCutAtTheBoxUnlessWrapped) {
    // The box is smaller than the target: nothing may land outside the box.
    TextBitmapBuffer b(128, 64, TextPixelFormat::B8G8R8A8);
    ASSERT_TRUE(env->Renderer().RenderText(raw, u"WWW WWW WWW", 60, 40, 0, b.View()));
    Ink cut = AllInk(b);
    ASSERT_FALSE(cut.Empty());
    EXPECT_LT(cut.right, 60);
    EXPECT_LT(cut.top, 40);
    EXPECT_GT(cut.right, 50);

    TextBitmapBuffer wrapped(128, 200, TextPixelFormat::B8G8R8A8);
    ASSERT_TRUE(env->Renderer().RenderText(raw, u"WWW WWW WWW", 90, 200, kTextWordBreak, wrapped.View()));
    Ink lines = AllInk(wrapped);
    EXPECT_LT(lines.right, 90);
    EXPECT_LT(lines.bottom, 200 - 3 * 30);  // three lines of about 37 pixels

    // A target smaller than the box still only gets what fits.
    TextBitmapBuffer small(10, 10, TextPixelFormat::B8G8R8A8);
    EXPECT_TRUE(env->Renderer().RenderText(raw, u"WWWW", 200, 200, 0, small.View()));
}

TEST_F(FontRender, FontDrawsCoverageIntoEightBitBitmaps) {
    TextBitmapBuffer colour = Draw(u"^FF0000Hi", 64, 40, 0);
    TextBitmapBuffer a8 = Draw(u"^FF0000Hi", 64, 40, 0, -2, TextPixelFormat::A8);
    ASSERT_FALSE(AllInk(a8).Empty());
    for (int32_t row = 0; row < 40; ++row)
        for (int32_t x = 0; x < 64; ++x)
            ASSERT_EQ(a8.Pixel(x, row) >> 24, colour.Pixel(x, row) >> 24) << x << "," << row;
}

TEST(FontSubPixel, SmallSizesSnapToQuarterPixels) {
    struct Case {
        double f;
        int32_t size;
        double expected;
    } cases[] = {
        {0.0, 12, 0.0},  {0.1, 12, 0.25},  {0.49, 12, 0.25}, {0.5, 12, 0.5},
        {0.6, 12, 0.75}, {0.99, 25, 0.75}, {0.1, 30, 0.1},   {0.6, 26, 0.6},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GlyphSubPixelOffset(c.f, c.size), c.expected) << c.f << " at " << c.size;
}

TEST(FontMonochrome, OneBitGlyphsBecomeFullCoverage) {
    ContentFolder content;
    content.CopyFont("DejaVuSans.ttf");
    content.Write("fonts/fonts.xml", "<fonts><options antialias='none'/></fonts>");
    TextEnv env(content);
    int32_t f = env.Renderer().GetFont(Desc(u"DejaVu Sans", 20), false, false);
    ASSERT_GE(f, 0);
    TextBitmapBuffer b(64, 32, TextPixelFormat::A8);
    ASSERT_TRUE(env.Renderer().RenderText(f, u"Ox", 64, 32, 0, b.View()));
    Ink all = AllInk(b);
    EXPECT_GT(all.count, 20);
    EXPECT_EQ(FindInk(b, [](uint32_t p) { return (p >> 24) != 255; }).count, 0);
}

TEST(FontGdi, CoverageBecomesCubedAlpha) {
    EXPECT_EQ(GdiFont::CoverageToAlpha(255), 255);
    EXPECT_EQ(GdiFont::CoverageToAlpha(128), 32);
    EXPECT_EQ(GdiFont::CoverageToAlpha(0), 0);
    EXPECT_EQ(GdiFont::CoverageToAlpha(64), 4);
}

TEST(FontGdi, DebugFontDrawsWhiteTextBottomRowFirst) {
    TextRenderer tr;  // no content needed: the system's fonts serve it
    int32_t f = tr.GetFont(Desc(u"Lucida Console", 14), true, true);
    ASSERT_GE(f, 0);
    TextSize one = tr.MeasureText(f, u"i");
    TextSize ten = tr.MeasureText(f, u"iiiiiiiiii");
    EXPECT_EQ(ten.width, 10 * one.width);  // fixed pitch
    EXPECT_GT(one.height, 10);
    TextBitmapBuffer b(128, 40, TextPixelFormat::B8G8R8A8);
    ASSERT_TRUE(tr.RenderText(f, u"Top", 128, 40, 0, b.View()));
    Ink ink = AllInk(b);
    ASSERT_FALSE(ink.Empty());
    EXPECT_GT(ink.top, 30);                   // text at the top of the box lands in the last rows
    EXPECT_EQ(b.Pixel(127, 0), 0x00FFFFFFu);  // untouched texels are white without alpha
    TextSize wrapped = tr.MeasureTextWrapped(f, u"aaaa bbbb cccc", 5 * one.width);
    EXPECT_EQ(wrapped.height, 3 * one.height);
}

TEST(FontGamma, OddGammaValuesKeepCoverageInRange) {
    // A gamma of 0 takes the library's default; negative values must not overflow the coverage
    // byte.
    for (const char* gamma : {"0", "-2", "0.01", "1e308"}) {
        ContentFolder content;
        content.CopyFont("DejaVuSans.ttf");
        content.Write("fonts/fonts.xml",
                      std::string("<fonts><render name='DejaVu Sans' gamma='") + gamma + "'/></fonts>");
        TextEnv env(content);
        int32_t f = env.Renderer().GetFont(Desc(u"DejaVu Sans", 20), false, false);
        ASSERT_GE(f, 0) << gamma;
        TextBitmapBuffer b(64, 32, TextPixelFormat::B8G8R8A8);
        EXPECT_TRUE(env.Renderer().RenderText(f, u"Og", 64, 32, 0, b.View())) << gamma;
    }
}
