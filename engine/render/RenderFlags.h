#pragma once
// Render flags: one 32-bit word per scene instance and per sprite-batch quad. The blend mode is
// the low 16 bits, the mask bits lie above it. Content names blend modes in definitions and the
// developer overlay shows them, both through the one name table in RenderFlags.cpp.

#include "engine/core/EngineString.h"

#include <cstdint>

namespace ZelvEngine {

enum BlendMode : uint32_t {
    NoBlend = 0,
    Alpha = 1,
    Additive = 2,
    NoTexture = 3,
    MaskLayer = 4,
    Debug = 5,
    AddColor = 6,  // texture colour plus vertex colour; reached through numeric flags only
};
constexpr uint32_t kBlendModeCount = 7;

namespace RenderFlags {
constexpr uint32_t kBlendMask = 0xFFFF;
constexpr uint32_t kNoBlend = NoBlend;
constexpr uint32_t kAlpha = Alpha;
constexpr uint32_t kAdditive = Additive;
constexpr uint32_t kNoTexture = NoTexture;
constexpr uint32_t kMaskLayer = MaskLayer;
constexpr uint32_t kDebug = Debug;
constexpr uint32_t kAddColor = AddColor;  // the highest mode the sprite batch knows
constexpr uint32_t kMaskedIn = 0x10000;
constexpr uint32_t kMaskClear = 0x20000;
constexpr uint32_t kMaskedOut = 0x40000;
constexpr uint32_t kOwnFlags = 0x80000;  // set by a material; not read by the batch
}  // namespace RenderFlags

// A blend mode outside the table (content and scripts can pass any number) is drawn as Alpha;
// the mask bits stay.
inline uint32_t SanitizeRenderFlags(uint32_t flags) {
    return (flags & RenderFlags::kBlendMask) < kBlendModeCount ? flags
                                                               : (flags & ~RenderFlags::kBlendMask) | Alpha;
}

// The name of a blend mode ("NoBlend" .. "AddColor"), or null for a number outside the table.
const char* BlendModeName(uint32_t mode);

// The blend mode a content name stands for, in any letter case. Content names the modes up to
// Debug; AddColor and unknown names answer false and leave mode alone.
bool ParseBlendModeName(WStringView name, uint32_t& mode);

}  // namespace ZelvEngine
