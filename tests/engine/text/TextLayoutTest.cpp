// Line building, wrapping, alignment and bounds of the text layout, on DejaVu Sans.

#include "TextTestSupport.h"

#include "engine/text/TextLayout.h"

using namespace ZelvEngine;
using texttest::ContentFolder;
using texttest::TextEnv;

namespace {

class TextLayoutFixture : public ::testing::Test {
protected:
    void SetUp() override {
        content.CopyFont("DejaVuSans.ttf");
        env = std::make_unique<TextEnv>(content);
        face = texttest::FaceOf(env->Library(), u"DejaVu Sans", 20);
        ASSERT_NE(face, nullptr);
        lineHeight = int32_t(face->size->metrics.height >> 6);
        raw.heightMultiplier = 0;
        raw.leftOffset = raw.centerOffset = raw.rightOffset = {};
    }
    void TearDown() override { env.reset(); }

    std::unique_ptr<TextLayout> Layout(const std::u16string& text, uint32_t format, int32_t w, int32_t h,
                                       const FontRenderOptions* o = nullptr) {
        return std::make_unique<TextLayout>(face, o ? *o : raw, text.data(), text.size(), format, w, h);
    }
    static std::u16string LineText(const TextLayout::Line& l) {
        std::u16string s;
        for (const auto& g : l.glyphs) s.push_back(g.character);
        return s;
    }

    ContentFolder content;
    std::unique_ptr<TextEnv> env;
    FT_Face face = nullptr;
    int32_t lineHeight = 0;
    FontRenderOptions raw;
};

}  // namespace

TEST_F(TextLayoutFixture, TextLineBreakCharacters) {
    struct Case {
        std::u16string text;
        uint32_t format;
        std::vector<std::u16string> lines;
    } cases[] = {
        {u"A\r\nB", 0, {u"A", u"B"}},
        {u"A\nB", 0, {u"A", u"B"}},
        {u"A\rB", 0, {u"A", u"B"}},
        {u"A\n\rB", 0, {u"A", u"B"}},  // with a carriage return anywhere, line feeds are ignored
        {u"A\n\nB", 0, {u"A", u"B"}},  // the blank line is removed after placement
        {u"A\r\nB\nC", kTextSingleLine, {u"ABC"}},
        {u"", 0, {}},
    };
    for (const Case& c : cases) {
        auto l = Layout(c.text, c.format, 200, 200);
        ASSERT_EQ(l->Lines().size(), c.lines.size()) << WideToNarrow(c.text);
        for (size_t i = 0; i < c.lines.size(); ++i)
            EXPECT_EQ(LineText(l->Lines()[i]), c.lines[i]) << WideToNarrow(c.text);
    }
    // The blank middle line keeps its space: "B" sits two line steps below "A".
    auto blank = Layout(u"A\n\nB", 0, 200, 200);
    EXPECT_EQ(blank->Lines()[0].y - blank->Lines()[1].y, 2 * lineHeight);
    auto two = Layout(u"A\nB", 0, 200, 200);
    EXPECT_EQ(two->Lines()[0].y - two->Lines()[1].y, lineHeight);
    // ...but is not part of the bounds: the bounds run from A's top to B's bottom.
    TextRect r = blank->GetBounds();
    EXPECT_EQ(r.top - r.bottom, 3 * lineHeight);
    EXPECT_EQ(Layout(u"", 0, 0, 0)->GetBounds().right, 0);
}

TEST_F(TextLayoutFixture, TextWrapsAtWordsAndDropsTheSpacesBeforeTheBreak) {
    auto width = [&](const std::u16string& s) {
        return TextLayout::LineWidth(Layout(s, 0, 0, 0)->Lines()[0]);
    };
    const std::u16string text = u"alpha beta   gamma";
    // "gamma" starts inside the box, so the break goes before it; its three spaces are dropped.
    const int32_t box = width(u"alpha beta   ") + 1;
    auto l = Layout(text, kTextWordBreak, box, 500);
    std::vector<std::u16string> lines;
    for (const auto& line : l->Lines()) lines.push_back(LineText(line));
    ASSERT_EQ(lines, (std::vector<std::u16string>{u"alpha beta", u"gamma"}));
    for (const auto& line : l->Lines()) {
        EXPECT_EQ(line.glyphs.front().x, 0);
        EXPECT_LE(TextLayout::LineWidth(line), box);
    }
    // Breaks are looked for only before glyphs that start inside the box: with "gamma"
    // starting past it, the break goes before "beta".
    auto early = Layout(text, kTextWordBreak, width(u"alpha beta") + 2, 500);
    EXPECT_EQ(LineText(early->Lines()[0]), u"alpha");
    // Without the wrap flag the line stays whole.
    EXPECT_EQ(Layout(text, 0, box, 500)->Lines().size(), 1u);
    // A line that wraps several times is visited again after each break.
    auto narrow = Layout(u"aa bb cc dd ee", kTextWordBreak, width(u"aa b"), 500);
    EXPECT_EQ(narrow->Lines().size(), 5u);
    // Wrapped measuring: as wide as the widest line, one line height a line.
    EXPECT_EQ(Layout(text, kTextWordBreak, box, 1000000)->GetBounds().top -
                  Layout(text, kTextWordBreak, box, 1000000)->GetBounds().bottom,
              2 * lineHeight);
}

