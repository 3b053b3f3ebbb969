#pragma once
// A font that measures text and draws it into a pixel buffer. Made by TextRenderer::GetFont;
// the text texture cache asks it to draw each text it does not hold yet.

#include "engine/text/FontTypes.h"
#include "engine/text/TextTextureCache.h"

namespace ZelvEngine {

class Font {
public:
    virtual ~Font() = default;
    // False when no face serves the request; such a font is never handed out.
    virtual bool IsValid() const = 0;
    // Size of the text as one block of unwrapped lines, in pixels.
    virtual TextSize MeasureText(WStringView text) = 0;
    // Size of the text wrapped at word breaks to fit `width` pixels.
    virtual TextSize MeasureTextWrapped(WStringView text, int32_t width) = 0;
    // Clears the whole target, then draws the text into the box width x height at its
    // bottom-left corner (row 0 is the box's bottom row), clipped to both the box and the
    // target. format is a word of TextFormat flags. False when nothing could be drawn at all.
    virtual bool RenderText(WStringView text, int32_t width, int32_t height, uint32_t format,
                            const TextBitmap& target) = 0;

    // The textures of the texts this font has drawn; emptied when the font goes.
    TextTextureCache& TextCache() { return m_textCache; }

private:
    TextTextureCache m_textCache;
};

}  // namespace ZelvEngine
