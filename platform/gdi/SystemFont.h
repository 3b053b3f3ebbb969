#pragma once
// System text drawing: a face found by family name among the fonts installed on the machine,
// measured and drawn the way the desktop's own text drawing does it (no kerning, whole-pixel
// advances, lines broken at spaces). Stands in for the GDI fonts of the system the engine was
// written for. Faces are found through fontconfig and drawn with FreeType. Well-known
// fixed-pitch face names ("Lucida Console", "Courier New", ...) are served by DejaVu Sans Mono.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform::gdi {

// Drawing flags, with the values of the desktop's text-drawing flags.
enum : uint32_t {
    kDrawCenter = 0x1,       // centre each line horizontally
    kDrawRight = 0x2,        // right-align each line
    kDrawVCenter = 0x4,      // centre vertically (single-line text only)
    kDrawBottom = 0x8,       // align to the bottom (single-line text only)
    kDrawWordBreak = 0x10,   // break lines at spaces to fit the width
    kDrawSingleLine = 0x20,  // line breaks do not start new lines
};

struct TextExtent {
    int32_t width = 0;
    int32_t height = 0;
};

class SystemFont {
public:
    // A font of the face closest to faceName (any name finds some face while the machine has
    // fonts at all); pixelHeight is the character (em) height in pixels. Null when no face can
    // be found or opened, or pixelHeight is not positive.
    static std::unique_ptr<SystemFont> Create(std::u16string_view faceName, int32_t pixelHeight, bool bold,
                                              bool italic, bool underline);
    ~SystemFont();
    SystemFont(const SystemFont&) = delete;
    SystemFont& operator=(const SystemFont&) = delete;

    // Width of the whole text as one line (line breaks measured as the glyphs they map to) and
    // the line height (ascent + descent), in pixels.
    TextExtent MeasureText(const char16_t* text, size_t length) const;
    // The rectangle the text takes when broken into lines at spaces to fit `width` pixels: the
    // widest line and lines x line height. A word wider than `width` stays whole. Empty text
    // measures (0, 0).
    TextExtent MeasureTextWrapped(const char16_t* text, size_t length, int32_t width) const;
    // Draws the text white on black into an 8-bit coverage image of width x height pixels
    // (row 0 at the top, width bytes a row; resized and cleared here), clipped to the
    // rectangle, with the drawing flags above. False when width or height is not positive.
    bool DrawText(const char16_t* text, size_t length, int32_t width, int32_t height, uint32_t flags,
                  std::vector<uint8_t>& coverage) const;

    // The family of the face that serves the font (UTF-8) and its file.
    const std::string& FamilyName() const { return family_; }
    const std::string& FilePath() const { return path_; }
    int32_t LineHeight() const { return lineHeight_; }

private:
    struct Impl;
    explicit SystemFont(std::unique_ptr<Impl> impl);
    struct Line {
        size_t start = 0, end = 0;  // code units [start, end)
        int32_t width = 0;
    };
    int32_t Advance(char32_t c) const;
    void BreakLines(const char16_t* text, size_t length, int32_t width, uint32_t flags,
                    std::vector<Line>& lines) const;

    std::unique_ptr<Impl> impl_;
    std::string family_;
    std::string path_;
    int32_t lineHeight_ = 0;
    int32_t ascent_ = 0;
    bool underline_ = false;
};

// The path of an installed font file whose file name (without folders) equals fileName,
// ignoring ASCII letter case; empty when there is none.
std::string FindInstalledFontFile(std::string_view fileName);

}  // namespace platform::gdi
