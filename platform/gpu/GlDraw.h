#pragma once
// Drawing (GlDraw.cpp): the draw calls, from buffers and from caller memory, their vertex
// layouts, what a draw's vertices and texels allow (a blend that only writes the source, a
// filter that reads whole texels, a quad that covers the viewport), the backdrop picture that
// stands in for a backdrop drawn again alike, and copies of a texture drawn as one rectangle.

#include "platform/gpu/GlStates.h"
#include "platform/gpu/GpuTypes.h"

#include <epoxy/gl.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace platform::gpu {

class GlDevice;
class GlSurface;
struct FvfLayout;

// The GL mode of a primitive type and the vertices (indices) `count` primitives take; false for
// a type GL has no mode for.
bool PrimitiveMode(PrimitiveType type, uint32_t count, GLenum& mode, uint32_t& vertices);

// The vertices of one primitive of a list; 0 for strips and fans, whose primitives share them.
uint32_t ListUnit(GLenum mode);

// Index i of a 16- or 32-bit index list, read without assuming its alignment.
inline uint32_t ReadIndex(const uint8_t* p, uint32_t i, uint32_t indexSize) {
    if (indexSize == 2) {
        uint16_t x;
        std::memcpy(&x, p + size_t(i) * 2, 2);
        return x;
    }
    uint32_t v;
    std::memcpy(&v, p + size_t(i) * 4, 4);
    return v;
}

// A triangle list's vertices in drawing order, for a draw that has one: read from an index list
// or running on from the first vertex. Every vertex of a draw is asked for, some more than once,
// so the read is plain code.
struct TriangleList {
    uint32_t count;                    // vertices, three per triangle
    const uint8_t* indices = nullptr;  // null: the k-th place is vertex `offset + k`
    uint32_t indexSize = 4;            // 2 or 4
    uint64_t offset = 0;               // added to every index
    // The vertex of the k-th place.
    uint64_t at(uint32_t k) const { return offset + (indices ? ReadIndex(indices, k, indexSize) : k); }
    // Every place's vertex less `first`, which none is below, into out[0..count).
    void ReadAll(uint32_t* out, uint64_t first) const {
        const uint32_t shift = uint32_t(offset - first);
        if (!indices) {
            for (uint32_t k = 0; k < count; ++k) out[k] = shift + k;
        } else if (indexSize == 2) {
            for (uint32_t k = 0; k < count; ++k) out[k] = shift + ReadIndex(indices, k, 2);
        } else {
            for (uint32_t k = 0; k < count; ++k) out[k] = shift + ReadIndex(indices, k, 4);
        }
    }
};

// One pre-transformed quad (two triangles on the corners of a rectangle, of one rhw) whose
// texture coordinates follow the axes, u = du x + u0 and v = dv y + v0.
struct AxisQuad {
    float x0, y0, x1, y1;  // its rectangle, in the same coordinates as pixel centres
    float du, u0, dv, v0;
};
// The quad a draw of `triangles` is, or false when it is no such quad.
bool FindAxisQuad(const FvfLayout& layout, const uint8_t* base, uint32_t stride,
                  const TriangleList& triangles, AxisQuad& quad);

// What a draw's vertices and texels allow under the device's states `s` (stage 0's set-up, the
// render states, the viewport); `hasDepth`: a depth buffer is bound.
// Blending is on as source alpha over the destination: source factor alpha, destination factor
// one minus it (or both-source-alpha), added.
bool BlendsBySourceAlpha(const DeviceStates& s);
// The blend cannot differ from writing the source for a draw of vertices [first, end) from
// `base`; `triangles` names them in drawing order where the draw is a triangle list.
bool BlendWritesSource(const DeviceStates& s, const FvfLayout& layout, const uint8_t* base, uint32_t stride,
                       uint64_t first, uint64_t end, bool points, const TriangleList* triangles);
