#include "engine/text/FreeTypeFont.h"

#include "engine/text/FontLibrary.h"
#include "engine/text/TextLayout.h"
#include "platform/textbreak/LineBreak.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cmath>
#include <cstring>

namespace ZelvEngine {

namespace {

int32_t HexDigit(WChar c) {
    if (c >= u'0' && c <= u'9') return c - u'0';
    if (c >= u'a' && c <= u'f') return c - u'a' + 10;
    if (c >= u'A' && c <= u'F') return c - u'A' + 10;
    return 0;
}

void BuildGammaTable(double gamma, uint8_t table[256]) {
    for (int i = 0; i < 256; ++i) {
        double v = 255.0 * std::pow(double(i) / 255.0, 1.0 / gamma);
        // A negative or odd gamma from the configuration must not overflow the byte.
        if (!(v >= 0)) v = 0;
        if (v > 255) v = 255;
        table[i] = uint8_t(std::trunc(v));
    }
}

void PutTexel(const TextBitmap& target, int32_t x, int32_t row, uint32_t colour, uint8_t alpha) {
    uint8_t* p = target.bits + ptrdiff_t(row) * target.pitch;
    if (target.format == TextPixelFormat::A8) {
        if (p[x] < alpha) p[x] = alpha;
        return;
    }
    p += ptrdiff_t(x) * 4;
    if (p[3] >= alpha) return;
    p[0] = uint8_t(colour & 0xFF);
    p[1] = uint8_t((colour >> 8) & 0xFF);
    p[2] = uint8_t((colour >> 16) & 0xFF);
    p[3] = alpha;
}

}  // namespace

void ParseColourMarkup(WStringView text, WString& clean, std::vector<ColourChange>& changes) {
    clean.clear();
    changes.clear();
    int32_t counter = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const WChar c = text[i];
        if (c == u'\n' || c == u'\r' || c == u' ') {
            clean.push_back(c);
        } else if (c == u'^' && i + 1 < text.size() && text[i + 1] == u'^') {
            clean.push_back(u'^');
            ++counter;
            ++i;
        } else if (c == u'^' && text.size() - i > 6) {
            uint32_t colour = 0;
            for (size_t k = 1; k <= 6; ++k) colour = (colour << 4) | uint32_t(HexDigit(text[i + k]));
            changes.push_back({counter, colour});
            counter = 0;
            i += 6;
        } else {
            // Includes a '^' too close to the end to hold a colour: shown as it stands.
            clean.push_back(c);
            ++counter;
        }
    }
}

double GlyphSubPixelOffset(double f, int32_t size) {
    if (size > 25) return f;
    if (f > 0 && f < 0.5) return 0.25;
    if (f > 0.5 && f < 1) return 0.75;
    return f;
}

FreeTypeFont::FreeTypeFont(const FontDesc& desc, bool raw) : size_(desc.size) {
    if (FontLibrary* library = FontLibrary::Get()) {
        FontMatch m = library->FindFont(desc.name, desc.bold != 0, desc.italic != 0, desc.size,
                                        desc.underline != 0, raw);
        face_ = m.face;
        options_ = m.options;
    }
}

WString FreeTypeFont::FamilyName() const { return face_ ? face_->family : WString(); }

bool FreeTypeFont::SetCharSize() {
    if (!face_ || size_ <= 0 || size_ > 0x7FFFFF) return false;
    return FT_Set_Char_Size(face_->face, 0, FT_F26Dot6(size_) * 64, 72, 72) == 0;
}

TextSize FreeTypeFont::Measure(WStringView text, uint32_t format, int32_t width, int32_t height) {
    TextSize s;
    if (!SetCharSize()) return s;
    TextLayout layout(face_->face, options_, text.data(), text.size(), format, width, height);
    TextRect r = layout.GetBounds();
    s.width = r.right - r.left;
    s.height = r.top - r.bottom;
    return s;
}

