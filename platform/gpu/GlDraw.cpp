// Drawing: the draw calls and their vertex layouts, what a draw's vertices and texels allow,
// the backdrop picture, and copies of a texture drawn as one rectangle.

#include "platform/gpu/GlDraw.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlStates.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>

namespace platform::gpu {

// Turns draw calls into GL draws. Draws from bound buffers pass through DrawCommon and draws from
// caller memory through DrawIndexedPrimitiveUP; both check their arguments and meet in
// DrawVertices. There the vertices and texels are read on the CPU first, to learn whether blending
// can be dropped and whether filtering changes anything. The draw is then recorded, replaced by a
// copy of a kept picture, or issued through a callback that fills buffers and sets pointers. The
// tests lean to one side: where they cannot prove a shortcut they answer false, and the draw goes
// the ordinary way.
bool PrimitiveMode(PrimitiveType type, uint32_t count, GLenum& mode, uint32_t& vertices) {
    // clang-format off
    switch (type) {
    case kPtPointList: mode = GL_POINTS; vertices = count; return true;
    case kPtLineList: mode = GL_LINES; vertices = count * 2; return true;
    // A count of 0 still gives 1 vertex here and 2 for triangle strips and fans, so an empty draw
    // has to be recognised by count, not by vertices.
    case kPtLineStrip: mode = GL_LINE_STRIP; vertices = count + 1; return true;
    case kPtTriangleList: mode = GL_TRIANGLES; vertices = count * 3; return true;
    case kPtTriangleStrip: mode = GL_TRIANGLE_STRIP; vertices = count + 2; return true;
    case kPtTriangleFan: mode = GL_TRIANGLE_FAN; vertices = count + 2; return true;
    // mode and vertices stay unset, so callers must test the result before they read either.
    default: return false;
    }
    // clang-format on
}

// Vertices per primitive where primitives share none. Strips and fans give 0, because no run of
// their vertices can be cut out or joined to another without changing the primitives around it.
uint32_t ListUnit(GLenum mode) {
    return mode == GL_TRIANGLES ? 3 : mode == GL_LINES ? 2 : mode == GL_POINTS ? 1 : 0;
}

namespace {

// What makes the fragments' alpha 1 under the stage set-up of `s`: -1 nothing, else the bits of
// what must be opaque (kNeedDiffuse: every vertex's diffuse alpha, kNeedTexture: every texel the
// draw samples); 0 always.
constexpr int kNeedDiffuse = 1, kNeedTexture = 2;
// Only stage 0 is followed. The answer is a set of conditions, not a verdict: BlendWritesSource
// takes the bits and does the costly walks over vertices and texels just for those that are set.
int FragmentAlphaOne(const DeviceStates& s) {
    const GlTexture* tex = s.textures[0];
    const auto& st = s.tss[0];
    auto one = [&](uint32_t arg) {
        if (arg & ~kTaSelectMask) return -1;  // complemented or replicated: not worth following
        switch (arg) {
        case kTaDiffuse:
        // Stage 0 has no stage before it, so its current colour is the diffuse one.
        case kTaCurrent: return kNeedDiffuse;
        case kTaTexture: return tex ? kNeedTexture : kNeedDiffuse;  // no texture: the diffuse
        // The factor's alpha is its top byte: 0xFF204060 needs nothing more, 0x80FFFFFF can never
        // give 1.
        case kTaTFactor: return s.rs[kRsTextureFactor] >> 24 == 0xFF ? 0 : -1;
        default: return -1;
        }
    };
    // A disabled colour operation switches the whole stage off, so its alpha operation must not be
    // consulted then.
    switch (st[kTssColorOp] == kTopDisable ? kTopDisable : st[kTssAlphaOp]) {
    case kTopDisable: return kNeedDiffuse;
    case kTopSelectArg1: return one(st[kTssAlphaArg1]);
    case kTopSelectArg2: return one(st[kTssAlphaArg2]);
    case kTopModulate: {
        const int a = one(st[kTssAlphaArg1]), b = one(st[kTssAlphaArg2]);
        // A product of two alphas is 1 only if both are, so the conditions add up: texture times
        // diffuse gives 2 | 1 = 3, texture times an opaque factor 2 | 0 = 2.
        return a < 0 || b < 0 ? -1 : a | b;
    }
    default: return -1;
    }
}

// The range of texture coordinates a draw's samples take.
struct TexcoordBounds {
    // The range starts inside out, so the first Add sets both ends and Empty holds until then.
    float u0 = 1e30f, v0 = 1e30f, u1 = -1e30f, v1 = -1e30f;
    void Add(float u, float v) {
        u0 = std::min(u0, u), u1 = std::max(u1, u);
        v0 = std::min(v0, v), v1 = std::max(v1, v);
    }
    bool Empty() const { return u0 > u1; }
};

// A screen position with the texture coordinates that belong to it; clipping interpolates all four
// together.
struct Corner {
    float x, y, u, v;
};

// Sutherland-Hodgman against one side of a convex polygon of n corners: what keeps
// side(c) >= 0 stays.
template <class Side>
void ClipPolygon(Corner* poly, int& n, Side side) {
    // Cutting a convex polygon by one line adds at most one corner, so a triangle cut by four
    // sides has at most 3 + 4 = 7.
    Corner out[9];
    int m = 0;
    for (int k = 0; k < n; ++k) {
        const Corner& a = poly[k];
        // The last corner's edge leads back to the first.
        const Corner& b = poly[(k + 1) % n];
        const float da = side(a), db = side(b);
        if (da >= 0) out[m++] = a;
        if ((da >= 0) != (db >= 0)) {
            // One distance is negative and the other is not, so the divisor is never zero. With da
            // = 3 and db = -1 the crossing lies at f = 3/4 of the way from a to b.
            const float f = da / (da - db);
            out[m++] = Corner{a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.u + (b.u - a.u) * f,
                              a.v + (b.v - a.v) * f};
        }
    }
    n = m;
    std::copy(out, out + m, poly);
}

// The texture coordinates of a pre-transformed triangle list inside the viewport: each triangle
// is clipped to it (widened by half a pixel, since pixel centres decide). Across a triangle of
// one rhw the texture coordinates are affine in the screen position, so their extremes lie on
// the clipped polygon's corners.
void AddClippedTexcoords(const FvfLayout& l, const uint8_t* base, uint32_t stride,
                         const TriangleList& triangles, const Viewport& viewport, TexcoordBounds& bounds) {
    // Vertices are raw bytes with any stride, so the floats are copied out instead of read through
    // a cast pointer, which might be misaligned.
    auto corner = [&](uint64_t i, float& rhw) {
        float pos[4], uv[2];
        std::memcpy(pos, base + i * stride, sizeof pos);
        std::memcpy(uv, base + i * stride + uint64_t(l.texcoord), sizeof uv);
        rhw = pos[3];
        return Corner{pos[0], pos[1], uv[0], uv[1]};
    };
    // A viewport at 0 that is 640 wide reaches from -0.5 to 639.5, because pixel centres lie on
    // whole coordinates.
    const float left = float(viewport.x) - 0.5f, top = float(viewport.y) - 0.5f;
    const float right = left + float(viewport.width), bottom = top + float(viewport.height);
    for (uint32_t t = 0; t + 3 <= triangles.count; t += 3) {
        float w[3];
        Corner poly[9] = {corner(triangles.at(t), w[0]), corner(triangles.at(t + 1), w[1]),
                          corner(triangles.at(t + 2), w[2])};
        int n = 3;
        // With differing rhw, texture coordinates no longer change linearly along an edge on
        // screen, so a cut would compute wrong ones. Such a triangle keeps its three corners
        // unclipped.
        if (w[0] == w[1] && w[1] == w[2]) {
            ClipPolygon(poly, n, [&](const Corner& c) { return c.x - left; });
            ClipPolygon(poly, n, [&](const Corner& c) { return right - c.x; });
            ClipPolygon(poly, n, [&](const Corner& c) { return c.y - top; });
            ClipPolygon(poly, n, [&](const Corner& c) { return bottom - c.y; });
        }
        // A triangle wholly outside has n = 0 here and adds nothing, which is how the bounds can
        // stay empty.
        for (int k = 0; k < n; ++k) bounds.Add(poly[k].u, poly[k].v);
    }
}

// The texels [lo, hi) of one axis that samples between coordinates a and b reach: pixel centres
// lie inside the primitive, so a coordinate on its edge is never sampled itself; a filtered
// sample reaches `reach` texels further. Where the reach wraps around, the whole texture counts.
void TexelSpan(float a, float b, float reach, int32_t size, uint32_t address, int32_t& lo, int32_t& hi) {
    // Drawing both ends inward keeps a coordinate on a texel's border from claiming the neighbour.
    // For 0.25 to 0.5 of 64 texels without reach, from is 16.004 and to 31.996, which gives [16,
    // 32) and not [16, 33).
    constexpr float kInside = 1.0f / 256.0f;
    const float from = a * float(size) - reach + kInside, to = b * float(size) + reach - kInside;
    // Infinite or NaN coordinates also count as the whole texture, and must be caught before the
    // conversion to integers below.
    if (!std::isfinite(from) || !std::isfinite(to) ||
        (address != kTaddressClamp && (from < 0.0f || to >= float(size)))) {
        lo = 0, hi = size;
        return;
    }
    // Clamping comes before the conversion, so that a huge coordinate cannot overflow the integer.
    // It also matches clamp addressing, where anything beyond the edge takes the edge texel; hi is
    // always at least lo + 1.
    lo = int32_t(std::clamp(std::floor(from), 0.0f, float(size - 1)));
    hi = int32_t(std::clamp(std::floor(to), 0.0f, float(size - 1))) + 1;
}

// Every texel stage 0 can sample for the draw is opaque (see BlendWritesSource).
bool SampledTexelsOpaque(const DeviceStates& states, const FvfLayout& l, const uint8_t* base, uint32_t stride,
                         uint64_t first, uint64_t end, bool points, const TriangleList* triangles) {
    // Used without a null test: FragmentAlphaOne asks for the texture only when one is bound.
    const GlTexture* tex = states.textures[0];
    const int32_t tw = int32_t(tex->desc().width), th = int32_t(tex->desc().height);
    // Point sprites get their coordinates from the rasteriser, not from the vertices, so nothing
    // narrows down the texels they take. The whole texture must then be opaque.
    if (points || l.texcoord < 0 || first >= end) return tex->OpaqueIn(0, 0, tw, th);
    TexcoordBounds b;
    // Only pre-transformed positions are already in pixels and can be compared with the viewport
    // here.
    if (triangles && l.preTransformed) {
        AddClippedTexcoords(l, base, stride, *triangles, states.viewport, b);
        if (b.Empty()) return true;  // nothing inside the viewport
    } else {
        // Takes in every vertex from first to end, also those that no index names. That can only
        // widen the range, so the answer stays on the cautious side.
        for (uint64_t i = first; i < end; ++i) {
            float uv[2];
            std::memcpy(uv, base + i * stride + uint64_t(l.texcoord), sizeof uv);
            b.Add(uv[0], uv[1]);
        }
    }
    const auto& st = states.tss[0];
    // Which of the two filters applies depends on the scale, so one that is not point sampling is
    // enough to widen the range by half a texel.
    const float reach = st[kTssMagFilter] != kTexfPoint || st[kTssMinFilter] != kTexfPoint ? 0.5f : 0.0f;
    int32_t x0, x1, y0, y1;
    TexelSpan(b.u0, b.u1, reach, tw, st[kTssAddressU], x0, x1);
    TexelSpan(b.v0, b.v1, reach, th, st[kTssAddressV], y0, y1);
    return tex->OpaqueIn(x0, y0, x1, y1);
}

}  // namespace

// Recognises result = source * a + destination * (1 - a). The combined source factor stands for
// both factors by itself, so the destination factor is not looked at in that case.
bool BlendsBySourceAlpha(const DeviceStates& states) {
    if (!states.rs[kRsAlphaBlendEnable] || states.rs[kRsBlendOp] != kBlendOpAdd) return false;
    const uint32_t s = states.rs[kRsSrcBlend], d = states.rs[kRsDestBlend];
    return s == kBlendBothSrcAlpha || (s == kBlendSrcAlpha && d == kBlendInvSrcAlpha);
}

// Source-alpha blending of a source whose alpha is 1 is the source itself, and so is (one,
// zero): drawn without blending, the rasteriser never reads the destination.
bool BlendWritesSource(const DeviceStates& states, const FvfLayout& l, const uint8_t* base, uint32_t stride,
                       uint64_t first, uint64_t end, bool points, const TriangleList* triangles) {
    // The tests run from cheap to costly: states first, then one byte per vertex, and the texels
    // last.
    if (!states.rs[kRsAlphaBlendEnable] || states.rs[kRsBlendOp] != kBlendOpAdd) return false;
    if (states.rs[kRsSrcBlend] == kBlendOne && states.rs[kRsDestBlend] == kBlendZero) return true;
    if (!BlendsBySourceAlpha(states)) return false;
    const int need = FragmentAlphaOne(states);
    if (need < 0) return false;
    // Without a diffuse colour there is nothing to check, since SetAttribPointers then supplies
    // opaque white. Where there is one, its bytes lie in the order blue, green, red, alpha, hence
    // the offset of 3.
    if ((need & kNeedDiffuse) && l.diffuse >= 0)
        for (uint64_t i = first; i < end; ++i)
            if (base[i * stride + uint64_t(l.diffuse) + 3] != 0xFF) return false;
    // The vertices have passed by now, so a stage that does not use the texture's alpha is
    // settled.
    if (!(need & kNeedTexture)) return true;
    return SampledTexelsOpaque(states, l, base, stride, first, end, points, triangles);
}

// The counterpart of BlendWritesSource: true if a fragment with a texel alpha of 0 leaves the
// target untouched. Source times 0 plus destination times (1 - 0), or times one, is the
// destination again.
bool BlendKeepsWhereTexelsClear(const DeviceStates& states, bool hasDepth) {
    if (!states.rs[kRsAlphaBlendEnable] || states.rs[kRsBlendOp] != kBlendOpAdd) return false;
    // A clear fragment would still write its depth, and leaving it out would change later depth
    // tests.
    if (states.rs[kRsZEnable] && states.rs[kRsZWriteEnable] && hasDepth) return false;
    const uint32_t s = states.rs[kRsSrcBlend], d = states.rs[kRsDestBlend];
    if (!(s == kBlendBothSrcAlpha || (s == kBlendSrcAlpha && (d == kBlendInvSrcAlpha || d == kBlendOne))))
        return false;
    // A fragment alpha of 0 where the texel's is: the texel's alpha chosen or multiplied in.
    const auto& st = states.tss[0];
    // Without a texture the texture argument stands for the diffuse colour, so clear texels prove
    // nothing.
    if (!states.textures[0] || st[kTssColorOp] == kTopDisable) return false;
    // Compared whole, modifiers included: a complemented texture alpha would be 1 where the
    // texel's is 0.
    const bool a1 = st[kTssAlphaArg1] == kTaTexture, a2 = st[kTssAlphaArg2] == kTaTexture;
    switch (st[kTssAlphaOp]) {
    case kTopSelectArg1: return a1;
    case kTopSelectArg2: return a2;
    // Zero times anything is zero, so one factor from the texture is enough, whereas opacity needs
    // both.
    case kTopModulate: return a1 || a2;
    default: return false;
    }
}

// Reduces two triangles to a rectangle and two linear maps, u = du * x + u0 and v = dv * y + v0,
// so that TexelsClearIn can work out texels for any part of the screen. q may be partly filled
// when the result is false.
bool FindAxisQuad(const FvfLayout& l, const uint8_t* base, uint32_t stride, const TriangleList& triangles,
                  AxisQuad& q) {
    if (!l.preTransformed || l.texcoord < 0 || triangles.count != 6) return false;
    float x[6], y[6], u[6], v[6], rhw[6];
    for (uint32_t k = 0; k < 6; ++k) {
        float pos[4], uv[2];
        const uint8_t* p = base + triangles.at(k) * stride;
        std::memcpy(pos, p, sizeof pos);
        std::memcpy(uv, p + l.texcoord, sizeof uv);
        x[k] = pos[0], y[k] = pos[1], rhw[k] = pos[3], u[k] = uv[0], v[k] = uv[1];
        // The maps hold only without perspective, so all six vertices must share one rhw.
        if (!std::isfinite(x[k]) || !std::isfinite(y[k]) || !std::isfinite(u[k]) || !std::isfinite(v[k]) ||
            rhw[k] != rhw[0])
            return false;
    }
    q.x0 = *std::min_element(x, x + 6), q.x1 = *std::max_element(x, x + 6);
    q.y0 = *std::min_element(y, y + 6), q.y1 = *std::max_element(y, y + 6);
    // Refuses rectangles without width or height, which also keeps the divisions below from
    // dividing by zero.
    if (!(q.x0 < q.x1 && q.y0 < q.y1)) return false;
    // u and v at the corners: one value at each side, each corner of the rectangle met.
    float uAt[2] = {NAN, NAN}, vAt[2] = {NAN, NAN};
    bool corner[4] = {};
    for (uint32_t k = 0; k < 6; ++k) {
        // The comparison is exact because the extremes were picked from these same values. A
        // vertex between the sides means the shape is no upright rectangle.
        const int i = x[k] == q.x0 ? 0 : x[k] == q.x1 ? 1 : -1, j = y[k] == q.y0 ? 0 : y[k] == q.y1 ? 1 : -1;
        if (i < 0 || j < 0) return false;
        if (std::isnan(uAt[i])) uAt[i] = u[k];
        if (std::isnan(vAt[j])) vAt[j] = v[k];
        // u may depend on x alone and v on y alone, so a texture turned by 90 degrees or skewed is
        // refused here.
        if (u[k] != uAt[i] || v[k] != vAt[j]) return false;
        corner[j * 2 + i] = true;
    }
    if (!(corner[0] && corner[1] && corner[2] && corner[3])) return false;
    // u0 is the coordinate at screen position 0, not at the left side. For x from 100 to 164 and u
    // from 0 to 1, du = 1/64 and u0 = -1.5625, so x = 132 gives 2.0625 - 1.5625 = 0.5.
    q.du = (uAt[1] - uAt[0]) / (q.x1 - q.x0), q.u0 = uAt[0] - q.du * q.x0;
    q.dv = (vAt[1] - vAt[0]) / (q.y1 - q.y0), q.v0 = vAt[0] - q.dv * q.y0;
    return true;
}

// Needs a texture on stage 0 and a q filled by a successful FindAxisQuad; neither is tested here.
// BlendKeepsWhereTexelsClear already answers false when no texture is bound.
bool TexelsClearIn(const DeviceStates& states, const AxisQuad& q, const Rect& r) {
    // The pixel centres of `r` inside the quad, and the texture coordinates they sample.
    const float x0 = std::max(float(r.left), q.x0), x1 = std::min(float(r.right - 1), q.x1);
    // right and bottom are exclusive: a rectangle from 10 to 20 has its pixel centres at 10 to 19.
    const float y0 = std::max(float(r.top), q.y0), y1 = std::min(float(r.bottom - 1), q.y1);
    if (x0 > x1 || y0 > y1) return true;  // no pixel of `r` is drawn
    const float ua = q.du * x0 + q.u0, ub = q.du * x1 + q.u0;
    const float va = q.dv * y0 + q.v0, vb = q.dv * y1 + q.v0;
    const GlTexture* tex = states.textures[0];
    const auto& st = states.tss[0];
    const int32_t tw = int32_t(tex->desc().width), th = int32_t(tex->desc().height);
    // A point sample within a hair of a texel's edge may take either texel: both are asked.
    const float reach = st[kTssMagFilter] != kTexfPoint || st[kTssMinFilter] != kTexfPoint ? 0.5f : 1.0f / 64;
    int32_t tx0, tx1, ty0, ty1;
    // A mirrored quad has a negative du or dv, which swaps the ends, and TexelSpan expects the
    // lower one first.
    TexelSpan(std::min(ua, ub), std::max(ua, ub), reach, tw, st[kTssAddressU], tx0, tx1);
    TexelSpan(std::min(va, vb), std::max(va, vb), reach, th, st[kTssAddressV], ty0, ty1);
    return tex->ClearIn(tx0, ty0, tx1, ty1);
}

// Tells whether a filtered draw maps texels to pixels one for one, possibly mirrored, so that
// filtering has nothing to blend. DrawVertices hands the answer to the pipeline set-up.
bool SamplesWholeTexels(const DeviceStates& states, const FvfLayout& l, const uint8_t* base, uint32_t stride,
                        const TriangleList* triangles) {
    const GlTexture* tex = states.textures[0];
    const auto& st = states.tss[0];
    if (!tex || !triangles || !l.preTransformed || l.texcoord < 0 || triangles->count < 3) return false;
    // With point sampling for both filters there is no filtering to avoid.
    if (st[kTssMagFilter] == kTexfPoint && st[kTssMinFilter] == kTexfPoint) return false;
    const float tw = float(tex->desc().width), th = float(tex->desc().height);
    // A sample this close to a texel centre, at the corners and so everywhere in between, takes
    // at most a 128th of a neighbour when filtered: below what eight bits keep.
    constexpr float kNear = 1.0f / 256.0f;
    // Floor rounds down for negative values too, so -99.5 leaves a fraction of 0.5 and counts as
    // centred.
    auto centred = [](float p) { return std::fabs(p - std::floor(p) - 0.5f) <= kNear; };
    for (uint32_t t = 0; t + 3 <= triangles->count; t += 3) {
        float x[3], y[3], s[3], q[3], rhw[3];
        for (int k = 0; k < 3; ++k) {
            float pos[4], uv[2];
            const uint8_t* v = base + triangles->at(t + uint32_t(k)) * stride;
            std::memcpy(pos, v, sizeof pos);
            std::memcpy(uv, v + l.texcoord, sizeof uv);
            x[k] = pos[0], y[k] = pos[1], rhw[k] = pos[3];
            // In texels, so that a step of one pixel can be compared with a step of one texel.
            s[k] = uv[0] * tw, q[k] = uv[1] * th;
        }
        if (rhw[0] != rhw[1] || rhw[1] != rhw[2]) return false;
        // Pixel centres lie on whole coordinates: s = a x + ps and q = d y + pq with a and d
        // each 1 or -1, and ps and pq on texel centres.
        bool whole = false;
        for (const float a : {1.0f, -1.0f})
            for (const float d : {1.0f, -1.0f}) {
                // The texel position at screen coordinate 0. A left edge at x = 99.5 with u = 0
                // gives ps = -99.5, which is centred; the same edge at x = 100 gives -100, where
                // each pixel would fall between two texels.
                const float ps = s[0] - a * x[0], pq = q[0] - d * y[0];
                bool fits = centred(ps) && centred(pq);
                // The first corner fixed the offsets; the other two must agree with them, which
                // fails as soon as the draw scales. 64 pixels across 32 texels would be off by 32.
                for (int k = 1; k < 3 && fits; ++k)
                    fits =
                        std::fabs(s[k] - a * x[k] - ps) <= kNear && std::fabs(q[k] - d * y[k] - pq) <= kNear;
                whole = whole || fits;
            }
        // One triangle that does not fit spoils the draw, because the filter applies to all of it.
        if (!whole) return false;
    }
    return true;
}

// Tells whether the draw replaces every pixel of the viewport regardless of what was there, which
// lets a kept picture stand in for it. hasDepth matters because a depth test without a depth
// buffer rejects nothing.
bool CoversViewport(const DeviceStates& states, const FvfLayout& l, const uint8_t* base, uint32_t stride,
                    const TriangleList& triangles, bool blendWritesSource, bool hasDepth) {
    if (!l.preTransformed || triangles.count != 6) return false;
    // What the quad leaves of the target must not matter: no blend, no test, every channel.
    if (states.rs[kRsAlphaBlendEnable] && !blendWritesSource) return false;
    // Either test could reject fragments and let the old contents show through.
    if (states.rs[kRsAlphaTestEnable] || (states.rs[kRsZEnable] && hasDepth)) return false;
    if (states.rs[kRsColorWriteEnable] != 0xF || states.rs[kRsCullMode] != kCullNone ||
        states.rs[kRsFillMode] != 3)
        return false;
    // Two triangles on the corners of one rectangle, tiling it, with every pixel centre of the
    // viewport inside.
    float x[6], y[6], rhw[6];
    for (uint32_t k = 0; k < 6; ++k) {
        float pos[4];
        std::memcpy(pos, base + triangles.at(k) * stride, sizeof pos);
        x[k] = pos[0], y[k] = pos[1], rhw[k] = pos[3];
        if (rhw[k] != rhw[0]) return false;
    }
    const float x0 = *std::min_element(x, x + 6), x1 = *std::max_element(x, x + 6);
    const float y0 = *std::min_element(y, y + 6), y1 = *std::max_element(y, y + 6);
    for (uint32_t k = 0; k < 6; ++k)
        if ((x[k] != x0 && x[k] != x1) || (y[k] != y0 && y[k] != y1)) return false;
    // Each triangle on three different corners of the rectangle has exactly half its area, and one
    // with a repeated corner has none. For 640 by 480 that is 153600, with a tolerance of about
    // 0.15. Doubles keep the products precise.
    const double half = (double(x1) - x0) * (double(y1) - y0) / 2;
    for (uint32_t t = 0; t < 6; t += 3) {
        const double area = ((double(x[t + 1]) - x[t]) * (double(y[t + 2]) - y[t]) -
                             (double(x[t + 2]) - x[t]) * (double(y[t + 1]) - y[t])) /
                            2;
        if (std::fabs(std::fabs(area) - half) > half * 1e-6) return false;
    }
    // The two triangles must not be the same half.
    auto corners = [&](uint32_t t) {
        // One bit per corner: 1 for the right side plus 2 for the bottom gives the bit's number.
        // Corners 0, 1 and 2 make 0111 and corners 1, 2 and 3 make 1110, together 1111; the same
        // three corners twice would leave a bit unset.
        int mask = 0;
        for (uint32_t k = t; k < t + 3; ++k) mask |= 1 << ((x[k] == x1 ? 1 : 0) + (y[k] == y1 ? 2 : 0));
        return mask;
    };
    if ((corners(0) | corners(3)) != 0xF) return false;
    const float left = float(states.viewport.x) - 0.5f, top = float(states.viewport.y) - 0.5f;
    // For a viewport of 640 at 0 the quad must reach from -0.5 or less to 639.5 or more.
    return x0 <= left && y0 <= top && x1 >= left + float(states.viewport.width) &&
           y1 >= top + float(states.viewport.height);
}

// Decides whether the draw may be served from a picture and, if so, writes down what the picture
// depends on. Keys are compared byte for byte, so anything that can change the result has to go
// in.
bool GlDevice::BackdropKey(const FvfLayout& l, const uint8_t* base, uint32_t stride,
                           const TriangleList& triangles, bool blendWritesSource,
                           std::vector<uint8_t>& key) const {
    const GlTexture* tex = states_.textures[0];
    if (!tex || !tex->managed() || l.texcoord < 0) return false;
    // The window keeps its alpha at 1 by a write mask that a copy does not honour.
    if (targets_.DrawingToWindow() && targets_.WindowKeepsAlphaOne()) return false;
    if (!CoversViewport(states_, l, base, stride, triangles, blendWritesSource, targets_.HasDepth()))
        return false;
    // The key: the texels, every state, the viewport, the target and the vertices.
    auto put = [&](const void* p, size_t n) {
        const auto* b = static_cast<const uint8_t*>(p);
        key.insert(key.end(), b, b + n);
    };
    // The serial stands for the texels, which would be far too many bytes to compare at each draw.
    const uint64_t serial = tex->contentSerial();
    const SurfaceDesc td = targets_.Target()->GetDesc();
    const uint8_t window = targets_.DrawingToWindow() ? 1 : 0;
    // Cleared only after the tests, so a refused draw leaves the caller's key as it was.
    key.clear();
    put(&serial, sizeof serial);
    put(states_.rs.data(), sizeof states_.rs);
    put(states_.tss[0].data(), sizeof states_.tss[0]);
    put(&states_.viewport, sizeof states_.viewport);
    put(&td.format, sizeof td.format);
    put(&td.width, sizeof td.width);
    put(&td.height, sizeof td.height);
    put(&window, 1);
    // The vertices go in by drawing order and without the padding between layout size and stride.
    // Indexed and plain draws of the same corners therefore make the same bytes here.
    for (uint32_t k = 0; k < 6; ++k) put(base + triangles.at(k) * stride, l.size);
    return true;
}

// A picture pays off only for a draw that comes back, so a key is merely remembered the first
// time. The same key twice in a row asks for a picture; two backdrops that take turns never do. On
// false the key has been moved from and must not be used again.
bool BackdropCache::WantsPicture(std::vector<uint8_t>& key) {
    if (key != seen_) {
        seen_ = std::move(key);
        return false;
    }
    return true;
}

// Frees the picture and forgets both keys, so that no later draw can match a picture that is gone.
// It may be called again when nothing is held.
void BackdropCache::Drop(GlDevice& device) {
    if (tex_) {
        // Deleting a texture needs its context current; a cache without one skips the switch.
        device.MakeCurrent();
        glDeleteTextures(1, &tex_);
    }
    delete surface_;
    surface_ = nullptr;
    tex_ = 0;
    seen_.clear();
    key_.clear();
}

bool BackdropCache::Prepare(GlDevice& device, uint32_t width, uint32_t height) {
    // A picture of the right size is reused and simply drawn over.
    if (surface_ && surface_->GetDesc().width == width && surface_->GetDesc().height == height) return true;
    Drop(device);
    // Errors left by earlier calls are drained first, so the check below answers for this
    // allocation alone.
    while (glGetError() != GL_NO_ERROR) {}
    glGenTextures(1, &tex_);
    glBindTexture(GL_TEXTURE_2D, tex_);
    // The texture has a single level; without this limit GL may take it for an incomplete mipmap
    // chain.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, GLsizei(width), GLsizei(height), 0, GL_BGRA, GL_UNSIGNED_BYTE,
                 nullptr);
    if (glGetError() != GL_NO_ERROR) {
        // Drop forgets the seen key too, so after a failed allocation the same backdrop must turn
        // up twice more before the next attempt.
        Drop(device);
        return false;
    }
    surface_ = new GlSurface(&device, GlSurface::Kind::BackBuffer, nullptr);
    surface_->SetImplicit(tex_, SurfaceDesc{kFmtA8R8G8B8, kUsageRenderTarget, kPoolDefault, width, height});
    return true;
}

