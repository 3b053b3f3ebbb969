#include "engine/render/SpriteBatch.h"

#include "engine/render/DynamicBuffers.h"
#include "engine/render/RenderManager.h"
#include "engine/render/RenderManagerContext.h"
#include "engine/render/ResourceTexture.h"
#include "engine/render/TextureLoader.h"

#include <cstring>
#include <iterator>
#include <typeinfo>

namespace ZelvEngine {

namespace {
constexpr float kDepth = 0.51f;
constexpr float kDepthMaskLayer = 0.4f;  // modes with bit 2 set: MaskLayer, Debug, AddColor
constexpr float kRhw = 0.5f;

// A quad whose every corner has alpha 0 changes no pixel and no depth under these modes: its
// fragments' alpha is 0 (modulated, or the diffuse alpha itself), which blends to the
// destination exactly or fails the mask layer's alpha test. A quad that clears the masks after
// its batch still counts.
bool DrawsNothing(uint32_t flags, const uint32_t colors[4]) {
    if (flags & RenderFlags::kMaskClear) return false;
    switch (flags & RenderFlags::kBlendMask) {
    case Alpha:
    case Additive:
    case NoTexture:
    case MaskLayer:
    case AddColor: break;
    default: return false;
    }
    return (colors[0] | colors[1] | colors[2] | colors[3]) >> 24 == 0;
}

// The texture resource `res` is, if any. The engine's own two kinds are known by their type
// records alone: the full cast, asked once a quad, compares type names.
ResourceTexture* TextureOf(ResourceBase* res) {
    if (!res) return nullptr;
    const std::type_info* type = &typeid(*res);
    if (type == &typeid(ResourceTextureD3D) || type == &typeid(ResourceTextureD3DDyn))
        return static_cast<ResourceTexture*>(res);
    return dynamic_cast<ResourceTexture*>(res);
}

// How each blend mode sets the pipeline.
enum class DepthRule : uint8_t {
    Masks,       // tested only for masked sprites (in front of or behind the mask), never written
    WriteLayer,  // the mask layer: always passes and writes its depth
    Off,         // no depth test
};
enum class StageRule : uint8_t {
    Texture,       // the texture, filtered as asked, with the vertex colour by the row's colour op
    PointTexture,  // the texture unfiltered, modulated by the vertex colour
    VertexColour,  // the vertex colour alone
    Tint,          // a constant faint white: the debug overlay
};
struct BlendRow {
    // The alpha test (discard what has no alpha at all) matters only where a fragment writes
    // depth, the mask layer: under the other blends a fragment without alpha changes nothing,
    // and a shader that may discard keeps the software rasteriser off its fast path.
    bool alphaTest;
    bool blend;  // the factors are set only for a row that blends
    uint32_t source, destination;
    DepthRule depth;
    StageRule stage;
    uint32_t colorOp;  // Texture and PointTexture; an untextured sprite takes the vertex colour
};
// One row per mode, in the modes' order.
// clang-format off
constexpr BlendRow kBlendRows[] = {
    // test   blend  source               destination             depth                  stage                    colour op
    {false, false, 0,                   0,                      DepthRule::Masks,      StageRule::Texture,      gpu::kTopModulate},  // NoBlend
    {false, true,  gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, DepthRule::Masks,      StageRule::Texture,      gpu::kTopModulate},  // Alpha
    {false, true,  gpu::kBlendSrcAlpha, gpu::kBlendOne,         DepthRule::Masks,      StageRule::Texture,      gpu::kTopModulate},  // Additive
    {false, true,  gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, DepthRule::Masks,      StageRule::VertexColour, 0},                  // NoTexture
    {true,  true,  gpu::kBlendZero,     gpu::kBlendOne,         DepthRule::WriteLayer, StageRule::PointTexture, gpu::kTopModulate},  // MaskLayer
    {false, true,  gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, DepthRule::Off,        StageRule::Tint,         0},                  // Debug
    {false, true,  gpu::kBlendSrcAlpha, gpu::kBlendInvSrcAlpha, DepthRule::Masks,      StageRule::Texture,      gpu::kTopAdd},       // AddColor
};
// clang-format on
static_assert(std::size(kBlendRows) == kBlendModeCount);
}  // namespace

SpriteBatch::SpriteBatch(RenderManager& owner) : m_owner(owner), m_vertices(kInitialCapacity) {}

SpriteBatch::~SpriteBatch() {
    delete m_vertexBuffer;
    if (m_indexBuffer) m_indexBuffer->Release();
    SetBatchTexture(nullptr);
}

bool SpriteBatch::Init() {
    gpu::Device* device = m_owner.GetDevice();
    if (!device) return false;
    m_vertexBuffer = m_owner.CreateVertexBuffer(kMaxQuads * 4, sizeof(BatchVertex), kBatchVertexFormat);
    if (gpu::Failed(device->CreateIndexBuffer(kMaxQuads * 12, gpu::kUsageWriteOnly, gpu::kFmtIndex16,
                                              gpu::kPoolManaged, &m_indexBuffer))) {
        m_indexBuffer = nullptr;
        delete m_vertexBuffer;
        m_vertexBuffer = nullptr;
        return false;
    }
    void* p = nullptr;
    if (!gpu::Failed(m_indexBuffer->Lock(0, 0, &p, 0)) && p) {
        auto* idx = static_cast<uint16_t*>(p);
        for (uint32_t i = 0; i < kMaxQuads; ++i) {
            const uint16_t b = uint16_t(4 * i);
            idx[6 * i + 0] = b;
            idx[6 * i + 1] = uint16_t(b + 1);
            idx[6 * i + 2] = uint16_t(b + 2);
            idx[6 * i + 3] = b;
            idx[6 * i + 4] = uint16_t(b + 2);
            idx[6 * i + 5] = uint16_t(b + 3);
        }
        m_indexBuffer->Unlock();
    }
    SetDefaultStates();
    return true;
}

void SpriteBatch::SetDefaultStates() {
    CRenderManagerContext* c = m_owner.GetContext();
    if (!c) return;
    c->SetForceMode(true);
    c->SetRenderState(gpu::kRsAlphaTestEnable, 1);
    c->SetRenderState(gpu::kRsAlphaBlendEnable, 1);
    c->SetRenderState(gpu::kRsSrcBlend, gpu::kBlendSrcAlpha);
    c->SetRenderState(gpu::kRsDestBlend, gpu::kBlendInvSrcAlpha);
    c->SetRenderState(gpu::kRsZEnable, 0);
    c->SetRenderState(gpu::kRsZWriteEnable, 0);
    c->SetRenderState(gpu::kRsZFunc, gpu::kCmpGreater);
    c->SetRenderState(gpu::kRsTextureFactor, 0x20FFFFFF);
    c->SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopModulate);
    c->SetTextureStageState(0, gpu::kTssColorArg1, gpu::kTaTexture);
    c->SetTextureStageState(0, gpu::kTssColorArg2, gpu::kTaDiffuse);
    c->SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopModulate);
    c->SetTextureStageState(0, gpu::kTssAlphaArg1, gpu::kTaTexture);
    c->SetTextureStageState(0, gpu::kTssAlphaArg2, gpu::kTaDiffuse);
    c->SetTextureStageState(0, gpu::kTssMagFilter, gpu::kTexfPoint);
    c->SetTextureStageState(0, gpu::kTssMinFilter, gpu::kTexfPoint);
    c->SetTextureStageState(0, gpu::kTssMipFilter, gpu::kTexfPoint);
    c->SetTextureStageState(0, gpu::kTssAddressU, gpu::kTaddressClamp);
    c->SetTextureStageState(0, gpu::kTssAddressV, gpu::kTaddressClamp);
    c->SetForceMode(false);
}

