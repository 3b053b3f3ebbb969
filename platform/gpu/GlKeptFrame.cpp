// The frame kept in the back buffer: recording its clears and draws, comparing them with the
// last frame's, the boxes of what differs, and drawing the frame again inside them.

#include "platform/gpu/GlKeptFrame.h"

#include "platform/gpu/GlDevice.h"
#include "platform/gpu/GlStates.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>

namespace platform::gpu {

namespace {

// The pixels that pre-transformed vertices can touch: pixel centres inside their primitives
// and each vertex's reach more around them.
struct VertexBounds {
    float x0 = INFINITY, y0 = INFINITY, x1 = -INFINITY, y1 = -INFINITY;
    void Add(const uint8_t* vertex, float reach) {
        float pos[2];
        std::memcpy(pos, vertex, sizeof pos);
        x0 = std::min(x0, pos[0] - reach), x1 = std::max(x1, pos[0] + reach);
        y0 = std::min(y0, pos[1] - reach), y1 = std::max(y1, pos[1] + reach);
    }
    // The same for `count` vertices from `vertex`, `stride` bytes apart, all of one reach.
    void AddAll(const uint8_t* vertex, uint32_t stride, uint64_t count, float reach) {
        float lx = INFINITY, ly = INFINITY, hx = -INFINITY, hy = -INFINITY;
        for (uint64_t i = 0; i < count; ++i, vertex += stride) {
            float pos[2];
            std::memcpy(pos, vertex, sizeof pos);
            lx = std::min(lx, pos[0]), hx = std::max(hx, pos[0]);
            ly = std::min(ly, pos[1]), hy = std::max(hy, pos[1]);
        }
        x0 = std::min(x0, lx - reach), x1 = std::max(x1, hx + reach);
        y0 = std::min(y0, ly - reach), y1 = std::max(y1, hy + reach);
    }
    // Within `vp`; all of it when the vertices are not all finite and near.
    Rect Box(const Rect& vp) const {
        if (!std::isfinite(x0) || !std::isfinite(x1) || !std::isfinite(y0) || !std::isfinite(y1) ||
            x1 - x0 >= 1e6f || y1 - y0 >= 1e6f)
            return vp;
        const Rect b{int32_t(std::floor(std::max(x0, -1e6f))), int32_t(std::floor(std::max(y0, -1e6f))),
                     int32_t(std::ceil(std::min(x1, 1e6f))) + 1, int32_t(std::ceil(std::min(y1, 1e6f))) + 1};
        return Intersect(b, vp);
    }
};

// The parts of `r` outside boxes[from..], added to `out`.
void AddOutside(const Rect& r, const std::vector<Rect>& boxes, size_t from, std::vector<Rect>& out) {
    if (!Area(r)) return;
    for (size_t i = from; i < boxes.size(); ++i) {
        const Rect& d = boxes[i];
        const Rect o = Intersect(r, d);
        if (!Area(o)) continue;
        // The bands of `r` above, below, left and right of the box.
        AddOutside(Rect{r.left, r.top, r.right, d.top}, boxes, i + 1, out);
        AddOutside(Rect{r.left, d.bottom, r.right, r.bottom}, boxes, i + 1, out);
        AddOutside(Rect{r.left, o.top, d.left, o.bottom}, boxes, i + 1, out);
        AddOutside(Rect{d.right, o.top, r.right, o.bottom}, boxes, i + 1, out);
        return;
    }
    out.push_back(r);
}

// The frame's last record that paints every pixel: the colour of all before it is painted over.
size_t LastCover(const std::vector<Recorded>& frame) {
    for (size_t i = frame.size(); i-- > 0;)
        if (frame[i].covers) return i;
    return 0;
}

// Both records draw one thing of the picture, as it was and as it is: whatever differs between
// them lies in their vertices.
bool Alike(const Recorded& a, const Recorded& b) {
    if (a.clear || b.clear) return a.clear == b.clear && a.flags == b.flags;
    return a.texture == b.texture && a.serial == b.serial && a.fvf == b.fvf && a.type == b.type &&
           a.rs == b.rs && a.tss == b.tss;
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

bool SameViewport(const Viewport& a, const Viewport& b) {
    return a.x == b.x && a.y == b.y && a.width == b.width && a.height == b.height && a.minZ == b.minZ &&
           a.maxZ == b.maxZ;
}

// The first `n` places of a record's list, each a vertex of its copy.
TriangleList Places(const Recorded& c, uint32_t n) {
    const auto* indices = c.indices.empty() ? nullptr : reinterpret_cast<const uint8_t*>(c.indices.data());
    return {n, indices, 4, 0};
}

// The record draws one quad: six places, from indices or not, each a vertex the record keeps.
bool OneQuad(const Recorded& c) {
    if (c.clear || c.type != kPtTriangleList || c.count != 2 || !c.stride) return false;
    const size_t vertices = c.vertices.size() / c.stride;
    return c.indices.empty()
               ? vertices >= 6
               : c.indices.size() == 6 && std::none_of(c.indices.begin(), c.indices.end(),
                                                       [&](uint32_t i) { return i >= vertices; });
}

}  // namespace

void MergeClose(std::vector<Rect>& boxes) {
    constexpr uint64_t kSlack = 32 * 32;  // the pixels another box is worth
    boxes.erase(std::remove_if(boxes.begin(), boxes.end(), [](const Rect& r) { return !Area(r); }),
                boxes.end());
    // Passes over every pair until one merges nothing; a merged box goes on meeting the rest.
    for (bool merged = true; merged;) {
        merged = false;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size();) {
                const Rect& r = boxes[i];
                const Rect& d = boxes[j];
                const Rect both = Union(r, d);
                if (Area(both) <= Area(r) + Area(d) - Area(Intersect(r, d)) + kSlack) {
                    boxes[i] = both;
                    boxes[j] = boxes.back();
                    boxes.pop_back();
                    merged = true;
                } else {
                    ++j;
                }
            }
    }
}

void MergeDownTo(std::vector<Rect>& boxes, size_t most) {
    MergeClose(boxes);
    most = std::max<size_t>(most, 1);
    // Then the two whose box around both adds the fewest pixels, one pair at a time: a box that
    // another takes in adds none.
    while (boxes.size() > most) {
        size_t bi = 0, bj = 1;
        uint64_t least = UINT64_MAX;
        for (size_t i = 0; i < boxes.size(); ++i)
            for (size_t j = i + 1; j < boxes.size(); ++j) {
                const Rect& r = boxes[i];
                const Rect& d = boxes[j];
                const uint64_t added = Area(Union(r, d)) + Area(Intersect(r, d)) - Area(r) - Area(d);
                if (added < least) least = added, bi = i, bj = j;
            }
        boxes[bi] = Union(boxes[bi], boxes[bj]);
        boxes[bj] = boxes.back();
        boxes.pop_back();
    }
}

std::vector<Rect> CutApart(const std::vector<Rect>& boxes) {
    std::vector<Rect> apart;
    for (const Rect& r : boxes) {
        std::vector<Rect> parts;
        AddOutside(r, apart, 0, parts);
        apart.insert(apart.end(), parts.begin(), parts.end());
    }
    return apart;
}

bool KeptFrame::TestsNoDepth(const std::vector<Recorded>& frame) {
    return std::none_of(frame.begin(), frame.end(),
                        [](const Recorded& c) { return !c.clear && c.rs[kRsZEnable]; });
}

bool KeptFrame::Uses(const void* resource) const {
    return std::any_of(frame_.begin(), frame_.end(), [&](const Recorded& c) {
        return !c.clear && (c.texture == resource || c.source == resource || c.indexSource == resource);
    });
}

std::vector<Recorded> KeptFrame::TakeToIssue() {
    std::vector<Recorded> frame = std::move(frame_);
    frame_.clear();
    if (!frame.empty()) {
        issued_ = true;
        lastShown_ = false;
    }
    return frame;
}

bool GlDevice::Recording() const {
    return targets_.Target() == targets_.BackBuffer() && !kept_.Issued() && !lost_ &&
           !presenter_.SpoilsAfterSwap();
}

bool KeptFrame::Same(const Recorded& a, const Recorded& b) {
    if (a.clear != b.clear || !SameViewport(a.viewport, b.viewport)) return false;
    if (a.clear) {
        if (a.flags != b.flags || a.color != b.color || a.stencil != b.stencil || a.z != b.z ||
            a.rects.size() != b.rects.size())
            return false;
        for (size_t i = 0; i < a.rects.size(); ++i)
            if (!SameRect(a.rects[i], b.rects[i])) return false;
        return true;
    }
    auto sameMatrix = [](const Matrix& x, const Matrix& y) { return std::memcmp(&x, &y, sizeof x) == 0; };
    return a.serial == b.serial && a.fvf == b.fvf && a.stride == b.stride && a.type == b.type &&
           a.count == b.count && a.rs == b.rs && a.tss == b.tss && a.vertices == b.vertices &&
           a.indices == b.indices && sameMatrix(a.world, b.world) && sameMatrix(a.view, b.view) &&
           sameMatrix(a.proj, b.proj);
}

float GlDevice::Reach(PrimitiveType type, const std::array<uint32_t, kRenderStateCount>& rs,
                      const FvfLayout& l, const uint8_t* vertex) const {
    // A point sprite's half size around its centre, a line's width, and a pixel more for the
    // rounding of edges.
    if (type == kPtPointList) {
        const PointSizes range = PointSizeRange(rs, caps_.maxPointSize);
        float size = FloatBits(rs[kRsPointSize]);
        if (l.psize >= 0) std::memcpy(&size, vertex + l.psize, sizeof size);
        if (std::isnan(size)) size = range.most;
        return 1.0f + std::min(std::max(size, range.least), range.most) / 2.0f;
    }
    return type == kPtLineList || type == kPtLineStrip ? 2.0f : 1.0f;
}

std::vector<Rect> KeptFrame::ChangedBoxes(const Painter& painter, const Recorded& a, const Recorded& b) {
    std::vector<Rect> whole{a.box, b.box};
    // The same draw but for some of its vertices: only the primitives that use those. Everywhere
    // else both frames drew the same primitives, in the same order.
    if (a.clear || b.clear || a.serial != b.serial || a.rs != b.rs || a.tss != b.tss ||
        a.writesSource != b.writesSource || a.wholeTexels != b.wholeTexels ||
        a.vertices.size() != b.vertices.size() || a.indices != b.indices || a.type != b.type ||
        a.count != b.count || a.fvf != b.fvf || a.stride != b.stride || !a.stride ||
        !SameViewport(a.viewport, b.viewport))
        return whole;
    const FvfLayout layout = DecodeFvf(a.fvf);
    if (!layout.preTransformed) return whole;
    GLenum mode;
    uint32_t n;
    if (!PrimitiveMode(a.type, a.count, mode, n)) return whole;
    const uint32_t unit = ListUnit(mode);
    if (!unit) return whole;
    // Where the vertex of the k-th place starts in either frame's vertices.
    const auto offset = [&](uint32_t k) { return size_t(a.indices.empty() ? k : a.indices[k]) * a.stride; };
    const Rect vp = ViewportRect(a.viewport);
    // Beyond a few boxes, boxes around the closest.
    constexpr size_t kMaxBoxesPerDraw = 4;
    constexpr size_t kMaxChangedPrimitives = 64;
    // The changed primitives first: where most of the draw moves, no box is worth making.
    std::vector<uint32_t> changed;
    for (uint32_t p = 0; p + unit <= n; p += unit) {
        bool differs = false;
        for (uint32_t k = p; k < p + unit; ++k) {
            if (offset(k) + a.stride > a.vertices.size()) return whole;
            differs = differs || std::memcmp(&a.vertices[offset(k)], &b.vertices[offset(k)], a.stride) != 0;
        }
        if (!differs) continue;
        if (changed.size() == kMaxChangedPrimitives) return whole;
        changed.push_back(p);
    }
    std::vector<Rect> boxes;
    for (const uint32_t p : changed) {
        VertexBounds was, is;
        for (uint32_t k = p; k < p + unit; ++k) {
            const uint8_t* now = &a.vertices[offset(k)];
            const uint8_t* then = &b.vertices[offset(k)];
            is.Add(now, painter.Reach(a.type, a.rs, layout, now));
            was.Add(then, painter.Reach(a.type, a.rs, layout, then));
        }
        for (const Rect& r : {is.Box(vp), was.Box(vp)}) {
            if (!Area(r)) continue;
            boxes.push_back(r);
            if (boxes.size() == 4 * kMaxBoxesPerDraw) MergeDownTo(boxes, kMaxBoxesPerDraw);
        }
    }
    MergeDownTo(boxes, kMaxBoxesPerDraw);
    return boxes;
}

void GlDevice::RecordDraw(PrimitiveType type, uint32_t count, const FvfLayout& l, const uint8_t* base,
                          uint32_t stride, uint64_t first, uint64_t end, bool indexed,
                          const TriangleList& triangles, bool writesSource, bool wholeTexels) {
    Recorded c;
    c.rs = states_.rs;
    c.tss = states_.tss[0];
    c.texture = states_.textures[0];
    c.serial = c.texture ? c.texture->contentSerial() : 0;
    c.fvf = states_.fvf, c.stride = stride, c.type = type, c.count = count;
    c.vertices.assign(base + first * stride, base + end * stride);
    if (indexed) {
        c.indices.resize(triangles.count);
        triangles.ReadAll(c.indices.data(), first);
    }
    if (!l.preTransformed) c.world = states_.world, c.view = states_.view, c.proj = states_.proj;
    c.writesSource = writesSource, c.wholeTexels = wholeTexels;
    c.viewport = states_.viewport;
    const Rect vp = ViewportRect(states_.viewport);
    c.box = vp;
    if (l.preTransformed && end > first) {
        VertexBounds bounds;
        if (type == kPtPointList) {
            for (uint64_t i = first; i < end; ++i)
                bounds.Add(base + i * stride, Reach(type, states_.rs, l, base + i * stride));
        } else {
            // One reach for every vertex: the positions' extremes, widened once.
            bounds.AddAll(base + first * stride, stride, end - first, Reach(type, states_.rs, l, nullptr));
        }
        c.box = bounds.Box(vp);
    }
    c.covers = type == kPtTriangleList && targets_.Covers(states_.viewport) &&
               CoversViewport(states_, l, base, stride, triangles, writesSource, targets_.HasDepth());
    kept_.Add(std::move(c));
}

void GlDevice::ResourceChanging(const void* resource) {
    if (kept_.Uses(resource)) IssueRecorded();
}

void GlDevice::ApplyReplayScissor() {
    if (!kept_.scissor()) {
        glDisable(GL_SCISSOR_TEST);
        return;
    }
    const Rect& r = *kept_.scissor();
    glEnable(GL_SCISSOR_TEST);
    // Texture targets store the top row first; the window's rows run bottom-up.
    glScissor(r.left, targets_.DrawingToWindow() ? int32_t(params_.backBufferHeight) - r.bottom : r.top,
              r.right - r.left, r.bottom - r.top);
}

void GlDevice::Replay(const Recorded& c) {
    if (c.clear) {
        states_.viewport = c.viewport;
        if (!kept_.scissor()) {
            targets_.Clear(uint32_t(c.rects.size()), c.rects.empty() ? nullptr : c.rects.data(), c.flags,
                           c.color, c.z, c.stencil, states_.viewport);
            return;
        }
        // Only inside the part drawn again. In a frame that tests no depth, a clear of all the
        // depth surface stays one, which waits for the first draw that tests depth as it did
        // when the frame was drawn whole: the frame's framebuffer then goes without depth.
        const Rect& s = *kept_.scissor();
        std::vector<Rect> rects;
        for (const Rect& r : c.rects.empty() ? std::vector<Rect>{ViewportRect(c.viewport)} : c.rects) {
            const Rect i = Intersect(r, s);
            if (i.left < i.right && i.top < i.bottom) rects.push_back(i);
        }
        const bool depthWhole = targets_.DepthFree() && c.rects.empty() && targets_.Covers(c.viewport);
        if (!rects.empty())
            targets_.Clear(uint32_t(rects.size()), rects.data(), c.flags, c.color, c.z, c.stencil,
                           states_.viewport, depthWhole);
        return;
    }
    states_.rs = c.rs;
    states_.tss[0] = c.tss;
    states_.textures[0] = c.texture;
    states_.fvf = c.fvf;
    states_.viewport = c.viewport;
    states_.world = c.world, states_.view = c.view, states_.proj = c.proj;
    const FvfLayout layout = DecodeFvf(c.fvf);
    GLenum mode;
    uint32_t n;
    if (!PrimitiveMode(c.type, c.count, mode, n)) return;
    stream_.Bind();
    const TriangleList list = Places(c, n);
    const auto issue = [&] { ReplayDraw(c, layout, mode, n); };
    if (c.wholeTexels || c.type != kPtTriangleList ||
        !DrawBackdrop(layout, c.vertices.data(), c.stride, list, c.writesSource, issue))
        issue();
}

void GlDevice::ReplayDraw(const Recorded& c, const FvfLayout& layout, GLenum mode, uint32_t n) {
    ApplyPipeline(layout, c.type == kPtPointList, c.writesSource, c.wholeTexels);
    ApplyReplayScissor();
    if (c.source && c.source->generation() == c.sourceGeneration &&
        (!c.indexSource || c.indexSource->generation() == c.indexGeneration)) {
        // Still in its GL buffers as the draw found them: the draw as it was made.
        c.source->Sync(GL_ARRAY_BUFFER, c.first * c.stride, uint32_t(c.first * c.stride + c.vertices.size()));
        SetAttribPointers(layout, c.stride, 0, FloatBits(states_.rs[kRsPointSize]));
        if (c.indexSource) {
            c.indexSource->Sync(GL_ELEMENT_ARRAY_BUFFER, c.startIndex * c.indexSize,
                                (c.startIndex + n) * c.indexSize);
            DrawElementsFrom(mode, n, c.indexSize, c.startIndex, c.baseVertex);
        } else {
            glDrawArrays(mode, GLint(c.first), GLsizei(n));
        }
        return;
    }
    stream_.SendVertices(c.vertices.data(), c.vertices.size());
    SetAttribPointers(layout, c.stride, 0, FloatBits(states_.rs[kRsPointSize]));
    if (!c.indices.empty()) {
        stream_.SendIndices(c.indices.data(), c.indices.size() * sizeof(uint32_t));
        DrawElementsFrom(mode, n, 4, 0, 0);
    } else {
        glDrawArrays(mode, 0, GLsizei(n));
    }
}

void KeptFrame::ReplayFrame(Painter& painter, const std::vector<Recorded>& frame,
                            const std::vector<Rect>* parts) {
    const size_t cover = LastCover(frame);
    if (parts) {
        const bool coverCopied = painter.CopyBackdropFirst(frame, cover, *parts);
        for (const Rect& d : *parts) {
            scissor_ = &d;
            ReplayRecords(painter, frame, cover, coverCopied);
        }
        scissor_ = nullptr;
        return;
    }
    ReplayRecords(painter, frame, cover, false);
}

bool GlDevice::CopyBackdropFirst(const std::vector<Recorded>& frame, size_t cover,
                                 const std::vector<Rect>& parts) {
    if (cover >= frame.size() || parts.empty() || targets_.DrawingToWindow()) return false;
    const Recorded& c = frame[cover];
    if (!c.covers || c.clear || c.wholeTexels || c.type != kPtTriangleList || c.rs[kRsZEnable]) return false;
    // Before the cover only depth is drawn again, which the copy leaves alone.
    for (size_t i = 0; i < cover; ++i)
        if (!frame[i].clear && frame[i].rs[kRsZEnable]) return false;
    GLenum mode;
    uint32_t n;
    if (!PrimitiveMode(c.type, c.count, mode, n)) return false;
    states_.rs = c.rs, states_.tss[0] = c.tss, states_.textures[0] = c.texture, states_.fvf = c.fvf,
    states_.viewport = c.viewport;
    const TriangleList list = Places(c, n);
    std::vector<uint8_t> key;
    if (!BackdropKey(DecodeFvf(c.fvf), c.vertices.data(), c.stride, list, c.writesSource, key) ||
        !backdrop_.Holds(key) || !backdrop_.surface()->AttachForRead()) {
        GlSurface::DetachForRead();
        return false;
    }
    targets_.BindFramebuffer();
    glDisable(GL_SCISSOR_TEST);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
    // Both store their top row first. Unscissored, one for one and before anything else of the
    // frame reaches the target, the software rasteriser copies the rows itself, with no pass.
    for (const Rect& d : parts)
        glBlitFramebuffer(d.left, d.top, d.right, d.bottom, d.left, d.top, d.right, d.bottom,
                          GL_COLOR_BUFFER_BIT, GL_NEAREST);
    GlSurface::DetachForRead();
    ++counters_.backdropCopies;
    return true;
}

void KeptFrame::ReplayRecords(Painter& painter, const std::vector<Recorded>& frame, size_t cover,
                              bool coverCopied) {
    for (size_t i = 0; i < frame.size(); ++i) {
        const Recorded& c = frame[i];
        if (coverCopied && i == cover) continue;
        if (scissor_ && !Area(Intersect(c.box, *scissor_))) continue;
        if (i < cover && c.clear) {
            // Only its depth and stencil count.
            if (!(c.flags & (kClearZBuffer | kClearStencil))) continue;
            Recorded depth = c;
            depth.flags &= ~kClearTarget;
            painter.Replay(depth);
            continue;
        }
        if (i < cover && !c.rs[kRsZEnable]) continue;  // a draw that leaves nothing but colour
        std::vector<Rect> parts;
        if (scissor_ && i >= cover && painter.PartsNotClear(c, Intersect(c.box, *scissor_), parts)) {
            const Rect* const whole = scissor_;
            for (const Rect& p : parts) {
                scissor_ = &p;
                painter.Replay(c);
            }
            scissor_ = whole;
            continue;
        }
        painter.Replay(c);
    }
}

bool GlDevice::PartsNotClear(const Recorded& c, const Rect& box, std::vector<Rect>& parts) {
    // Worth it for a large draw of a texture with clear blocks (a frame around a scene), whose
    // clear texels would cost the rasteriser as much as any.
    constexpr int32_t kCell = 8;
    constexpr uint64_t kLeast = 32 * 32;
    if (!OneQuad(c) || c.writesSource || !c.texture || !c.texture->HasClearBlocks() || Area(box) < kLeast)
        return false;
    states_.rs = c.rs, states_.tss[0] = c.tss, states_.textures[0] = c.texture;
    AxisQuad quad;
    if (!BlendKeepsWhereTexelsClear(states_, targets_.HasDepth()) ||
        !FindAxisQuad(DecodeFvf(c.fvf), c.vertices.data(), c.stride, Places(c, 6), quad))
        return false;
    // Cell by cell: runs of cells with texels to draw.
    // A run goes on the one of the row above that spans the same columns.
    std::vector<Rect> drawn;
    constexpr size_t kMost = 8;
    const auto add = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
        for (Rect& r : drawn)
            if (r.left == x0 && r.right == x1 && r.bottom == y0) {
                r.bottom = y1;
                return;
            }
        drawn.push_back(Rect{x0, y0, x1, y1});
    };
    for (int32_t y = box.top; y < box.bottom; y += kCell) {
        const int32_t y1 = std::min(y + kCell, box.bottom);
        int32_t run = -1;
        for (int32_t x = box.left; x < box.right; x += kCell) {
            const bool clear = TexelsClearIn(states_, quad, Rect{x, y, std::min(x + kCell, box.right), y1});
            if (!clear && run < 0) run = x;
            if (clear && run >= 0) add(run, x, y, y1), run = -1;
        }
        if (run >= 0) add(run, box.right, y, y1);
    }
    const uint64_t all = Area(box);
    uint64_t area = 0;
    // Too many for their draws: joined closest first (they may overlap then, so cut apart).
    if (drawn.size() > kMost) MergeDownTo(drawn, kMost);
    parts = CutApart(drawn);
    for (const Rect& p : parts) area += Area(p);
    return area * 10 <= all * 9;  // a tenth left out at least, for the draws it adds
}

