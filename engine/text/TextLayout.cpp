#include "engine/text/TextLayout.h"

#include "engine/text/OtfKerning.h"
#include "platform/textbreak/LineBreak.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H

#include <cmath>

namespace ZelvEngine {

TextLayout::TextLayout(FT_Face face, const FontRenderOptions& options, const WChar* text, size_t length,
                       uint32_t format, int32_t boxWidth, int32_t boxHeight)
    : face_(face), boxWidth_(boxWidth), boxHeight_(boxHeight), options_(options), format_(format) {
    BuildLines(text, length);
    WrapAndAlign();
    PlaceVertically();
    // Blank lines have taken their space; they hold nothing to draw or bound.
    std::vector<Line> kept;
    for (Line& l : lines_)
        if (!l.glyphs.empty()) kept.push_back(std::move(l));
    lines_ = std::move(kept);
}

TextLayout::~TextLayout() {
    for (Line& l : lines_)
        for (Glyph& g : l.glyphs)
            if (g.glyph) FT_Done_Glyph(g.glyph);
}

void TextLayout::BuildLines(const WChar* text, size_t length) {
    lines_.emplace_back();
    bool hasCarriageReturn = false;
    for (size_t i = 0; i < length; ++i) hasCarriageReturn = hasCarriageReturn || text[i] == u'\r';
    const COtfGpos* gpos = nullptr;
    if (!FT_HAS_KERNING(face_) && face_->generic.data)
        gpos = static_cast<const IOtfFont*>(static_cast<COtfHeader*>(face_->generic.data))->GetGpos();
    FT_Pos rememberedRsb = 0;
    for (size_t i = 0; i < length; ++i) {
        const WChar c = text[i];
        if (c == u'\n' && hasCarriageReturn) continue;
        if (c == u'\n' || c == u'\r') {
            if (format_ & kTextSingleLine) continue;
            lines_.emplace_back();
            rememberedRsb = 0;
            continue;
        }
        Glyph g;
        g.character = c;
        g.index = FT_Get_Char_Index(face_, c);
        if (FT_Load_Glyph(face_, g.index, FT_Int32(options_.loadFlags)) != 0) continue;
        if (FT_Get_Glyph(face_->glyph, &g.glyph) != 0) continue;
        Line& line = lines_.back();
        if (!line.glyphs.empty()) {
            const Glyph& prev = line.glyphs.back();
            double pen = prev.pen + double(prev.glyph->advance.x) / 65536.0;
            if (FT_HAS_KERNING(face_)) {
                FT_Vector kern;
                if (FT_Get_Kerning(face_, prev.index, g.index, FT_KERNING_DEFAULT, &kern) == 0)
                    pen += double(kern.x) / 64.0;
            } else if (gpos) {
                SOtfValueRecord v1, v2;
                if (gpos->GetPairAdjustment(prev.index, g.index, v1, v2))
                    pen += (double(v1.xAdvance) * double(face_->size->metrics.x_scale) / 65536.0) / 64.0;
            }
            pen -= double(rememberedRsb - face_->glyph->lsb_delta) / 64.0;
            rememberedRsb = face_->glyph->rsb_delta;
            g.pen = pen;
            g.x = int32_t(std::trunc(pen));
        }
        line.glyphs.push_back(g);
    }
}

int32_t TextLayout::LineWidth(const Line& line) {
    if (line.glyphs.empty()) return 0;
    const Glyph& first = line.glyphs.front();
    const Glyph& last = line.glyphs.back();
    return int32_t(std::ceil(last.pen - first.pen + double(last.glyph->advance.x) / 65536.0));
}

bool TextLayout::BreakLine(size_t lineIndex) {
    std::vector<Glyph>& glyphs = lines_[lineIndex].glyphs;
    const size_t n = glyphs.size();
    std::u16string chars(n, u'\0');
    for (size_t i = 0; i < n; ++i) chars[i] = glyphs[i].character;
    std::vector<platform::textbreak::CharBreak> props;
    platform::textbreak::ComputeLineBreaks(chars.data(), n, props);

    size_t fallback = 0, brk = 0, dropFrom = 0;
    for (size_t k = n - 1; k >= 1; --k) {
        if (glyphs[k].x > boxWidth_) continue;
        if (fallback == 0) fallback = k;
        if (props[k].softBreakBefore) {
            brk = k;
            break;
        }
    }
    if (brk != 0) {
        dropFrom = brk;
        while (dropFrom > 1 && props[dropFrom - 1].whiteSpace) --dropFrom;
        // When everything between the first character and the break is white space, nothing
        // is dropped.
        if (dropFrom == 1) dropFrom = brk;
    } else {
        // No glyph after the first starts inside the box: keep the first one on this line, or
        // the rest would move to a new line again and again.
        brk = fallback != 0 ? fallback : 1;
        dropFrom = brk;
    }

    Line next;
    const int32_t shift = glyphs[brk].x;
    for (size_t k = brk; k < n; ++k) {
        Glyph g = glyphs[k];
        g.x -= shift;
        next.glyphs.push_back(g);
    }
    for (size_t k = dropFrom; k < brk; ++k) FT_Done_Glyph(glyphs[k].glyph);
    glyphs.resize(dropFrom);
    lines_.insert(lines_.begin() + std::ptrdiff_t(lineIndex) + 1, std::move(next));
    return true;
}

void TextLayout::WrapAndAlign() {
    for (size_t i = 0; i < lines_.size(); ++i) {
        int32_t w = LineWidth(lines_[i]);
        if ((format_ & kTextWordBreak) && w > boxWidth_ && lines_[i].glyphs.size() > 1) {
            BreakLine(i);
            w = LineWidth(lines_[i]);
        }
        if ((format_ & kTextSingleLine) && w > boxWidth_) continue;
        if (format_ & kTextCenter)
            lines_[i].x += (boxWidth_ - w) / 2;
        else if (format_ & kTextRight)
            lines_[i].x += boxWidth_ - w;
    }
}

const FontOffset& TextLayout::AlignmentOffset() const {
    if (format_ & kTextCenter) return options_.centerOffset;
    if (format_ & kTextRight) return options_.rightOffset;
    return options_.leftOffset;
}

void TextLayout::PlaceVertically() {
    const FT_Pos height = face_->size->metrics.height;
    const FT_Pos descender = face_->size->metrics.descender;
    const double m = options_.heightMultiplier == 0 ? 1.0 : options_.heightMultiplier;
    for (size_t i = 0; i < lines_.size(); ++i) {
        if (i == 0)
            lines_[i].y = boxHeight_ - int32_t((height + descender) >> 6);
        else
            lines_[i].y = lines_[i - 1].y - int32_t(std::trunc(m * double(height) / 64.0));
    }
    const int32_t total = int32_t(lines_.size()) * int32_t(height >> 6);
    if (format_ & kTextVCenter)
        yOffset_ -= (boxHeight_ - total) / 2;
    else if (format_ & kTextBottom)
        yOffset_ += total - boxHeight_;
    const FontOffset& offset = AlignmentOffset();
    const int32_t s = (format_ & kTextBottom) ? -1 : (format_ & kTextVCenter) ? 0 : 1;
    xOffset_ += offset.x;
    yOffset_ += offset.y * s;
}

TextRect TextLayout::GetBounds() const {
    TextRect r;
    if (lines_.empty()) return r;
    const FT_Pos height = face_->size->metrics.height;
    const FT_Pos descender = face_->size->metrics.descender;
    bool first = true;
    for (const Line& line : lines_) {
        const Glyph& g = line.glyphs.front();
        int32_t left = line.x + g.x;
        int32_t top = line.y + g.y + int32_t((descender + height) >> 6);
        int32_t bottom = top - int32_t(height >> 6);
        int32_t right = left + LineWidth(line);
        if (first) {
            r = {left, top, right, bottom};
            first = false;
        } else {
            r.left = std::min(r.left, left);
            r.top = std::max(r.top, top);
            r.right = std::max(r.right, right);
            r.bottom = std::min(r.bottom, bottom);
        }
    }
    r.left += xOffset_;
    r.right += xOffset_;
    r.top += yOffset_;
    r.bottom += yOffset_;
    if (options_.leftOffset.x > 0) r.right += options_.leftOffset.x;
    if (options_.leftOffset.y < 0) r.bottom += options_.leftOffset.y;
    return r;
}

}  // namespace ZelvEngine
