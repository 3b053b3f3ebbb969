// GPOS pair kerning: lookup choice, subtable formats, sums, and refusal of damaged tables.

#include "TextTestSupport.h"

#include "engine/text/OtfKerning.h"
#include "engine/text/TextLayout.h"
#include "support/OtfBuilder.h"

#include <cstring>

using namespace ZelvEngine;
using namespace ZelvTest::otf;

namespace {

std::unique_ptr<COtfHeader> Parse(const std::string& bytes) {
    return ParseOtfFont(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

// 0 when the pair is not found.
int32_t Kern(const COtfHeader& font, uint32_t a, uint32_t b) {
    SOtfValueRecord v1, v2;
    return font.GetGpos()->GetPairAdjustment(a, b, v1, v2) ? v1.xAdvance : 0;
}

Lookup PairLookup(uint16_t first, uint16_t second, int16_t value) {
    Lookup l;
    l.subtables.push_back(PairPosFormat1({{first, {{second, value}}}}));
    return l;
}

// Two scripts, each with a kern feature of its own lookup.
std::string TwoScriptFont(const char* firstScript, const char* secondScript) {
    return OtfFile(Gpos(ScriptList({{firstScript, {0}}, {secondScript, {2, 1}}}),
                        FeatureList({{"kern", {0}}, {"kern", {1}}, {"mark", {0}}}),
                        LookupList({PairLookup(1, 2, -10), PairLookup(1, 2, -20)})));
}

// A lookup whose Format 1 subtable kerns (5, 6) and (5, 8) and lists (5, 10) with 0, and
// whose Format 2 subtable covers 5 and 7: class 1 of 5 is 1, of 7 is 0; second glyphs 6 and
// 8 are class 1, 9 class 2, 10 class 0.
std::string TwoFormatFont() {
    Lookup l;
    l.subtables.push_back(PairPosFormat1({{5, {{6, -30}, {8, 11}, {10, 0}}}}));
    l.subtables.push_back(
        PairPosFormat2({5, 7}, 5, {1, 0, 0}, {{6, 6, 1}, {8, 8, 1}, {9, 9, 2}}, {{0, -4, 0}, {-3, -7, 0}}));
    return OtfFile(Gpos(ScriptList({{"latn", {0}}}), FeatureList({{"kern", {0}}}), LookupList({l})));
}

}  // namespace

TEST(KerningLookup, LatinScriptIsChosenElseTheFirst) {
    auto withLatin = Parse(TwoScriptFont("DFLT", "latn"));
    ASSERT_TRUE(withLatin->GetGpos()->HasChosenLookup());
    EXPECT_EQ(Kern(*withLatin, 1, 2), -20);
    auto withoutLatin = Parse(TwoScriptFont("cyrl", "grek"));
    EXPECT_EQ(Kern(*withoutLatin, 1, 2), -10);
    EXPECT_EQ(Kern(*withoutLatin, 2, 1), 0);
    EXPECT_EQ(Kern(*withoutLatin, 0x10001, 2), 0);
}

TEST(KerningSubtables, FirstSubtableHoldingThePairWinsAndZeroRecordsAreNotFound) {
    auto font = Parse(TwoFormatFont());
    ASSERT_TRUE(font->GetGpos()->HasChosenLookup());
    // clang-format off
    struct Case {
        uint32_t a, b;
        int32_t kern;
        bool found;
    } cases[] = {
        {5, 6, -30, true},  // listed, and -7 by class: the list comes first
        {5, 8, 11, true},
        {5, 10, 0, false},  // listed with 0: the class's -3 does not apply
        {5, 1, -3, true},   // not listed: class 0 column
        {7, 6, -4, true},   // class 0 row
        {5, 9, 0, false},   // an all-zero record
        {7, 1, 0, false},
        {6, 5, 0, false},   // not covered
    };
    // clang-format on
    for (const Case& c : cases) {
        SOtfValueRecord v1, v2;
        EXPECT_EQ(font->GetGpos()->GetPairAdjustment(c.a, c.b, v1, v2), c.found) << c.a << "," << c.b;
        if (c.found) {
            EXPECT_EQ(v1.xAdvance, c.kern) << c.a << "," << c.b;
        }
    }
}

TEST(KerningSubtables, PlacementOnlyRecordsDoNotCount) {
    Lookup l;
    l.subtables.push_back(PairPosFormat1({{3, {{4, 9}}}}, 0x1));
    auto font =
        Parse(OtfFile(Gpos(ScriptList({{"latn", {0}}}), FeatureList({{"kern", {0}}}), LookupList({l}))));
    ASSERT_TRUE(font->GetGpos()->HasChosenLookup());
    EXPECT_EQ(Kern(*font, 3, 4), 0);
}

TEST(KerningDamage, UnusableTablesLeaveNoLookup) {
    auto lookups = [] { return LookupList({PairLookup(1, 2, -10)}); };
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        {"TrueType file",
         OtfFile(Gpos(ScriptList({{"latn", {0}}}), FeatureList({{"kern", {0}}}), lookups()), "true")},
        {"no scripts", OtfFile(Gpos(ScriptList({}), FeatureList({{"kern", {0}}}), lookups()))},
        {"no default language system",
         OtfFile(Gpos(ScriptList({{"latn", {0}, false}}), FeatureList({{"kern", {0}}}), lookups()))},
        {"no kern feature",
         OtfFile(Gpos(ScriptList({{"latn", {0}}}), FeatureList({{"mark", {0}}}), lookups()))},
        {"kern without lookups",
         OtfFile(Gpos(ScriptList({{"latn", {0}}}), FeatureList({{"kern", {}}}), lookups()))},
        {"feature index out of range",
         OtfFile(Gpos(ScriptList({{"latn", {4}}}), FeatureList({{"kern", {0}}}), lookups()))},
        {"lookup index out of range",
         OtfFile(Gpos(ScriptList({{"latn", {0}}}), FeatureList({{"kern", {3}}}), lookups()))},
        {"empty file", std::string()},
        {"tag only", std::string("OTTO")},
    };
    for (const Case& c : cases) {
        auto font = Parse(c.bytes);
        EXPECT_FALSE(font->GetGpos()->HasChosenLookup()) << c.what;
        EXPECT_EQ(Kern(*font, 1, 2), 0) << c.what;
    }
    EXPECT_EQ(ParseOtfFont(nullptr, 10)->GetGpos()->HasChosenLookup(), false);

    // Coverage format 3, and a class value beyond the class count.
    std::string font = TwoFormatFont();
    std::string badCoverage = font, badClass = font;
    size_t cov = font.find(std::string("\x00\x01\x00\x02\x00\x05\x00\x07", 8));
    ASSERT_NE(cov, std::string::npos);
    badCoverage[cov + 1] = 3;
    EXPECT_FALSE(Parse(badCoverage)->GetGpos()->HasChosenLookup());
    size_t cls = font.find(std::string("\x00\x09\x00\x09\x00\x02", 6));
    ASSERT_NE(cls, std::string::npos);
    badClass[cls + 5] = 3;
    EXPECT_FALSE(Parse(badClass)->GetGpos()->HasChosenLookup());
}

TEST(KerningDamage, TruncatedAndCorruptedFontsAreReadSafely) {
    const std::string font = TwoFormatFont();
    ASSERT_TRUE(Parse(font)->GetGpos()->HasChosenLookup());
    // Each prefix is handed over in a buffer of its own size, so a read past it is caught.
    for (size_t n = 0; n < font.size(); ++n) {
        std::vector<uint8_t> cut(font.begin(), font.begin() + std::ptrdiff_t(n));
        auto parsed = ParseOtfFont(cut.data(), cut.size());
        EXPECT_FALSE(parsed->GetGpos()->HasChosenLookup()) << n;
    }
    for (size_t i = 0; i < font.size(); ++i) {
        for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x7F)}) {
            std::vector<uint8_t> bad(font.begin(), font.end());
            bad[i] = v;
            auto parsed = ParseOtfFont(bad.data(), bad.size());
            SOtfValueRecord v1, v2;
            for (uint32_t a = 0; a < 10; ++a)
                for (uint32_t b = 0; b < 10; ++b) parsed->GetGpos()->GetPairAdjustment(a, b, v1, v2);
        }
    }
}

