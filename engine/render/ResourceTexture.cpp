#include "engine/render/ResourceTexture.h"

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

}  // namespace ZelvEngine
