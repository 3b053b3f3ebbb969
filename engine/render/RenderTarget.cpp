#include "engine/render/RenderTarget.h"

#include "engine/render/RenderManagerContext.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/SpriteBatch.h"

#include <algorithm>
#include <cstring>

namespace ZelvEngine {

namespace {

constexpr uint32_t kTargetClearColor = 0x00888888;  // transparent grey
constexpr uint32_t kSaveTargetMask = kStateRenderTarget | kStateDepthSurface | kStateTexture0;  // 268
constexpr uint32_t kSetTargetMask = kStateRenderTarget | kStateDepthSurface;                    // 12
constexpr uint32_t kSaveFixedMask =
    kStateStream0 | kStateVertexShader | kStateFilters | kStateTexture0;                // 306
constexpr uint32_t kSetFixedMask = kStateStream0 | kStateVertexShader | kStateFilters;  // 50
constexpr uint32_t kFixedFormat = gpu::kFvfXyz | gpu::kFvfTex1;

gpu::Matrix ToDevice(const Matrix4& m) {
    gpu::Matrix r;
    std::memcpy(r.m, m.m, sizeof r.m);
    return r;
}

// Switches the device to the target's surfaces; `saved` gets what was set before.
void SwitchToTarget(RenderTarget& target, DeviceStateBlock& saved, DeviceStateBlock& switched) {
    saved.Save(kSaveTargetMask);
    target.GetTexture()->GetSurfaceLevel(0, &switched.renderTarget);
    switched.depthSurface = target.GetDepthSurface();
    switched.depthSurface->AddRef();
    switched.Restore(kSetTargetMask);
}

}  // namespace

uint32_t RenderTarget::NextPowerOfTwo(uint32_t value) {
    if (value == 0) return 0;
    uint32_t p = 1;
    while (p < value && p < 0x80000000u) p <<= 1;
    return p;
}

RenderTarget::~RenderTarget() { OnDeviceLost(); }

void RenderTarget::OnDeviceLost() {
    if (m_texture) m_texture->Release();
    m_texture = nullptr;
    if (m_depth) m_depth->Release();
    m_depth = nullptr;
}

void RenderTarget::OnDeviceRestored() {
    if (m_requestedWidth && m_requestedHeight) Resize(m_requestedWidth, m_requestedHeight);
}

bool RenderTarget::Resize(uint32_t width, uint32_t height) {
    m_requestedWidth = width;
    m_requestedHeight = height;
    const uint32_t w = NextPowerOfTwo(width), h = NextPowerOfTwo(height);
    if (w == m_textureWidth && h == m_textureHeight && m_texture && m_depth) return true;
    OnDeviceLost();
    gpu::Device* device = RenderManager::CurrentDevice();
    if (!device || w == 0 || h == 0) return false;
    if (gpu::Failed(device->CreateDepthStencilSurface(w, h, gpu::kFmtD16, gpu::kMultiSampleNone, &m_depth))) {
        m_depth = nullptr;
        return false;
    }
    if (gpu::Failed(device->CreateTexture(w, h, 1, gpu::kUsageRenderTarget, gpu::kFmtA8R8G8B8,
                                          gpu::kPoolDefault, &m_texture))) {
        m_texture = nullptr;
        OnDeviceLost();
        return false;
    }
    m_textureWidth = w;
    m_textureHeight = h;
    return true;
}

void RenderTarget::CopyToTexture(int32_t textureId) {
    if (!m_texture) return;
    ResourceManager* rm = ResourceManager::Get();
    auto* resource = dynamic_cast<ResourceTexture*>(rm ? rm->GetResource(textureId, false) : nullptr);
    gpu::Texture* image = resource ? resource->GetTexture() : nullptr;
    if (!image) return;
    const gpu::SurfaceDesc desc = image->GetLevelDesc(0);
    const uint32_t w = std::min({m_requestedWidth, desc.width, m_textureWidth});
    const uint32_t h = std::min({m_requestedHeight, desc.height, m_textureHeight});
    if (w == 0 || h == 0) return;
    gpu::Ref<gpu::Surface> src, dst;
    if (gpu::Failed(m_texture->GetSurfaceLevel(0, src.out())) ||
        gpu::Failed(image->GetSurfaceLevel(0, dst.out())))
        return;
    const gpu::Rect rect{0, 0, int32_t(w), int32_t(h)};
    const gpu::Point at{0, 0};
    m_texture->GetDevice()->CopyRects(src.get(), &rect, 1, dst.get(), &at);
}

bool R2Texture::RenderToImage(const float screenRect[4], uint32_t width, uint32_t height) {
    RenderManager* rm = RenderManager::Instance();
    if (!rm || !rm->GetDevice() || !rm->GetSpriteBatch() || !rm->GetContext()) return false;
    rm->GetSpriteBatch()->Flush();
    if (!Resize(width, height)) return false;
    {
        DeviceStateBlock saved, switched;
        SwitchToTarget(*this, saved, switched);
        rm->GetSpriteBatch()->SetBlendMode(Alpha, false, true);
        rm->GetContext()->Clear(0, nullptr, gpu::kClearTarget | gpu::kClearZBuffer, kTargetClearColor, 1.0f,
                                0);
        RenderContent();
        saved.Restore(saved.mask);
    }
    DrawTextureToScreenRect(GetTexture(), screenRect);
    rm->GetSpriteBatch()->BindBuffers();
    return true;
}

void DrawTextureToScreenRect(gpu::Texture* texture, const float screenRect[4]) {
    RenderManager* rm = RenderManager::Instance();
    gpu::Device* device = rm ? rm->GetDevice() : nullptr;
    if (!device || !texture) return;
    if (rm->GetSpriteBatch()) rm->GetSpriteBatch()->Flush();

    struct Vertex {
        float x, y, z, u, v;
    };
    static_assert(sizeof(Vertex) == 20);
    const float a = screenRect[0], b = screenRect[1], c = screenRect[2], d = screenRect[3];
    const Vertex quad[6] = {{a, d, 0, 0, 0}, {a, c, 0, 0, 1}, {b, d, 0, 1, 0},
                            {b, d, 0, 1, 0}, {a, c, 0, 0, 1}, {b, c, 0, 1, 1}};
    gpu::VertexBuffer* vb = nullptr;
    if (gpu::Failed(device->CreateVertexBuffer(sizeof quad, 0, kFixedFormat, gpu::kPoolManaged, &vb))) return;
    void* p = nullptr;
    if (gpu::Failed(vb->Lock(0, 0, &p, 0)) || !p) {
        vb->Release();
        return;
    }
    std::memcpy(p, quad, sizeof quad);
    vb->Unlock();

    const gpu::Matrix world = gpu::Matrix::Identity();
    gpu::Matrix view = gpu::Matrix::Identity();
    view.m[3][0] = -512.0f;
    view.m[3][1] = -384.0f;
    const gpu::Matrix projection = ToDevice(Matrix4::Ortho(1024.0f, -768.0f, 0.0f, 1.0f));
    device->SetTransform(gpu::kTsWorld, &world);
    device->SetTransform(gpu::kTsView, &view);
    device->SetTransform(gpu::kTsProjection, &projection);

    DeviceStateBlock saved;
    saved.Save(kSaveFixedMask);
    {
        DeviceStateBlock set;
        set.stream0 = vb;  // the block takes this reference
        set.stride0 = sizeof(Vertex);
        set.vertexShader = kFixedFormat;
        set.magFilter = set.minFilter = set.mipFilter = gpu::kTexfLinear;
        set.Restore(kSetFixedMask);
        device->SetTexture(0, texture);
        device->DrawPrimitive(gpu::kPtTriangleList, 0, 2);
        device->SetTexture(0, nullptr);
        saved.Restore(saved.mask);
    }
}

}  // namespace ZelvEngine
