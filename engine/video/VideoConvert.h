#pragma once
// YCbCr to 32-bit pixel conversion of decoded video pictures, in integer arithmetic. Luma is
// offset by 16 but not scaled (235 gives 219); chroma goes through four 16.16 fixed-point
// tables, in which 128 maps to 0.

#include <array>
#include <cstdint>

namespace ZelvEngine {

// One plane of a decoded picture: `data` points at row 0, rows are `stride` bytes apart (the
// stride may be negative for a bottom-up plane).
struct VideoPlane {
    const uint8_t* data = nullptr;
    int32_t stride = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

// A decoded picture: planes Y, Cb, Cr covering the whole coded frame; the chroma planes are
// decimated by 1 << chromaShiftX (and Y) in each direction; the visible picture is the
// `width` x `height` rectangle at (picX, picY) of the luma plane, counted from the top left.
struct VideoPicture {
    VideoPlane planes[3];
    uint32_t chromaShiftX = 1;
    uint32_t chromaShiftY = 1;
    uint32_t picX = 0;
    uint32_t picY = 0;
    uint32_t width = 0;
    uint32_t height = 0;
};

struct VideoChromaTables {
    std::array<int32_t, 256> rV, bU, gU, gV;
};
const VideoChromaTables& GetVideoChromaTables();

// Y - 16, or 0 at 15 and below.
inline uint8_t VideoLuma(uint8_t y) { return y > 15 ? static_cast<uint8_t>(y - 16) : 0; }

// One pixel as 0xAARRGGBB with alpha 255.
uint32_t VideoPixel(uint8_t y, uint8_t u, uint8_t v);

// Whether the picture rectangle and its chroma samples lie inside the planes.
bool VideoPictureFits(const VideoPicture& picture);

// Converts the picture into `out` (width x height pixels, rows width apart). False, writing
// nothing, when the picture does not fit its planes.
bool ConvertVideoColour(const VideoPicture& picture, uint32_t* out);
// Luma only: with alphaOnly only each pixel's alpha byte becomes the luma, the rest is kept;
// otherwise each pixel becomes grey (n, n, n) with alpha 255.
bool ConvertVideoLuma(const VideoPicture& picture, bool alphaOnly, uint32_t* out);

}  // namespace ZelvEngine