// Called once the picture is drawn, not before, since Prepare may have dropped the old one and
// both keys with it. The seen key is set as well, so that the two agree.
void BackdropCache::Made(std::vector<uint8_t> key) {
    seen_ = key;
    key_ = std::move(key);
}

// False means nothing reached the target and the caller must draw for itself. For a steady
// backdrop the first draw goes the ordinary way, the second makes the picture and copies it, and
// later ones only copy.
bool GlDevice::DrawBackdrop(const FvfLayout& l, const uint8_t* base, uint32_t stride,
                            const TriangleList& triangles, bool blendWritesSource,
                            const std::function<void()>& issue) {
    std::vector<uint8_t> key;
    if (!BackdropKey(l, base, stride, triangles, blendWritesSource, key)) return false;
    const SurfaceDesc td = targets_.Target()->GetDesc();
    if (!backdrop_.Holds(key)) {
        if (!backdrop_.WantsPicture(key)) return false;
        if (!backdrop_.Prepare(*this, td.width, td.height)) return false;
        const Rect* const scissor = kept_.ExchangeScissor(nullptr);  // the picture is drawn whole
        // The picture needs no depth surface, because CoversViewport refused draws that test depth
        // against one.
        const RenderTargets::Binding was =
            targets_.Exchange(RenderTargets::Binding{backdrop_.surface(), nullptr});
        // Runs the whole pipeline set-up and draw while the picture is the bound target, so it has
        // to stay between the exchange and the rebinding.
        issue();
        targets_.Bind(was);
        kept_.ExchangeScissor(scissor);
        backdrop_.Made(std::move(key));
    }
    // Reached with or without a new picture, so the target and its scissor are set here for the
    // copy in both cases.
    targets_.BindFramebuffer();
    ApplyReplayScissor();
    // The picture stores its top row first, like every target but the window.
    const GLint h = GLint(td.height);
    const GLint vx0 = GLint(states_.viewport.x), vx1 = GLint(states_.viewport.x + states_.viewport.width);
    const GLint vy0 = GLint(states_.viewport.y), vy1 = GLint(states_.viewport.y + states_.viewport.height);
    // Texel centres on pixel centres, one for one; the window's lowest row is the picture's last.
    const float u0 = float(vx0) / float(td.width), u1 = float(vx1) / float(td.width);
    const float v0 = float(vy0) / float(h), v1 = float(vy1) / float(h);
    const float flipped[4] = {u0, v1, u1, v0}, same[4] = {u0, v0, u1, v1};
    // The window counts its rows from the bottom. With a height of 480, a viewport from row 0 to
    // 100 starts at GL row 480 - 100 = 380 there and at 0 in any other target.
    const WindowRect vp{vx0, targets_.DrawingToWindow() ? h - vy1 : vy0, vx1 - vx0, vy1 - vy0};
    if (CopyTexture(backdrop_.texture(), GL_NEAREST, vp, targets_.DrawingToWindow() ? flipped : same))
        return true;
    // Without a copy program the same rectangle is blitted instead.
    backdrop_.surface()->AttachForRead();
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // The destination's rows are given in descending order, which makes the blit turn the picture
    // over for the window.
    if (targets_.DrawingToWindow())
        glBlitFramebuffer(vx0, vy0, vx1, vy1, vx0, h - vy0, vx1, h - vy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    else
        glBlitFramebuffer(vx0, vy0, vx1, vy1, vx0, vy0, vx1, vy1, GL_COLOR_BUFFER_BIT, GL_NEAREST);
    GlSurface::DetachForRead();
    return true;
}

// Draws the texture over the given rectangle, unblended and unclipped by depth. corners holds the
// texture coordinates of two opposite corners as u, v, u, v; swapping the two v values flips the
// copy. False comes before any GL state is set here, so a caller can fall back to another way.
bool GlDevice::CopyTexture(GLuint texture, GLint filter, const WindowRect& viewport, const float corners[4]) {
    if (!glState_.UseCopyProgram(corners)) return false;
    glDisable(GL_BLEND);
    glDisable(GL_DEPTH_TEST);
    glDisable(GL_CULL_FACE);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    glViewport(viewport.x, viewport.y, viewport.width, viewport.height);
    glActiveTexture(GL_TEXTURE0);
    glBindTexture(GL_TEXTURE_2D, texture);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
    // Clamping keeps a filtered sample at the border from blending in the opposite edge.
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
    // Leaves the stream's own vertex state bound, as DrawVertices had it before the copy.
    stream_.Bind();
    return true;
}

// The vertex array is bound before anything else, because it holds the attribute pointers and the
// index buffer binding that later draws set. Needs a current context.
void DrawStream::Make() {
    glGenVertexArrays(1, &vao_);
    glBindVertexArray(vao_);
    glGenBuffers(1, &vertices_);
    glGenBuffers(1, &indices_);
}

void DrawStream::Delete() {
    glDeleteVertexArrays(1, &vao_);
    glDeleteBuffers(1, &vertices_);
    glDeleteBuffers(1, &indices_);
}

// Replaces the buffer's whole storage at each call, so the driver need not wait for earlier draws
// that still read the old contents. The buffer stays bound for SetAttribPointers to refer to.
void DrawStream::SendVertices(const void* data, size_t bytes) const {
    glBindBuffer(GL_ARRAY_BUFFER, vertices_);
    glBufferData(GL_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STREAM_DRAW);
}

// The index binding belongs to the bound vertex array, so the stream has to be bound when this
// runs.
void DrawStream::SendIndices(const void* data, size_t bytes) const {
    glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, indices_);
    glBufferData(GL_ELEMENT_ARRAY_BUFFER, GLsizeiptr(bytes), data, GL_STREAM_DRAW);
}

