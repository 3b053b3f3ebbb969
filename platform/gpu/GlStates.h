#pragma once
// The device's states (GlStates.cpp): the render, stage and sampler states, transforms,
// viewport, streams and indices the renderer sets, their defaults, and how a draw applies them
// to GL: blending, depth, culling and write masks, the program for the stage set-up and its
// uniforms, the texture's sampler. Float states travel as their bits.

#include <cstdint>
#include <cstring>

namespace platform::gpu {

inline float FloatBits(uint32_t v) {
    float f;
    std::memcpy(&f, &v, 4);
    return f;
}

inline uint32_t BitsOf(float f) {
    uint32_t v;
    std::memcpy(&v, &f, 4);
    return v;
}

}  // namespace platform::gpu
