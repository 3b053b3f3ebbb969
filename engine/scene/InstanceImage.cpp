/*
 * Draws a textured rectangle through the installed renderer and moves its pixels between memory
 * and the texture. Render joins the parent's transform with the quad matrix, then draws canvas
 * layer 0, the shadow, the picture (or the grid, or the mesh) and canvas layer 1, in that order.
 * Reading and writing pixels both lock the texture with TextureLock and leave the clipping to
 * CopyBlock, placing the picture by the definition's atlas rectangle when there is one. The
 * texture is kept as a bare id; a second id records the one reference the image itself must give
 * back.
 */
#include "engine/scene/InstanceImage.h"

#include "engine/core/ResourceManager.h"
#include "engine/render/MeshInstance.h"
#include "engine/render/RenderManager.h"
#include "engine/render/ResourceTexture.h"
#include "engine/scene/Definition.h"
#include "engine/scene/SceneHost.h"
#include "engine/script/LuaBinding.h"
#include "engine/video/VideoFactory.h"
#include "platform/gpu/Device.h"

#include <algorithm>
#include <cstring>
#include <functional>
#include <new>

namespace ZelvEngine {

ZELV_DEFINE_RINSTANCECLASS(Instance_Image, Instance_Base, ZELV_FACTORY(Instance_Image), u"Image",
                           &Instance_Image::BindScriptClass)

namespace gpu = platform::gpu;

namespace {

// The device texture of a resource id, fetched as a drawing use (it loads the texture).
gpu::Texture* TextureOf(int32_t id, ResourceTexture** resourceOut = nullptr) {
    ResourceManager* rm = ResourceManager::Get();
    // Id 0, a missing manager and a resource of another class all end the same way: a null
    // resource and a null texture.
    auto* resource = dynamic_cast<ResourceTexture*>(rm && id ? rm->GetResource(id, false) : nullptr);
    if (resourceOut) *resourceOut = resource;
    return resource ? resource->GetTexture() : nullptr;
}

// The level-0 lock of a texture with its size; unlocks when it goes.
class TextureLock {
public:
    // After a null texture or a failed lock m_texture is null, so Ok() is false and the destructor
    // does not unlock. The size is set before the lock is tried and says nothing about success, so
    // callers test Ok() first.
    TextureLock(gpu::Texture* texture, uint32_t flags) : m_texture(texture) {
        if (!texture) return;
        const gpu::SurfaceDesc desc = texture->GetLevelDesc(0);
        width = desc.width;
        height = desc.height;
        if (gpu::Failed(texture->LockRect(0, &m_rect, nullptr, flags)) || !m_rect.bits) m_texture = nullptr;
    }
    ~TextureLock() {
        if (m_texture) m_texture->UnlockRect(0);
    }
    // A copy would unlock the same level a second time.
    TextureLock(const TextureLock&) = delete;
    TextureLock& operator=(const TextureLock&) = delete;
    bool Ok() const { return m_texture != nullptr; }
    // Rows lie pitch bytes apart, which can be more than width * 4, so the step is made in bytes
    // before the cast. With a pitch of 1024, row 3 starts 3072 bytes after bits.
    uint32_t* Row(uint32_t y) const {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(m_rect.bits) +
                                           size_t(y) * uint32_t(m_rect.pitch));
    }
    uint32_t width = 0, height = 0;

private:
    gpu::Texture* m_texture;
    gpu::LockedRect m_rect;
};

// Copies a block of pixels between two row-addressed planes, clipped to both.
struct Plane {
    // Sizes are in pixels. CopyBlock clips before it asks for a row, so row(y) is only called with
    // y below height.
    uint32_t width, height;
    std::function<uint32_t*(uint32_t)> row;
};

void CopyBlock(const Plane& from, uint32_t fromX, uint32_t fromY, const Plane& to, uint32_t toX, uint32_t toY,
               uint32_t w, uint32_t h) {
    // This test must come first: the subtractions below are unsigned, and a start past the edge
    // would wrap to a huge size.
    if (fromX >= from.width || fromY >= from.height || toX >= to.width || toY >= to.height) return;
    // From x = 90 in a plane 100 wide to x = 0 in one 64 wide, a width of 32 becomes min(32, 10,
    // 64) = 10.
    w = std::min({w, from.width - fromX, to.width - toX});
    h = std::min({h, from.height - fromY, to.height - toY});
    for (uint32_t r = 0; r < h; ++r)
        std::memcpy(to.row(toY + r) + toX, from.row(fromY + r) + fromX, size_t(w) * 4);
}

}  // namespace

