/*
 * Records lines, shapes, textured quads and text as batches of vertices and indices and draws them
 * later. The drawing calls find or open a batch through Batch and append to vectors that both
 * passes share; Flush then copies one pass's batches into the manager's buffers, handing over the
 * matrix for the vertices, and issues the draws. Clear drops the recording and takes back the
 * marks put on textures. The manager owns those buffers and caches fonts and text textures, the
 * latter until EndFrame. Canvas and manager point at each other, so whichever is destroyed first
 * cuts the link.
 */
#include "engine/render/RenderCanvas.h"

#include "engine/render/MeshInstance.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/SpriteBatch.h"
#include "engine/render/TextSource.h"
#include "engine/render/TextureLoader.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace ZelvEngine {

namespace {

constexpr float kPi = 3.1415925f;
// Used both as the vertex count and as the index count of the manager's buffers. The batch limits
// must stay within it, or a full batch could not be appended in Flush.
constexpr uint32_t kManagerCapacity = 16384;
// The manager constructed last, not owned here. Its destructor resets the pointer.
CRenderCanvasManager* g_canvasManager = nullptr;

// Gives null for id 0, without a resource manager, and for a resource of another class, so callers
// need a single null check.
ResourceTexture* TextureResource(uint32_t id, bool peek) {
    ResourceManager* manager = ResourceManager::Get();
    return manager && id ? dynamic_cast<ResourceTexture*>(manager->GetResource(int32_t(id), peek)) : nullptr;
}

// -1, 0 or 1: the side of the edge a-b the point lies on (below 0.00001 counts as -1).
int Side(const Vector2& p, const Vector2& a, const Vector2& b) {
    // Cross product of the edge with the vector from a to p. For a = (0,0), b = (10,0), p = (2,2)
    // it is 2 * 0 + 2 * 10 = 20, so the side is 1; p = (2,-2) gives -20 and -1.
    const float value = (p.x - a.x) * -(b.y - a.y) + (p.y - a.y) * (b.x - a.x);
    if (value < 0.00001f) return -1;
    return value > 0.00001f ? 1 : 0;
}

// Rotates the vector (radius, 0) by the angle in radians and adds the centre, so angle 0 is the
// point at centre.x + radius.
Vector2 RingPoint(const Vector2& centre, float radius, float angle) {
    Matrix3 rotation;
    rotation.SetRotation(angle);
    const Vector2 r = Matrix3::TransformPoint(rotation, Vector2{radius, 0.0f});
    return {centre.x + r.x, centre.y + r.y};
}

}  // namespace

// ---- CRenderCanvas ------------------------------------------------------------------------

CRenderCanvas::CRenderCanvas(CRenderCanvasManager* manager) : m_manager(manager) {
    // A canvas without a manager is allowed: it can record shapes, but DrawText adds nothing and
    // Flush draws nothing.
    if (m_manager) m_manager->m_canvases.push_back(this);
}

CRenderCanvas::~CRenderCanvas() {
    // Must run while the resource manager can still be reached through the held ids, since it
    // takes this canvas's marks off the textures.
    Clear();
    // Null when the manager died first, as its destructor resets the pointer in each registered
    // canvas.
    if (m_manager) {
        auto& list = m_manager->m_canvases;
        list.erase(std::remove(list.begin(), list.end(), this), list.end());
    }
}

// Empties the batches of both passes together with the vertices, indices and hot spots. The blend
// flags, the current pass and the visibility stay as they are.
void CRenderCanvas::Clear() {
    m_before.clear();
    m_after.clear();
    m_vertices.clear();
    m_indices.clear();
    m_hotTriangles.clear();
    m_hotRects.clear();
    m_hotCircles.clear();
    ResourceManager* manager = ResourceManager::Get();
    for (int32_t id : m_heldTextures) {
        ResourceBase* resource = manager ? manager->GetResource(id, true) : nullptr;
        // A resource that is gone or has lost its mark in the meantime needs nothing undone.
        if (!resource || !resource->IsPersistent()) continue;
        resource->SetPersistent(false);
        // Only the mark was this canvas's: a count held elsewhere stays.
        if (resource->GetRefCount() == 0) manager->Release(id);
    }
    m_heldTextures.clear();
}