// The pointer argument is a byte offset into the bound index buffer: start index 6 with two-byte
// indices gives 12. GL adds baseVertex to each index after reading it.
void DrawElementsFrom(GLenum mode, uint32_t count, uint32_t indexSize, uint32_t startIndex,
                      uint32_t baseVertex) {
    glDrawElementsBaseVertex(mode, GLsizei(count), indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                             reinterpret_cast<const void*>(uintptr_t(startIndex) * indexSize),
                             GLint(baseVertex));
}

// Each pointer refers to the buffer bound to GL_ARRAY_BUFFER at this moment, so the vertices must
// be bound or sent first. An element the layout lacks gets its array disabled and a constant
// instead; otherwise the array of an earlier draw would still be read.
void SetAttribPointers(const FvfLayout& l, uint32_t stride, uintptr_t base, float pointSize) {
    auto at = [&](int32_t off) { return reinterpret_cast<const void*>(base + uintptr_t(off)); };
    glEnableVertexAttribArray(0);
    // Pre-transformed vertices carry rhw as a fourth float.
    glVertexAttribPointer(0, l.preTransformed ? 4 : 3, GL_FLOAT, GL_FALSE, GLsizei(stride), at(0));
    if (l.diffuse >= 0) {
        glEnableVertexAttribArray(1);
        // GL_BGRA matches the byte order of the packed colour, and normalising turns 0 to 255 into
        // 0 to 1.
        glVertexAttribPointer(1, GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, GLsizei(stride), at(l.diffuse));
    } else {
        glDisableVertexAttribArray(1);
        glVertexAttrib4f(1, 1, 1, 1, 1);  // no diffuse colour: white
    }
    if (l.texcoord >= 0) {
        glEnableVertexAttribArray(2);
        glVertexAttribPointer(2, GLint(l.texcoordComponents), GL_FLOAT, GL_FALSE, GLsizei(stride),
                              at(l.texcoord));
    } else {
        glDisableVertexAttribArray(2);
        glVertexAttrib4f(2, 0, 0, 0, 1);
    }
    if (l.psize >= 0) {
        glEnableVertexAttribArray(3);
        glVertexAttribPointer(3, 1, GL_FLOAT, GL_FALSE, GLsizei(stride), at(l.psize));
    } else {
        glDisableVertexAttribArray(3);
        glVertexAttrib1f(3, pointSize);
    }
}