void SpriteBatch::BindBuffers() {
    CRenderManagerContext* c = m_owner.GetContext();
    if (!c) return;
    if (m_vertexBuffer) m_vertexBuffer->Bind(*c, 0);
    c->SetIndices(m_indexBuffer);
}

void SpriteBatch::SetBatchTexture(gpu::Texture* texture) {
    if (texture == m_texture) return;
    if (texture) texture->AddRef();
    if (m_texture) m_texture->Release();
    m_texture = texture;
}

void SpriteBatch::DropQueued() {
    m_count = 0;
    SetBatchTexture(nullptr);
}

void SpriteBatch::Flush() {
    if (m_count == 0) return;
    CRenderManagerContext* c = m_owner.GetContext();
    if (c && m_vertexBuffer) {
        BindBuffers();
        SetBlendMode(m_flags, m_smooth, true);
        c->SetTexture(0, m_texture);
        // Nothing is drawn when the vertices could not be written (no device buffer while the
        // device is being repaired): stale vertices would be drawn instead.
        if (m_vertexBuffer->Append(m_count, m_vertices.data(), nullptr) != kAppendFailed)
            c->DrawIndexedPrimitive(gpu::kPtTriangleList, 0, 0, m_count, 0, m_count / 2);
        if (m_flags & RenderFlags::kMaskClear) c->Clear(0, nullptr, gpu::kClearZBuffer, 0, 1.0f, 0);
    }
    m_count = 0;
}

