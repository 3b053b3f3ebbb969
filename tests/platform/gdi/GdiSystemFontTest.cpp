// System fonts found by family name, measured and drawn as the desktop's text drawing does.

#include "platform/gdi/SystemFont.h"

#include <gtest/gtest.h>

using namespace platform::gdi;

namespace {

// Checks which face a family name yields, how text is measured, and where drawn text lands.
// DrawText fills a buffer of one byte per pixel, and InkOf reduces it to an Ink, a bounding box
// with inclusive edges. An Ink starts inverted, so the first inked pixel sets all four edges and a
// blank buffer stays Empty. Positions are compared with a few pixels of slack, while measured
// sizes must match exactly.
struct Ink {
    int32_t left = 1 << 30, right = -1, top = 1 << 30, bottom = -1;
    bool Empty() const { return right < 0; }
};

// Only values above 64 count, so the faint fringe of smoothed glyphs does not widen the box. The
// buffer must hold w * h bytes in rows without padding; its size is not checked here.
Ink InkOf(const std::vector<uint8_t>& c, int32_t w, int32_t h) {
    Ink ink;
    for (int32_t y = 0; y < h; ++y)
        for (int32_t x = 0; x < w; ++x)
            if (c[size_t(y) * size_t(w) + size_t(x)] > 64) {
                ink.left = std::min(ink.left, x);
                ink.right = std::max(ink.right, x);
                ink.top = std::min(ink.top, y);
                ink.bottom = std::max(ink.bottom, y);
            }
    return ink;
}

}  // namespace

TEST(GdiSystemFont, FacesAreFoundByFamilyName) {
    auto debug = SystemFont::Create(u"Lucida Console", 14, false, false, false);
    ASSERT_NE(debug, nullptr);
    // FamilyName reports the face chosen, not the name asked for, so this needs the DejaVu fonts
    // installed.
    EXPECT_EQ(debug->FamilyName(), "DejaVu Sans Mono");
    auto bold = SystemFont::Create(u"DejaVu Sans", 14, true, false, false);
    ASSERT_NE(bold, nullptr);
    EXPECT_EQ(bold->FamilyName(), "DejaVu Sans");
    // The family name is the same for both weights, so only the file path shows that the bold face
    // was taken.
    EXPECT_NE(bold->FilePath().find("Bold"), std::string::npos);
    // Like the desktop, an unknown name still gets some face.
    EXPECT_NE(SystemFont::Create(u"No Such Face", 14, false, false, false), nullptr);
    EXPECT_EQ(SystemFont::Create(u"DejaVu Sans", 0, false, false, false), nullptr);
    EXPECT_EQ(SystemFont::Create(u"DejaVu Sans", -12, false, false, false), nullptr);
}

TEST(GdiSystemFont, MeasuringOneLineAndWrappedText) {
    auto f = SystemFont::Create(u"Courier New", 16, false, false, false);
    ASSERT_NE(f, nullptr);
    TextExtent one = f->MeasureText(u"m", 1);
    TextExtent five = f->MeasureText(u"mmmmm", 5);
    // Exact only because the face has a fixed character width; a proportional one would break the
    // cw arithmetic below.
    EXPECT_EQ(five.width, 5 * one.width);
    EXPECT_EQ(five.height, f->LineHeight());
    EXPECT_GT(f->LineHeight(), 16);
    const int32_t cw = one.width;
    // clang-format off
    struct Case {
        std::u16string text;
        // The limit is inclusive: "aaa bbb" is 7 characters and fits 7 * cw exactly, leaving "ccc"
        // for line two.
        int32_t width;
        // "\r\n" is one break, giving 2 lines rather than 3.
        int32_t lines;
        int32_t widest;  // in characters
    } cases[] = {
        {u"aaa bbb ccc", 7 * cw, 2, 7},
        {u"aaa bbb ccc", 3 * cw, 3, 3},
        {u"aaaaaaaa bb", 3 * cw, 2, 8},  // an over-long word stays whole
        {u"aaa\r\nbbb", 100 * cw, 2, 3},
        {u"aaa   ", 100 * cw, 1, 3},     // trailing spaces do not count
    };
    // clang-format on
    for (const Case& c : cases) {
        TextExtent e = f->MeasureTextWrapped(c.text.data(), c.text.size(), c.width);
        EXPECT_EQ(e.height, c.lines * f->LineHeight()) << std::string(c.text.begin(), c.text.end());
        EXPECT_EQ(e.width, c.widest * cw) << std::string(c.text.begin(), c.text.end());
    }
    TextExtent empty = f->MeasureTextWrapped(u"", 0, 50);
    EXPECT_EQ(empty.width, 0);
    EXPECT_EQ(empty.height, 0);
}