Instance_Image::Instance_Image() { SetKind(InstanceKind::Image); }

Instance_Image::~Instance_Image() {
    // The video was created with a pointer to this image, so it goes before anything else is taken
    // down.
    m_video.reset();
    m_distortion.reset();
    HoldOwnTexture(0);
}

// The caller must already have taken the reference it hands over, as no AddRef happens here.
// Passing 0 just lets go of the current one.
void Instance_Image::HoldOwnTexture(int32_t id) {
    if (id == m_ownTexture) {
        // Already held: the extra reference the caller passed goes back.
        if (id != 0)
            if (ResourceManager* resources = ResourceManager::Get()) resources->Release(id);
        return;
    }
    // The new id is stored before the old reference is released, so the member does not name a
    // texture that may be going away.
    const int32_t old = m_ownTexture;
    m_ownTexture = id;
    if (old != 0)
        if (ResourceManager* resources = ResourceManager::Get()) resources->Release(old);
}

void Instance_Image::CreateScriptTable(const char* className) {
    lua::CreateScriptTableFor<Instance_Image>(this, className);
}

void Instance_Image::BindScriptClass() { lua::BindPlainClass<Instance_Image, Instance_Base>(); }

// The size, the hit-test threshold, the grid, the video and m_ownTexture are not reset here.
void Instance_Image::Init(const WString& name) {
    Instance_Base::Init(name);
    SetKind(InstanceKind::Image);
    m_texture = 0;
    std::fill(m_uv, m_uv + 4, 0.0f);
    m_color = 0xFFFFFF;
    m_quad = Matrix3::Identity();
    m_hitTestMode = kHitAll;
    m_mesh = nullptr;
}

bool Instance_Image::RenderContent() {
    // The height test guards the division. A 200 x 100 image passes an aspect of 2.0.
    if (m_mesh && m_height) m_mesh->Draw(float(m_width) / float(m_height));
    return true;
}

// With the top byte clear, Render can put the alpha in by a plain OR: 0x80FF0000 is kept as
// 0x00FF0000.
void Instance_Image::SetColor(uint32_t argb) { m_color = argb & 0xFFFFFFu; }

void Instance_Image::SetSize(uint32_t width, uint32_t height) {
    m_width = width;
    m_height = height;
    // The corners from UpdateBounds depend on the size, so the transform is invalidated with it.
    InvalidateTransform(false);
}

void Instance_Image::SetTextureRect(float u0, float v0, float u1, float v1) {
    m_uv[0] = u0, m_uv[1] = v0, m_uv[2] = u1, m_uv[3] = v1;
}

// The corners ignore m_quad, so they span the full image even where the picture fills only a part
// of it.
bool Instance_Image::UpdateBounds(float c[8]) {
    const float w = float(m_width), h = float(m_height);
    const float corners[8] = {0, 0, 0, h, w, 0, w, h};
    std::copy(corners, corners + 8, c);
    return true;
}

void Instance_Image::CopyFrom(const Instance_Base& source) {
    Instance_Base::CopyFrom(source);
    const auto* image = instance_cast<Instance_Image>(&source);
    // A source that is not an image gives its base state only. The video, the grid and the mesh
    // instance are not copied from an image either.
    if (!image) return;
    m_renderFlags = image->m_renderFlags;
    m_color = image->m_color;
    m_width = image->m_width;
    m_height = image->m_height;
    m_texture = image->m_texture;
    // A copy of an image with a texture of its own shares that texture and holds it too, so
    // neither image's end takes it from the other.
    if (image->m_ownTexture != 0 && image->m_ownTexture == m_texture) {
        // HoldOwnTexture consumes one reference, so one is added first. If this image already held
        // the same texture, the extra one is released there and the count ends where it began.
        ResourceManager* resources = ResourceManager::Get();
        if (ResourceBase* resource = resources ? resources->GetResource(m_texture, true) : nullptr) {
            resource->AddRef();
            HoldOwnTexture(m_texture);
        }
    }
    m_quad = image->m_quad;
    std::copy(image->m_uv, image->m_uv + 4, m_uv);
    // The size was assigned directly, without SetSize, so the invalidation has to be done here.
    InvalidateTransform(false);
}