TextSize FreeTypeFont::MeasureText(WStringView text) { return Measure(text, 0, 0, 0); }

TextSize FreeTypeFont::MeasureTextWrapped(WStringView text, int32_t width) {
    return Measure(text, kTextWordBreak, width, 1000000);
}

bool FreeTypeFont::RenderText(WStringView text, int32_t width, int32_t height, uint32_t format,
                              const TextBitmap& target) {
    const int32_t bpp = target.format == TextPixelFormat::A8 ? 1 : 4;
    if (!target.bits || target.width < 0 || target.height < 0 || target.pitch < target.width * bpp)
        return false;
    if (!SetCharSize()) return false;
    std::memset(target.bits, 0, size_t(target.pitch) * size_t(target.height));

    uint8_t gamma[256];
    double g = options_.gamma;
    if (g == 0 && FontLibrary::Get()) g = FontLibrary::Get()->Defaults().gamma;
    BuildGammaTable(g, gamma);

    WString clean;
    std::vector<ColourChange> changes;
    ParseColourMarkup(text, clean, changes);
    size_t pending = 0;
    uint32_t colour = 0xFFFFFF;

    FT_Face face = face_->face;
    TextLayout layout(face, options_, clean.data(), clean.size(), format, width, height);
    const FT_Render_Mode mode = (options_.loadFlags & kLoadTargetLight)  ? FT_RENDER_MODE_LIGHT
                                : (options_.loadFlags & kLoadTargetMono) ? FT_RENDER_MODE_MONO
                                                                         : FT_RENDER_MODE_NORMAL;
    const int32_t clipW = std::min(width, target.width);
    const int32_t clipH = std::min(height, target.height);

    for (const TextLayout::Line& line : layout.Lines()) {
        for (const TextLayout::Glyph& glyph : line.glyphs) {
            while (pending < changes.size() && changes[pending].count == 0) {
                colour = changes[pending].colour;
                ++pending;
            }
            if (glyph.character != u' ' && pending < changes.size()) --changes[pending].count;
            if (platform::textbreak::IsWhiteSpace(glyph.character) || glyph.index == 0) continue;

            const int32_t x = line.x + glyph.x + layout.XOffset();
            const int32_t y = line.y + glyph.y + layout.YOffset();
            const double f = GlyphSubPixelOffset(glyph.pen - std::trunc(glyph.pen), size_);
            FT_Vector origin{FT_Pos(std::trunc(f * 64)), 0};
            FT_Glyph image = nullptr;
            if (FT_Glyph_Copy(glyph.glyph, &image) != 0) continue;
            if (FT_Glyph_To_Bitmap(&image, mode, &origin, 1) != 0 ||
                image->format != FT_GLYPH_FORMAT_BITMAP) {
                FT_Done_Glyph(image);
                continue;
            }
            const FT_BitmapGlyph bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(image);
            const FT_Bitmap& bm = bitmapGlyph->bitmap;
            const bool mono = bm.pixel_mode == FT_PIXEL_MODE_MONO;
            if (mono || bm.pixel_mode == FT_PIXEL_MODE_GRAY) {
                for (int32_t j = 0; j < int32_t(bm.rows); ++j) {
                    const int32_t row = y + bitmapGlyph->top - j;
                    if (row < 0 || row >= clipH) continue;
                    const unsigned char* src = bm.buffer + ptrdiff_t(j) * bm.pitch;
                    for (int32_t k = 0; k < int32_t(bm.width); ++k) {
                        const int32_t col = x + bitmapGlyph->left + k;
                        if (col < 0 || col >= clipW) continue;
                        // One-bit images count a set bit as full coverage.
                        const uint8_t c = mono ? ((src[k >> 3] & (0x80 >> (k & 7))) ? 255 : 0) : src[k];
                        if (gamma[c] > 0) PutTexel(target, col, row, colour, gamma[c]);
                    }
                }
            }
            FT_Done_Glyph(image);
        }
    }
    return true;
}

}  // namespace ZelvEngine