// Finds the vertices [first, end) a draw reads and refuses draws that leave their buffers. The
// sums are made in 64 bits so that large starts cannot wrap round to a small, passing value. Needs
// a bound buffer with a stride above zero, and bound indices if indexed.
bool GlDevice::BufferDrawRange(bool indexed, uint32_t startVertex, uint32_t startIndex, uint32_t vertices,
                               uint64_t& first, uint64_t& end, uint32_t& indexSize) const {
    const DeviceStates::Stream& s0 = states_.streams[0];
    const uint64_t vbVertices = s0.buffer->GetSize() / s0.stride;
    if (!indexed) {
        first = startVertex, end = uint64_t(startVertex) + vertices;
        return end <= vbVertices;
    }
    // Every index the draw reads, plus the base vertex, must name a vertex in the buffer.
    indexSize = states_.indices->GetFormat() == kFmtIndex32 ? 4 : 2;
    // The indices must lie inside their buffer before the loop below may read them.
    if ((uint64_t(startIndex) + vertices) * indexSize > states_.indices->GetSize()) return false;
    const uint8_t* p = states_.indices->data().data() + size_t(startIndex) * indexSize;
    uint32_t minIndex = UINT32_MAX, maxIndex = 0;
    const auto extremes = [&](uint32_t size) {
        for (uint32_t i = 0; i < vertices; ++i) {
            const uint32_t v = ReadIndex(p, i, size);
            minIndex = std::min(minIndex, v);
            maxIndex = std::max(maxIndex, v);
        }
    };
    // A loop for each index size, which is not asked again for every index.
    if (indexSize == 2)
        extremes(2);
    else
        extremes(4);
    // With indices from 3 to 9 and a base vertex of 100 the draw needs vertices [103, 110), so the
    // buffer must hold at least 110.
    if (uint64_t(maxIndex) + states_.baseVertex >= vbVertices) return false;
    first = uint64_t(minIndex) + states_.baseVertex;
    end = uint64_t(maxIndex) + states_.baseVertex + 1;
    return true;
}