namespace {

// DejaVu Sans with its sfnt tag made "OTTO" and (optionally) its kern table hidden, so that
// its GPOS is read and used as a CFF font's would be.
std::string DejaVuAsOpenType(bool hideKernTable) {
    std::string bytes = texttest::ReadFileBytes(std::string(texttest::kDejaVu) + "DejaVuSans.ttf");
    std::memcpy(&bytes[0], "OTTO", 4);
    if (hideKernTable) {
        const uint16_t n = uint16_t((uint8_t(bytes[4]) << 8) | uint8_t(bytes[5]));
        for (uint16_t i = 0; i < n; ++i)
            if (bytes.compare(12 + 16 * i, 4, "kern") == 0) bytes[12 + 16 * i] = 'x';
    }
    return bytes;
}

}  // namespace

TEST(KerningDejaVu, GposOfARealFontKernsAVAndTo) {
    const std::string bytes = DejaVuAsOpenType(false);
    auto font = Parse(bytes);
    ASSERT_TRUE(font->GetGpos()->HasChosenLookup());
    FT_Library lib;
    ASSERT_EQ(FT_Init_FreeType(&lib), 0);
    FT_Face face;
    std::string ttf = texttest::ReadFileBytes(std::string(texttest::kDejaVu) + "DejaVuSans.ttf");
    ASSERT_EQ(
        FT_New_Memory_Face(lib, reinterpret_cast<const FT_Byte*>(ttf.data()), FT_Long(ttf.size()), 0, &face),
        0);
    auto g = [&](char c) { return FT_Get_Char_Index(face, FT_ULong(c)); };
    EXPECT_LT(Kern(*font, g('A'), g('V')), 0);
    EXPECT_LT(Kern(*font, g('T'), g('o')), 0);
    EXPECT_EQ(Kern(*font, g('H'), g('H')), 0);
    FT_Done_Face(face);
    FT_Done_FreeType(lib);
}