// Returns the last batch of the current pass if the new geometry can join it, otherwise opens a
// new one. The counts passed in must be what the caller then adds, because the limits are checked
// here and not in AddVertex. The limits apply to joining alone, so a caller must not ask for more
// than one batch holds. The reference points into a vector and is invalid after the next call that
// opens a batch in the same pass.
CanvasBatch& CRenderCanvas::Batch(gpu::PrimitiveType type, uint32_t textureId, uint32_t vertices,
                                  uint32_t indices) {
    std::vector<CanvasBatch>& list = m_renderPass ? m_after : m_before;
    if (!list.empty()) {
        CanvasBatch& last = list.back();
        // The batch's vertices and indices must stay contiguous (the other pass may have added
        // some since) and fit the manager's buffers.
        if (last.type == type && last.blendFlags == m_blendFlags && last.textureId == textureId &&
            last.firstVertex + last.vertexCount == m_vertices.size() &&
            last.firstIndex + last.indexCount == m_indices.size() &&
            last.vertexCount + vertices <= kMaxBatchVertices && last.indexCount + indices <= kMaxBatchIndices)
            return last;
    }
    CanvasBatch batch;
    batch.blendFlags = m_blendFlags;
    batch.textureId = textureId;
    batch.type = type;
    batch.firstVertex = uint32_t(m_vertices.size());
    batch.firstIndex = uint32_t(m_indices.size());
    list.push_back(batch);
    // Marks the texture persistent so that it outlasts its other users until Clear. The id is
    // noted only if the mark was not there yet, so Clear leaves marks that others had set before,
    // and a texture used by several batches is noted once.
    if (textureId) {
        ResourceBase* resource =
            ResourceManager::Get() ? ResourceManager::Get()->GetResource(int32_t(textureId), true) : nullptr;
        if (resource && !resource->IsPersistent()) {
            resource->SetPersistent(true);
            m_heldTextures.push_back(int32_t(textureId));
        }
    }
    return list.back();
}

void CRenderCanvas::AddVertex(CanvasBatch& batch, float x, float y, uint32_t color, float u, float v) {
    // The depth depends on bit 0x4 of the blend flags. Batch splits on any change of the flags, so
    // the vertices of one batch share one depth.
    const float z = (m_blendFlags & 0x4) ? 0.4f : 0.51f;
    m_vertices.push_back(CanvasVertex{x, y, z, 0.5f, color, u, v});
    ++batch.vertexCount;
}

void CRenderCanvas::DrawLine(const Vector2& p1, const Vector2& p2, uint32_t color1, uint32_t color2) {
    CanvasBatch& b = Batch(gpu::kPtLineList, 0, 2, 2);
    // Indices count from the batch's first vertex, not from the start of m_vertices, because Flush
    // appends each batch on its own. A second line joining the same batch has base 2 and gets the
    // indices 2 and 3.
    const uint32_t base = b.vertexCount;
    AddVertex(b, p1.x, p1.y, color1);
    AddVertex(b, p2.x, p2.y, color2);
    AddIndex(b, base);
    AddIndex(b, base + 1);
    ++b.primitiveCount;
}

void CRenderCanvas::DrawPolyline(const std::vector<Vector2>& points, const std::vector<uint32_t>& colors) {
    // Points without a colour, or colours without a point, are dropped.
    const size_t n = std::min(points.size(), colors.size());
    if (n < 2) return;
    // A long polyline goes out in pieces that each fit one batch, sharing their end points.
    constexpr size_t kPiece = kMaxBatchIndices / 2;
    // The loop condition leaves at least two points for each piece, so count - 1 is at least 1 and
    // the loop ends.
    for (size_t start = 0; start + 1 < n;) {
        const size_t count = std::min(n - start, kPiece);
        CanvasBatch& b = Batch(gpu::kPtLineList, 0, uint32_t(count), uint32_t(2 * (count - 1)));
        const uint32_t base = b.vertexCount;
        for (size_t i = 0; i < count; ++i)
            AddVertex(b, points[start + i].x, points[start + i].y, colors[start + i]);
        for (uint32_t i = 0; i + 1 < count; ++i) {
            AddIndex(b, base + i);
            AddIndex(b, base + i + 1);
            ++b.primitiveCount;
        }
        // Steps back to the piece's last point so that no segment is lost at the seam. With 6
        // points and pieces of 4, the first piece covers points 0 to 3 and the second 3 to 5,
        // which makes 3 + 2 = 5 segments.
        start += count - 1;
    }
}