TEST(GdiSystemFont, DrawingHonoursTheAlignmentFlags) {
    auto f = SystemFont::Create(u"Lucida Console", 14, false, false, false);
    ASSERT_NE(f, nullptr);
    const int32_t w = 120, h = 60;
    std::vector<uint8_t> c;
    ASSERT_TRUE(f->DrawText(u"Hi", 2, w, h, 0, c));
    ASSERT_EQ(c.size(), size_t(w * h));
    Ink left = InkOf(c, w, h);
    ASSERT_FALSE(left.Empty());
    EXPECT_LT(left.left, 4);
    EXPECT_LT(left.top, 6);

    ASSERT_TRUE(f->DrawText(u"Hi", 2, w, h, kDrawRight, c));
    EXPECT_GT(InkOf(c, w, h).right, w - 6);
    ASSERT_TRUE(f->DrawText(u"Hi", 2, w, h, kDrawCenter | kDrawSingleLine | kDrawVCenter, c));
    Ink mid = InkOf(c, w, h);
    // The buffer still held right-aligned ink before this draw; had it not been cleared, the box
    // would reach too far right and miss the centre.
    EXPECT_NEAR((mid.left + mid.right) / 2, w / 2, 4);
    EXPECT_NEAR((mid.top + mid.bottom) / 2, h / 2, 5);
    ASSERT_TRUE(f->DrawText(u"Hi", 2, w, h, kDrawSingleLine | kDrawBottom, c));
    // "Hi" has no descender, so its ink ends at the baseline, some pixels above the bottom of the
    // line.
    EXPECT_GT(InkOf(c, w, h).bottom, h - 8);
    // Bottom alignment needs a single line, as on the desktop.
    ASSERT_TRUE(f->DrawText(u"Hi", 2, w, h, kDrawBottom, c));
    EXPECT_LT(InkOf(c, w, h).top, 6);
    // Two lines, and one with single-line drawing.
    ASSERT_TRUE(f->DrawText(u"Hi\nHo", 5, w, h, 0, c));
    EXPECT_GT(InkOf(c, w, h).bottom, f->LineHeight());
    ASSERT_TRUE(f->DrawText(u"Hi\nHo", 5, w, h, kDrawSingleLine, c));
    EXPECT_LT(InkOf(c, w, h).bottom, f->LineHeight());
    // Clipped to a tiny rectangle without touching anything outside it.
    ASSERT_TRUE(f->DrawText(u"Clipped text", 12, 5, 3, 0, c));
    EXPECT_EQ(c.size(), 15u);
    EXPECT_FALSE(f->DrawText(u"x", 1, 0, 10, 0, c));
}

TEST(GdiSystemFont, UnderlineDrawsALineBelowTheText) {
    auto plain = SystemFont::Create(u"DejaVu Sans", 20, false, false, false);
    auto under = SystemFont::Create(u"DejaVu Sans", 20, false, false, true);
    std::vector<uint8_t> a, b;
    ASSERT_TRUE(plain->DrawText(u"ace", 3, 80, 40, 0, a));
    ASSERT_TRUE(under->DrawText(u"ace", 3, 80, 40, 0, b));
    // "ace" has no descenders either, so nothing but the underline can reach lower than the plain
    // text.
    EXPECT_GT(InkOf(b, 80, 40).bottom, InkOf(a, 80, 40).bottom);
}

TEST(GdiSystemFont, InstalledFontFilesAreFoundByFileName) {
    std::string path = FindInstalledFontFile("dejavusans.TTF");
    ASSERT_FALSE(path.empty());
    // The lookup ignores case, but the path returned carries the file's own spelling.
    EXPECT_EQ(path.substr(path.rfind('/') + 1), "DejaVuSans.ttf");
    EXPECT_EQ(FindInstalledFontFile("no-such-font.ttf"), "");
    EXPECT_EQ(FindInstalledFontFile(""), "");
}
