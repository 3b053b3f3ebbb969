/*
 * Holds the one table that turns blend mode numbers into names and content names back into
 * numbers. Both lookups take a row's position as its mode number, so the rows must stay in enum
 * order.
 */
#include "engine/render/RenderFlags.h"

#include "engine/core/StringUtil.h"

#include <iterator>

namespace ZelvEngine {

namespace {

struct BlendModeRow {
    const char* name;
    const char16_t* contentName;  // null: content cannot name it
};

// Indexed by BlendMode.
constexpr BlendModeRow kBlendModes[] = {
    {"NoBlend", u"NoBlend"},     {"Alpha", u"Alpha"}, {"Additive", u"Additive"}, {"NoTexture", u"NoTexture"},
    {"MaskLayer", u"MaskLayer"}, {"Debug", u"Debug"}, {"AddColor", nullptr},
};
// Catches a row added or dropped, but not two rows swapped.
static_assert(std::size(kBlendModes) == kBlendModeCount);

}  // namespace

const char* BlendModeName(uint32_t mode) { return mode < kBlendModeCount ? kBlendModes[mode].name : nullptr; }

bool ParseBlendModeName(WStringView name, uint32_t& mode) {
    for (uint32_t i = 0; i < kBlendModeCount; ++i) {
        const char16_t* candidate = kBlendModes[i].contentName;
        if (candidate && StringUtil::EqualsNoCase(name, candidate)) {
            mode = i;
            return true;
        }
    }
    return false;
}

}  // namespace ZelvEngine
