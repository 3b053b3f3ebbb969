#include "engine/render/DecodedImage.h"

#include <cstring>

namespace ZelvEngine {

uint32_t TextureSideFor(uint32_t n) {
    uint32_t side = 1;
    while (side < n) {
        if (side & 0x80000000u) return 0;
        side <<= 1;
    }
    return side;
}

bool DecodedImage::Allocate(uint32_t width, uint32_t height, const ImageLimits& limits, uint8_t fill) {
    Reset();
    if (width == 0 || height == 0) return false;
    const uint32_t tw = TextureSideFor(width);
    const uint32_t th = TextureSideFor(height);
    if (tw == 0 || th == 0 || tw > limits.maxTextureSide || th > limits.maxTextureSide) return false;
    const size_t bytes = static_cast<size_t>(tw) * th * 4u;
    pixels_.reset(static_cast<uint8_t*>(std::malloc(bytes)));
    if (!pixels_) return false;
    std::memset(pixels_.get(), fill, bytes);
    width_ = width;
    height_ = height;
    textureWidth_ = tw;
    textureHeight_ = th;
    return true;
}

void DecodedImage::Reset() {
    pixels_.reset();
    width_ = height_ = textureWidth_ = textureHeight_ = 0;
}

void DecodedImage::CopyRowsTo(uint8_t* dest, uint32_t destPitch) const {
    if (!pixels_ || !dest) return;
    const uint32_t bytes = destPitch < Pitch() ? destPitch : Pitch();
    for (uint32_t y = 0; y < textureHeight_; ++y)
        std::memcpy(dest + static_cast<size_t>(y) * destPitch, Row(y), bytes);
}

uint32_t DecodedImage::PixelAt(uint32_t x, uint32_t y) const {
    const uint8_t* p = Row(y) + static_cast<size_t>(x) * 4u;
    return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
           static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace ZelvEngine
