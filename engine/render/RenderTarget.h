#pragma once
// Drawing into textures. A RenderTarget owns a power-of-two render-target texture with its own
// depth surface and survives device loss as a RenderEventSubscriber (the content is lost and
// its owner draws it again). R2Texture is a target that knows how to draw its own content and
// show it in a screen rectangle of the current frame.
//
// The scene instance side (resolving an instance handle, its render operation, the texture an
// image instance shows) lives with the scene: RenderManager::RenderToTarget takes the drawing
// as a callable, and CopyToTexture takes the texture resource id of the image. The forms by
// instance handle are defined in engine/scene, which knows instances.

#include "engine/core/HandleTable.h"
#include "engine/core/Math.h"
#include "engine/render/RenderManager.h"
#include "platform/gpu/Device.h"

#include <cstdint>
#include <functional>

namespace ZelvEngine {

namespace gpu = platform::gpu;

class RenderTarget : public RenderEventSubscriber {
public:
    RenderTarget() = default;
    // Releases the texture and the depth surface, then leaves the subscribers.
    ~RenderTarget() override;

    // Remembers the size asked for and rounds each side up to a power of two; makes a new
    // texture and depth surface only when that size changed or either is missing. False when
    // either cannot be made (nothing is kept then).
    bool Resize(uint32_t width, uint32_t height);
    // Copies the top-left part of the target (the requested size, cut to the image texture's
    // size) into level 0 of the texture resource textureId. Nothing happens without a target
    // texture or when the id is not a texture resource with a texture.
    void CopyToTexture(int32_t textureId);
    // The same into the texture the image instance behind the handle shows; nothing when the
    // handle is gone or not an image.
    void CopyToImage(const Handle_IMovie& image);

    void OnDeviceLost() override;
    // A target that was ever sized is made again at that size.
    void OnDeviceRestored() override;

    gpu::Texture* GetTexture() const { return m_texture; }
    gpu::Surface* GetDepthSurface() const { return m_depth; }
    uint32_t TextureWidth() const { return m_textureWidth; }
    uint32_t TextureHeight() const { return m_textureHeight; }
    uint32_t RequestedWidth() const { return m_requestedWidth; }
    uint32_t RequestedHeight() const { return m_requestedHeight; }

    // Smallest power of two not below value; 0 stays 0.
    static uint32_t NextPowerOfTwo(uint32_t value);

private:
    uint32_t m_textureWidth = 0, m_textureHeight = 0;
    uint32_t m_requestedWidth = 0, m_requestedHeight = 0;
    gpu::Texture* m_texture = nullptr;  // one reference; default pool
    gpu::Surface* m_depth = nullptr;    // one reference; default pool
};

class R2Texture : public RenderTarget {
public:
    // Draws the content into the target that is set; true on success.
    virtual bool RenderContent() = 0;
    // Inside the frame: sizes the target, draws RenderContent into it and shows the whole
    // texture in screenRect = (left, right, bottom, top) pixels of a 1024 x 768 screen, with
    // bilinear filtering. False when the target cannot be sized or there is no device.
    bool RenderToImage(const float screenRect[4], uint32_t width, uint32_t height);
};

// Draws texture over screenRect = (left, right, bottom, top) of a 1024 x 768 screen through
// the transformed, fixed-function path (flushes the sprite batch first).
void DrawTextureToScreenRect(gpu::Texture* texture, const float screenRect[4]);

}  // namespace ZelvEngine