// The matrix must already include m_quad, and color must carry the alpha in its top byte.
void Instance_Image::Draw(const Matrix3& draw, uint32_t color, bool smooth) const {
    if (IInstanceRenderer* renderer = GetInstanceRenderer())
        renderer->DrawImage(draw, m_uv, m_texture, color, m_renderFlags, smooth, true);
}

void Instance_Image::Render(const Matrix3& parentWorld, float parentOpacity) {
    if (!m_visible) return;
    // Opacity multiplies down the tree: 0.5 under a parent at 0.5 gives 0.25, which becomes alpha
    // 63 (63.75 cut down).
    const float opacity = m_opacity * parentOpacity;
    const Matrix3 world = WorldMatrix(parentWorld);
    // An axis-aligned image is drawn unsmoothed even where filtering is allowed.
    const bool smooth = m_allowFiltering && !Matrix3::IsAxisAligned(world);
    const Matrix3 draw = Matrix3::Multiply(world, m_quad);
    // Scripts may set any opacity: out-of-range values must not wrap the alpha byte.
    const float a = std::clamp(opacity * 255.0f, 0.0f, 255.0f);
    const uint32_t color = uint32_t(a) << 24 | m_color;

    IInstanceRenderer* renderer = GetInstanceRenderer();
    if (!renderer) return;
    // The grid and the video are brought up to date before any drawing, so this frame shows their
    // new state. Neither is called from here while the image is invisible or no renderer is
    // installed.
    if (m_distortion && m_distortion->updater) m_distortion->updater->Update(*m_distortion);
    if (m_video) m_video->Update();
    if (m_canvas && m_canvas->GetVisible() && m_canvas->HasDrawings(0)) {
        // Quads are batched, so those queued earlier must be drawn before the canvas goes over
        // them.
        renderer->FlushSprites();
        renderer->DrawCanvas(*m_canvas, draw, 0);
    }
    if (m_shadowX != 0.0f || m_shadowY != 0.0f) {
        Matrix3 shadow = draw;
        // The offset is added to the finished matrix, so it is not turned or scaled with the
        // image.
        shadow.m[2][0] += m_shadowX;
        shadow.m[2][1] += m_shadowY;
        // The shadow's own alpha is scaled by the opacity: 0x80 at opacity 0.5 gives 64.
        const float sa = std::clamp(float(m_shadowColor >> 24) * opacity, 0.0f, 255.0f);
        Draw(shadow, uint32_t(sa) << 24 | (m_shadowColor & 0xFFFFFFu), smooth);
    }
    // The grid wins when a mesh instance is set too. Neither of them is passed color, so it
    // applies to the plain quad only.
    if (m_distortion) {
        m_distortion->Draw(draw, m_texture, m_renderFlags, smooth);
    } else if (m_mesh) {
        // The unit quad's corners on the screen: (left, right, bottom, top).
        float left = 0, right = 0, top = 0, bottom = 0;
        // Bit 0 of i picks the side in x and bit 1 the side in y, so i = 2 is the corner (-0.5,
        // 0.5). Corner 0 seeds all four values and the others widen them, which gives a turned
        // image its enclosing upright rectangle.
        for (int i = 0; i < 4; ++i) {
            const Vector2 p =
                Matrix3::TransformPoint(draw, Vector2{i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f});
            left = i ? std::min(left, p.x) : p.x;
            right = i ? std::max(right, p.x) : p.x;
            top = i ? std::min(top, p.y) : p.y;
            bottom = i ? std::max(bottom, p.y) : p.y;
        }
        const float rect[4] = {left, right, bottom, top};
        // The target's size follows the image's own size, not the scaled rectangle: 100 x 50 asks
        // for 200 x 100.
        RenderToImage(rect, m_width * 2, m_height * 2);
    } else {
        Draw(draw, color, smooth);
    }
    if (m_canvas && m_canvas->GetVisible() && m_canvas->HasDrawings(1)) {
        renderer->FlushSprites();
        renderer->DrawCanvas(*m_canvas, draw, 1);
    }
}

