// 8-bit BMP files used as the alpha channel of JPEG and JPEG 2000 pictures.

#include "engine/render/ImageDecoders.h"

namespace ZelvEngine {
namespace {

uint32_t Le32(const uint8_t* p) {
    return p[0] | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
           static_cast<uint32_t>(p[3]) << 24;
}

}  // namespace

bool ApplyBmpAlphaMask(const uint8_t* data, size_t size, DecodedImage& image) {
    if (!data || size < 54 || data[0] != 'B' || data[1] != 'M' || image.IsEmpty()) return false;
    const uint32_t fileSize = Le32(data + 2);
    const uint32_t pixelOffset = Le32(data + 10);
    const int32_t width = static_cast<int32_t>(Le32(data + 18));
    const int32_t height = static_cast<int32_t>(Le32(data + 22));
    const uint32_t bitCount = data[28] | static_cast<uint32_t>(data[29]) << 8;
    if (width != static_cast<int32_t>(image.TextureWidth()) ||
        height != static_cast<int32_t>(image.TextureHeight()) || bitCount != 8)
        return false;
    // The rows must lie inside the bytes present and inside the size the header claims.
    const uint64_t stride = (static_cast<uint64_t>(width) + 3u) & ~uint64_t{3};
    const uint64_t end = static_cast<uint64_t>(pixelOffset) + stride * static_cast<uint64_t>(height);
    if (end > size || end > fileSize) return false;
    const uint32_t rows = image.TextureHeight();
    const uint32_t columns = image.TextureWidth();
    for (uint32_t y = 0; y < rows; ++y) {
        const uint8_t* mask = data + pixelOffset + stride * (rows - 1 - y);
        uint8_t* texel = image.Row(y) + 3;
        for (uint32_t x = 0; x < columns; ++x, texel += 4) *texel = mask[x];
    }
    return true;
}

}  // namespace ZelvEngine
