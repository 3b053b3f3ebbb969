#include "engine/render/ResourceTexture.h"

#include "engine/render/RenderManager.h"

#include <cstring>

namespace ZelvEngine {

namespace {
int32_t g_dynamicCounter = 0;  // the last counter handed out; the first key is "dyn_1_dxtex"
}

int32_t ResourceTextureD3DDyn::Create(platform::gpu::Texture* texture, uint32_t width, uint32_t height,
                                      ResourceManager* manager) {
    const int32_t counter = ++g_dynamicCounter;
    if (!texture || !manager) {
        if (texture) texture->Release();
        return 0;
    }
    auto* resource = new ResourceTextureD3DDyn(texture, width, height);
    resource->SetKey(manager->ComposeDynamicKey(counter));
    int32_t id = 0;
    if (!manager->Register(resource, id)) {
        delete resource;
        return 0;
    }
    return id;
}

ResourceTextureD3DDyn::~ResourceTextureD3DDyn() {
    if (m_texture) m_texture->Release();
}

bool ResourceTextureD3DDyn::ReleaseDeviceObject() {
    if (!m_texture) return false;
    namespace gpu = platform::gpu;
    const size_t rowBytes = size_t(m_width) * 4;
    gpu::LockedRect locked;
    m_kept.clear();
    if (!gpu::Failed(m_texture->LockRect(0, &locked, nullptr, gpu::kLockReadOnly)) && locked.bits &&
        size_t(locked.pitch) >= rowBytes) {
        m_kept.resize(size_t(m_width) * m_height);
        for (uint32_t y = 0; y < m_height; ++y)
            std::memcpy(&m_kept[size_t(y) * m_width],
                        static_cast<const uint8_t*>(locked.bits) + size_t(y) * locked.pitch, rowBytes);
        m_texture->UnlockRect(0);
    }
    m_texture->Release();
    m_texture = nullptr;
    return true;
}

bool ResourceTextureD3DDyn::Load() {
    if (m_texture) return true;
    namespace gpu = platform::gpu;
    RenderManager* render = RenderManager::Instance();
    gpu::Device* device = render ? render->GetDevice() : nullptr;
    gpu::Texture* texture = nullptr;
    if (!device ||
        gpu::Failed(
            device->CreateTexture(m_width, m_height, 1, 0, gpu::kFmtA8R8G8B8, gpu::kPoolManaged, &texture)) ||
        !texture)
        return false;
    const size_t rowBytes = size_t(m_width) * 4;
    gpu::LockedRect locked;
    if (!gpu::Failed(texture->LockRect(0, &locked, nullptr, 0)) && locked.bits &&
        size_t(locked.pitch) >= rowBytes) {
        for (uint32_t y = 0; y < m_height; ++y) {
            uint8_t* row = static_cast<uint8_t*>(locked.bits) + size_t(y) * locked.pitch;
            if (m_kept.empty())
                std::memset(row, 0, rowBytes);
            else
                std::memcpy(row, &m_kept[size_t(y) * m_width], rowBytes);
        }
        texture->UnlockRect(0);
    }
    m_texture = texture;
    std::vector<uint32_t>().swap(m_kept);
    return true;
}

}  // namespace ZelvEngine