Definition_Image* Instance_Image::FindDefinition() const {
    if (m_definitionName.empty()) return nullptr;
    ISceneHost* host = GetSceneHost();
    DefinitionLibrary* library = host ? host->GetDefinitionLibrary() : nullptr;
    Definition_Base* definition =
        library ? library->FindDefinition(m_definitionName, m_definitionIndex) : nullptr;
    // The type test is what makes the static_cast valid, since a name may belong to a definition
    // of another type.
    return definition && definition->GetType() == Definition_Base::kImage
               ? static_cast<Definition_Image*>(definition)
               : nullptr;
}

bool Instance_Image::HitTestPixel(float x, float y) const { return HitTestPixelAt(int32_t(x), int32_t(y)); }

bool Instance_Image::HitTestPixelAt(int32_t x, int32_t y) const {
    // A negative coordinate turns into a large unsigned value (-1 becomes 4294967295), so one
    // comparison rejects both sides. An image of zero size is rejected too, which keeps the
    // divisions below from dividing by zero.
    if (uint32_t(x) >= m_width || uint32_t(y) >= m_height) return false;
    // A mesh answers for itself, whatever the hit-test mode, from a position given as fractions of
    // the image's size.
    if (m_mesh)
        return m_mesh->HitTest(float(m_width) / float(m_height),
                               Vector2{float(x) / float(m_width), float(y) / float(m_height)});
    Definition_Image* definition = FindDefinition();
    // Without a mesh, an image that has no definition is not hit in any mode.
    if (!definition) return false;
    if (m_hitTestMode == kHitAll) return true;
    if (m_hitTestMode != kHitAboveThreshold) return false;
    // The mask is built at the first test that needs it and stored in the definition, where later
    // tests find it. If the pixels cannot be read nothing is stored, and the next test tries
    // again.
    if (!definition->HasAlphaMask()) {
        uint32_t w = 0, h = 0;
        std::unique_ptr<uint32_t[]> pixels = ReadPixels(w, h);
        if (!pixels || w == 0 || h == 0) return false;
        std::vector<uint8_t> mask(size_t(w) * h);
        for (size_t i = 0; i < mask.size(); ++i) mask[i] = uint8_t(pixels[i] >> 24);
        definition->SetAlphaMask(std::move(mask), w, h);
    }
    // The mask may have been built by an instance of another size.
    if (uint32_t(x) >= definition->AlphaMaskWidth() || uint32_t(y) >= definition->AlphaMaskHeight())
        return false;
    const uint8_t alpha = definition->AlphaMask()[size_t(y) * definition->AlphaMaskWidth() + uint32_t(x)];
    // The comparison is strict: threshold 0 takes alpha 1 and up, and 255 takes nothing.
    return int32_t(alpha) > m_hitTestThreshold;
}

int32_t Instance_Image::GetTextureInfo(float* uvRect, uint32_t* size, Matrix3* quad) const {
    if (uvRect) std::copy(m_uv, m_uv + 4, uvRect);
    if (size) size[0] = m_width, size[1] = m_height;
    if (quad) *quad = m_quad;
    return m_texture;
}

std::unique_ptr<uint32_t[]> Instance_Image::ReadPixels(uint32_t& width, uint32_t& height) const {
    // The sizes are set again only at the end, so a null result comes with 0 x 0.
    width = height = 0;
    // An image without a definition (a dynamic texture, a captured page) reads its own
    // rectangle from the texture's top-left corner.
    const Definition_Image* definition = FindDefinition();
    if (!definition && !m_texture) return nullptr;
    TextureLock lock(TextureOf(m_texture), gpu::kLockReadOnly);
    if (!lock.Ok() || m_width == 0 || m_height == 0) return nullptr;
    // The trailing () clears the buffer, so pixels the copy does not reach stay transparent. With
    // nothrow, a failed allocation becomes a null result.
    std::unique_ptr<uint32_t[]> buffer(new (std::nothrow) uint32_t[size_t(m_width) * m_height]());
    if (!buffer) return nullptr;
    uint32_t* data = buffer.get();
    const uint32_t w = m_width;
    const Plane texture{lock.width, lock.height, [&](uint32_t y) { return lock.Row(y); }};
    const Plane out{m_width, m_height, [&](uint32_t y) { return data + size_t(y) * w; }};
    if (definition && definition->HasAtlas()) {
        // The packed picture sits at (x, y) in the texture and at its offset in the image. A 20 x
        // 10 picture with offsets 5 and 3 fills columns 5 to 24 and rows 3 to 12.
        const Definition_Image::AtlasRect& a = definition->GetAtlas();
        CopyBlock(texture, a.x, a.y, out, a.offsetX, a.offsetY, a.width, a.height);
    } else {
        CopyBlock(texture, 0, 0, out, 0, 0, m_width, m_height);
    }
    width = m_width;
    height = m_height;
    return buffer;
}

