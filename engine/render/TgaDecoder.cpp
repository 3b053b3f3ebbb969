// Uncompressed 32-bit TGA reader for content images and image cache files.

#include <cstring>

#include "engine/render/ImageDecoders.h"

namespace ZelvEngine {

bool DecodeTga(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& out,
               bool bottomUp) {
    out.Reset();
    constexpr size_t kHeader = 18;
    if (!data || size < kHeader) return false;
    const uint32_t idLength = data[0];
    const uint32_t width = data[12] | static_cast<uint32_t>(data[13]) << 8;
    const uint32_t height = data[14] | static_cast<uint32_t>(data[15]) << 8;
    const uint32_t bitsPerPixel = data[16];
    if (width > kTgaMaxSide || height > kTgaMaxSide || bitsPerPixel != 32) return false;
    const size_t start = kHeader + idLength;
    const size_t rowBytes = static_cast<size_t>(width) * 4u;
    // A file that ends before the last row fails as a whole; checking first keeps a short file
    // from allocating the texture its header claims.
    if (start > size || (size - start) / (rowBytes ? rowBytes : 1) < height) return false;
    if (!out.Allocate(width, height, limits)) return false;
    const uint8_t* src = data + start;
    for (uint32_t i = 0; i < height; ++i, src += rowBytes) {
        const uint32_t y = bottomUp ? height - 1 - i : i;
        std::memcpy(out.Row(y), src, rowBytes);
    }
    return true;
}

}  // namespace ZelvEngine
