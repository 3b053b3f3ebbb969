#pragma once
// An outline font drawn with FreeType glyphs, the engine's own layout, kerning, gamma-corrected
// coverage and inline colour changes ("^RRGGBB" switches colour, "^^" is a caret).

#include "engine/text/Font.h"

#include <vector>

namespace ZelvEngine {

struct FontFace;

// One colour change of the markup: after `count` more visible characters, switch to colour.
struct ColourChange {
    int32_t count = 0;
    uint32_t colour = 0;  // 0xRRGGBB
};

// Strips colour markup from text: clean receives the text to lay out and changes the colour
// switches. Line breaks and blanks are copied without being counted; "^^" is one counted
// caret; '^' and six characters (hexadecimal digits, anything else reads as 0) is a change; a
// '^' with fewer than six characters after it is kept as a visible caret.
void ParseColourMarkup(WStringView text, WString& clean, std::vector<ColourChange>& changes);

// The glyph image's sub-pixel offset for a pen fraction f: at sizes up to 25 pixels fractions
// snap to quarter pixels (0 and 0.5 stay, others go to 0.25 or 0.75); larger sizes keep f.
double GlyphSubPixelOffset(double f, int32_t size);

class FreeTypeFont : public Font {
public:
    // Finds the face through the live TextRenderer's font library; invalid when none serves
    // the request.
    FreeTypeFont(const FontDesc& desc, bool raw);
    ~FreeTypeFont() override = default;

    bool IsValid() const override { return face_ != nullptr; }
    TextSize MeasureText(WStringView text) override;
    TextSize MeasureTextWrapped(WStringView text, int32_t width) override;
    // Every glyph is drawn in its markup colour with alpha from its gamma-corrected coverage;
    // where glyphs overlap the strongest coverage wins. True once the target could be cleared.
    bool RenderText(WStringView text, int32_t width, int32_t height, uint32_t format,
                    const TextBitmap& target) override;

    const FontRenderOptions& Options() const { return options_; }
    int32_t Size() const { return size_; }
    // The face's family name; empty for an invalid font.
    WString FamilyName() const;

private:
    bool SetCharSize();
    TextSize Measure(WStringView text, uint32_t format, int32_t width, int32_t height);

    FontFace* face_ = nullptr;  // not owned: the font library keeps it for its whole life
    int32_t size_ = 0;
    FontRenderOptions options_;
};

}  // namespace ZelvEngine
