#pragma once
// The device's states (GlStates.cpp): the render, stage and sampler states, transforms,
// viewport, streams and indices the renderer sets, their defaults, and how a draw applies them
// to GL: blending, depth, culling and write masks, the program for the stage set-up and its
// uniforms, the texture's sampler. Float states travel as their bits.

#include "platform/gpu/GpuTypes.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform::gpu {

class GlTexture;
class GlVertexBuffer;
class GlIndexBuffer;

// The states the renderer sets through the device, as it set them: what a draw reads, and what a
// kept frame's record sets again to draw it once more. Textures and buffers are not owned.
struct DeviceStates {
    struct Stream {
        GlVertexBuffer* buffer = nullptr;
        uint32_t stride = 0;
    };
    std::array<uint32_t, kRenderStateCount> rs{};
    std::array<std::array<uint32_t, kStageStateCount>, kStageCount> tss{};
    std::array<GlTexture*, kStageCount> textures{};
    std::array<Stream, 16> streams{};
    GlIndexBuffer* indices = nullptr;
    uint32_t baseVertex = 0;
    uint32_t fvf = 0;
    Matrix world = Matrix::Identity(), view = Matrix::Identity(), proj = Matrix::Identity();
    Viewport viewport;

    // The reference defaults, with depth on where there is an automatic depth buffer and the
    // viewport over a back buffer of width x height.
    void SetDefaults(bool autoDepth, uint32_t width, uint32_t height);
};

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