void GlDevice::IssueRecorded() {
    if (kept_.records().empty()) return;
    MakeCurrent();
    const std::vector<Recorded> frame = kept_.TakeToIssue();
    const SavedAppStates saved(*this);
    const DepthLeftOut free(targets_, KeptFrame::TestsNoDepth(frame));
    kept_.ReplayFrame(*this, frame);
}

bool GlDevice::PaintsOver(const Recorded& c, const Rect& r) {
    if (!OneQuad(c)) return false;
    const FvfLayout l = DecodeFvf(c.fvf);
    if (!l.preTransformed || !Contains(ViewportRect(c.viewport), r)) return false;
    // Asked as of a viewport of just those pixels, under the record's states.
    states_.rs = c.rs, states_.tss[0] = c.tss, states_.textures[0] = c.texture;
    states_.viewport = Viewport{uint32_t(r.left),           uint32_t(r.top), uint32_t(r.right - r.left),
                                uint32_t(r.bottom - r.top), c.viewport.minZ, c.viewport.maxZ};
    const TriangleList list = Places(c, 6);
    const bool writes = BlendWritesSource(states_, l, c.vertices.data(), c.stride, 0,
                                          c.vertices.size() / c.stride, false, &list);
    return CoversViewport(states_, l, c.vertices.data(), c.stride, list, writes, targets_.HasDepth());
}

