#include "engine/core/StringUtil.h"

#include "engine/core/StringTable.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ZelvEngine;

namespace {
std::string N(const WString& w) { return WideToNarrow(w); }
}  // namespace

TEST(StringUtilCompare, EqualsPrefixSuffixFind) {
    EXPECT_TRUE(StringUtil::Equals(u"abc", u"abc"));
    EXPECT_FALSE(StringUtil::Equals(u"abc", u"ABC"));
    EXPECT_FALSE(StringUtil::Equals(u"abc", u"ab"));
    EXPECT_TRUE(StringUtil::EqualsCStr(u"", nullptr));
    EXPECT_TRUE(StringUtil::EqualsCStr(u"ab", u"ab"));
    EXPECT_TRUE(StringUtil::StartsWith(u"abc", u"ab"));
    EXPECT_FALSE(StringUtil::StartsWith(u"a", u"ab"));
    EXPECT_TRUE(StringUtil::EndsWith(u"abc", u"bc"));
    EXPECT_FALSE(StringUtil::EndsWith(u"c", u"bc"));
    EXPECT_EQ(StringUtil::ReverseFind(u"a.b.c", u'.'), 3);
    EXPECT_EQ(StringUtil::ReverseFind(u"abc", u'.'), -1);
    EXPECT_EQ(StringUtil::LastChar(u"abc"), u"c");
    EXPECT_EQ(StringUtil::LastChar(u""), u"");
    EXPECT_EQ(StringUtil::WithoutExtension(u"images\\chip.v2.png"), u"images\\chip.v2");
    EXPECT_EQ(StringUtil::WithoutExtension(u"noext"), u"noext");
    EXPECT_EQ(StringUtil::WithoutExtension(u".png"), u"");
}

TEST(StringUtilNumbers, IntegersWithBasePrefixesAndClamping) {
    struct Case {
        const char16_t* text;
        uint32_t asUInt;
        int32_t asInt;
    };
    const Case cases[] = {
        {u"0x1F", 31u, 31},
        {u"0X1f", 31u, 31},
        {u"017", 15u, 15},
        {u"17", 17u, 17},
        {u"  42abc", 42u, 42},
        {u"", 0u, 0},
        {u"abc", 0u, 0},
        {u"0x", 0u, 0},  // "0" with no hex digit after the x
        {u"08", 0u, 0},  // octal stops at the 8
        {u"-1", 0xFFFFFFFFu, -1},
        {u"+5", 5u, 5},
        {u"2147483647", 2147483647u, 2147483647},
        {u"2147483648", 2147483648u, std::numeric_limits<int32_t>::max()},
        {u"-2147483648", 2147483648u, std::numeric_limits<int32_t>::min()},
        {u"-2147483649", 2147483647u, std::numeric_limits<int32_t>::min()},
        {u"4294967295", 0xFFFFFFFFu, std::numeric_limits<int32_t>::max()},
        {u"4294967296", 0xFFFFFFFFu, std::numeric_limits<int32_t>::max()},
        {u"99999999999999999999999", 0xFFFFFFFFu, std::numeric_limits<int32_t>::max()},
        {u"0xFFFFFFFF", 0xFFFFFFFFu, std::numeric_limits<int32_t>::max()},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StringUtil::ToUInt(c.text), c.asUInt) << N(c.text);
        EXPECT_EQ(StringUtil::ToInt(c.text), c.asInt) << N(c.text);
    }
    for (const int32_t n :
         {0, 7, -12, std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min()})
        EXPECT_EQ(StringUtil::ToInt(StringUtil::IntToWString(n)), n) << n;
    EXPECT_EQ(StringUtil::IntToWString(-12), u"-12");
}

TEST(StringUtilNumbers, FloatsReadTheLeadingDecimalPart) {
    struct Case {
        const char16_t* text;
        float value;
    };
    const Case cases[] = {
        {u"1.5", 1.5f}, {u"  -2.25x", -2.25f}, {u"+3", 3.0f},     {u"1e2", 100.0f}, {u".5", 0.5f},
        {u"abc", 0.0f}, {u"", 0.0f},           {u"1e-400", 0.0f}, {u"--1", 0.0f},   {u"7,5", 7.0f},
    };
    for (const auto& c : cases) EXPECT_FLOAT_EQ(StringUtil::ToFloat(c.text), c.value) << N(c.text);
    EXPECT_TRUE(std::isinf(StringUtil::ToFloat(u"1e40")));
    EXPECT_TRUE(std::isinf(StringUtil::ToFloat(u"1e400")));
    EXPECT_LT(StringUtil::ToFloat(u"-1e400"), 0.0f);
}

