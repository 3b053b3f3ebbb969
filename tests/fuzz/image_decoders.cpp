// Decodes the input as an image file: the first byte picks the decoder, the rest is the file.
// Damaged pictures must fail cleanly, without crashes, hangs or allocations beyond the limit.

#include <cstddef>
#include <cstdint>

#include "engine/render/ImageDecoders.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ZelvEngine;
    if (size < 1) return 0;
    const uint8_t pick = data[0] % 6;
    const uint8_t* file = data + 1;
    const size_t length = size - 1;
    const ImageLimits limits{1024};
    DecodedImage image;
    bool ok = false;
    switch (pick) {
    case 0: ok = DecodeTga(file, length, limits, image); break;
    case 1: ok = DecodeTga(file, length, limits, image, /*bottomUp=*/true); break;
    case 2: ok = DecodePng(file, length, limits, image); break;
    case 3: ok = DecodeJpeg(file, length, limits, image); break;
    case 4: ok = DecodeJpeg2000(file, length, limits, image) != Jpeg2000Result::Failed; break;
    case 5: {
        // A picture the size the mask claims, so that the mask is not refused for its size.
        uint32_t w = 8, h = 8;
        if (length >= 26) {
            w = file[18] | file[19] << 8;
            h = file[22] | file[23] << 8;
        }
        if (w == 0 || w > 512 || h == 0 || h > 512) return 0;
        if (!image.Allocate(w, h, limits)) return 0;
        ApplyBmpAlphaMask(file, length, image);
        ok = true;
        break;
    }
    }
    if (ok) {
        // Touch the last texel so a short buffer shows up under the sanitizer.
        [[maybe_unused]] volatile uint32_t sink =
            image.PixelAt(image.TextureWidth() - 1, image.TextureHeight() - 1);
    }
    return 0;
}