TEST(KerningDejaVu, LayoutAppliesGposToFacesWithoutKernTable) {
    // A TrueType face named ".otf" without a kern table gets its tables read (and, having no
    // "OTTO" tag, no lookup); under a ".ttf" name nothing is read.
    std::string ttf = DejaVuAsOpenType(true);
    std::memcpy(&ttf[0], "\x00\x01\x00\x00", 4);
    texttest::ContentFolder content;
    content.Write("fonts/gpos.otf", ttf);
    content.Write("fonts/plain.ttf", ttf);
    texttest::TextEnv env(content);
    ASSERT_EQ(env.Library().Faces().size(), 2u);
    const FontFace& otf = *env.Library().Faces()[0];
    ASSERT_EQ(otf.fileName, u"gpos.otf");
    ASSERT_FALSE(FT_HAS_KERNING(otf.face));
    ASSERT_NE(otf.kerning, nullptr);
    EXPECT_EQ(otf.face->generic.data, otf.kerning.get());
    EXPECT_FALSE(otf.kerning->GetGpos()->HasChosenLookup());
    EXPECT_EQ(env.Library().Faces()[1]->kerning, nullptr);

    // The layout takes the face's GPOS kerning where FreeType has none.
    const std::string gposBytes = DejaVuAsOpenType(true);
    auto gpos = Parse(gposBytes);
    ASSERT_TRUE(gpos->GetGpos()->HasChosenLookup());
    FT_Face ft = otf.face;
    FT_Set_Char_Size(ft, 0, 40 * 64, 72, 72);
    FontRenderOptions o;
    auto width = [&](const std::u16string& s) {
        TextLayout l(ft, o, s.data(), s.size(), 0, 0, 0);
        return TextLayout::LineWidth(l.Lines()[0]);
    };
    const int32_t plain = width(u"AV");
    EXPECT_EQ(plain, width(u"A") + width(u"V"));
    void* saved = ft->generic.data;
    ft->generic.data = gpos.get();
    EXPECT_LT(width(u"AV"), plain);
    EXPECT_EQ(width(u"HH"), 2 * width(u"H"));
    ft->generic.data = saved;
}
