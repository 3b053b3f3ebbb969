#include "engine/text/TextTextureCache.h"

#include "engine/core/ResourceManager.h"
#include "engine/render/RenderManager.h"
#include "engine/render/ResourceTexture.h"
#include "engine/text/Font.h"
#include "platform/os/Clock.h"

#include <algorithm>

namespace ZelvEngine {

namespace {

TextTextureCache::TickSource g_tickSource = nullptr;

uint32_t Now() { return g_tickSource ? g_tickSource() : platform::os::TickCountMs(); }

uint32_t RaiseToPowerOfTwo(uint32_t v) {
    uint32_t p = 1;
    while (p < v && p < 0x80000000u) p <<= 1;
    return p;
}

}  // namespace

void TextTextureCache::SetTickSource(TickSource source) { g_tickSource = source; }

void TextTextureCache::GetTextureSize(size_t index, uint32_t& width, uint32_t& height) const {
    width = height = 0;
    if (index >= m_entries.size()) return;
    width = m_entries[index].textureWidth;
    height = m_entries[index].textureHeight;
}

TextTextureCache::Entry* TextTextureCache::Find(WStringView text, uint32_t width, uint32_t height,
                                                uint32_t format, size_t& insertAt) {
    auto matches = [&](const Entry& e) {
        return e.format == format && e.boxWidth == width && e.boxHeight == height;
    };
    auto it = std::lower_bound(m_entries.begin(), m_entries.end(), text,
                               [](const Entry& e, WStringView t) { return WStringView(e.text) < t; });
    insertAt = size_t(it - m_entries.begin());
    // Every entry of the same text sits in one run starting at the lower bound.
    for (auto j = it; j != m_entries.end() && WStringView(j->text) == text; ++j) {
        if (matches(*j)) return &*j;
    }
    return nullptr;
}

bool TextTextureCache::Create(Font& font, WStringView text, uint32_t width, uint32_t height, uint32_t format,
                              Entry& out) {
    RenderManager* rm = RenderManager::Instance();
    ResourceManager* resources = ResourceManager::Get();
    if (!rm || !resources || !rm->GetDevice() || !(rm->State() & kRenderDeviceRunning)) return false;
    if (width == 0 || height == 0 || width > 0x40000000u || height > 0x40000000u) return false;
    // The font draws an odd-width box one pixel wider; the texture must hold that column too.
    const uint32_t renderWidth = (width & 1u) ? width + 1 : width;
    uint32_t tw = renderWidth, th = height;
    if (rm->GetCaps().textureCaps & gpu::kTexCapsSquareOnly) tw = th = std::max(tw, th);
    tw = RaiseToPowerOfTwo(tw);
    th = RaiseToPowerOfTwo(th);

    gpu::Texture* texture = nullptr;
    if (gpu::Failed(
            rm->GetDevice()->CreateTexture(tw, th, 1, 0, gpu::kFmtA8R8G8B8, gpu::kPoolManaged, &texture)) ||
        !texture) {
        return false;
    }
    gpu::LockedRect locked;
    if (gpu::Failed(texture->LockRect(0, &locked, nullptr, 0)) || !locked.bits ||
        locked.pitch < int32_t(tw * 4)) {
        texture->Release();
        return false;
    }
    TextBitmap target;
    target.bits = static_cast<uint8_t*>(locked.bits);
    target.width = int32_t(tw);
    target.height = int32_t(th);
    target.pitch = locked.pitch;
    target.format = TextPixelFormat::B8G8R8A8;
    const bool drawn = font.RenderText(text, int32_t(renderWidth), int32_t(height), format, target);
    texture->UnlockRect(0);
    if (!drawn) {
        texture->Release();
        return false;
    }
    const int32_t id = ResourceTextureD3DDyn::Create(texture, tw, th, resources);
    if (id == 0) return false;

    out.format = format;
    out.lastUse = Now();
    out.text = WString(text);
    out.resourceId = id;
    out.textureWidth = tw;
    out.textureHeight = th;
    const float ftw = float(tw), fth = float(th);
    out.uLeft = 0.5f / ftw;
    out.vBottom = -0.5f / fth;
    out.uRight = float(width) / ftw + 0.5f / ftw;
    out.vTop = float(height) / fth - 0.5f / fth;
    out.boxWidth = width;
    out.boxHeight = height;
    return true;
}

TextTextureRecord TextTextureCache::Get(Font& font, WStringView text, uint32_t width, uint32_t height,
                                        uint32_t format) {
    TextTextureRecord record;
    size_t insertAt = 0;
    Entry* entry = Find(text, width, height, format, insertAt);
    if (!entry) {
        Entry made;
        if (Create(font, text, width, height, format, made)) {
            entry = &*m_entries.insert(m_entries.begin() + std::ptrdiff_t(insertAt), std::move(made));
        }
    }
    if (entry) {
        record.uLeft = entry->uLeft;
        record.vTop = entry->vTop;
        record.uRight = entry->uRight;
        record.vBottom = entry->vBottom;
        record.resourceId = entry->resourceId;
        entry->lastUse = Now();
    }
    const uint32_t now = Now();
    EvictStep(now);
    EvictStep(now);
    return record;
}

void TextTextureCache::EvictStep(uint32_t now) {
    if (m_cursor >= m_entries.size()) m_cursor = 0;
    if (m_entries.empty()) return;
    Entry& e = m_entries[m_cursor];
    if (uint32_t(now - e.lastUse) > kIdleTimeoutMs) {
        if (ResourceManager* resources = ResourceManager::Get()) resources->Release(e.resourceId);
        // The cursor stays: it now points at the entry that followed.
        m_entries.erase(m_entries.begin() + std::ptrdiff_t(m_cursor));
    } else {
        ++m_cursor;
    }
}

void TextTextureCache::Clear() {
    if (ResourceManager* resources = ResourceManager::Get()) {
        for (const Entry& e : m_entries) resources->Release(e.resourceId);
    }
    m_entries.clear();
}

}  // namespace ZelvEngine
