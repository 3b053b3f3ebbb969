#pragma once
// The engine's entry point for text drawn with outline fonts. Owns the font library (every
// font file of the configuration "fonts\fonts.xml" and of the content's "fonts/" folder,
// opened from memory) and a table of reference-counted fonts: requests that match exactly
// share one font and one index.
//
// Construct it after the file manager and the XML cache (it reads through them while it is
// built). Main thread only.

#include "engine/render/TextSource.h"
#include "engine/text/FontTypes.h"
#include "engine/text/TextTextureCache.h"

#include <memory>
#include <vector>

namespace ZelvEngine {

class Font;
class FontLibrary;

class TextRenderer : public ICanvasTextSource {
public:
    // Sets the global pointer (and the canvases' text source), creates the font library and runs
    // Init.
    TextRenderer();
    // Deletes every font, then the font library; clears the global pointers.
    ~TextRenderer() override;
    TextRenderer(const TextRenderer&) = delete;
    TextRenderer& operator=(const TextRenderer&) = delete;

    static TextRenderer* Get();

    // A font index for the request, -1 when no face serves it (or the name is empty or the size
    // below 4). A request matching a live entry exactly (FontDescMatches, and the same raw and
    // gdi flags) takes one more reference on it. raw: no line-spacing multiplier and no
    // alignment offsets unless a render entry gives them; gdi: drawn by the system's text
    // drawing (the debug canvas's fonts). Each index taken must be given back with ReleaseFont.
    int32_t GetFont(const FontDesc& desc, bool raw, bool gdi);
    // Gives back one reference; the font goes with the last one. Out-of-range indexes and free
    // slots are ignored.
    void ReleaseFont(int32_t index);

    // One more reference on a live entry (a copied text sharing the font); false for a free
    // slot or an index out of range.
    bool AddFontReference(int32_t index);

    // (0, 0) for an index that holds no font.
    TextSize MeasureText(int32_t index, WStringView text);
    TextSize MeasureTextWrapped(int32_t index, WStringView text, int32_t width);

    // Draws the text with the font at index into target (see Font::RenderText): the box is
    // width x height pixels at the target's bottom-left, row 0 its bottom row. The format is
    // cleaned first (CleanFormat). False for an index without a font or a failed drawing.
    bool RenderText(int32_t index, WStringView text, int32_t width, int32_t height, uint32_t format,
                    const TextBitmap& target);
    // The texture of the text drawn with the font at index into a box of width x height (see
    // TextTextureCache); the format is cleaned first. All zero for an index without a font.
    TextTextureRecord GetTextTexture(uint32_t format, int32_t index, WStringView text, uint32_t width,
                                     uint32_t height);
    // Empties the text-texture cache of every font (before the device is reset or destroyed).
    void ClearTextCaches();
    // The format with each contradicting pair (0x1|0x2, 0x4|0x8, 0x10|0x20) cleared.
    static uint32_t CleanFormat(uint32_t format);

    // The font at index, or null (not owned; valid while its entry lives).
    Font* GetFontAt(int32_t index) const;
    // Reference count of the entry at index; 0 for a free slot or an index out of range.
    int32_t GetReferenceCount(int32_t index) const;
    size_t FontTableSize() const { return table_.size(); }

    FontLibrary* Library() const { return library_.get(); }

    // ---- the canvases' text: "Lucida Console" at the size, raw, drawn by the system's text drawing ----
    int32_t GetCanvasFont(int32_t size) override;
    void ReleaseCanvasFont(int32_t font) override { ReleaseFont(font); }
    void MeasureCanvasText(int32_t font, WStringView text, int32_t& width, int32_t& height) override;
    bool RenderCanvasText(int32_t font, WStringView text, int32_t width, int32_t height,
                          std::vector<uint8_t>& pixels) override;

private:
    struct Entry {
        int32_t references = 0;
        std::unique_ptr<Font> font;
        FontDesc desc;
        bool raw = false;
        bool gdi = false;
    };

    std::vector<std::unique_ptr<Entry>> table_;  // null: a free slot
    std::unique_ptr<FontLibrary> library_;
};

// The canvas text-source maker the render manager calls at start-up (SetCanvasTextSourceMaker).
std::unique_ptr<ICanvasTextSource> MakeTextRenderer();

}  // namespace ZelvEngine
