// Bitmap fonts: a small ".fnt" description with one page image, laid out with kerning,
// wrapping and alignment, shared by name, drawn through the sprite batch; damaged descriptions
// load without harm and a missing one is refused.

#include "../text/TextDrawSupport.h"

#include "engine/scene/TextInstance.h"
#include "engine/text/BitmapFont.h"

#include <cmath>

using namespace ZelvEngine;
using namespace texttest;

namespace {

// An uncompressed 32-bit TGA, top row first; argb(x, y).
std::string Tga(uint32_t w, uint32_t h, uint32_t (*argb)(uint32_t, uint32_t)) {
    std::string s(18, '\0');
    s[2] = 2;
    s[12] = char(w), s[13] = char(w >> 8), s[14] = char(h), s[15] = char(h >> 8);
    s[16] = 32;
    s[17] = 0x28;  // top-left origin, 8 alpha bits
    for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) {
            const uint32_t c = argb(x, y);
            s += char(c), s += char(c >> 8), s += char(c >> 16), s += char(c >> 24);
        }
    return s;
}

// 'A' and 'B' are 4 x 6 with an advance of 5 and a y offset of 1; ' ' advances 3. Kerning
// A-B is -1, and U+00E9 (no glyph) to B is +2. The page is white on the left, green on the
// right.
const char* const kTiny = R"(<font>
  <info face="Tiny" size="8"/>
  <common lineHeight="8" base="6" scaleW="8" scaleH="8" pages="1"/>
  <pages><page id="0" file="page.tga"/></pages>
  <chars count="3">
    <char id="65" x="0" y="0" width="4" height="6" xoffset="0" yoffset="1" xadvance="5" page="0" chnl="15"/>
    <char id="66" x="4" y="0" width="4" height="6" xoffset="0" yoffset="1" xadvance="5" page="0" chnl="15"/>
    <char id="0x20" x="0" y="7" width="0" height="0" xoffset="0" yoffset="0" xadvance="3" page="0" chnl="15"/>
  </chars>
  <kernings count="2">
    <kerning first="65" second="66" amount="-1"/>
    <kerning first="233" second="66" amount="2"/>
  </kernings>
</font>)";

class BitmapFontTest : public TextDrawTest {
protected:
    void WriteExtraContent() override {
        content.Write("fonts/tiny.fnt", kTiny);
        std::string wide = kTiny;
        wide.replace(wide.find("xadvance=\"5\""), 12, "xadvance=\"9\"");
        content.Write("fonts/wide.fnt", wide);
        content.Write("fonts/page.tga", Tga(8, 8, [](uint32_t x, uint32_t) -> uint32_t {
                          return x < 4 ? 0xFFFFFFFFu : 0xFF00FF00u;
                      }));
    }
    std::unique_ptr<BitmapText> Make(const WString& font = u"tiny.fnt") {
        auto t = std::make_unique<BitmapText>();
        t->Init(u"b");
        EXPECT_TRUE(t->SetFont(font, 0, false, false));
        return t;
    }
};

struct Quad {
    float x, y;
};
std::vector<Quad> Lay(const BitmapFontData* font, const char16_t* text, uint32_t format, uint32_t w,
                      uint32_t h, TextSize* size = nullptr) {
    std::vector<BitmapGlyphQuad> quads;
    const TextSize s = LayoutBitmapText(font, text, format, w, h, quads);
    if (size) *size = s;
    std::vector<Quad> out;
    for (const auto& q : quads) out.push_back({q.corners[0].x, q.corners[0].y});
    return out;
}

}  // namespace

TEST_F(BitmapFontTest, ReadsTheDescription) {
    auto t = Make();
    const BitmapFontData* f = t->GetFontData();
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(f->GetName(), u"tiny.fnt");
    EXPECT_EQ(f->lineHeight, 8);
    EXPECT_EQ(f->base, 6);
    ASSERT_EQ(f->pageTextures.size(), 1u);
    EXPECT_NE(f->pageTextures[0], 0);
    const BitmapGlyph* b = f->FindGlyph(u'B');
    ASSERT_NE(b, nullptr);
    EXPECT_FLOAT_EQ(b->uv[0].x, 0.5f);
    EXPECT_FLOAT_EQ(b->uv[2].x, 1.0f);
    EXPECT_FLOAT_EQ(b->uv[2].y, 0.75f);
    EXPECT_EQ(b->textureId, f->pageTextures[0]);
    EXPECT_EQ(b->channel, 15);
    EXPECT_NE(f->FindGlyph(u' '), nullptr) << "ids in automatic base";
    int32_t amount = 0;
    EXPECT_TRUE(f->FindKerning(u'A', u'B', amount));
    EXPECT_EQ(amount, -1);
}