// The states leave the target as it was wherever the sampled texels have alpha 0
// (source-alpha blending of a fragment alpha the texel's alpha multiplies, no depth written).
bool BlendKeepsWhereTexelsClear(const DeviceStates& s, bool hasDepth);
// Every texel stage 0 samples for the pixels of `r` that quad `q` draws has alpha 0.
bool TexelsClearIn(const DeviceStates& s, const AxisQuad& q, const Rect& r);
// A pre-transformed triangle list whose pixel centres all land on texel centres, one texel a
// pixel (the texture neither scaled nor turned, at most mirrored): a filtered sample there is
// that texel alone, so point sampling reads the same without the neighbours' fetches.
bool SamplesWholeTexels(const DeviceStates& s, const FvfLayout& layout, const uint8_t* base, uint32_t stride,
                        const TriangleList* triangles);
// Every pixel centre of the viewport inside one unblended, untested quad of two triangles.
bool CoversViewport(const DeviceStates& s, const FvfLayout& layout, const uint8_t* base, uint32_t stride,
                    const TriangleList& triangles, bool blendWritesSource, bool hasDepth);

// The vertex array every draw goes through, and the buffers that caller memory is sent in to
// be drawn (a draw from memory, or a record drawn again from its copy). The context must be
// current for every call.
class DrawStream {
public:
    // Made and bound.
    void Make();
    void Delete();
    void Bind() const { glBindVertexArray(vao_); }
    // `bytes` of `data` into the vertex (index) buffer, which stays bound.
    void SendVertices(const void* data, size_t bytes) const;
    void SendIndices(const void* data, size_t bytes) const;

private:
    GLuint vao_ = 0, vertices_ = 0, indices_ = 0;
};

// Points the vertex attributes at vertices of `layout`, `stride` bytes apart, from byte `base`
// of the bound vertex buffer; vertices without a point size are drawn at `pointSize`.
void SetAttribPointers(const FvfLayout& layout, uint32_t stride, uintptr_t base, float pointSize);
// One draw call for the whole list. Measured on Mesa's software rasteriser, off screen and in an
// X window, on a busy machine: a flush every few thousand vertices, so that its threads start on
// the first part early, made frames of 2,000 and 10,000 sprites slower, not faster.
void DrawElementsFrom(GLenum mode, uint32_t count, uint32_t indexSize, uint32_t startIndex,
                      uint32_t baseVertex);

// A backdrop drawn frame after frame: one quad of a managed texture, scaled, unblended and
// untested, over the whole viewport. Seen a second time alike, it is drawn once into a picture
// of the target's size and then copied from there pixel for pixel while nothing it depends on
// changes: the rasteriser pays for a copy, not for a filtered magnification. A backdrop is known
// by its key, the bytes of all its pixels depend on.
class BackdropCache {
public:
    BackdropCache() = default;
    BackdropCache(const BackdropCache&) = delete;
    BackdropCache& operator=(const BackdropCache&) = delete;

    // Whether the backdrop of `key`, which the picture does not hold, is to be drawn into it: not
    // at its first sighting (which this remembers, taking the key), so that a quad that moves
    // every frame never pays for the picture.
    bool WantsPicture(std::vector<uint8_t>& key);
    // A picture of width x height, made anew (empty) when it had another size; false when it
    // cannot be made.
    bool Prepare(GlDevice& device, uint32_t width, uint32_t height);
    // The picture now holds the backdrop of `key`, which counts as seen too.
    void Made(std::vector<uint8_t> key);
    // The picture holds the backdrop of `key`.
    bool Holds(const std::vector<uint8_t>& key) const { return !key_.empty() && key == key_; }
    GLuint texture() const { return tex_; }
    GlSurface* surface() const { return surface_; }  // the picture as a draw target
    // Lets the picture and what was seen go.
    void Drop(GlDevice& device);

private:
    std::vector<uint8_t> seen_;  // the last backdrop's key
    std::vector<uint8_t> key_;   // what the picture holds; empty: nothing
    GLuint tex_ = 0;
    GlSurface* surface_ = nullptr;  // owned
};

}  // namespace platform::gpu
