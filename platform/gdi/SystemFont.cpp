/*
 * Finds an installed font through fontconfig, opens it with FreeType, and measures, wraps and
 * draws UTF-16 text into an 8-bit coverage buffer. Create does the lookup and fixes the line
 * metrics. MeasureTextWrapped and DrawText both split text with BreakLines, and widths come from
 * Advance, whose rounding DrawText repeats, so measured and drawn positions agree. Loading a glyph
 * overwrites the face's single glyph slot even in const methods, so one font must not be used from
 * two threads at once.
 */
#include "platform/gdi/SystemFont.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <algorithm>
#include <cstring>
#include <mutex>

namespace platform::gdi {

namespace {

// Converts UTF-16 to the UTF-8 that fontconfig expects. A surrogate pair becomes one code point:
// D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600, written as F0 9F 98 80. A surrogate
// without its partner becomes U+FFFD, which keeps the output valid.
std::string ToUtf8(std::u16string_view s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        char32_t c = s[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < s.size() && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            c = 0xFFFD;
        }
        if (c < 0x80) {
            out.push_back(char(c));
        } else if (c < 0x800) {
            out.push_back(char(0xC0 | (c >> 6)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else if (c < 0x10000) {
            out.push_back(char(0xE0 | (c >> 12)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        } else {
            out.push_back(char(0xF0 | (c >> 18)));
            out.push_back(char(0x80 | ((c >> 12) & 0x3F)));
            out.push_back(char(0x80 | ((c >> 6) & 0x3F)));
            out.push_back(char(0x80 | (c & 0x3F)));
        }
    }
    return out;
}

// Folds only A to Z, independent of the locale; bytes of non-ASCII UTF-8 characters must match
// exactly.
bool EqualsIgnoringAsciiCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'A' && x <= 'Z') x = char(x - 'A' + 'a');
        if (y >= 'A' && y <= 'Z') y = char(y - 'A' + 'a');
        if (x != y) return false;
    }
    return true;
}

// Fixed-pitch faces of the desktop the content was made for, which this machine lacks.
bool IsKnownFixedPitchFace(std::string_view name) {
    static const char* const kNames[] = {
        "Lucida Console", "Courier New",           "Courier", "Consolas", "Fixedsys",
        "Terminal",       "Lucida Sans Typewriter"};
    for (const char* n : kNames)
        if (EqualsIgnoringAsciiCase(name, n)) return true;
    return false;
}

// Initialises fontconfig once, even with several threads calling. A failure is remembered: the
// pointer stays null, and later calls return null without another try. Callers borrow the
// configuration and must not destroy it.
FcConfig* Config() {
    static std::once_flag once;
    static FcConfig* config = nullptr;
    std::call_once(once, [] {
        if (FcInit()) config = FcConfigGetCurrent();
    });
    return config;
}

// Reads one code point and moves i past its one or two units; i must be below length. A pair cut
// by length is not joined, and an unpaired surrogate is returned as it is, unlike in ToUtf8.
char32_t NextCodePoint(const char16_t* text, size_t length, size_t& i) {
    char32_t c = text[i++];
    if (c >= 0xD800 && c <= 0xDBFF && i < length && text[i] >= 0xDC00 && text[i] <= 0xDFFF) {
        c = 0x10000 + ((c - 0xD800) << 10) + (text[i] - 0xDC00);
        ++i;
    }
    return c;
}

}  // namespace

struct SystemFont::Impl {
    FT_Library library = nullptr;
    FT_Face face = nullptr;
    // The face goes first, because closing the library also frees the faces it still owns. Either
    // may be null when Create gives up halfway.
    ~Impl() {
        if (face) FT_Done_Face(face);
        if (library) FT_Done_FreeType(library);
    }
};

SystemFont::SystemFont(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because unique_ptr needs the complete Impl to delete it.
SystemFont::~SystemFont() = default;

// Returns null on any failure. Fontconfig picks the closest installed font, not necessarily the
// one named, so family_ and path_ record what was really opened.
std::unique_ptr<SystemFont> SystemFont::Create(std::u16string_view faceName, int32_t pixelHeight, bool bold,
                                               bool italic, bool underline) {
    if (pixelHeight <= 0 || pixelHeight > 4096) return nullptr;
    FcConfig* config = Config();
    if (!config) return nullptr;
    std::string name = ToUtf8(faceName);

    FcPattern* pattern = FcPatternCreate();
    if (!pattern) return nullptr;
    FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>(name.c_str()));
    // Families are tried in the order added, so the requested face still wins if installed;
    // otherwise a fixed-pitch one is preferred over a proportional default.
    if (IsKnownFixedPitchFace(name)) {
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("DejaVu Sans Mono"));
        FcPatternAddString(pattern, FC_FAMILY, reinterpret_cast<const FcChar8*>("monospace"));
    }
    FcPatternAddInteger(pattern, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(pattern, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(pattern, FC_SCALABLE, FcTrue);
    // Both substitutions must run before FcFontMatch, which expects a pattern already completed by
    // the configuration and the defaults.
    FcConfigSubstitute(config, pattern, FcMatchPattern);
    FcDefaultSubstitute(pattern);
    FcResult result = FcResultNoMatch;
    FcPattern* match = FcFontMatch(config, pattern, &result);
    FcPatternDestroy(pattern);
    if (!match) return nullptr;

    // Copies, because the strings fontconfig returns belong to the match and die with it below.
    std::string path, family;
    int index = 0;
    FcChar8* value = nullptr;
    if (FcPatternGetString(match, FC_FILE, 0, &value) == FcResultMatch && value)
        path = reinterpret_cast<const char*>(value);
    if (FcPatternGetString(match, FC_FAMILY, 0, &value) == FcResultMatch && value)
        family = reinterpret_cast<const char*>(value);
    // Selects the face inside a file that holds several; it stays 0 if the match gives no index.
    FcPatternGetInteger(match, FC_INDEX, 0, &index);
    FcPatternDestroy(match);
    if (path.empty()) return nullptr;

    auto impl = std::make_unique<Impl>();
    if (FT_Init_FreeType(&impl->library) != 0) return nullptr;
    if (FT_New_Face(impl->library, path.c_str(), index, &impl->face) != 0) {
        // Keeps the Impl destructor from releasing a face that was never opened; the library is
        // still closed by it.
        impl->face = nullptr;
        return nullptr;
    }
    // Width 0 means the same as the height. The size set is that of the em square, so lineHeight_
    // can come out larger than pixelHeight.
    if (FT_Set_Pixel_Sizes(impl->face, 0, FT_UInt(pixelHeight)) != 0) return nullptr;

    std::unique_ptr<SystemFont> font(new SystemFont(std::move(impl)));
    font->family_ = family;
    font->path_ = path;
    const FT_Size_Metrics& m = font->impl_->face->size->metrics;
    // Metrics are in 1/64 pixel and are rounded up so that no line is too short. An ascender of
    // 912 (14.25 px) gives (912 + 63) >> 6 = 15; a descender of -224 (-3.5 px) adds 4, for a line
    // height of 19.
    font->ascent_ = int32_t((m.ascender + 63) >> 6);
    font->lineHeight_ = font->ascent_ + int32_t((-m.descender + 63) >> 6);
    font->underline_ = underline;
    return font;
}

int32_t SystemFont::Advance(char32_t c) const {
    FT_Face face = impl_->face;
    if (FT_Load_Char(face, c, FT_LOAD_DEFAULT) != 0) return 0;
    // Rounds to the nearest whole pixel: 480 (7.5 px) gives 512 >> 6 = 8. A character that cannot
    // be loaded counts as 0 wide, and DrawText skips it without moving.
    return int32_t((face->glyph->advance.x + 32) >> 6);
}

// Measures everything as one line: line breaks are not honoured, trailing spaces count, and empty
// text still has the height of a line.
TextExtent SystemFont::MeasureText(const char16_t* text, size_t length) const {
    TextExtent e;
    for (size_t i = 0; i < length;) e.width += Advance(NextCodePoint(text, length, i));
    e.height = lineHeight_;
    return e;
}

// Splits text into ranges of units with their pixel widths. At 10 px a character and width 50,
// "abc defg" breaks when "e" would reach 60: the first line is "abc", width 30, and the second is
// "defg", width 40. A word with no space before it on its line is never split and may exceed the
// width.
void SystemFont::BreakLines(const char16_t* text, size_t length, int32_t width, uint32_t flags,
                            std::vector<Line>& lines) const {
    lines.clear();
    const bool single = (flags & kDrawSingleLine) != 0;
    // Single-line mode overrides word wrap.
    const bool wrap = (flags & kDrawWordBreak) != 0 && !single;
    Line line;
    line.start = 0;
    int32_t pen = 0;
    size_t lastSpaceEnd = SIZE_MAX;  // first unit after the last space run of this line
    int32_t widthAtSpace = 0;        // line width before that space run
    size_t i = 0;
    while (i < length) {
        char16_t u = text[i];
        if (u == u'\r' || u == u'\n') {
            size_t at = i++;
            // CR LF counts as one break, as does either character alone. In single-line mode
            // breaks are skipped and add no width.
            if (u == u'\r' && i < length && text[i] == u'\n') ++i;
            if (single) continue;
            line.end = at;
            line.width = lastSpaceEnd == at ? widthAtSpace : pen;
            lines.push_back(line);
            line = Line{};
            line.start = i;
            pen = 0;
            lastSpaceEnd = SIZE_MAX;
            continue;
        }
        size_t at = i;
        char32_t c = NextCodePoint(text, length, i);
        int32_t adv = Advance(c);
        if (c == U' ') {
            // Only the first space of a run records the width; later ones start exactly where the
            // last ended and just move the end on. Spaces themselves never cause a wrap, so they
            // may hang past the width.
            if (lastSpaceEnd != at) widthAtSpace = pen;
            lastSpaceEnd = i;
            pen += adv;
            continue;
        }
        if (wrap && pen + adv > width && lastSpaceEnd != SIZE_MAX && lastSpaceEnd > line.start) {
            // Break at the last space run; the word that began after it starts the next line.
            size_t next = lastSpaceEnd;
            Line done = line;
            size_t spaceStart = next;
            while (spaceStart > line.start && text[spaceStart - 1] == u' ') --spaceStart;
            done.end = spaceStart;
            done.width = widthAtSpace;
            lines.push_back(done);
            line = Line{};
            line.start = next;
            pen = 0;
            // Measures again the part of the word already passed, up to but not including the
            // current character, which is added below.
            for (size_t k = next; k < at;) pen += Advance(NextCodePoint(text, length, k));
            lastSpaceEnd = SIZE_MAX;
        }
        pen += adv;
    }
    // Trailing spaces do not widen a line.
    line.end = length;
    line.width = lastSpaceEnd == length ? widthAtSpace : pen;
    // The last line is added even when empty, so empty text gives one line and "ab\n" gives two.
    lines.push_back(line);
}

TextExtent SystemFont::MeasureTextWrapped(const char16_t* text, size_t length, int32_t width) const {
    TextExtent e;
    // Empty text measures 0 by 0 here; BreakLines would report one empty line and so a full line
    // height.
    if (length == 0) return e;
    std::vector<Line> lines;
    BreakLines(text, length, width, kDrawWordBreak, lines);
    for (const Line& l : lines) e.width = std::max(e.width, l.width);
    e.height = int32_t(lines.size()) * lineHeight_;
    return e;
}

// Fills coverage with width * height bytes, row by row from the top, 0 for empty and 255 for full.
// An empty area returns false and leaves the buffer as it was. Whatever falls outside the area is
// clipped pixel by pixel.
bool SystemFont::DrawText(const char16_t* text, size_t length, int32_t width, int32_t height, uint32_t flags,
                          std::vector<uint8_t>& coverage) const {
    if (width <= 0 || height <= 0) return false;
    coverage.assign(size_t(width) * size_t(height), 0);
    std::vector<Line> lines;
    BreakLines(text, length, width, flags, lines);
    int32_t top = 0;
    // Vertical alignment applies to single-line text only. A line taller than the area gives a
    // negative top: (10 - 19) / 2 = -4, and the rows above 0 are clipped.
    if (flags & kDrawSingleLine) {
        if (flags & kDrawVCenter)
            top = (height - lineHeight_) / 2;
        else if (flags & kDrawBottom)
            top = height - lineHeight_;
    }
    FT_Face face = impl_->face;
    for (const Line& line : lines) {
        int32_t x = 0;
        // Centring takes precedence over right alignment. A line wider than the area starts at a
        // negative x.
        if (flags & kDrawCenter)
            x = (width - line.width) / 2;
        else if (flags & kDrawRight)
            x = width - line.width;
        const int32_t baseline = top + ascent_;
        for (size_t i = line.start; i < line.end;) {
            char32_t c = NextCodePoint(text, line.end, i);
            // Single-line text still contains its line breaks; they are skipped here as they were
            // in the measured width.
            if (c == U'\r' || c == U'\n') continue;
            if (FT_Load_Char(face, c, FT_LOAD_RENDER) != 0) continue;
            const FT_GlyphSlot slot = face->glyph;
            const FT_Bitmap& bm = slot->bitmap;
            for (unsigned row = 0; row < bm.rows; ++row) {
                // bitmap_top counts upwards from the baseline while rows count downwards: baseline
                // 15 and bitmap_top 11 put the first row at 4.
                int32_t py = baseline - slot->bitmap_top + int32_t(row);
                if (py < 0 || py >= height) continue;
                // The pitch can include padding and can be negative, hence the signed offset.
                const unsigned char* src = bm.buffer + ptrdiff_t(row) * bm.pitch;
                for (unsigned col = 0; col < bm.width; ++col) {
                    int32_t px = x + slot->bitmap_left + int32_t(col);
                    if (px < 0 || px >= width) continue;
                    uint8_t v = 0;
                    // Monochrome bitmaps pack eight pixels a byte, highest bit first; grey ones
                    // have a byte for each. Other formats leave v at 0 and draw nothing.
                    if (bm.pixel_mode == FT_PIXEL_MODE_MONO)
                        v = (src[col >> 3] & (0x80 >> (col & 7))) ? 255 : 0;
                    else if (bm.pixel_mode == FT_PIXEL_MODE_GRAY)
                        v = src[col];
                    uint8_t& dst = coverage[size_t(py) * size_t(width) + size_t(px)];
                    // Keeps the stronger value, so a glyph overlapping its neighbour does not
                    // erase it.
                    dst = std::max(dst, v);
                }
            }
            x += int32_t((slot->advance.x + 32) >> 6);
        }
        if (underline_ && line.width > 0) {
            // Scaling font units by y_scale gives 1/64 pixels, and the shift makes them whole. At
            // least one pixel is kept so that small sizes still show an underline.
            int32_t thickness = std::max<int32_t>(
                1, int32_t(FT_MulFix(face->underline_thickness, face->size->metrics.y_scale) >> 6));
            // The position is negative below the baseline, so subtracting moves the line down: -96
            // (-1.5 px) shifts to -2 and lands at baseline + 2.
            int32_t uy =
                baseline - int32_t(FT_MulFix(face->underline_position, face->size->metrics.y_scale) >> 6);
            // Computed afresh because x has moved to the end of the text. The underline covers
            // line.width, which leaves out trailing spaces.
            int32_t x0 = (flags & kDrawCenter)  ? (width - line.width) / 2
                         : (flags & kDrawRight) ? width - line.width
                                                : 0;
            for (int32_t py = uy; py < uy + thickness; ++py) {
                if (py < 0 || py >= height) continue;
                for (int32_t px = std::max(0, x0); px < std::min(width, x0 + line.width); ++px)
                    coverage[size_t(py) * size_t(width) + size_t(px)] = 255;
            }
        }
        top += lineHeight_;
        // Stops once a line would begin below the area; a line that is partly visible is still
        // drawn.
        if (top >= height) break;
    }
    return true;
}

// Returns the full path of the first installed font whose file name matches, ignoring ASCII case,
// or an empty string if there is none.
std::string FindInstalledFontFile(std::string_view fileName) {
    if (fileName.empty()) return {};
    FcConfig* config = Config();
    if (!config) return {};
    // An empty pattern matches every font, and the object set limits the listing to file paths.
    FcPattern* pattern = FcPatternCreate();
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, nullptr);
    std::string found;
    if (pattern && objects) {
        if (FcFontSet* set = FcFontList(config, pattern, objects)) {
            for (int i = 0; i < set->nfont && found.empty(); ++i) {
                FcChar8* file = nullptr;
                if (FcPatternGetString(set->fonts[i], FC_FILE, 0, &file) != FcResultMatch || !file) continue;
                std::string_view path(reinterpret_cast<const char*>(file));
                size_t slash = path.rfind('/');
                std::string_view base = slash == std::string_view::npos ? path : path.substr(slash + 1);
                // The view points into the font set, so the path is copied before the set is
                // destroyed.
                if (EqualsIgnoringAsciiCase(base, fileName)) found = std::string(path);
            }
            FcFontSetDestroy(set);
        }
    }
    // Either object may have failed to be created, so each is released on its own.
    if (objects) FcObjectSetDestroy(objects);
    if (pattern) FcPatternDestroy(pattern);
    return found;
}

}  // namespace platform::gdi
