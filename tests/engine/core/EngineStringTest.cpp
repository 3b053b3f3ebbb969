#include "engine/core/EngineString.h"

#include <gtest/gtest.h>

using namespace ZelvEngine;

TEST(EngineString, Utf8RoundTrip) {
    struct Case {
        const char* utf8;
        WString wide;
    };
    const Case cases[] = {
        {"", u""},
        {"abc", u"abc"},
        {"\xC3\xA9t\xC3\xA9", u"\u00E9t\u00E9"},
        {"\xE2\x82\xAC", u"\u20AC"},
        {"\xF0\x9F\x98\x80", u"\U0001F600"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(NarrowToWide(c.utf8), c.wide) << c.utf8;
        EXPECT_EQ(WideToNarrow(c.wide), c.utf8) << c.utf8;
    }
}

TEST(EngineString, MalformedInputBecomesReplacement) {
    EXPECT_EQ(NarrowToWide("a\xFF"
                           "b"),
              u"a\uFFFDb");
    EXPECT_EQ(NarrowToWide("\xE2\x82"), u"\uFFFD");  // truncated sequence
    EXPECT_EQ(NarrowToWide("\xC0\xAF"), u"\uFFFD");  // overlong
    EXPECT_EQ(WideToNarrow(WString(1, char16_t(0xD800))), "\xEF\xBF\xBD");
}