void CRenderCanvas::DrawPolyline(const std::vector<Vector2>& points, uint32_t color) {
    DrawPolyline(points, std::vector<uint32_t>(points.size(), color));
}

void CRenderCanvas::DrawTriangle(const Vector2& p1, const Vector2& p2, const Vector2& p3, uint32_t color,
                                 bool filled) {
    if (!filled) {
        DrawLine(p1, p2, color);
        DrawLine(p2, p3, color);
        DrawLine(p3, p1, color);
        return;
    }
    CanvasBatch& b = Batch(gpu::kPtTriangleList, 0, 3, 3);
    const uint32_t base = b.vertexCount;
    AddVertex(b, p1.x, p1.y, color);
    AddVertex(b, p2.x, p2.y, color);
    AddVertex(b, p3.x, p3.y, color);
    for (uint32_t i = 0; i < 3; ++i) AddIndex(b, base + i);
    ++b.primitiveCount;
}

void CRenderCanvas::DrawRect(const Vector2& p1, const Vector2& p2, uint32_t color, bool filled) {
    // p1 and p2 are opposite corners; these are the other two.
    const Vector2 c1{p2.x, p1.y}, c3{p1.x, p2.y};
    if (!filled) {
        DrawLine(p1, c1, color);
        DrawLine(c1, p2, color);
        DrawLine(p2, c3, color);
        DrawLine(c3, p1, color);
        return;
    }
    AddTexturedQuad(p1, p2, color, 0, nullptr, 0.0f);
}

// The coordinates in uv are u and v at p1, then u and v at p2; null means the whole texture.
// Without a texture they are written as zero. The shift moves all four corners equally, so the
// size does not change.
void CRenderCanvas::AddTexturedQuad(const Vector2& p1, const Vector2& p2, uint32_t color, uint32_t textureId,
                                    const float uv[4], float shift) {
    static const float kWhole[4] = {0.0f, 0.0f, 1.0f, 1.0f};
    const float* r = uv ? uv : kWhole;
    CanvasBatch& b = Batch(gpu::kPtTriangleList, textureId, 4, 6);
    const uint32_t base = b.vertexCount;
    const bool textured = textureId != 0;
    AddVertex(b, p1.x + shift, p1.y + shift, color, textured ? r[0] : 0.0f, textured ? r[1] : 0.0f);
    AddVertex(b, p2.x + shift, p1.y + shift, color, textured ? r[2] : 0.0f, textured ? r[1] : 0.0f);
    AddVertex(b, p2.x + shift, p2.y + shift, color, textured ? r[2] : 0.0f, textured ? r[3] : 0.0f);
    AddVertex(b, p1.x + shift, p2.y + shift, color, textured ? r[0] : 0.0f, textured ? r[3] : 0.0f);
    // Two triangles that share the diagonal from p1 to p2.
    for (uint32_t i : {0u, 1u, 2u, 0u, 2u, 3u}) AddIndex(b, base + i);
    b.primitiveCount += 2;
}

void CRenderCanvas::DrawTexturedRect(const Vector2& p1, const Vector2& p2, uint32_t color, int32_t textureId,
                                     const float* uv) {
    // Half a unit less in x and y, the usual offset in Direct3D 9 style rendering for lining
    // texels up with pixel centres. Plain rectangles and text pass 0.
    AddTexturedQuad(p1, p2, color, uint32_t(textureId), uv, -0.5f);
}