bool KeptFrame::FrameDamage(Painter& painter, uint64_t fullArea, std::vector<Rect>& damage, uint64_t& area) {
    // Everywhere outside the boxes of what differs, both frames drew the same things on the same
    // pixels, from a cover that repainted them: those pixels in the window are this frame's.
    if (!lastShown_ || std::none_of(frame_.begin(), frame_.end(), [](const Recorded& c) { return c.covers; }))
        return false;
    // Many boxes or most of the window: one pass over everything costs less.
    constexpr size_t kMaxBoxes = 16;
    // The records pair up in order, from the start and from the end while they are alike, and
    // in between. What one frame has more there (a draw that came or went) differs all over.
    const size_t n = frame_.size(), m = last_.size();
    size_t head = 0, tail = 0;
    while (head < std::min(n, m) && Alike(frame_[head], last_[head])) ++head;
    while (tail < std::min(n, m) - head && Alike(frame_[n - 1 - tail], last_[m - 1 - tail])) ++tail;
    const size_t paired = std::min(n, m) - tail;
    // Each box of what differs, with the first of this frame's records that can still hide it.
    struct Change {
        Rect box;
        size_t hiddenFrom;
    };
    std::vector<Change> changes;
    std::vector<bool> same(n, false);
    const auto pair = [&](size_t i, size_t j) {
        same[i] = Same(frame_[i], last_[j]);
        if (!same[i])
            for (const Rect& r : ChangedBoxes(painter, frame_[i], last_[j])) changes.push_back({r, i + 1});
    };
    for (size_t i = 0; i < paired; ++i) pair(i, i);
    for (size_t i = paired; i < n - tail; ++i) changes.push_back({frame_[i].box, n - tail});
    for (size_t j = paired; j < m - tail; ++j) changes.push_back({last_[j].box, n - tail});
    for (size_t k = 0; k < tail; ++k) pair(n - 1 - k, m - 1 - k);
    // Changes in very many places (a fade, say) are not sorted out: the frame goes whole.
    if (changes.size() > 8 * kMaxBoxes) return false;
    // A change under a later draw that both frames make alike and that paints over all of its
    // box (a dialog over an animated scene) shows in neither. Depth could carry it through.
    if (TestsNoDepth(frame_) && TestsNoDepth(last_)) {
        std::erase_if(changes, [&](const Change& c) {
            for (size_t k = n; k-- > c.hiddenFrom;)
                if (same[k] && Contains(frame_[k].box, c.box) && painter.PaintsOver(frame_[k], c.box))
                    return true;
            return false;
        });
    }
    for (const Change& c : changes) damage.push_back(c.box);
    MergeDownTo(damage, kMaxBoxes);
    damage = CutApart(damage);
    for (const Rect& d : damage) area += Area(d);
    return damage.size() <= kMaxBoxes && area * 10 <= fullArea * 6;
}

