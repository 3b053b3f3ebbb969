#pragma once
// A font drawn by the system's own text drawing (platform/gdi): the whole text is drawn white
// on black and the coverage becomes the alpha of white texels. Serves the debug canvas.

#include "engine/text/Font.h"

#include <memory>

namespace platform::gdi {
class SystemFont;
}

namespace ZelvEngine {

class GdiFont : public Font {
public:
    explicit GdiFont(const FontDesc& desc);
    ~GdiFont() override;

    bool IsValid() const override { return font_ != nullptr; }
    TextSize MeasureText(WStringView text) override;
    TextSize MeasureTextWrapped(WStringView text, int32_t width) override;
    bool RenderText(WStringView text, int32_t width, int32_t height, uint32_t format,
                    const TextBitmap& target) override;

    // The alpha of a texel drawn with coverage c (0..255): c^3 / 65025, so 255 stays 255.
    static uint8_t CoverageToAlpha(uint8_t c);

private:
    std::unique_ptr<platform::gdi::SystemFont> font_;
};

}  // namespace ZelvEngine