void CRenderCanvas::DrawCircle(const Vector2& centre, float radius, uint32_t color, bool filled,
                               int32_t segments) {
    // Fewer than three segments enclose no area, so nothing is drawn; too many are cut to the
    // limit so that the circle fits one batch.
    if (segments < 3) return;
    segments = std::min(segments, kMaxCircleSegments);
    const uint32_t n = uint32_t(segments);
    if (!filled) {
        CanvasBatch& b = Batch(gpu::kPtLineList, 0, n, 2 * n);
        const uint32_t base = b.vertexCount;
        for (uint32_t i = 0; i < n; ++i) {
            const Vector2 p = RingPoint(centre, radius, float(i) / float(n) * 2.0f * kPi);
            AddVertex(b, p.x, p.y, color);
        }
        for (uint32_t i = 0; i < n; ++i) {
            AddIndex(b, base + i);
            // The modulo closes the ring: with n = 4 the lines are 0-1, 1-2, 2-3 and 3-0.
            AddIndex(b, base + (i + 1) % n);
            ++b.primitiveCount;
        }
        return;
    }
    CanvasBatch& b = Batch(gpu::kPtTriangleList, 0, n + 1, 3 * n);
    // The centre is the batch's vertex base and the ring starts at base + 1, hence the extra 1 in
    // the indices below. With n = 4 and base 0, the last wedge is 4, 1, 0.
    const uint32_t base = b.vertexCount;
    AddVertex(b, centre.x, centre.y, color);
    for (uint32_t i = 0; i < n; ++i) {
        const Vector2 p = RingPoint(centre, radius, float(i) / float(n) * 2.0f * kPi);
        AddVertex(b, p.x, p.y, color);
    }
    for (uint32_t i = 0; i < n; ++i) {
        AddIndex(b, base + 1 + i);
        AddIndex(b, base + 1 + (i + 1) % n);
        AddIndex(b, base);
        ++b.primitiveCount;
    }
}

void CRenderCanvas::DrawText(const Vector2& position, int32_t size, uint32_t color, WStringView text) {
    // The font table has sizes 0..127 only.
    if (size < 0 || size >= int32_t(CRenderCanvasManager::kFontSizes) || !m_manager) return;
    if (text.size() > kMaxTextLength) text = text.substr(0, kMaxTextLength);
    if (text.empty()) return;
    CanvasText record;
    if (!m_manager->GetTextTexture(size, text, record)) return;
    // The texture can be larger than the text, so the quad samples just the part that the text
    // fills.
    const float uv[4] = {0.0f, 0.0f, record.u1, record.v1};
    AddTexturedQuad(position, Vector2{position.x + float(record.width), position.y + float(record.height)},
                    color, uint32_t(record.textureId), uv, 0.0f);
}

// Cuts the text at the same length as DrawText, so the size matches what would be drawn. Both
// results are 0 when it returns false.
bool CRenderCanvas::MeasureText(int32_t& width, int32_t& height, int32_t size, WStringView text) {
    width = height = 0;
    if (text.size() > kMaxTextLength) text = text.substr(0, kMaxTextLength);
    ICanvasTextSource* source = GetCanvasTextSource();
    const int32_t font = m_manager ? m_manager->GetDebugTextFont(source, size) : -1;
    // A valid font also proves that source is not null, because GetDebugTextFont returns -1 for a
    // null source.
    if (font < 0) return false;
    source->MeasureCanvasText(font, text, width, height);
    return true;
}

// Splits the circle into 100 equal wedges, and a slice's share is the number of wedges it gets, in
// order. Shares beyond 100 in total are cut; a share of zero or less gets none. Wedges left over
// take the last slice's colour reduced to its top byte.
void CRenderCanvas::DrawPie(const Vector2& centre, float radius, const std::vector<PieSlice>& slices) {
    constexpr uint32_t kWedges = 100;
    if (slices.empty()) return;
    // Pairs past what one batch holds would never get a wedge anyway.
    const size_t pairs = std::min(slices.size(), size_t(kMaxBatchVertices - 1 - 2 * kWedges));
    uint32_t owner[kWedges];
    // With shares of 30 and 50, wedges 0 to 29 belong to slice 0, 30 to 79 to slice 1, and 80 to
    // 99 get the value 2, which stands for left over.
    uint32_t given = 0;
    for (size_t p = 0; p < pairs && given < kWedges; ++p)
        for (int32_t k = 0; k < slices[p].share && given < kWedges; ++k) owner[given++] = uint32_t(p);
    const uint32_t leftOverColor = slices.back().color & 0xFF000000u;
    // One past the last slice index, so it cannot clash with a real owner, and it is also the
    // position of the left-over centre vertex.
    const uint32_t leftOver = uint32_t(pairs);
    for (uint32_t i = given; i < kWedges; ++i) owner[i] = leftOver;

    CanvasBatch& b = Batch(gpu::kPtTriangleList, 0, uint32_t(pairs) + 1 + 2 * kWedges, 3 * kWedges);
    const uint32_t base = b.vertexCount;
    // One centre vertex per slice, in slice order, so that base + owner[i] finds the one with the
    // wedge's colour and the wedge is not blended between colours.
    for (size_t p = 0; p < pairs; ++p) AddVertex(b, centre.x, centre.y, slices[p].color);
    AddVertex(b, centre.x, centre.y, leftOverColor);
    for (uint32_t i = 0; i < kWedges; ++i) {
        const uint32_t color = owner[i] == leftOver ? leftOverColor : slices[owner[i]].color;
        const uint32_t ring = b.vertexCount;
        const Vector2 a = RingPoint(centre, radius, float(i) / float(kWedges) * 2.0f * kPi);
        const Vector2 c = RingPoint(centre, radius, float((i + 1) % kWedges) / float(kWedges) * 2.0f * kPi);
        // Neighbouring wedges do not share ring vertices, as their colours may differ.
        AddVertex(b, a.x, a.y, color);
        AddVertex(b, c.x, c.y, color);
        AddIndex(b, ring);
        AddIndex(b, ring + 1);
        AddIndex(b, base + owner[i]);
        ++b.primitiveCount;
    }
}

