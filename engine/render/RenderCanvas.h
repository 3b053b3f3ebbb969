#pragma once
// Immediate-mode 2-D debug drawing. Every scene instance can carry a CRenderCanvas: lines,
// triangles, rectangles, circles, pies, textured rectangles and text lines in the instance's
// local coordinates, plus clickable regions (hot spots). Primitives go into one of two lists
// (pass 0, drawn before the instance's children; pass 1, after them) and are drawn by Flush with
// the instance's world matrix. CRenderCanvasManager makes the canvases, owns the buffers they
// draw through and the fixed-pitch debug fonts ("Lucida Console") with this frame's text
// textures, which EndFrame lets go so that debug text is drawn again each frame.
//
// SceneRenderer (engine/effects/SceneRenderer.h) draws the scene's canvases through the canvas manager;
// RenderMediaHooks is the renderer's hook object for the canvas manager and the mesh
// instances (the interface derives from it and adds its scene drawing).
//
// Main thread only.

#include "engine/core/EngineString.h"
#include "engine/core/Math.h"
#include "engine/render/DynamicBuffers.h"
#include "engine/render/InstanceRenderer.h"
#include "engine/render/RenderManager.h"
#include "platform/gpu/Device.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ZelvEngine {

class CRenderCanvasManager;
class ICanvasTextSource;

// The batch vertex of the sprite batch (format 0x144).
struct CanvasVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};
static_assert(sizeof(CanvasVertex) == 28);

struct CanvasBatch {
    uint32_t blendFlags = 0;
    uint32_t textureId = 0;  // 0: none
    gpu::PrimitiveType type = gpu::kPtLineList;
    uint32_t primitiveCount = 0;
    uint32_t firstVertex = 0;
    uint32_t vertexCount = 0;
    uint32_t firstIndex = 0;
    uint32_t indexCount = 0;  // indices count from the batch's first vertex
};

// What a hot spot gives back on a hit; stored and returned unchanged.
struct HotSpotData {
    uint32_t code1 = 0, code2 = 0;
    uint32_t value1 = 0, value2 = 0;
};

struct PieSlice {
    uint32_t color;
    int32_t share;  // hundredths
};

class CRenderCanvas : public IInstanceCanvas {
public:
    // A hot rectangle: its data, then its minimum and maximum corner.
    struct HotRect {
        HotSpotData data;
        Vector2 minimum, maximum;
    };

    // Buffers of the manager; one batch never holds more.
    static constexpr uint32_t kMaxBatchVertices = 16384;
    static constexpr uint32_t kMaxBatchIndices = 16384;
    // Circles are cut to what one batch can hold (filled: centre plus ring, three indices a
    // segment).
    static constexpr int32_t kMaxCircleSegments = int32_t(kMaxBatchIndices / 3);
    static constexpr size_t kMaxTextLength = 1022;

    explicit CRenderCanvas(CRenderCanvasManager* manager);
    // Clears the canvas and leaves the manager's list.
    ~CRenderCanvas() override;