bool KeptFrame::StartFinish() {
    damage_.clear();
    damageWhole_ = true;
    if (issued_ || frame_.empty()) {
        if (issued_) last_.clear();
        issued_ = false;
        return false;
    }
    return true;
}

void KeptFrame::Finish(std::vector<Rect>* damage) {
    if (damage) {
        damage_ = std::move(*damage);
        damageWhole_ = false;
    }
    last_ = std::move(frame_);
    frame_.clear();
    lastShown_ = true;
}

void GlDevice::FinishFrame() {
    if (!kept_.StartFinish()) return;
    std::vector<Rect> damage;
    uint64_t area = 0;
    bool whole;
    {
        const SavedAppStates saved(*this);  // asked under the records' states
        whole = !kept_.FrameDamage(*this, uint64_t(params_.backBufferWidth) * params_.backBufferHeight,
                                   damage, area);
    }
    const SavedAppStates saved(*this);
    const DepthLeftOut free(targets_, KeptFrame::TestsNoDepth(kept_.records()));
    if (whole) {
        kept_.ReplayFrame(*this, kept_.records());
    } else {
        kept_.ReplayFrame(*this, kept_.records(), &damage);
        glDisable(GL_SCISSOR_TEST);
        ++(damage.empty() ? counters_.unchangedFrames : counters_.partialFrames);
        counters_.redrawnPixels += area;
    }
    kept_.Finish(whole ? nullptr : &damage);
}

}  // namespace platform::gpu
