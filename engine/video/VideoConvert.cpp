#include "engine/video/VideoConvert.h"

#include <cstddef>

namespace ZelvEngine {

namespace {

// 16.16 steps; right shifts of negative values are arithmetic.
constexpr VideoChromaTables MakeTables() {
    VideoChromaTables t{};
    for (int32_t i = 0; i < 256; ++i) {
        t.rV[i] = (113443 * i - 14487936) >> 16;
        t.bU[i] = (113508 * i - 14496256) >> 16;
        t.gU[i] = (22020 * i - 2785792) >> 16;
        t.gV[i] = (45744 * i - 5822464) >> 16;
    }
    return t;
}

constexpr VideoChromaTables kTables = MakeTables();
static_assert(kTables.rV[128] == 0 && kTables.bU[128] == 0 && kTables.gU[128] == 0 && kTables.gV[128] == 0);

inline uint32_t Clamp255(int32_t v) { return v < 0 ? 0u : v > 255 ? 255u : static_cast<uint32_t>(v); }

inline const uint8_t* Row(const VideoPlane& p, uint32_t y) {
    return p.data + static_cast<ptrdiff_t>(y) * p.stride;
}

bool PlaneHolds(const VideoPlane& p, uint64_t right, uint64_t bottom) {
    return p.data != nullptr && right <= p.width && bottom <= p.height &&
           static_cast<uint64_t>(p.stride < 0 ? -static_cast<int64_t>(p.stride) : p.stride) >= p.width;
}

}  // namespace

const VideoChromaTables& GetVideoChromaTables() { return kTables; }

uint32_t VideoPixel(uint8_t y, uint8_t u, uint8_t v) {
    const int32_t l = VideoLuma(y);
    const uint32_t b = Clamp255(l + kTables.bU[u]);
    const uint32_t g = Clamp255(l - kTables.gU[u] - kTables.gV[v]);
    const uint32_t r = Clamp255(l + kTables.rV[v]);
    return 0xFF000000u | r << 16 | g << 8 | b;
}

bool VideoPictureFits(const VideoPicture& pic) {
    if (pic.width == 0 || pic.height == 0 || pic.chromaShiftX > 1 || pic.chromaShiftY > 1) return false;
    const uint64_t right = static_cast<uint64_t>(pic.picX) + pic.width;
    const uint64_t bottom = static_cast<uint64_t>(pic.picY) + pic.height;
    if (!PlaneHolds(pic.planes[0], right, bottom)) return false;
    // The last chroma sample the picture touches, for each direction.
    const uint64_t cRight = ((right - 1) >> pic.chromaShiftX) + 1;
    const uint64_t cBottom = ((bottom - 1) >> pic.chromaShiftY) + 1;
    return PlaneHolds(pic.planes[1], cRight, cBottom) && PlaneHolds(pic.planes[2], cRight, cBottom);
}

bool ConvertVideoColour(const VideoPicture& pic, uint32_t* out) {
    if (!out || !VideoPictureFits(pic)) return false;
    for (uint32_t y = 0; y < pic.height; ++y) {
        const uint32_t py = pic.picY + y;
        const uint8_t* rowY = Row(pic.planes[0], py) + pic.picX;
        const uint8_t* rowU = Row(pic.planes[1], py >> pic.chromaShiftY);
        const uint8_t* rowV = Row(pic.planes[2], py >> pic.chromaShiftY);
        uint32_t* dest = out + static_cast<size_t>(y) * pic.width;
        for (uint32_t x = 0; x < pic.width; ++x) {
            const uint32_t cx = (pic.picX + x) >> pic.chromaShiftX;
            dest[x] = VideoPixel(rowY[x], rowU[cx], rowV[cx]);
        }
    }
    return true;
}

bool ConvertVideoLuma(const VideoPicture& pic, bool alphaOnly, uint32_t* out) {
    if (!out || pic.width == 0 || pic.height == 0 ||
        !PlaneHolds(pic.planes[0], static_cast<uint64_t>(pic.picX) + pic.width,
                    static_cast<uint64_t>(pic.picY) + pic.height)) {
        return false;
    }
    for (uint32_t y = 0; y < pic.height; ++y) {
        const uint8_t* rowY = Row(pic.planes[0], pic.picY + y) + pic.picX;
        uint32_t* dest = out + static_cast<size_t>(y) * pic.width;
        for (uint32_t x = 0; x < pic.width; ++x) {
            const uint32_t n = VideoLuma(rowY[x]);
            dest[x] = alphaOnly ? (dest[x] & 0x00FFFFFFu) | n << 24 : 0xFF000000u | n << 16 | n << 8 | n;
        }
    }
    return true;
}

}  // namespace ZelvEngine
