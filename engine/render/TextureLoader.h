#pragma once
// Textures of content images: the on-demand texture resource of an image name and the creation
// of device textures (A8R8G8B8, one level, managed pool, power-of-two sides, the picture in the
// top-left corner).

#include "engine/core/EngineString.h"
#include "engine/render/ResourceTexture.h"

#include <cstdint>

namespace ZelvEngine {

class ImageLoader;

// The texture of one content image (key: name + "_dximg"). Timed: decoded on its first counting
// use, released when idle or when the device is destroyed, decoded again on its next use.
class ResourceTextureD3D final : public ResourceTexture {
public:
    ResourceTextureD3D(WString sourceName, bool useCache);
    ~ResourceTextureD3D() override;

    uint32_t GetMemorySize() const override { return m_textureWidth * m_textureHeight * 4; }
    bool IsLoaded() const override { return m_texture != nullptr; }
    bool IsTimed() const override { return true; }
    void Unload() override { ReleaseDeviceObject(); }
    // Decodes the picture (through the image cache when useCache) into a new texture. False for a
    // missing or broken picture or no device texture; a mask that does not fit leaves the
    // texture, drawn without the mask, and still reports false.
    bool Load() override;
    bool ReleaseDeviceObject() override;

    void GetTextureSize(uint32_t& width, uint32_t& height) const override;
    void GetImageSize(uint32_t& width, uint32_t& height) const override;
    platform::gpu::Texture* GetTexture() const override { return m_texture; }
    const WString& SourceName() const { return m_sourceName; }
    bool UsesCache() const { return m_useCache; }

private:
    platform::gpu::Texture* m_texture = nullptr;  // one reference; null while not loaded
    uint32_t m_imageWidth = 0, m_imageHeight = 0;
    uint32_t m_textureWidth = 0, m_textureHeight = 0;
    WString m_sourceName;
    bool m_useCache;
};

class TextureLoader {
public:
    // The id of the texture resource of an image name, registering a new (not yet decoded) one
    // when the key is new; an existing one gets one more reference. cacheAllowed: the picture
    // passes through the image cache when it has a JPEG 2000 source. 0 without a manager.
    static int32_t LoadTexture(const WString& name, ResourceManager* manager, bool cacheAllowed);

    // A texture for a width x height picture on the render manager's device; its power-of-two
    // size goes to textureWidth/Height. Null on failure: out of video memory and a lost device
    // also go into the render manager's state word, and the frame skips its final flush.
    static platform::gpu::Texture* CreateTexture(uint32_t width, uint32_t height, uint32_t& textureWidth,
                                                 uint32_t& textureHeight);

    // The decoder set with its image cache (not owned; null: the live file manager, no cache).
    static void SetImageLoader(ImageLoader* loader);
    static ImageLoader& GetImageLoader();
};

}  // namespace ZelvEngine