TEST_F(BitmapFontTest, LaysOutWithKerningWrappingAndAlignment) {
    auto t = Make();
    const BitmapFontData* f = t->GetFontData();
    TextSize size;
    auto q = Lay(f, u"AB", 0, 100, 100, &size);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[0].x, 0.0f);
    EXPECT_EQ(q[0].y, 1.0f);
    EXPECT_EQ(q[1].x, 4.0f) << "advance 5, kerning -1";
    EXPECT_EQ(size.width, 8);
    EXPECT_EQ(size.height, 6);
    // A pair applies even when its first character has no glyph, which adds no gap.
    q = Lay(f, u"A\u00e9B", 0, 100, 100);
    ASSERT_EQ(q.size(), 2u);
    EXPECT_EQ(q[1].x, 7.0f);
    Lay(f, u"", 0, 100, 100, &size);
    EXPECT_EQ(size.width, -2);
    EXPECT_EQ(size.height, -2);

    // A word crossing the box width goes to the next line from the last space...
    q = Lay(f, u"AB AB", kTextWordBreak, 12, 100);
    ASSERT_EQ(q.size(), 5u);
    EXPECT_EQ(q[3].x, 0.0f);
    EXPECT_EQ(q[3].y, 9.0f);
    EXPECT_EQ(q[4].x, 4.0f);
    // ...and a second overflow on that line moves the same quads again.
    q = Lay(f, u"AB ABA", kTextWordBreak, 12, 100);
    ASSERT_EQ(q.size(), 6u);
    EXPECT_EQ(q[3].y, 17.0f);
    EXPECT_EQ(q[5].x, 9.0f);
    // Without the flag nothing wraps.
    EXPECT_EQ(Lay(f, u"AB AB", 0, 12, 100)[3].x, 12.0f);

    struct Case {
        const char16_t* text;
        uint32_t format;
        float x0, y0;
    };
    for (const Case& c :
         {Case{u"AB", kTextCenter, 8, 1}, Case{u"AB", kTextRight, 16, 1}, Case{u"AB", kTextVCenter, 0, 8},
          Case{u"AB", kTextBottom, 0, 15}, Case{u"\nA", kTextCenter, 0, 9}}) {
        SCOPED_TRACE(testing::Message() << "format " << c.format);
        q = Lay(f, c.text, c.format, 20, 20);
        ASSERT_FALSE(q.empty());
        EXPECT_EQ(q[0].x, c.x0);
        EXPECT_EQ(q[0].y, c.y0);
    }
}

TEST_F(BitmapFontTest, AnExplicitLineBreakEndsTheWrapPointOfItsLine) {
    auto t = Make();
    const BitmapFontData* f = t->GetFontData();
    // The space of the first line must not pull its "B" onto later lines.
    auto q = Lay(f, u"A B\nABAB", kTextWordBreak, 12, 100);
    ASSERT_EQ(q.size(), 7u);
    EXPECT_EQ(q[2].x, 8.0f);
    EXPECT_EQ(q[2].y, 1.0f);
    // A leading space before a break left a wrap point at the very start of the text.
    q = Lay(f, u" \nABABAB", kTextWordBreak | kTextCenter, 12, 100);
    EXPECT_EQ(q.size(), 7u);
}

TEST_F(BitmapFontTest, TextsShareFontsByNameAndMeasure) {
    auto a = Make();
    auto b = Make();
    EXPECT_EQ(a->GetFontData(), b->GetFontData());
    EXPECT_EQ(a->GetFontData()->GetReferenceCount(), 2);
    b->SetText(u"|String|k|AB|");
    EXPECT_EQ(b->GetText(), u"AB");
    EXPECT_EQ(b->GetQuads().size(), 2u);
    EXPECT_EQ(b->MeasureOwnText().width, 8);
    EXPECT_EQ(b->MeasureText(u"A").width, 4);
    EXPECT_EQ(b->GetQuads().size(), 2u) << "measuring leaves the layout";
    a->CopyFrom(*b);
    EXPECT_EQ(a->GetQuads().size(), 2u);
    EXPECT_EQ(a->GetFontData()->GetReferenceCount(), 2);
    a.reset();
    b.reset();
    EXPECT_EQ(BitmapFontData::Find(u"tiny.fnt"), nullptr) << "deleted with its last holder";
    auto c = Make();
    EXPECT_NE(c->GetFontData(), nullptr);
}

