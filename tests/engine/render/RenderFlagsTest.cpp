/*
 * Checks the text and number forms of the render flags. Each mode's name is turned to lower case
 * and parsed back, and flag words pass through the sanitizer to show what becomes of their mode
 * and mask bits.
 */
#include "engine/render/RenderFlags.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using namespace ZelvEngine;

// Every name the overlay shows reads back as its mode, in any letter case; AddColor is shown but
// content cannot name it.
TEST(RenderFlags, BlendModeNamesReadBackAsTheirModes) {
    for (uint32_t mode = 0; mode < kBlendModeCount; ++mode) {
        const char* name = BlendModeName(mode);
        ASSERT_NE(name, nullptr) << mode;
        std::u16string lower;
        for (const char* c = name; *c; ++c) lower += char16_t(*c >= 'A' && *c <= 'Z' ? *c + 32 : *c);
        // 99 is no mode, so it shows that a refused name, here AddColor's, leaves the output
        // argument as it was.
        uint32_t parsed = 99;
        EXPECT_EQ(ParseBlendModeName(lower, parsed), mode != AddColor) << name;
        EXPECT_EQ(parsed, mode != AddColor ? mode : 99u) << name;
    }
    EXPECT_EQ(BlendModeName(kBlendModeCount), nullptr);
    EXPECT_EQ(BlendModeName(RenderFlags::kMaskedIn | Additive), nullptr) << "a whole flag word is no mode";
    uint32_t untouched = Additive;
    EXPECT_FALSE(ParseBlendModeName(u"", untouched));
    EXPECT_FALSE(ParseBlendModeName(u"Alpha ", untouched));
    EXPECT_EQ(untouched, uint32_t(Additive));
}

TEST(RenderFlags, AnUnknownModeDrawsAsAlphaWithItsMaskBits) {
    EXPECT_EQ(SanitizeRenderFlags(AddColor | RenderFlags::kMaskedOut), AddColor | RenderFlags::kMaskedOut);
    // Mode 7 is replaced by Alpha, while the two mask bits beside it pass through unchanged.
    EXPECT_EQ(SanitizeRenderFlags(7 | RenderFlags::kMaskedIn | RenderFlags::kMaskClear),
              Alpha | RenderFlags::kMaskedIn | RenderFlags::kMaskClear);
}

}  // namespace
