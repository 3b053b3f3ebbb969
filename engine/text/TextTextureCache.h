#pragma once
// The textures of the texts one font has drawn, so that a text shown frame after frame is
// rendered once. Entries are keyed by (text, format, box width, box height), kept sorted by
// text, and dropped a couple at a time once they have not been asked for in 5000 ms of the
// system tick count. The render manager empties every cache before the device is reset or
// destroyed (through TextRenderer::ClearTextCaches).

#include "engine/core/EngineString.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

class Font;

// Where a text lies in its texture. The texture holds the text bottom row first, so vTop is
// the larger v. All zero, with resource id 0, when no texture could be made.
struct TextTextureRecord {
    float uLeft = 0.0f;
    float vTop = 0.0f;
    float uRight = 0.0f;
    float vBottom = 0.0f;
    int32_t resourceId = 0;
};

class TextTextureCache {
public:
    static constexpr uint32_t kIdleTimeoutMs = 5000;

    TextTextureCache() = default;
    ~TextTextureCache() { Clear(); }
    TextTextureCache(const TextTextureCache&) = delete;
    TextTextureCache& operator=(const TextTextureCache&) = delete;

    // The texture of the text drawn by font into a box of width x height with the (already
    // cleaned) format, rendered on a miss. Then two eviction steps.
    TextTextureRecord Get(Font& font, WStringView text, uint32_t width, uint32_t height, uint32_t format);
    // Releases every entry's texture resource (skipped once the resource manager is gone: it
    // has freed them itself).
    void Clear();

    size_t Size() const { return m_entries.size(); }
    // The texture size of the entry at index (inspection); 0 x 0 out of range.
    void GetTextureSize(size_t index, uint32_t& width, uint32_t& height) const;

    // The millisecond clock behind the time-outs (null: the system tick count).
    using TickSource = uint32_t (*)();
    static void SetTickSource(TickSource source);

private:
    struct Entry {
        uint32_t format = 0;
        uint32_t lastUse = 0;
        WString text;
        int32_t resourceId = 0;
        uint32_t textureWidth = 0, textureHeight = 0;
        float uLeft = 0, vBottom = 0, uRight = 0, vTop = 0;
        uint32_t boxWidth = 0, boxHeight = 0;
    };

    // The entry of the key, or null with insertAt set to where a new one belongs.
    Entry* Find(WStringView text, uint32_t width, uint32_t height, uint32_t format, size_t& insertAt);
    static bool Create(Font& font, WStringView text, uint32_t width, uint32_t height, uint32_t format,
                       Entry& out);
    void EvictStep(uint32_t now);

    std::vector<Entry> m_entries;
    size_t m_cursor = 0;
};

}  // namespace ZelvEngine