void Instance_Image::WritePixels(const uint32_t* pixels, uint32_t rowLength, uint32_t rowCount) {
    if (!pixels || rowLength == 0 || rowCount == 0) return;
    TextureLock lock(TextureOf(m_texture), 0);
    if (!lock.Ok()) return;
    const Plane texture{lock.width, lock.height, [&](uint32_t y) { return lock.Row(y); }};
    // The source is only as large as the caller says: rows rowLength pixels apart.
    uint32_t* source = const_cast<uint32_t*>(pixels);
    const Plane in{rowLength, rowCount, [&](uint32_t y) { return source + size_t(y) * rowLength; }};
    const Definition_Image* definition = FindDefinition();
    if (!definition) {
        CopyBlock(in, 0, 0, texture, 0, 0, rowLength, rowCount);
    } else if (definition->HasAtlas()) {
        const Definition_Image::AtlasRect& a = definition->GetAtlas();
        // The source is laid out as the whole image, so the picture is taken from its offset
        // there, the reverse of ReadPixels.
        CopyBlock(in, a.offsetX, a.offsetY, texture, a.x, a.y, a.width, a.height);
    } else {
        CopyBlock(in, 0, 0, texture, 0, 0, m_width, m_height);
    }
}

bool Instance_Image::ReadPixels(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) {
    uint32_t w = 0, h = 0;
    std::unique_ptr<uint32_t[]> buffer = ReadPixels(w, h);
    // On failure the caller's vector and sizes keep their old values.
    if (!buffer) return false;
    pixels.assign(buffer.get(), buffer.get() + size_t(w) * h);
    width = w;
    height = h;
    return true;
}

IImageSource* Instance_Image::SetVideo(const WString& colourFile, const WString& alphaFile) {
    // The old video ends before the new one is made, so two sources do not write into the image at
    // once. The pointer returned stays good until the next SetVideo or the image's end.
    m_video.reset();
    m_video = VideoFactory::Create(colourFile, alphaFile, this);
    return m_video.get();
}

void Instance_Image::CreateDynamicTexture(uint32_t width, uint32_t height) {
    RenderManager* render = RenderManager::Instance();
    gpu::Device* device = render ? render->GetDevice() : nullptr;
    if (!device || width == 0 || height == 0) return;
    // On such a device 300 x 200 becomes 300 x 300, and the resource is created with that size
    // too.
    if (render->GetCaps().textureCaps & gpu::kTexCapsSquareOnly) width = height = std::max(width, height);
    gpu::Texture* texture = nullptr;
    if (gpu::Failed(
            device->CreateTexture(width, height, 1, 0, gpu::kFmtA8R8G8B8, gpu::kPoolManaged, &texture)) ||
        !texture)
        return;
    const int32_t id = ResourceTextureD3DDyn::Create(texture, width, height, ResourceManager::Get());
    if (id == 0) return;
    // The new id is in place before HoldOwnTexture releases the old texture, so m_texture does not
    // name a released one.
    m_texture = id;
    HoldOwnTexture(id);
    ResourceTexture* resource = nullptr;
    TextureOf(id, &resource);
    uint32_t w = width, h = height, tw = width, th = height;
    if (resource) {
        resource->GetImageSize(w, h);
        resource->GetTextureSize(tw, th);
    }
    SetSize(w, h);
    m_quad.SetRect(w, h, 0, 0);
    // The picture may be smaller than its texture: 100 pixels in a texture 128 wide give a right
    // edge of 0.78125.
    SetTextureRect(0.0f, 0.0f, tw ? float(w) / float(tw) : 0.0f, th ? float(h) / float(th) : 0.0f);
}

Instance_Image* AsImage(Instance_Base* instance) { return instance_cast<Instance_Image>(instance); }

}  // namespace ZelvEngine