// The common end of both draw paths. sendRecorded runs when the draw is only recorded, and issue
// when it goes to GL; the result says which, so that DrawCommon can complete the record.
template <class Send, class Issue>
bool GlDevice::DrawVertices(const DrawSpan& d, const Send& sendRecorded, const Issue& issue) {
    MakeCurrent();
    stream_.Bind();
    const bool sprites = d.type == kPtPointList && states_.rs[kRsPointSpriteEnable];
    // Only a triangle list can be examined triangle by triangle; for other types the tests get
    // null and take the cautious answer or a wider range.
    const TriangleList* const triangles = d.type == kPtTriangleList ? &d.list : nullptr;
    const bool writesSource =
        BlendWritesSource(states_, d.layout, d.data, d.stride, d.first, d.end, sprites, triangles);
    const bool wholeTexels = SamplesWholeTexels(states_, d.layout, d.data, d.stride, triangles);
    if (states_.rs[kRsAlphaBlendEnable] && writesSource) ++counters_.unblendedDraws;
    const bool recording = Recording();
    if (recording) {
        sendRecorded();
        RecordDraw(d.type, d.count, d.layout, d.data, d.stride, d.first, d.end, d.indexed, d.list,
                   writesSource, wholeTexels);
    } else {
        // Kept as a function because DrawBackdrop may run it into the picture instead of the
        // target. The state is applied inside it, so that it fits whichever target is bound then.
        const auto draw = [&] {
            ApplyPipeline(d.layout, d.type == kPtPointList, writesSource, wholeTexels);
            issue();
        };
        // A draw that already takes one whole texel per pixel is itself as simple as the copy of a
        // picture, so none is made for it.
        if (wholeTexels || !triangles ||
            !DrawBackdrop(d.layout, d.data, d.stride, d.list, writesSource, draw))
            draw();
    }
    ++counters_.drawCalls;
    counters_.primitives += d.count;
    return recording;
}

