#include "engine/text/GdiFont.h"

#include "platform/gdi/SystemFont.h"

#include <cstring>
#include <vector>

namespace ZelvEngine {

GdiFont::GdiFont(const FontDesc& desc)
    : font_(platform::gdi::SystemFont::Create(desc.name, desc.size, desc.bold != 0, desc.italic != 0,
                                              desc.underline != 0)) {}

GdiFont::~GdiFont() = default;

uint8_t GdiFont::CoverageToAlpha(uint8_t c) { return uint8_t(uint32_t(c) * c * c / 65025u); }

TextSize GdiFont::MeasureText(WStringView text) {
    if (!font_) return {};
    auto e = font_->MeasureText(text.data(), text.size());
    return {e.width, e.height};
}

TextSize GdiFont::MeasureTextWrapped(WStringView text, int32_t width) {
    if (!font_) return {};
    auto e = font_->MeasureTextWrapped(text.data(), text.size(), width);
    return {e.width, e.height};
}

bool GdiFont::RenderText(WStringView text, int32_t width, int32_t height, uint32_t format,
                         const TextBitmap& target) {
    const int32_t bpp = target.format == TextPixelFormat::A8 ? 1 : 4;
    if (!font_ || !target.bits || target.width < 0 || target.height < 0 || target.pitch < target.width * bpp)
        return false;
    std::vector<uint8_t> coverage;
    if (!font_->DrawText(text.data(), text.size(), width, height, format, coverage)) return false;
    std::memset(target.bits, 0, size_t(target.pitch) * size_t(target.height));
    const int32_t w = std::min(width, target.width);
    const int32_t h = std::min(height, target.height);
    // The coverage image is top row first; the target wants the box's bottom row first.
    for (int32_t row = 0; row < h; ++row) {
        const uint8_t* src = coverage.data() + size_t(height - 1 - row) * size_t(width);
        uint8_t* dst = target.bits + ptrdiff_t(row) * target.pitch;
        for (int32_t x = 0; x < w; ++x) {
            const uint8_t a = CoverageToAlpha(src[x]);
            if (bpp == 1) {
                dst[x] = a;
            } else {
                dst[x * 4 + 0] = dst[x * 4 + 1] = dst[x * 4 + 2] = 0xFF;
                dst[x * 4 + 3] = a;
            }
        }
    }
    return true;
}

}  // namespace ZelvEngine