void CRenderCanvas::AddHotTriangle(const Vector2& p1, const Vector2& p2, const Vector2& p3,
                                   const HotSpotData& data) {
    m_hotTriangles.push_back(HotTriangle{data, {p1, p2, p3}});
}

// The corners are not sorted: a rectangle whose minimum lies above its maximum on either axis is
// never hit.
void CRenderCanvas::AddHotRect(const Vector2& p1, const Vector2& p2, const HotSpotData& data) {
    m_hotRects.push_back(HotRect{data, p1, p2});
}

void CRenderCanvas::AddHotCircle(const Vector2& centre, float radius, const HotSpotData& data) {
    m_hotCircles.push_back(HotCircle{data, centre, radius});
}

// Looks through triangles, then circles, then rectangles, and within a kind the one added first
// wins. The point must be in the canvas's own coordinates, since the matrix given to Flush is not
// applied here. On a miss, out is left untouched.
bool CRenderCanvas::HitTest(const Vector2& point, HotSpotData* out) const {
    const HotSpotData* hit = nullptr;
    for (const HotTriangle& t : m_hotTriangles) {
        const int a = Side(point, t.p[0], t.p[1]);
        // Inside means the same side of all three edges, so either winding works. For (0,0),
        // (10,0), (0,10) the point (2,2) gives 1, 1, 1 and hits; (8,8) gives -1 at the second edge
        // and misses.
        if (a == Side(point, t.p[1], t.p[2]) && a == Side(point, t.p[2], t.p[0])) {
            hit = &t.data;
            break;
        }
    }
    for (size_t i = 0; !hit && i < m_hotCircles.size(); ++i) {
        const HotCircle& c = m_hotCircles[i];
        const float dx = point.x - c.centre.x, dy = point.y - c.centre.y;
        if (std::sqrt(dx * dx + dy * dy) <= c.radius) hit = &c.data;
    }
    for (size_t i = 0; !hit && i < m_hotRects.size(); ++i) {
        const HotRect& r = m_hotRects[i];
        if (r.minimum.x <= point.x && point.x <= r.maximum.x && r.minimum.y <= point.y &&
            point.y <= r.maximum.y)
            hit = &r.data;
    }
    if (!hit) return false;
    if (out) *out = *hit;
    return true;
}

