#pragma once
// The off-screen frame scaled into a window image on the CPU. Where GL itself draws on the CPU,
// a changed part costs only its own pixels here, while a scaled draw into the window costs the
// rasteriser a pass of its own. Samples as bilinear texture filtering does: a window pixel's
// centre maps into the frame, texel centres lie at half-integers, and the frame's edges are
// clamped. Pixels are 32 bits of four 8-bit channels, filtered alike.

#include <cstddef>
#include <cstdint>

namespace platform::gpu {

// Pixels [left, right) x [top, bottom), rows counted from the top.
struct PixelBox {
    int left = 0, top = 0, right = 0, bottom = 0;
    int Width() const { return right - left; }
    int Height() const { return bottom - top; }
    bool Empty() const { return right <= left || bottom <= top; }
};

// A frame of frameWidth x frameHeight pixels shown over the window pixels `at`.
struct FramePlacement {
    int frameWidth = 0, frameHeight = 0;
    PixelBox at;
};

// The frame's pixels that the window pixels of `part` (inside placement.at) are made from.
PixelBox FramePixelsFor(const FramePlacement& placement, const PixelBox& part);

// Makes the window pixels of `part` (inside placement.at) in `window`, whose rows are
// windowPitch pixels apart from the window's top-left pixel, out of the frame's pixels
// FramePixelsFor(placement, part) held in `source`, rows sourcePitch pixels apart.
void ScaleFramePart(const FramePlacement& placement, const PixelBox& part, const uint32_t* source,
                    size_t sourcePitch, uint32_t* window, size_t windowPitch);

}  // namespace platform::gpu
