#pragma once
// The off-screen frame scaled into a window image on the CPU. Where GL itself draws on the CPU,
// a changed part costs only its own pixels here, while a scaled draw into the window costs the
// rasteriser a pass of its own. Samples as bilinear texture filtering does: a window pixel's
// centre maps into the frame, texel centres lie at half-integers, and the frame's edges are
// clamped. Pixels are 32 bits of four 8-bit channels, filtered alike.

#include "platform/gpu/GpuTypes.h"

#include <cstddef>
#include <cstdint>

namespace platform::gpu {

// A frame of frameWidth x frameHeight pixels shown over the window pixels `at` (rows counted
// from the top, as in every Rect here).
struct FramePlacement {
    int frameWidth = 0, frameHeight = 0;
    Rect at;
};

// The frame's pixels that the window pixels of `part` (inside placement.at) are made from.
Rect FramePixelsFor(const FramePlacement& placement, const Rect& part);

// Makes the window pixels of `part` (inside placement.at) in `window`, whose rows are
// windowPitch pixels apart from the window's top-left pixel, out of the frame's pixels
// FramePixelsFor(placement, part) held in `source`, rows sourcePitch pixels apart. With
// `swapFirstAndThird`, the window's pixels have their first and third channels exchanged (a
// frame read as R, G, B, A, into a window of B, G, R, A).
void ScaleFramePart(const FramePlacement& placement, const Rect& part, const uint32_t* source,
                    size_t sourcePitch, uint32_t* window, size_t windowPitch, bool swapFirstAndThird = false);

}  // namespace platform::gpu