// Pass 0 draws the batches recorded with m_renderPass off, any other value the rest. A hidden
// canvas or an empty pass returns before the clearing at the end, so its contents stay.
void CRenderCanvas::Flush(const Matrix3& matrix, uint32_t pass) {
    const std::vector<CanvasBatch>& list = pass ? m_after : m_before;
    if (!m_visible || list.empty()) return;
    RenderManager* render = RenderManager::Instance();
    CRenderManagerContext* context = render ? render->GetContext() : nullptr;
    if (!context || !m_manager || !m_manager->GetVertexBuffer() || !m_manager->GetIndexBuffer()) return;
    SpriteBatch* sprites = render->GetSpriteBatch();
    // Sprites queued so far must be drawn first, or they would come out after the canvas and with
    // its state.
    if (sprites) sprites->Flush();
    CDynamicVertexBuffer* vb = m_manager->GetVertexBuffer();
    CDynamicIndexBuffer* ib = m_manager->GetIndexBuffer();
    vb->Bind(*context, 0);
    ib->Bind(*context);
    const bool axisAligned = Matrix3::IsAxisAligned(matrix);
    for (const CanvasBatch& b : list) {
        if (b.vertexCount == 0 || b.indexCount == 0) continue;
        // A batch that does not get its vertices or indices into the buffers is skipped, and the
        // others are still drawn.
        if (vb->Append(b.vertexCount, &m_vertices[b.firstVertex], &matrix) == kAppendFailed) continue;
        const uint32_t start = ib->Append(b.indexCount, &m_indices[b.firstIndex]);
        if (start == kAppendFailed) continue;
        const bool textured = b.textureId != 0;
        if (sprites) sprites->SetBlendMode(b.blendFlags, textured && !axisAligned, textured);
        if (textured) {
            ResourceTexture* texture = TextureResource(b.textureId, false);
            // If the texture is gone, null is set so that the batch does not pick up the one bound
            // before it.
            context->SetTexture(0, texture ? texture->GetTexture() : nullptr);
        }
        context->DrawIndexedPrimitive(b.type, 0, 0, b.vertexCount, start, b.primitiveCount);
    }
    // Has to wait until after the loop, as Clear empties the list being walked.
    if (m_clearOnRender) Clear();
}

// ---- CRenderCanvasManager -----------------------------------------------------------------

CRenderCanvasManager::CRenderCanvasManager() {
    // -1 marks a size whose font has not been fetched yet.
    std::fill(std::begin(m_fonts), std::end(m_fonts), -1);
    if (RenderManager* render = RenderManager::Instance()) {
        m_vertexBuffer =
            render->CreateVertexBuffer(kManagerCapacity, sizeof(CanvasVertex), kBatchVertexFormat);
        m_indexBuffer = render->CreateIndexBuffer(kManagerCapacity);
    }
    g_canvasManager = this;
}

CRenderCanvasManager::~CRenderCanvasManager() {
    // Canvases may outlive the manager; without this their destructors would reach into a deleted
    // list.
    for (CRenderCanvas* canvas : m_canvases) canvas->m_manager = nullptr;
    m_canvases.clear();
    EndFrame();
    // Font numbers belong to the source that gave them, so they are returned only if that same
    // source is still the current one.
    if (ICanvasTextSource* source = GetCanvasTextSource(); source && source == m_fontOwner)
        for (int32_t font : m_fonts)
            if (font >= 0) source->ReleaseCanvasFont(font);
    delete m_vertexBuffer;
    delete m_indexBuffer;
    if (g_canvasManager == this) g_canvasManager = nullptr;
}

CRenderCanvasManager* CRenderCanvasManager::Get() { return g_canvasManager; }

std::unique_ptr<CRenderCanvas> CRenderCanvasManager::CreateCanvas() {
    // The new canvas registers itself in its constructor; the caller owns it.
    return std::make_unique<CRenderCanvas>(this);
}

int32_t CRenderCanvasManager::GetDebugTextFont(ICanvasTextSource* source, int32_t size) {
    if (!source || size < 0 || size >= int32_t(kFontSizes)) return -1;
    if (source != m_fontOwner) {
        // Fonts of another source mean nothing to this one.
        std::fill(std::begin(m_fonts), std::end(m_fonts), -1);
        m_texts.clear();
        m_fontOwner = source;
    }
    // Fetched on first use. A failed fetch stays negative and is tried again on the next call.
    if (m_fonts[size] < 0) m_fonts[size] = source->GetCanvasFont(size);
    return m_fonts[size];
}

