#pragma once
// Bitmap fonts: an XML ".fnt" description under "fonts\" names the page images and gives, for
// each character, its rectangle on a page, its offsets and advance, plus kerning pairs. A
// description is read once into a BitmapFontData shared by name (case-sensitive) between every
// bitmap text that uses it; it leaves the shared table when its last holder lets go.
//
// Reading is bounded: attributes a description lacks read as 0, page ids outside the declared
// page count are ignored, and a character on an unknown page draws with texture 0.

#include "engine/core/EngineString.h"
#include "engine/core/Math.h"
#include "engine/script/Referenced.h"
#include "engine/text/FontTypes.h"

#include <cstdint>
#include <map>
#include <memory>
#include <utility>
#include <vector>

namespace ZelvEngine {

class XmlNode;

struct BitmapGlyph {
    // Texture coordinates of the corners top-left, top-right, bottom-right, bottom-left.
    Vector2 uv[4];
    uint32_t width = 0, height = 0;  // pixels
    int32_t xOffset = 0, yOffset = 0, xAdvance = 0;
    int32_t textureId = 0;  // the page's texture resource
    int32_t channel = 0;
};

class BitmapFontData : public Referenced {
public:
    // Pages are capped: a description declaring more is read with this many.
    static constexpr int32_t kMaxPages = 256;

    // Enters the shared table under name (replacing nothing: callers look the name up first).
    explicit BitmapFontData(WString name);
    // Leaves the shared table. Page textures stay registered.
    ~BitmapFontData() override;

    // The shared font of that name, or null.
    static BitmapFontData* Find(const WString& name);
    // Takes one counted reference.
    void Acquire() { AddReference(); }
    // Gives one back; the font is deleted with the last.
    void ReleaseReference();

    // Fills the font from a description document (its root element).
    void Read(const XmlNode& root);

    // The glyph of a character, or null.
    const BitmapGlyph* FindGlyph(char16_t c) const;
    // The kerning amount of the pair; false when there is none.
    bool FindKerning(char16_t first, char16_t second, int32_t& amount) const;

    const WString& GetName() const { return m_name; }
    int32_t lineHeight = 0;
    int32_t base = 0;
    int32_t scaleWidth = 0, scaleHeight = 0;
    int32_t extraAdvance = 0;
    std::vector<int32_t> pageTextures;
    std::map<char16_t, std::unique_ptr<BitmapGlyph>> characters;
    std::map<std::pair<char16_t, char16_t>, int32_t> kerningPairs;

private:
    WString m_name;
};

// One laid-out glyph: corners top-left, top-right, bottom-right, bottom-left in the text's own
// space, y growing downward from the top of the text.
struct BitmapGlyphQuad {
    const BitmapGlyph* glyph = nullptr;
    Vector2 corners[4];
};

// Lays the text out with the font (null: no glyphs) into quads for the format flags and box;
// returns the laid-out size (an empty text measures (-2, -2)).
TextSize LayoutBitmapText(const BitmapFontData* font, WStringView text, uint32_t format, uint32_t boxWidth,
                          uint32_t boxHeight, std::vector<BitmapGlyphQuad>& quads);

// The font of that name: shared when loaded, else read from "fonts\" + name. Null when there is
// no such document. The caller gets one counted reference (give it back with ReleaseReference).
BitmapFontData* AcquireBitmapFont(const WString& name);

}  // namespace ZelvEngine
