#include "engine/text/FontTypes.h"

namespace ZelvEngine {

namespace {
WChar Fold(WChar c) { return (c >= u'A' && c <= u'Z') ? WChar(c - u'A' + u'a') : c; }
}  // namespace

bool EqualsIgnoringCase(WStringView a, WStringView b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (Fold(a[i]) != Fold(b[i])) return false;
    return true;
}

bool EndsWithIgnoringCase(WStringView s, WStringView suffix) {
    return s.size() >= suffix.size() && EqualsIgnoringCase(s.substr(s.size() - suffix.size()), suffix);
}

bool FontDescMatches(const FontDesc& a, const FontDesc& b) {
    return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline && a.size == b.size &&
           EqualsIgnoringCase(a.name, b.name);
}

bool FontDescMatchesAnySize(const FontDesc& a, const FontDesc& b) {
    return a.bold == b.bold && a.italic == b.italic && a.underline == b.underline &&
           (a.size == b.size || a.size == 0 || b.size == 0) && EqualsIgnoringCase(a.name, b.name);
}

TextBitmapBuffer::TextBitmapBuffer(int32_t width, int32_t height, TextPixelFormat format) {
    if (width <= 0 || height <= 0) return;
    const size_t bpp = format == TextPixelFormat::A8 ? 1 : 4;
    const size_t bytes = size_t(width) * size_t(height) * bpp;
    if (bytes > (size_t(256) << 20)) return;
    bytes_.assign(bytes, 0);
    width_ = width;
    height_ = height;
    format_ = format;
}

TextBitmap TextBitmapBuffer::View() {
    TextBitmap v;
    v.bits = bytes_.empty() ? nullptr : bytes_.data();
    v.width = width_;
    v.height = height_;
    v.pitch = width_ * (format_ == TextPixelFormat::A8 ? 1 : 4);
    v.format = format_;
    return v;
}

uint32_t TextBitmapBuffer::Pixel(int32_t x, int32_t row) const {
    if (x < 0 || row < 0 || x >= width_ || row >= height_) return 0;
    if (format_ == TextPixelFormat::A8) return uint32_t(bytes_[size_t(row) * width_ + x]) << 24;
    const uint8_t* p = &bytes_[(size_t(row) * width_ + x) * 4];
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

}  // namespace ZelvEngine