// Finds or renders the texture for one text in one size. The colour is not part of the key because
// it is given by the quad's vertices, so one texture serves every colour.
bool CRenderCanvasManager::GetTextTexture(int32_t size, WStringView text, CanvasText& out) {
    ICanvasTextSource* source = GetCanvasTextSource();
    const int32_t font = GetDebugTextFont(source, size);
    ResourceManager* resources = ResourceManager::Get();
    if (font < 0 || !resources) return false;
    const auto key = std::make_pair(size, WString(text));
    // An entry counts only while its resource still exists; otherwise the text is rendered again
    // and the entry overwritten.
    if (auto it = m_texts.find(key);
        it != m_texts.end() && resources->GetResource(it->second.textureId, true)) {
        out = it->second;
        return true;
    }
    struct {
        int32_t width = 0, height = 0;
    } measured;
    source->MeasureCanvasText(font, text, measured.width, measured.height);
    if (measured.width <= 0 || measured.height <= 0) return false;
    std::vector<uint8_t> bytes;
    // Exactly four bytes per pixel are required, because the copy below reads height rows of that
    // length.
    if (!source->RenderCanvasText(font, text, measured.width, measured.height, bytes) ||
        bytes.size() != size_t(measured.width) * size_t(measured.height) * 4)
        return false;
    uint32_t textureWidth = 0, textureHeight = 0;
    gpu::Texture* texture = TextureLoader::CreateTexture(uint32_t(measured.width), uint32_t(measured.height),
                                                         textureWidth, textureHeight);
    if (!texture) return false;
    gpu::LockedRect locked{};
    if (gpu::Failed(texture->LockRect(0, &locked, nullptr, 0))) {
        // No resource has taken the texture over at this point, so it is released here.
        texture->Release();
        return false;
    }
    // The pixels' row 0 is the text's bottom row; the texture's is its top row.
    const size_t rowBytes = size_t(measured.width) * 4;
    // Flips the rows: with a height of 20, texture row 0 takes source row 19. The target advances
    // by the pitch, which can be longer than a row of text.
    for (int32_t row = 0; row < measured.height; ++row)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + size_t(row) * size_t(locked.pitch),
                    bytes.data() + size_t(measured.height - 1 - row) * rowBytes, rowBytes);
    texture->UnlockRect(0);
    const int32_t id = ResourceTextureD3DDyn::Create(texture, textureWidth, textureHeight, resources);
    if (!id) return false;
    CanvasText record;
    record.textureId = id;
    record.width = measured.width;
    record.height = measured.height;
    // For a text of 100 by 20 in a texture of 128 by 32, u1 is 0.78125 and v1 is 0.625.
    record.u1 = float(measured.width) / float(textureWidth);
    record.v1 = float(measured.height) / float(textureHeight);
    m_texts[key] = record;
    out = record;
    return true;
}

// The text cache lasts one frame. A canvas that shows its text for longer relies on the persistent
// mark set in Batch.
void CRenderCanvasManager::EndFrame() {
    if (ResourceManager* resources = ResourceManager::Get())
        for (const auto& [key, text] : m_texts) resources->Release(text.textureId);
    m_texts.clear();
}

void CRenderCanvasManager::ReleaseDeviceObjects() {
    // The canvases stay registered, but their contents and hot spots are gone and must be recorded
    // again.
    for (CRenderCanvas* canvas : m_canvases) canvas->Clear();
}

// ---- RenderMediaHooks ---------------------------------------------------------------------

RenderMediaHooks::RenderMediaHooks() = default;
RenderMediaHooks::~RenderMediaHooks() = default;

bool RenderMediaHooks::InitCanvasManager() {
    // The manager is created once, while Init runs on every call.
    if (!m_canvasManager) m_canvasManager = std::make_unique<CRenderCanvasManager>();
    return m_canvasManager->Init();
}

void RenderMediaHooks::ReleaseCanvasBuffers() {
    if (m_canvasManager) m_canvasManager->ReleaseDeviceObjects();
}

// Having no manager counts as success, as there is nothing to restore.
bool RenderMediaHooks::RestoreCanvasManager() { return m_canvasManager ? m_canvasManager->Restore() : true; }

void RenderMediaHooks::EndCanvasFrame() {
    if (m_canvasManager) m_canvasManager->EndFrame();
}

void RenderMediaHooks::ReleaseMeshBuffers() { MeshSet::Instance().ReleaseBuffers(); }

// Call this once the device is back: without a device, BuildBuffers makes nothing.
void RenderMediaHooks::RebuildMeshBuffers() { MeshSet::Instance().RebuildBuffers(); }

}  // namespace ZelvEngine