TEST(StringUtilText, Unescape) {
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"a\\nb", u"a\nb"}, {u"\\r\\t", u"\r\t"}, {u"\\\\", u"\\"},
        {u"\\q", u""},       {u"ab\\", u"ab"},     {u"plain", u"plain"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::Unescape(c.in), c.out) << N(c.in);
}

TEST(StringUtilText, Utf8ToWide) {
    EXPECT_EQ(StringUtil::Utf8ToWide(nullptr), u"");
    EXPECT_EQ(StringUtil::Utf8ToWide("\xC3\xA9"), u"\u00E9");
}

TEST(StringUtilText, Split) {
    struct Case {
        const char* name;
        const char16_t* text;
        char16_t sep;
        bool trim;
        int max;
        std::vector<WString> parts;
    };
    const Case cases[] = {
        {"double comma keeps an empty middle part", u"a,,b", u',', false, -1, {u"a", u"", u"b"}},
        {"leading comma drops the empty first part", u",a", u',', false, -1, {u"a"}},
        {"trailing comma gives an empty last part", u"a,", u',', false, -1, {u"a", u""}},
        {"blank lines collapse with trim", u"one\n\n\ntwo", u'\n', true, -1, {u"one", u"two"}},
        {"indented lines are trimmed", u"  one  \n   two ", u'\n', true, -1, {u"one", u"two"}},
        {"max 2 keeps the rest whole", u"a,b,c", u',', false, 2, {u"a", u"b,c"}},
        {"max 1 gives the whole string", u"a,b", u',', false, 1, {u"a,b"}},
        {"zero separator gives the whole string trimmed", u" a,b ", u'\0', true, -1, {u"a,b"}},
        {"no separator present", u"abc", u',', false, -1, {u"abc"}},
        {"empty text gives nothing", u"", u',', false, -1, {}},
        {"trim without a separator run", u" a , b ", u',', true, -1, {u"a", u"b"}},
    };
    for (const auto& c : cases) {
        std::vector<WString> out{u"kept"};
        const int32_t n = StringUtil::Split(c.text, out, c.sep, c.trim, c.max);
        std::vector<WString> expected{u"kept"};
        expected.insert(expected.end(), c.parts.begin(), c.parts.end());
        EXPECT_EQ(out, expected) << c.name;
        EXPECT_EQ(n, static_cast<int32_t>(c.parts.size())) << c.name;
    }
}

TEST(StringUtilText, JoinPutsLineFeedsBetween) {
    EXPECT_EQ(StringUtil::Join({u"a", u"b", u"c"}), u"a\nb\nc");
    EXPECT_EQ(StringUtil::Join({}), u"");
}

TEST(StringUtilText, Localize) {
    StringTable table;
    table.Set(7, u"Play");
    table.Set(8, u"");
    struct Case {
        const char16_t* in;
        const char16_t* out;
    };
    const Case cases[] = {
        {u"", u""},
        {u"  |7", u"  Play"},
        {u"\n\t|7", u"\n\tPlay"},
        {u"|07", u"Play"},  // references are decimal
        {u"|0", u"|0"},
        {u"|9", u"|9"},  // not in the table
        {u"|8", u"|8"},  // empty text in the table
        {u"|x", u"|x"},
        {u"|String|a|Hello|", u"Hello"},
        {u" |String|a|Hello|", u" Hello"},
        {u"|String|Hello|", u""},
        {u"|String|Hello", u"|String|Hello"},
        {u"  |String|Hello", u"|String|Hello"},  // no closing bar: the rest without the prefix
        {u"|String||", u""},
        {u"Play", u"Play"},
    };
    for (const auto& c : cases) EXPECT_EQ(StringUtil::Localize(c.in), c.out) << N(c.in);
}

TEST(StringUtilText, LocalizeWithoutTableLeavesReferences) {
    ASSERT_EQ(StringTable::Get(), nullptr);
    EXPECT_EQ(StringUtil::Localize(u"|7"), u"|7");
}