    // ---- IInstanceCanvas ----
    // Drops every primitive and hot spot and lets go of the textures this canvas held.
    void Clear() override;
    bool IsClear() const override { return m_before.empty() && m_after.empty(); }
    bool HasDrawings(uint32_t pass) const override { return !IsPassEmpty(pass); }
    void SetClearOnRender(bool on) override { m_clearOnRender = on; }
    bool GetClearOnRender() const override { return m_clearOnRender; }
    void SetVisible(bool on) override { m_visible = on; }
    bool GetVisible() const override { return m_visible; }
    void SetRenderPass(uint32_t pass) override { m_renderPass = pass; }
    void DrawLine(float x1, float y1, float x2, float y2, uint32_t color) override {
        DrawLine(Vector2{x1, y1}, Vector2{x2, y2}, color, color);
    }
    void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t color,
                      bool filled) override {
        DrawTriangle(Vector2{x1, y1}, Vector2{x2, y2}, Vector2{x3, y3}, color, filled);
    }
    void DrawRect(float x1, float y1, float x2, float y2, uint32_t color, bool filled) override {
        DrawRect(Vector2{x1, y1}, Vector2{x2, y2}, color, filled);
    }
    void DrawCircle(float x, float y, float radius, uint32_t color, int32_t segments, bool filled) override {
        DrawCircle(Vector2{x, y}, radius, color, filled, segments);
    }
    void DrawTextLine(float x, float y, int32_t fontSize, uint32_t color, const WString& text) override {
        DrawText(Vector2{x, y}, fontSize, color, text);
    }

    // ---- state ----
    bool IsPassEmpty(uint32_t pass) const { return (pass ? m_after : m_before).empty(); }
    void SetBlendFlags(uint32_t flags) { m_blendFlags = flags; }
    uint32_t GetBlendFlags() const { return m_blendFlags; }
    bool IsVisible() const { return m_visible; }
    uint32_t GetRenderPass() const { return m_renderPass; }

    // Draws one pass with the matrix (the instance's world transform); with clearOnRender the
    // canvas is cleared afterwards. Nothing when hidden or the pass is empty.
    void Flush(const Matrix3& matrix, uint32_t pass);

    // ---- primitives ----
    void DrawLine(const Vector2& p1, const Vector2& p2, uint32_t color) { DrawLine(p1, p2, color, color); }
    void DrawLine(const Vector2& p1, const Vector2& p2, uint32_t color1, uint32_t color2);
    // Nothing for fewer than 2 points; colors: one per point.
    void DrawPolyline(const std::vector<Vector2>& points, const std::vector<uint32_t>& colors);
    void DrawPolyline(const std::vector<Vector2>& points, uint32_t color);
    void DrawTriangle(const Vector2& p1, const Vector2& p2, const Vector2& p3, uint32_t color, bool filled);
    void DrawRect(const Vector2& p1, const Vector2& p2, uint32_t color, bool filled);
    // The rectangle of that size with its first corner at (x, y).
    void DrawRectSize(float x, float y, float width, float height, uint32_t color, bool filled) {
        DrawRect(Vector2{x, y}, Vector2{x + width, y + height}, color, filled);
    }
    // uv: (u0, v0, u1, v1), null for the whole texture. Corners shifted by -0.5 pixel.
    void DrawTexturedRect(const Vector2& p1, const Vector2& p2, uint32_t color, int32_t textureId,
                          const float* uv);
    // Nothing below 3 segments; more than kMaxCircleSegments are cut to it.
    void DrawCircle(const Vector2& centre, float radius, uint32_t color, bool filled, int32_t segments);
    // One text quad in the debug font of that size (0..127; other sizes draw nothing); text over
    // kMaxTextLength characters is cut.
    void DrawText(const Vector2& position, int32_t size, uint32_t color, WStringView text);
    // The size the text would take; false (0 x 0) without a font.
    bool MeasureText(int32_t& width, int32_t& height, int32_t size, WStringView text);
    // 100 wedges; see the slices' shares.
    void DrawPie(const Vector2& centre, float radius, const std::vector<PieSlice>& slices);

    // ---- hot spots ----
    void AddHotTriangle(const Vector2& p1, const Vector2& p2, const Vector2& p3, const HotSpotData& data);
    void AddHotRect(const Vector2& p1, const Vector2& p2, const HotSpotData& data);
    void AddHotCircle(const Vector2& centre, float radius, const HotSpotData& data);
    // Triangles, then circles, then rectangles, each in insertion order; the first hit's data
    // goes to out (may be null).
    bool HitTest(const Vector2& point, HotSpotData* out) const;

    // ---- inspection ----
    const std::vector<CanvasBatch>& Batches(uint32_t pass) const { return pass ? m_after : m_before; }
    const std::vector<CanvasVertex>& Vertices() const { return m_vertices; }
    const std::vector<uint16_t>& Indices() const { return m_indices; }
    const std::vector<int32_t>& HeldTextures() const { return m_heldTextures; }
    const std::vector<HotRect>& HotRects() const { return m_hotRects; }

