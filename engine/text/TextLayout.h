#pragma once
// Private to engine/text: places the glyphs of one text for a FreeType face whose character
// size is already set, breaks and aligns its lines in a box and reports the bounds. Built for
// one measuring or drawing call.
//
// Coordinates are whole pixels with y growing upward: y = 0 is the bottom edge of the box.

#include "engine/text/FontTypes.h"

#include <vector>

// FreeType's handles, declared opaque: only the text module's sources include FreeType.
struct FT_FaceRec_;
struct FT_GlyphRec_;

namespace ZelvEngine {

struct TextRect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

class TextLayout {
public:
    struct Glyph {
        WChar character = 0;
        uint32_t index = 0;
        FT_GlyphRec_* glyph = nullptr;  // owned by the layout
        int32_t x = 0;                  // truncated pen position from the line's start
        int32_t y = 0;
        double pen = 0;  // exact pen position from the line's start
    };
    struct Line {
        std::vector<Glyph> glyphs;
        int32_t x = 0;  // horizontal placement
        int32_t y = 0;  // baseline
    };

    TextLayout(FT_FaceRec_* face, const FontRenderOptions& options, const WChar* text, size_t length,
               uint32_t format, int32_t boxWidth, int32_t boxHeight);
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    TextRect GetBounds() const;
    // Whole pixels from the first glyph's pen position to the end of the last one's advance.
    static int32_t LineWidth(const Line& line);

    const std::vector<Line>& Lines() const { return lines_; }
    int32_t XOffset() const { return xOffset_; }
    int32_t YOffset() const { return yOffset_; }

private:
    void BuildLines(const WChar* text, size_t length);
    void WrapAndAlign();
    // Splits the line at a word break so that it fits the box; false when it cannot be split.
    bool BreakLine(size_t lineIndex);
    void PlaceVertically();
    const FontOffset& AlignmentOffset() const;

    FT_FaceRec_* face_;  // not owned: the font library's
    int32_t boxWidth_, boxHeight_;
    FontRenderOptions options_;
    uint32_t format_;
    std::vector<Line> lines_;
    int32_t xOffset_ = 0, yOffset_ = 0;
};

}  // namespace ZelvEngine