void SpriteBatch::Flush(bool smooth, gpu::Texture* texture, uint32_t flags) {
    if (m_count > 0 && smooth == m_smooth && texture == m_texture && flags == m_flags &&
        m_count < kMaxQuads * 4)
        return;
    Flush();
    m_smooth = smooth;
    SetBatchTexture(texture);
    m_flags = flags;
}

void SpriteBatch::AddImageQuad(const Matrix3& matrix, const UVRect& uv, int32_t textureId, uint32_t color,
                               uint32_t flags, bool smooth, bool pixelSnap) {
    static const Vector2 kCorners[4] = {{-0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, -0.5f}, {-0.5f, -0.5f}};
    const Vector2 uvs[4] = {{uv.u0, uv.v1}, {uv.u1, uv.v1}, {uv.u1, uv.v0}, {uv.u0, uv.v0}};
    AddQuad(kCorners, matrix, uvs, textureId, color, flags, smooth, pixelSnap);
}

void SpriteBatch::AddQuad(const Vector2 corners[4], const Matrix3& matrix, const Vector2 uvs[4],
                          int32_t textureId, uint32_t color, uint32_t flags, bool smooth, bool pixelSnap) {
    const uint32_t colors[4] = {color, color, color, color};
    Add(corners, matrix, uvs, textureId, colors, true, flags, smooth, pixelSnap);
}

void SpriteBatch::AddColoredQuad(const Vector2 corners[4], const Matrix3& matrix, const Vector2 uvs[4],
                                 int32_t textureId, const uint32_t colors[4], uint32_t flags, bool smooth) {
    Add(corners, matrix, uvs, textureId, colors, false, flags, smooth, true);
}

void SpriteBatch::Add(const Vector2 corners[4], const Matrix3& matrix, const Vector2 uvs[4],
                      int32_t textureId, const uint32_t colorsIn[4], bool oneColor, uint32_t flags,
                      bool smooth, bool pixelSnap) {
    flags = SanitizeRenderFlags(flags);
    Vector2 p[4];
    for (int i = 0; i < 4; ++i) p[i] = Matrix3::TransformPoint(matrix, corners[i]);

    uint32_t colors[4] = {colorsIn[0], colorsIn[1], colorsIn[2], colorsIn[3]};
    gpu::Texture* texture = nullptr;
    if (flags == NoTexture) {
        smooth = false;
    } else {
        // A counting use: it loads a texture that is not loaded yet and stamps it as used, so
        // idle unloading never takes a texture that is on screen.
        ResourceManager* rm = ResourceManager::Get();
        ResourceBase* res = rm ? rm->GetResource(textureId, false) : nullptr;
        ResourceTexture* tex = TextureOf(res);
        if (!tex) {
            flags = NoTexture;
            smooth = false;
            for (uint32_t& c : colors) c = kMagenta;
            if (!oneColor) pixelSnap = true;
        } else {
            texture = tex->GetTexture();
        }
    }

    // Nobody would see it: not shaded, and the batch goes on unbroken.
    if (DrawsNothing(flags, colors)) return;
    Flush(smooth, texture, flags);

    if (m_vertices.size() < 4 || m_vertices.size() - 4 < m_count)
        m_vertices.resize(m_vertices.size() + kGrowth);

    const float z = (flags & 0x4) ? kDepthMaskLayer : kDepth;
    const float snap = pixelSnap ? -0.5f : 0.0f;
    BatchVertex* v = &m_vertices[m_count];
    for (int i = 0; i < 4; ++i)
        v[i] = BatchVertex{p[i].x + snap, p[i].y + snap, z, kRhw, colors[i], uvs[i].x, uvs[i].y};
    m_count += 4;
}