TEST_F(BitmapFontTest, AFontChangeLaysTheTextOutAgain) {
    auto t = Make();
    t->SetText(u"AB");
    ASSERT_TRUE(t->SetFont(u"wide.fnt", 0, false, false));
    EXPECT_EQ(BitmapFontData::Find(u"tiny.fnt"), nullptr);
    ASSERT_EQ(t->GetQuads().size(), 2u);
    EXPECT_EQ(t->GetQuads()[0].glyph, t->GetFontData()->FindGlyph(u'A'));
    EXPECT_EQ(t->GetQuads()[1].corners[0].x, 8.0f);
    // A missing file keeps font and layout.
    EXPECT_FALSE(t->SetFont(u"none.fnt", 0, false, false));
    EXPECT_EQ(t->GetFontData()->GetName(), u"wide.fnt");
    EXPECT_EQ(t->GetQuads().size(), 2u);
    // Without a font nothing is laid out.
    BitmapText bare;
    bare.SetText(u"AB");
    EXPECT_TRUE(bare.GetQuads().empty());
}

TEST_F(BitmapFontTest, DamagedDescriptionsLoadWithoutHarm) {
    struct Case {
        const char* name;
        const char* xml;
        bool loads;
    };
    const Case cases[] = {
        {"not xml", "<font><common", false},
        {"empty", "<font/>", true},
        {"page ids outside the pages",
         R"(<font><common pages="1" scaleW="8" scaleH="8"/><pages><page id="5" file="page.tga"/><page id="-1" file="page.tga"/></pages></font>)",
         true},
        {"char on an unknown page",
         R"(<font><common pages="1" scaleW="8" scaleH="8"/><chars><char id="65" width="4" height="4" page="7"/></chars></font>)",
         true},
        {"attributes missing",
         R"(<font><common/><pages><page/></pages><chars><char/><char id="66"/></chars><kernings><kerning/></kernings></font>)",
         true},
        {"a billion pages", R"(<font><common pages="1000000000"/></font>)", true},
        {"extreme numbers",
         R"(<font><common lineHeight="2147483647" scaleW="1" scaleH="-5" pages="-3" xadvance="2147483647"/>
            <chars><char id="65" width="4294967295" height="-1" xoffset="-2147483648" yoffset="99999999999" xadvance="2147483647"/>
            <char id="32" xadvance="-2147483648"/></chars></font>)",
         true},
    };
    int i = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = "bad" + std::to_string(i++) + ".fnt";
        content.Write("fonts/" + file, c.xml);
        BitmapText t;
        t.Init(u"t");
        t.SetBoxWidth(10);
        t.SetBoxHeight(10);
        t.SetFormat(kTextWordBreak | kTextCenter | kTextVCenter);
        EXPECT_EQ(t.SetFont(NarrowToWide(file), 0, false, false), c.loads);
        t.SetText(u"A A A\nBA AB");
        t.MeasureText(u"AAAA A");
        const BitmapFontData* f = t.GetFontData();
        if (!f) continue;
        EXPECT_LE(f->pageTextures.size(), size_t(BitmapFontData::kMaxPages));
        for (const auto& [code, glyph] : f->characters) {
            for (const Vector2& uv : glyph->uv) EXPECT_TRUE(std::isfinite(uv.x) && std::isfinite(uv.y));
            if (glyph->textureId != 0) {
                EXPECT_NE(std::find(f->pageTextures.begin(), f->pageTextures.end(), glyph->textureId),
                          f->pageTextures.end());
            }
        }
    }
}

TEST_F(BitmapFontTest, DrawsItsGlyphsFromThePage) {
    ASSERT_TRUE(Start());
    auto t = Make();
    t->SetText(u"AB");
    t->SetColor(0xFF0000);
    t->SetPosition(10, 10);
    Frame([&] { t->Render(Matrix3::Identity(), 1.0f); });
    // "A" (white texels) at x 10..13, "B" (green texels) at 14..17, rows 11..16.
    EXPECT_TRUE(rendertest::NearRgb(Pixel(11, 13), 0xFF0000, 8));
    EXPECT_TRUE(rendertest::NearRgb(Pixel(16, 13), 0x000000, 8));
    EXPECT_TRUE(rendertest::NearRgb(Pixel(11, 10), kBackground, 8)) << "above the y offset";
    EXPECT_TRUE(rendertest::NearRgb(Pixel(30, 30), kBackground, 8));
}
