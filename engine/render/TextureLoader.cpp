#include "engine/render/TextureLoader.h"

#include "engine/render/DecodedImage.h"
#include "engine/render/ImageLoader.h"
#include "engine/render/RenderManager.h"

#include <algorithm>

namespace ZelvEngine {

namespace gpu = platform::gpu;

namespace {
ImageLoader* g_loader = nullptr;  // not owned
}

void TextureLoader::SetImageLoader(ImageLoader* loader) { g_loader = loader; }

ImageLoader& TextureLoader::GetImageLoader() {
    static ImageLoader fallback(nullptr, nullptr);
    return g_loader ? *g_loader : fallback;
}

gpu::Texture* TextureLoader::CreateTexture(uint32_t width, uint32_t height, uint32_t& textureWidth,
                                           uint32_t& textureHeight) {
    textureWidth = TextureSideFor(width);
    textureHeight = TextureSideFor(height);
    RenderManager* rm = RenderManager::Instance();
    gpu::Device* device = rm ? rm->GetDevice() : nullptr;
    if (!device || textureWidth == 0 || textureHeight == 0) return nullptr;
    gpu::Texture* texture = nullptr;
    const gpu::Result r = device->CreateTexture(textureWidth, textureHeight, 1, 0, gpu::kFmtA8R8G8B8,
                                                gpu::kPoolManaged, &texture);
    if (r == gpu::kErrOutOfVideoMemory || r == gpu::kErrDeviceLost) {
        rm->SetState(r == gpu::kErrOutOfVideoMemory ? kRenderDeviceOutOfVideoMemory : kRenderDeviceLost);
        rm->SetResetInFrame();
    }
    return gpu::Failed(r) ? nullptr : texture;
}

int32_t TextureLoader::LoadTexture(const WString& name, ResourceManager* manager, bool cacheAllowed) {
    if (!manager) return 0;
    const WString& key = manager->ComposeKey(name, u"_dximg");
    if (manager->HasKey(key)) {
        const int32_t id = manager->FindIdByKey();
        if (ResourceBase* existing = manager->GetResource(id, true)) existing->AddRef();
        return id;
    }
    const WString ownKey = key;  // the scratch buffer may be reused below
    const bool useCache = cacheAllowed && GetImageLoader().HasJpeg2000Source(name);
    auto* resource = new ResourceTextureD3D(name, useCache);
    resource->SetKey(ownKey);
    int32_t id = 0;
    if (!manager->Register(resource, id)) {
        delete resource;
        return 0;
    }
    return id;
}

// ---- ResourceTextureD3D ------------------------------------------------------------------

ResourceTextureD3D::ResourceTextureD3D(WString sourceName, bool useCache)
    : ResourceTexture(ResourceType::kTexture), m_sourceName(std::move(sourceName)), m_useCache(useCache) {}

ResourceTextureD3D::~ResourceTextureD3D() { ReleaseDeviceObject(); }

bool ResourceTextureD3D::ReleaseDeviceObject() {
    if (m_texture) m_texture->Release();
    m_texture = nullptr;
    return true;
}

bool ResourceTextureD3D::Load() {
    ReleaseDeviceObject();
    RenderManager* rm = RenderManager::Instance();
    if (!rm || !rm->GetDevice()) return false;
    DecodedImage image;
    const ImageLoadResult result = TextureLoader::GetImageLoader().Load(m_sourceName, m_useCache, image);
    if (result == ImageLoadResult::Failed || image.IsEmpty()) return false;
    // A picture the device cannot hold was refused by the decoders' limit already; the limit
    // used there is the layer's largest side, which the caps confirm here.
    const gpu::Caps& caps = rm->GetCaps();
    if (image.TextureWidth() > caps.maxTextureWidth || image.TextureHeight() > caps.maxTextureHeight)
        return false;
    uint32_t tw = 0, th = 0;
    gpu::Texture* texture = TextureLoader::CreateTexture(image.Width(), image.Height(), tw, th);
    if (!texture) return false;
    gpu::LockedRect locked;
    if (gpu::Failed(texture->LockRect(0, &locked, nullptr, 0)) || !locked.bits || locked.pitch <= 0) {
        texture->Release();
        return false;
    }
    image.CopyRowsTo(static_cast<uint8_t*>(locked.bits), uint32_t(locked.pitch));
    texture->UnlockRect(0);
    m_texture = texture;
    m_imageWidth = image.Width();
    m_imageHeight = image.Height();
    m_textureWidth = tw;
    m_textureHeight = th;
    return result == ImageLoadResult::Loaded;
}

void ResourceTextureD3D::GetTextureSize(uint32_t& width, uint32_t& height) const {
    width = m_textureWidth;
    height = m_textureHeight;
}

void ResourceTextureD3D::GetImageSize(uint32_t& width, uint32_t& height) const {
    width = m_imageWidth;
    height = m_imageHeight;
}

}  // namespace ZelvEngine