// The checks have an order: a lost device is reported before bad arguments, and bad arguments
// before an empty draw. A count of 0 with a bad layout therefore fails, and with valid state it
// succeeds without drawing.
Result GlDevice::DrawCommon(Call call, PrimitiveType type, uint32_t count, bool indexed, uint32_t startVertex,
                            uint32_t startIndex) {
    if (lost_) return Log(call, kErrDeviceLost, type, startVertex, startIndex, count);
    GLenum mode;
    uint32_t vertices;
    const FvfLayout layout = DecodeFvf(states_.fvf);
    const DeviceStates::Stream& s0 = states_.streams[0];
    if (!PrimitiveMode(type, count, mode, vertices) || !layout.valid || !s0.buffer ||
        s0.stride < layout.size || (indexed && !states_.indices))
        return Log(call, kErrInvalidCall, type, startVertex, startIndex, count);
    if (count == 0) return Log(call, kOk, type, startVertex, startIndex, count);
    const uint64_t vbVertices = s0.buffer->GetSize() / s0.stride;
    uint32_t indexSize = 0;
    uint64_t firstVertex = 0, endVertex = 0;
    // Must pass before any vertex is looked at, since DrawVertices reads the buffers' memory over
    // this range.
    if (!BufferDrawRange(indexed, startVertex, startIndex, vertices, firstVertex, endVertex, indexSize))
        return Log(call, kErrInvalidCall, type, indexed ? 0 : startVertex, indexed ? startIndex : 0, count);
    const uint8_t* indexData =
        indexed ? states_.indices->data().data() + size_t(startIndex) * indexSize : nullptr;
    // Resolves a position in the list to a vertex number, through the indices or directly, and
    // starts from the base or start vertex. It is built for every type, but DrawVertices uses it
    // for triangle lists only when testing.
    const TriangleList list{vertices, indexData, indexSize,
                            indexed ? uint64_t(states_.baseVertex) : startVertex};
    // The GL buffers are brought up to date as the draw reads them, also when it is recorded (for
    // the upload count).
    const auto sync = [&] {
        // Only the bytes of the vertices in use are brought up to date, not the whole buffer.
        s0.buffer->Sync(GL_ARRAY_BUFFER, uint32_t(firstVertex * s0.stride),
                        uint32_t(std::min<uint64_t>(endVertex * s0.stride, s0.buffer->GetSize())));
        if (indexed)
            states_.indices->Sync(GL_ELEMENT_ARRAY_BUFFER, startIndex * indexSize,
                                  uint32_t((uint64_t(startIndex) + vertices) * indexSize));
    };
    const bool recorded =
        DrawVertices(DrawSpan{type, count, layout, s0.buffer->data().data(), s0.stride, firstVertex,
                              std::min<uint64_t>(endVertex, vbVertices), indexed, list},
                     sync, [&] {
                         sync();
                         // Comes after sync, because the pointers are offsets into the vertex
                         // buffer bound by then.
                         SetAttribPointers(layout, s0.stride, 0, FloatBits(states_.rs[kRsPointSize]));
                         if (indexed)
                             DrawElementsFrom(mode, vertices, indexSize, startIndex, states_.baseVertex);
                         else
                             glDrawArrays(mode, GLint(startVertex), GLsizei(vertices));
                     });
    if (recorded) {
        // The newest record is the one DrawVertices just made, so this has to happen before
        // another draw is recorded. The buffers' generations note which contents the draw was made
        // from.
        Recorded& c = kept_.Newest();
        c.source = s0.buffer;
        c.sourceGeneration = s0.buffer->generation();
        c.first = uint32_t(firstVertex);
        if (indexed) {
            c.indexSource = states_.indices;
            c.indexGeneration = states_.indices->generation();
            c.startIndex = startIndex, c.indexSize = indexSize, c.baseVertex = states_.baseVertex;
        }
    }
    return Log(call, kOk, type, startVertex, startIndex, count);
}

