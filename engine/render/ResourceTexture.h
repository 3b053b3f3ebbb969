#pragma once
// Texture resources: what the drawing code asks of a texture held by the resource manager, and
// the resource that wraps a texture made at run time.

#include "engine/core/ResourceManager.h"
#include "platform/gpu/Device.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

class ResourceTexture : public ResourceBase {
public:
    using ResourceBase::ResourceBase;
    // The power-of-two size of the texture.
    virtual void GetTextureSize(uint32_t& width, uint32_t& height) const = 0;
    // The size of the picture in the texture's top-left corner.
    virtual void GetImageSize(uint32_t& width, uint32_t& height) const { GetTextureSize(width, height); }
    // The device texture, not AddRef'd; null while not loaded.
    virtual platform::gpu::Texture* GetTexture() const = 0;
};

// A texture made at run time (image instances with their own pixels, text textures), under the
// key "dyn_%d_dxtex" with a process-wide counter from 1. Not timed; always loaded. Nothing can
// decode its pixels again, so when the device is destroyed it keeps them and makes its texture
// anew on the next device.
class ResourceTextureD3DDyn final : public ResourceTexture {
public:
    // Takes over the caller's reference on texture, registers the resource and returns its id;
    // 0 when there is no manager or no texture (the reference is released then).
    static int32_t Create(platform::gpu::Texture* texture, uint32_t width, uint32_t height,
                          ResourceManager* manager);

    ~ResourceTextureD3DDyn() override;
    uint32_t GetMemorySize() const override { return m_width * m_height * 4; }
    // With a texture: true. After ReleaseDeviceObject: a texture on the current device with the
    // kept pixels; false (pixels still kept) when none can be made.
    bool Load() override;
    // Copies the pixels out, releases the texture and asks to be loaded again: true.
    bool ReleaseDeviceObject() override;
    void GetTextureSize(uint32_t& width, uint32_t& height) const override {
        width = m_width;
        height = m_height;
    }
    platform::gpu::Texture* GetTexture() const override { return m_texture; }

private:
    ResourceTextureD3DDyn(platform::gpu::Texture* texture, uint32_t width, uint32_t height)
        : ResourceTexture(ResourceType::kDynamicTexture), m_texture(texture), m_width(width),
          m_height(height) {}

    platform::gpu::Texture* m_texture;  // one reference
    uint32_t m_width;
    uint32_t m_height;
    std::vector<uint32_t> m_kept;  // the pixels while the device is away, rows m_width long
};

}  // namespace ZelvEngine