void SpriteBatch::SetBlendMode(uint32_t flags, bool smooth, bool textured) {
    CRenderManagerContext* c = m_owner.GetContext();
    if (!c) return;
    flags = SanitizeRenderFlags(flags);
    const BlendRow& row = kBlendRows[flags & RenderFlags::kBlendMask];
    const uint32_t masks = flags & ~RenderFlags::kBlendMask;

    c->SetRenderState(gpu::kRsAlphaTestEnable, row.alphaTest ? 1 : 0);
    c->SetRenderState(gpu::kRsAlphaBlendEnable, row.blend ? 1 : 0);
    if (row.blend) {
        c->SetRenderState(gpu::kRsSrcBlend, row.source);
        c->SetRenderState(gpu::kRsDestBlend, row.destination);
    }

    const bool masked = (masks & (RenderFlags::kMaskedIn | RenderFlags::kMaskedOut)) != 0;
    const uint32_t maskedFunc = (masks & RenderFlags::kMaskedOut) ? gpu::kCmpLess : gpu::kCmpGreater;
    switch (row.depth) {
    case DepthRule::Masks:
        c->SetRenderState(gpu::kRsZEnable, masked ? 1 : 0);
        c->SetRenderState(gpu::kRsZWriteEnable, 0);
        c->SetRenderState(gpu::kRsZFunc, maskedFunc);
        break;
    case DepthRule::WriteLayer:
        c->SetRenderState(gpu::kRsZEnable, 1);
        c->SetRenderState(gpu::kRsZWriteEnable, 1);
        c->SetRenderState(gpu::kRsZFunc, gpu::kCmpAlways);
        break;
    case DepthRule::Off:
        c->SetRenderState(gpu::kRsZEnable, 0);
        c->SetRenderState(gpu::kRsZWriteEnable, 0);
        c->SetRenderState(gpu::kRsZFunc, maskedFunc);
        break;
    }

    auto filters = [&](uint32_t filter) {
        c->SetTextureStageState(0, gpu::kTssMagFilter, filter);
        c->SetTextureStageState(0, gpu::kTssMinFilter, filter);
        c->SetTextureStageState(0, gpu::kTssMipFilter, filter);
    };
    auto stage = [&](uint32_t colorOp, uint32_t alphaOp) {
        c->SetTextureStageState(0, gpu::kTssColorOp, colorOp);
        c->SetTextureStageState(0, gpu::kTssColorArg1, gpu::kTaTexture);
        c->SetTextureStageState(0, gpu::kTssColorArg2, gpu::kTaDiffuse);
        c->SetTextureStageState(0, gpu::kTssAlphaOp, alphaOp);
        c->SetTextureStageState(0, gpu::kTssAlphaArg1, gpu::kTaTexture);
        c->SetTextureStageState(0, gpu::kTssAlphaArg2, gpu::kTaDiffuse);
    };
    const uint32_t filter = smooth ? gpu::kTexfLinear : gpu::kTexfPoint;
    switch (row.stage) {
    case StageRule::Texture:
    case StageRule::PointTexture:
        if (!textured) {
            stage(gpu::kTopSelectArg2, gpu::kTopSelectArg2);
            break;
        }
        filters(row.stage == StageRule::Texture ? filter : gpu::kTexfPoint);
        stage(row.colorOp, gpu::kTopModulate);
        break;
    case StageRule::VertexColour: stage(gpu::kTopSelectArg2, gpu::kTopSelectArg2); break;
    case StageRule::Tint:
        filters(filter);
        c->SetTextureStageState(0, gpu::kTssColorOp, gpu::kTopSelectArg1);
        c->SetTextureStageState(0, gpu::kTssColorArg1, gpu::kTaTFactor);
        c->SetTextureStageState(0, gpu::kTssAlphaOp, gpu::kTopSelectArg1);
        c->SetTextureStageState(0, gpu::kTssAlphaArg1, gpu::kTaTFactor);
        c->SetRenderState(gpu::kRsTextureFactor, 0x20FFFFFF);
        break;
    }
}

}  // namespace ZelvEngine
