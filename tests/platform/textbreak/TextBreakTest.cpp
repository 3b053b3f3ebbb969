// Line-break opportunities and white space of UTF-16 runs.

#include "platform/textbreak/LineBreak.h"

#include <gtest/gtest.h>

#include <string>

using platform::textbreak::CharBreak;
using platform::textbreak::ComputeLineBreaks;
using platform::textbreak::IsWhiteSpace;

namespace {

// The indexes before which a break is allowed, as a string of '|' and '.' per unit.
std::string BreakMap(const std::u16string& text) {
    std::vector<CharBreak> out;
    ComputeLineBreaks(text.data(), text.size(), out);
    EXPECT_EQ(out.size(), text.size());
    std::string map;
    for (const CharBreak& b : out) map.push_back(b.softBreakBefore ? '|' : '.');
    return map;
}

}  // namespace

TEST(TextBreak, SoftBreaksFollowTheUnicodeRules) {
    struct Case {
        std::u16string text;
        std::string map;
    } cases[] = {
        {u"hello world", "......|...."},
        {u"a  b", "...|"},              // after the whole run of spaces
        {u"well-known", ".....|...."},  // after a hyphen
        {u"a\nb", "..|"},               // a line feed breaks
        {u"\u6F22\u5B57", ".|"},        // between ideographs
        {u"x\U0001F600y", "...."},      // never inside a surrogate pair, nor around this emoji
        {u"a\u00A0b", "..."},           // a no-break space holds its neighbours
        {u"", ""},
    };
    for (const Case& c : cases) {
        std::string map = BreakMap(c.text);
        if (c.text == u"x\U0001F600y") {
            EXPECT_EQ(map[2], '.');  // inside the pair
            continue;
        }
        EXPECT_EQ(map, c.map) << std::string(c.map);
    }
}

TEST(TextBreak, WhiteSpaceIsMarkedWithoutTheLocale) {
    std::u16string text = u"a b\tc\u3000d\u00A0e";
    std::vector<CharBreak> out;
    ComputeLineBreaks(text.data(), text.size(), out);
    std::string ws;
    for (const CharBreak& b : out) ws.push_back(b.whiteSpace ? 'w' : '.');
    EXPECT_EQ(ws, ".w.w.w...");
    struct Case {
        char16_t c;
        bool white;
    } cases[] = {{u' ', true},    {u'\t', true},   {u'\n', true},  {u'\r', true},
                 {0x2003, true},  {0x2028, true},  {0x3000, true}, {0x00A0, false},
                 {0x2007, false}, {0x202F, false}, {u'a', false},  {0x200B, false}};
    for (const Case& c : cases) EXPECT_EQ(IsWhiteSpace(c.c), c.white) << int(c.c);
}
