#pragma once
// The device's states (GlStates.cpp): the render, stage and sampler states, transforms,
// viewport, streams and indices the renderer sets and their defaults, and the GL state cache,
// which applies them to GL for a draw: blending, depth, culling and write masks, the program for
// the stage set-up and its uniforms, the texture's sampler. Float states travel as their bits.

#include "platform/gpu/GlPrograms.h"
#include "platform/gpu/GpuTypes.h"

#include <array>
#include <cstdint>
#include <cstring>

namespace platform::gpu {

class GlTexture;
class GlVertexBuffer;
class GlIndexBuffer;
struct FvfLayout;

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

// The sizes points are drawn at: within the states' range and the device's largest.
struct PointSizes {
    float least, most;
};
PointSizes PointSizeRange(const std::array<uint32_t, kRenderStateCount>& rs, float deviceMost);

// What GL was last set to for draws, and the states applied to it for one: the viewport and the
// winding and point origin of the target's row order, the depth range, blending, the depth test,
// culling and the colour write mask, the program for stage 0's set-up and its uniforms, stage 0's
// texture and its sampler. The context must be current for every call.
class GlStateCache {
public:
    // What the draw goes to.
    struct Output {
        bool window;         // the window's framebuffer, whose rows run bottom-up
        uint32_t rows;       // the back buffer's height
        bool hasDepth;       // a depth buffer is bound
        Format format;       // the target's
        bool keepsAlphaOne;  // the window's alpha stays 1 (RenderTargets::WindowKeepsAlphaOne)
        float maxPointSize;  // the device's largest point
    };

    // The programs; false when GL cannot make them.
    bool Make() { return programs_.Make(); }
    void Delete() { programs_.Delete(); }
    // Everything a draw of `layout` reads but its framebuffer and its vertices.
    void Apply(const DeviceStates& states, const Output& out, const FvfLayout& layout, bool points,
               bool blendWritesSource, bool wholeTexels);
    // The copy program in use (ShaderPrograms::UseCopy).
    bool UseCopyProgram(const float corners[4]) { return programs_.UseCopy(corners); }

private:
    void ApplyViewport(const DeviceStates& states, const Output& out, bool preTransformed);
    // Blending, the depth test, culling and the colour write mask.
    void ApplyOutputStates(const DeviceStates& states, const Output& out, bool blendWritesSource);
    // The program for stage 0's set-up, and its uniforms; `alphaTest`: whether the test runs.
    void ApplyStage(const DeviceStates& states, const Output& out, const FvfLayout& layout, bool points,
                    bool alphaTest);
    // The alpha test is on but can change no pixel: it drops only fragments of alpha 0, which
    // source-alpha blending into an 8-bit target leaves unseen, and no depth is written.
    static bool AlphaTestChangesNothing(const DeviceStates& states, const Output& out,
                                        bool blendWritesSource);
    // Stage 0's addressing and filters on its texture, as far as they changed.
    static void ApplySampler(const DeviceStates& states, GlTexture* tex, bool wholeTexels);

    ShaderPrograms programs_;
    int32_t appliedOrientation_ = -1;  // winding and point origin last set: 1 window, 0 texture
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
