#pragma once
// The sprite batch: every two-dimensional thing the engine shows ends here as textured quads in
// screen pixels, collected while texture, render flags and filtering stay the same and drawn
// with one indexed draw. Any change of state flushes what was collected first; code that draws
// on the device directly calls Flush() before its own draws.
//
// Render flags (one 32-bit word per scene instance): the blend mode in the low 16 bits, then
// the mask bits. Masks use the depth buffer, which every frame starts at 1.0: a MaskLayer quad
// writes depth 0.4 where its pixels pass the alpha test and leaves the colour alone; a MaskedIn
// quad (depth 0.51, test GREATER) shows only inside such a mask, a MaskedOut quad (test LESS)
// only outside; MaskClear resets the depth buffer to 1.0 after its batch.

#include "engine/core/Math.h"
#include "engine/render/RenderFlags.h"
#include "platform/gpu/Device.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

namespace gpu = platform::gpu;
class RenderManager;
class CDynamicVertexBuffer;

// Pre-transformed vertex of the batch (format 0x144, 28 bytes).
struct BatchVertex {
    float x, y, z, rhw;
    uint32_t color;  // ARGB
    float u, v;
};
static_assert(sizeof(BatchVertex) == 28);
constexpr uint32_t kBatchVertexFormat = gpu::kFvfXyzRhw | gpu::kFvfDiffuse | gpu::kFvfTex1;

struct UVRect {
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
};

class SpriteBatch {
public:
    static constexpr uint32_t kMaxQuads = 2000;
    static constexpr uint32_t kInitialCapacity = 64;  // vertices
    static constexpr uint32_t kGrowth = 128;          // vertices
    static constexpr uint32_t kMagenta = 0xFFFF00FFu;

    // owner: the renderer, which outlives the batch (it deletes it).
    explicit SpriteBatch(RenderManager& owner);
    // Deletes the pooled vertex buffer and releases the index buffer.
    ~SpriteBatch();
    SpriteBatch(const SpriteBatch&) = delete;
    SpriteBatch& operator=(const SpriteBatch&) = delete;

    // Creates the pooled vertex buffer (kMaxQuads x 4 vertices) and the static index buffer and
    // sets the default states. False when the index buffer cannot be made.
    bool Init();
    // The batch's default device states, through the state cache with forcing on, then off.
    void SetDefaultStates();
    // Vertex format, stream 0 and the indices, through the state cache.
    void BindBuffers();

    // Draws what was collected.
    void Flush();
    // The same, unless the new state equals the batch's and there is room: then nothing happens
    // and the next quad joins the batch. The new state becomes the batch's state.
    void Flush(bool smooth, gpu::Texture* texture, uint32_t flags);

    // The unit square centred on the origin, corners (-0.5, 0.5), (0.5, 0.5), (0.5, -0.5),
    // (-0.5, -0.5), mapped by matrix (row vectors); texture coordinates (u0, v1), (u1, v1),
    // (u1, v0), (u0, v0). textureId: a resource id; an unknown one draws an opaque magenta
    // quad. pixelSnap shifts the corners by -0.5 pixel, which puts texel centres on pixel
    // centres for an axis-aligned quad at whole coordinates.
    void AddImageQuad(const Matrix3& matrix, const UVRect& uv, int32_t textureId, uint32_t color,
                      uint32_t flags, bool smooth, bool pixelSnap);
    void AddQuad(const Vector2 corners[4], const Matrix3& matrix, const Vector2 uvs[4], int32_t textureId,
                 uint32_t color, uint32_t flags, bool smooth, bool pixelSnap);
    // One colour per corner; always snapped.
    void AddColoredQuad(const Vector2 corners[4], const Matrix3& matrix, const Vector2 uvs[4],
                        int32_t textureId, const uint32_t colors[4], uint32_t flags, bool smooth);

    // Forgets the collected quads and lets go of the batch's texture (before a device reset,
    // which may free it).
    void DropQueued();

    // The device states of a blend mode with its mask bits, through the state cache.
    void SetBlendMode(uint32_t flags, bool smooth, bool textured);

    // Inspection.
    uint32_t QueuedVertexCount() const { return m_count; }
    uint32_t VertexCapacity() const { return uint32_t(m_vertices.size()); }
    uint32_t BatchFlags() const { return m_flags; }
    gpu::Texture* BatchTexture() const { return m_texture; }
    CDynamicVertexBuffer* VertexBuffer() const { return m_vertexBuffer; }

private:
    void Add(const Vector2 corners[4], const Matrix3& matrix, const Vector2 uvs[4], int32_t textureId,
             const uint32_t colors[4], bool oneColor, uint32_t flags, bool smooth, bool pixelSnap);
    void SetBatchTexture(gpu::Texture* texture);

    RenderManager& m_owner;
    std::vector<BatchVertex> m_vertices;
    uint32_t m_count = 0;
    gpu::Texture* m_texture = nullptr;  // one reference, so a texture released mid-frame stays valid
    uint32_t m_flags = Alpha;
    bool m_smooth = false;
    CDynamicVertexBuffer* m_vertexBuffer = nullptr;  // owned; in the renderer's pool
    gpu::IndexBuffer* m_indexBuffer = nullptr;       // one reference; managed, survives resets
};

}  // namespace ZelvEngine
