#pragma once
// Decoders of the content's image formats, each from a file's bytes in memory into a
// DecodedImage (BGRA, row 0 at the top, picture in the top-left corner of a power-of-two
// buffer). Every decoder fails cleanly on damaged or truncated data and refuses pictures whose
// texture would pass limits.maxTextureSide; on failure `out` is left empty.

#include <cstddef>
#include <cstdint>

#include "engine/render/DecodedImage.h"

namespace ZelvEngine {

// Largest side a TGA file (content or image cache) may have.
constexpr uint32_t kTgaMaxSide = 4096;

// Uncompressed 32-bit TGA: 18-byte header (id length at 0, width at 12, height at 14, bits
// per pixel at 16), the id skipped, then width x 4 bytes per row in blue, green, red, alpha.
// The image type and descriptor bytes are not looked at. File rows go to picture rows top
// down, or bottom up with `bottomUp` (the image cache's files). Fails for a short header, a
// side over kTgaMaxSide, a depth other than 32 or fewer pixel bytes than the picture needs.
bool DecodeTga(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& out,
               bool bottomUp = false);

// PNG of 8-bit RGB (alpha 255) or 8-bit RGBA; every other layout (palette, grey, 16-bit)
// fails, as does any decoding error.
bool DecodePng(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& out);

// JPEG decoded to three components (alpha 255); grey-scale and CMYK pictures fail, as do
// decoding errors and data that ends before the picture does.
bool DecodeJpeg(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& out);

enum class Jpeg2000Result {
    Failed,   // not a JPEG 2000 file, damaged header, or too large: `out` is empty
    Decoded,  // the picture is in `out`
    Blank,    // the header was sound but decoding failed: `out` holds the picture's buffer
              // with every byte 0
};
// JPEG 2000 (JP2 file or bare codestream). The buffer starts filled with 0xFF; one band is
// grey, two grey and alpha, three RGB, four RGBA. Alpha stays 255 without an alpha band.
Jpeg2000Result DecodeJpeg2000(const uint8_t* data, size_t size, const ImageLimits& limits, DecodedImage& out);

// Applies an 8-bit BMP as the alpha channel of `image`: the mask must be the size of the
// texture (not the picture), its rows are bottom-up and padded to four bytes, its palette is
// not used. False, leaving the image untouched, for a file shorter than 54 bytes, without
// "BM", of another size or bit count, or whose pixel rows do not lie inside both the file and
// the size its header gives.
bool ApplyBmpAlphaMask(const uint8_t* data, size_t size, DecodedImage& image);

}  // namespace ZelvEngine