TEST_F(TextLayoutFixture, TextUnbreakableWordsKeepAGlyphOnEveryLine) {
    // Box narrower than any glyph: each line keeps one glyph, and layout ends.
    auto l = Layout(u"WWWW", kTextWordBreak, 1, 500);
    ASSERT_EQ(l->Lines().size(), 4u);
    for (const auto& line : l->Lines()) EXPECT_EQ(line.glyphs.size(), 1u);
    // A long word without break opportunities is cut where the box ends.
    auto word = Layout(u"abcdefghijkl", kTextWordBreak, 50, 500);
    EXPECT_GT(word->Lines().size(), 1u);
    size_t total = 0;
    for (const auto& line : word->Lines()) total += line.glyphs.size();
    EXPECT_EQ(total, 12u);
}

TEST_F(TextLayoutFixture, TextHorizontalAlignment) {
    const int32_t w = TextLayout::LineWidth(Layout(u"Hello", 0, 0, 0)->Lines()[0]);
    struct Case {
        uint32_t format;
        int32_t box;
        int32_t x;
    } cases[] = {
        {0, 200, 0},
        {kTextCenter, 200, (200 - w) / 2},
        {kTextRight, 200, 200 - w},
        {kTextCenter | kTextSingleLine, 200, (200 - w) / 2},
        // Over-wide single lines are not aligned at all; other over-wide lines are.
        {kTextRight | kTextSingleLine, w - 10, 0},
        {kTextCenter | kTextSingleLine, w - 10, 0},
        {kTextRight, w - 10, -10},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Layout(u"Hello", c.format, c.box, 100)->Lines()[0].x, c.x) << c.format;
}

TEST_F(TextLayoutFixture, TextDefaultOffsetsWidenTheMeasuredBlock) {
    FontRenderOptions defaults;  // left offset (2, -3)
    TextRect plain = Layout(u"Word", 0, 0, 0)->GetBounds();
    TextRect offset = Layout(u"Word", 0, 0, 0, &defaults)->GetBounds();
    EXPECT_EQ((offset.right - offset.left) - (plain.right - plain.left), 2);
    EXPECT_EQ((offset.top - offset.bottom) - (plain.top - plain.bottom), 3);
    EXPECT_EQ(plain.top - plain.bottom, lineHeight);
}

TEST_F(TextLayoutFixture, TextVerticalPlacementUsesWholeLineHeights) {
    FontRenderOptions spread = raw;
    spread.heightMultiplier = 1.5;
    const int32_t box = 300;
    auto top = Layout(u"a\nb\nc", 0, 100, box, &spread);
    auto centred = Layout(u"a\nb\nc", kTextVCenter, 100, box, &spread);
    auto bottom = Layout(u"a\nb\nc", kTextBottom, 100, box, &spread);
    ASSERT_EQ(top->Lines().size(), 3u);
    EXPECT_EQ(top->Lines()[0].y - top->Lines()[1].y, int32_t(1.5 * double(face->size->metrics.height) / 64));
    EXPECT_EQ(top->YOffset(), 0);
    // Centring counts three plain line heights, even though the lines are spread further.
    EXPECT_EQ(centred->YOffset(), -(box - 3 * lineHeight) / 2);
    EXPECT_EQ(bottom->YOffset(), 3 * lineHeight - box);
    // The first baseline puts the first line's top at the box's top edge.
    EXPECT_EQ(top->GetBounds().top, box);
}

TEST_F(TextLayoutFixture, TextFreeTypeKerningTightensPairs) {
    // DejaVu Sans kerns "AV" and "To" in its kern table.
    auto width = [&](const std::u16string& s) {
        return TextLayout::LineWidth(Layout(s, 0, 0, 0)->Lines()[0]);
    };
    ASSERT_TRUE(FT_HAS_KERNING(face));
    EXPECT_LT(width(u"AV"), width(u"A") + width(u"V"));
    EXPECT_LT(width(u"To"), width(u"T") + width(u"o"));
    EXPECT_GE(width(u"HH"), width(u"H") * 2 - 1);
}
