#pragma once
// The value types of the text subsystem: font requests, render options, text format flags and
// the plain bitmap that fonts draw text into.

#include "engine/core/EngineString.h"

#include <cstdint>
#include <vector>

namespace ZelvEngine {

// Text format flags (one 32-bit word). Neither 0x1 nor 0x2 is left; neither 0x4 nor 0x8 is top.
enum TextFormat : uint32_t {
    kTextCenter = 0x1,       // centre each line horizontally
    kTextRight = 0x2,        // right-align each line
    kTextVCenter = 0x4,      // centre the block vertically
    kTextBottom = 0x8,       // align the block to the bottom of the box
    kTextWordBreak = 0x10,   // wrap lines at word-break opportunities to fit the box width
    kTextSingleLine = 0x20,  // line breaks are ignored
};

// A font request. size is in pixels (the character size at 72 dpi).
struct FontDesc {
    WString name;
    int32_t size = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    uint8_t underline = 0;
};

// Equal styles, equal sizes and names equal without regard to letter case.
bool FontDescMatches(const FontDesc& a, const FontDesc& b);
// As FontDescMatches, but a size of 0 on either side matches any size.
bool FontDescMatchesAnySize(const FontDesc& a, const FontDesc& b);
// Face and file names compared without regard to ASCII letter case.
bool EqualsIgnoringCase(WStringView a, WStringView b);
bool EndsWithIgnoringCase(WStringView s, WStringView suffix);

struct FontOffset {
    int32_t x = 0;
    int32_t y = 0;
};

// FreeType glyph-load flags the configuration can set.
enum FontLoadFlags : uint32_t {
    kLoadNoHinting = 0x2,
    kLoadNoBitmap = 0x8,  // always set
    kLoadForceAutohint = 0x20,
    kLoadNoAutohint = 0x8000,
    kLoadTargetLight = 0x10000,
    kLoadTargetMono = 0x20000,
};

struct FontRenderOptions {
    uint32_t loadFlags = 0;
    double gamma = 1.1;              // 0: the library's default gamma
    double heightMultiplier = 1.07;  // line spacing in face line heights; 0 means 1
    FontOffset leftOffset{2, -3};
    FontOffset centerOffset{0, -3};
    FontOffset rightOffset{-3, -3};
};

// A measured text size in pixels.
struct TextSize {
    int32_t width = 0;
    int32_t height = 0;
};

// Pixel layouts a font can draw into.
enum class TextPixelFormat : uint8_t {
    A8,        // one coverage byte a pixel; colour is dropped
    B8G8R8A8,  // blue, green, red, alpha bytes (a 32-bit ARGB word in memory)
};

// A caller's pixel buffer that a font draws text into (not owned). Row 0 is the bottom row of
// the text box: row r holds the text's pixels at height r above the box's bottom edge, the
// order in which the text texture is uploaded. pitch is the byte distance between rows.
struct TextBitmap {
    uint8_t* bits = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    int32_t pitch = 0;
    TextPixelFormat format = TextPixelFormat::B8G8R8A8;
};

// An owned, zeroed pixel buffer with a TextBitmap view of it, for callers that do not upload
// straight into a locked texture.
class TextBitmapBuffer {
public:
    TextBitmapBuffer() = default;
    // Empty (all sizes 0) when a side is not positive or the buffer would pass 256 MB.
    TextBitmapBuffer(int32_t width, int32_t height, TextPixelFormat format);
    TextBitmap View();
    int32_t Width() const { return width_; }
    int32_t Height() const { return height_; }
    TextPixelFormat Format() const { return format_; }
    // Pixel (x, row): 0xAARRGGBB for B8G8R8A8, the coverage byte (as alpha << 24) for A8;
    // 0 outside the buffer.
    uint32_t Pixel(int32_t x, int32_t row) const;
    const std::vector<uint8_t>& Bytes() const { return bytes_; }

private:
    std::vector<uint8_t> bytes_;
    int32_t width_ = 0, height_ = 0;
    TextPixelFormat format_ = TextPixelFormat::B8G8R8A8;
};

}  // namespace ZelvEngine