private:
    friend class CRenderCanvasManager;
    struct HotTriangle {
        HotSpotData data;
        Vector2 p[3];
    };
    struct HotCircle {
        HotSpotData data;
        Vector2 centre;
        float radius;
    };

    // The batch the next primitive joins (a new one when type, flags or texture differ or the
    // primitive would not fit).
    CanvasBatch& Batch(gpu::PrimitiveType type, uint32_t textureId, uint32_t vertices, uint32_t indices);
    void AddVertex(CanvasBatch& batch, float x, float y, uint32_t color, float u = 0.0f, float v = 0.0f);
    void AddIndex(CanvasBatch& batch, uint32_t index) {
        m_indices.push_back(uint16_t(index));
        ++batch.indexCount;
    }
    void AddTexturedQuad(const Vector2& p1, const Vector2& p2, uint32_t color, uint32_t textureId,
                         const float uv[4], float shift);

    CRenderCanvasManager* m_manager;  // not owned
    std::vector<CanvasBatch> m_before;
    std::vector<CanvasBatch> m_after;
    std::vector<CanvasVertex> m_vertices;
    std::vector<uint16_t> m_indices;
    std::vector<int32_t> m_heldTextures;
    std::vector<HotTriangle> m_hotTriangles;
    std::vector<HotRect> m_hotRects;
    std::vector<HotCircle> m_hotCircles;
    uint32_t m_blendFlags = 1;  // Alpha
    bool m_clearOnRender = false;
    bool m_visible = true;
    uint32_t m_renderPass = 1;
};

// A text texture of this frame.
struct CanvasText {
    int32_t textureId = 0;
    int32_t width = 0, height = 0;
    float u1 = 0.0f, v1 = 0.0f;
};

class CRenderCanvasManager {
public:
    static constexpr size_t kFontSizes = 128;

    // Makes the buffers through the live render manager (pooled: they follow the device).
    CRenderCanvasManager();
    // Releases the debug fonts and the text textures, deletes the buffers and leaves every
    // canvas without a manager.
    ~CRenderCanvasManager();
    CRenderCanvasManager(const CRenderCanvasManager&) = delete;
    CRenderCanvasManager& operator=(const CRenderCanvasManager&) = delete;

    // The live manager (the last one made), or null.
    static CRenderCanvasManager* Get();

    std::unique_ptr<CRenderCanvas> CreateCanvas();
    CDynamicVertexBuffer* GetVertexBuffer() const { return m_vertexBuffer; }
    CDynamicIndexBuffer* GetIndexBuffer() const { return m_indexBuffer; }
    // The font of the debug face at that size (made on first use), -1 without a text source,
    // a font or for a size outside 0..127.
    int32_t GetDebugTextFont(ICanvasTextSource* source, int32_t size);
    // This frame's texture of the text in the debug font of that size; false when it cannot be
    // made. The manager holds one reference until EndFrame.
    bool GetTextTexture(int32_t size, WStringView text, CanvasText& out);
    // End of a drawn frame: this frame's text textures are let go.
    void EndFrame();
    bool Init() { return true; }
    bool Restore() { return true; }
    // Device loss: every canvas is cleared.
    void ReleaseDeviceObjects();

    size_t CanvasCount() const { return m_canvases.size(); }
    size_t TextTextureCount() const { return m_texts.size(); }

private:
    friend class CRenderCanvas;
    std::vector<CRenderCanvas*> m_canvases;          // not owned; each leaves as it goes
    CDynamicVertexBuffer* m_vertexBuffer = nullptr;  // owned
    CDynamicIndexBuffer* m_indexBuffer = nullptr;    // owned
    int32_t m_fonts[kFontSizes];
    ICanvasTextSource* m_fontOwner = nullptr;  // the source the fonts were taken from
    std::map<std::pair<int32_t, WString>, CanvasText> m_texts;
};

// The renderer's hooks for the canvas manager (made with the first device, owned here) and the
// mesh instances' buffers.
class RenderMediaHooks : public IRenderHooks {
public:
    RenderMediaHooks();
    ~RenderMediaHooks() override;
    bool InitCanvasManager() override;
    void ReleaseCanvasBuffers() override;
    bool RestoreCanvasManager() override;
    void EndCanvasFrame() override;
    void ReleaseMeshBuffers() override;
    void RebuildMeshBuffers() override;

    CRenderCanvasManager* CanvasManager() const { return m_canvasManager.get(); }
    // Before the renderer goes (the renderer calls it from its destructor).
    void DestroyCanvasManager() override { m_canvasManager.reset(); }

private:
    std::unique_ptr<CRenderCanvasManager> m_canvasManager;
};

}  // namespace ZelvEngine
