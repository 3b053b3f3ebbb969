#pragma once
// The drawing seam between the scene and the renderer: the scene draws its instances, canvases
// and emitters through the installed IInstanceRenderer (SetInstanceRenderer; the engine's
// scene renderer installs itself). Without one, nothing is drawn and no canvas can be made.
// Main thread only. The installer does not take ownership.

#include "engine/core/EngineString.h"
#include "engine/core/HandleTable.h"
#include "engine/core/Math.h"

#include <cstdint>
#include <memory>

namespace ZelvEngine {

class IPfxSpriteSink;

// An instance's debug drawing surface; coordinates in the instance's own space, colours
// 0xAARRGGBB. Pass 0 is drawn before the instance's children, pass 1 after them.
class IInstanceCanvas {
public:
    virtual ~IInstanceCanvas() = default;
    virtual void Clear() = 0;
    // True when neither pass has drawings.
    virtual bool IsClear() const = 0;
    virtual bool HasDrawings(uint32_t pass) const = 0;
    virtual void SetClearOnRender(bool on) = 0;
    virtual bool GetClearOnRender() const = 0;
    virtual void SetVisible(bool on) = 0;
    virtual bool GetVisible() const = 0;
    virtual void SetRenderPass(uint32_t pass) = 0;
    virtual void DrawLine(float x1, float y1, float x2, float y2, uint32_t color) = 0;
    virtual void DrawTriangle(float x1, float y1, float x2, float y2, float x3, float y3, uint32_t color,
                              bool filled) = 0;
    virtual void DrawRect(float x1, float y1, float x2, float y2, uint32_t color, bool filled) = 0;
    // Nothing for fewer than 3 segments.
    virtual void DrawCircle(float x, float y, float radius, uint32_t color, int32_t segments,
                            bool filled) = 0;
    // One line of literal text in the debug font of that pixel size (0..127).
    virtual void DrawTextLine(float x, float y, int32_t fontSize, uint32_t color, const WString& text) = 0;
};

class IInstanceRenderer {
public:
    virtual ~IInstanceRenderer() = default;
    // A new canvas, or null when there is no device.
    virtual std::unique_ptr<IInstanceCanvas> CreateCanvas() = 0;
    // Sends what the sprite batch holds to the device (before anything drawn directly).
    virtual void FlushSprites() = 0;
    // Draws one pass of a canvas with the world matrix of its instance.
    virtual void DrawCanvas(IInstanceCanvas& canvas, const Matrix3& world, uint32_t pass) = 0;
    // Draws a movie particle emitter; false when its handle no longer resolves.
    virtual bool DrawEmitter(const Handle_IMovie& emitter, const Matrix3& world, float opacity) = 0;
    // Where particle effects put their quads (the sprite batch); null draws no particles.
    virtual IPfxSpriteSink* GetSpriteSink() { return nullptr; }
    // One image quad: matrix maps the unit square centred on the origin onto the screen, uvRect
    // is left, top, right, bottom; textureId a texture resource, colour 0xAARRGGBB, flags the
    // render flags. pixelSnap puts texel centres on pixel centres.
    virtual void DrawImage(const Matrix3& /*matrix*/, const float /*uvRect*/[4], int32_t /*textureId*/,
                           uint32_t /*color*/, uint32_t /*flags*/, bool /*smooth*/, bool /*pixelSnap*/) {}
};

IInstanceRenderer* GetInstanceRenderer();
void SetInstanceRenderer(IInstanceRenderer* renderer);

}  // namespace ZelvEngine