Result GlDevice::DrawPrimitive(PrimitiveType type, uint32_t startVertex, uint32_t count) {
    return DrawCommon(Call::DrawPrimitive, type, count, false, startVertex, 0);
}

// The caller's vertex range is ignored; BufferDrawRange finds the real one from the indices.
Result GlDevice::DrawIndexedPrimitive(PrimitiveType type, uint32_t, uint32_t, uint32_t startIndex,
                                      uint32_t count) {
    return DrawCommon(Call::DrawIndexedPrimitive, type, count, true, 0, startIndex);
}

// Null indices mark the draw as not indexed, and the index format is then never looked at.
Result GlDevice::DrawPrimitiveUP(PrimitiveType type, uint32_t count, const void* vertices, uint32_t stride) {
    return DrawIndexedPrimitiveUP(type, 0, 0, count, nullptr, kFmtUnknown, vertices, stride);
}

// Draws from the caller's memory, which is read or sent before the call returns. The range of
// minIndex and numVertices can enlarge the upload but not cut it below what the indices need.
Result GlDevice::DrawIndexedPrimitiveUP(PrimitiveType type, uint32_t minIndex, uint32_t numVertices,
                                        uint32_t count, const void* indices, Format indexFormat,
                                        const void* vertices, uint32_t stride) {
    const bool indexed = indices != nullptr;
    const Call call = indexed ? Call::DrawIndexedPrimitiveUP : Call::DrawPrimitiveUP;
    if (lost_) return Log(call, kErrDeviceLost, type, count, stride);
    GLenum mode;
    uint32_t n;
    const FvfLayout layout = DecodeFvf(states_.fvf);
    if (!PrimitiveMode(type, count, mode, n) || !layout.valid || !vertices || stride < layout.size ||
        (indexed && indexFormat != kFmtIndex16 && indexFormat != kFmtIndex32))
        return Log(call, kErrInvalidCall, type, count, stride);
    // Caller memory replaces the stream and index bindings.
    states_.streams[0] = DeviceStates::Stream{};
    if (indexed) {
        states_.indices = nullptr;
        states_.baseVertex = 0;
    }
    if (count == 0) return Log(call, kOk, type, count, stride);
    const uint32_t indexSize = indexFormat == kFmtIndex32 ? 4 : 2;
    uint64_t vertexCount = n;
    if (indexed) {
        // Only the vertices the indices name are read: size the upload by the largest index.
        uint64_t maxIndex = 0;
        const auto* p = static_cast<const uint8_t*>(indices);
        for (uint32_t i = 0; i < n; ++i) {
            maxIndex = std::max<uint64_t>(maxIndex, ReadIndex(p, i, indexSize));
        }
        // With a largest index of 3, minIndex 0 and numVertices 4, both sides give 4; a declared
        // range of 10 would send 10.
        vertexCount = std::max<uint64_t>(maxIndex + 1, uint64_t(minIndex) + numVertices);
    }
    const auto* indexData = static_cast<const uint8_t*>(indices);
    const TriangleList list{n, indexData, indexSize, 0};
    // Used on both paths, so the upload count is the same whether the draw is recorded or issued.
    const auto countUpload = [&] {
        CountUpload(vertexCount * stride);
        if (indexed) CountUpload(uint64_t(n) * indexSize);
    };
    DrawVertices(DrawSpan{type, count, layout, static_cast<const uint8_t*>(vertices), stride, 0, vertexCount,
                          indexed, list},
                 countUpload, [&] {
                     stream_.SendVertices(vertices, size_t(vertexCount * stride));
                     // SendVertices must come first, since it binds the buffer these pointers
                     // refer to.
                     SetAttribPointers(layout, stride, 0, FloatBits(states_.rs[kRsPointSize]));
                     if (indexed) stream_.SendIndices(indices, size_t(n) * indexSize);
                     countUpload();
                     if (indexed)
                         DrawElementsFrom(mode, n, indexSize, 0, 0);
                     else
                         glDrawArrays(mode, 0, GLsizei(n));
                 });
    return Log(call, kOk, type, count, stride);
}

}  // namespace platform::gpu
