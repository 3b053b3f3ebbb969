#pragma once
// Render targets (GlTargets.cpp): the colour and depth surfaces draws go to and their
// framebuffer, clears (a whole depth clear waits for the first draw that tests depth), and
// copies between surfaces. Here also the rectangle arithmetic the other parts share.

#include "platform/gpu/GpuTypes.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <cstdint>

namespace platform::gpu {

// A clear of the bound depth surface not yet made (bits 0: none).
struct PendingDepthClear {
    GLbitfield bits = 0;
    float z = 1.0f;
    GLint stencil = 0;
};

inline Rect ViewportRect(const Viewport& v) {
    return Rect{int32_t(v.x), int32_t(v.y), int32_t(v.x + v.width), int32_t(v.y + v.height)};
}

// Empty (right <= left or bottom <= top) when they do not overlap.
inline Rect Intersect(const Rect& a, const Rect& b) {
    return Rect{std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
                std::min(a.bottom, b.bottom)};
}

// The box around both.
inline Rect Union(const Rect& a, const Rect& b) {
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// Every pixel of `r` is in `outer`.
inline bool Contains(const Rect& outer, const Rect& r) {
    return r.left >= outer.left && r.top >= outer.top && r.right <= outer.right && r.bottom <= outer.bottom;
}

inline uint64_t Area(const Rect& r) {
    return r.left < r.right && r.top < r.bottom ? uint64_t(r.right - r.left) * uint64_t(r.bottom - r.top) : 0;
}

}  // namespace platform::gpu
