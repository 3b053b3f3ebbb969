#include "platform/gpu/FrameScaler.h"

#include <algorithm>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace platform::gpu {
namespace {

int Width(const Rect& r) { return r.right - r.left; }
int Height(const Rect& r) { return r.bottom - r.top; }

// One axis of a window pixel's sample: the frame's texel `first` and the weight of the next one,
// in 256ths.
struct Tap {
    int first = 0;
    uint32_t weight = 0;
};

// Window pixel i of `placed` pixels over `frame` texels: its centre (i + 1/2) maps to texel
// coordinate (i + 1/2) * frame / placed - 1/2, worked in whole numbers over 2 * placed.
Tap TapAt(int i, int placed, int frame) {
    const int64_t denominator = 2 * int64_t(placed);
    const int64_t numerator = (2 * int64_t(i) + 1) * frame - placed;
    int64_t first =
        numerator >= 0 ? numerator / denominator : -((-numerator + denominator - 1) / denominator);
    const int64_t rest = numerator - first * denominator;
    int64_t weight = (rest * 256 + denominator / 2) / denominator;
    if (weight == 256) ++first, weight = 0;
    if (first < 0) first = 0, weight = 0;
    if (first >= frame - 1) first = frame - 1, weight = 0;
    return Tap{int(first), uint32_t(weight)};
}

// Both pairs of channels at once, each in a 16-bit lane: 255 * 256 + 128 still fits.
uint32_t Lerp(uint32_t a, uint32_t b, uint32_t weight) {
    const uint32_t keep = 256 - weight;
    const uint32_t redBlue =
        (((a & 0xff00ffu) * keep + (b & 0xff00ffu) * weight + 0x800080u) >> 8) & 0xff00ffu;
    const uint32_t alphaGreen =
        (((a >> 8) & 0xff00ffu) * keep + ((b >> 8) & 0xff00ffu) * weight + 0x800080u) & 0xff00ff00u;
    return redBlue | alphaGreen;
}

// Rows `upper` and `lower` blended, n pixels.
void BlendRows(const uint32_t* upper, const uint32_t* lower, uint32_t weight, uint32_t* out, size_t n) {
    size_t k = 0;
#if defined(__SSE2__)
    // Eight channels at a time in 16-bit lanes: 255 * 256 + 128 still fits.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    const __m128i keep = _mm_set1_epi16(short(256 - weight)), take = _mm_set1_epi16(short(weight));
    auto blend = [&](__m128i a, __m128i b) {
        return _mm_srli_epi16(
            _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(a, keep), _mm_mullo_epi16(b, take)), half), 8);
    };
    for (; k + 4 <= n; k += 4) {
        const __m128i a = _mm_loadu_si128(reinterpret_cast<const __m128i*>(upper + k));
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(lower + k));
        const __m128i low = blend(_mm_unpacklo_epi8(a, zero), _mm_unpacklo_epi8(b, zero));
        const __m128i high = blend(_mm_unpackhi_epi8(a, zero), _mm_unpackhi_epi8(b, zero));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(low, high));
    }
#endif
    for (; k < n; ++k) out[k] = Lerp(upper[k], lower[k], weight);
}

// Where each window pixel of a row samples: texel `first` of the blended row and the one after
// it, with their weights (laid out for the vector code).
struct Columns {
    std::vector<int> first;
#if defined(__SSE2__)
    struct alignas(16) Lanes {
        int16_t lane[8];
    };
    std::vector<Lanes> weights;  // the first texel's weight in lanes 0-3, the next one's in 4-7
#else
    std::vector<uint32_t> weights;  // the next texel's, in 256ths
#endif
    void Add(int texel, uint32_t weight) {
        first.push_back(texel);
#if defined(__SSE2__)
        const int16_t keep = int16_t(256 - weight), take = int16_t(weight);
        weights.push_back(Lanes{{keep, keep, keep, keep, take, take, take, take}});
#else
        weights.push_back(weight);
#endif
    }
};

#if !defined(__SSE2__)
uint32_t SwapFirstAndThird(uint32_t px) {
    return (px & 0xff00ff00u) | (px >> 16 & 0xffu) | (px & 0xffu) << 16;
}
#endif

// out[k] = the k-th window pixel of a row from `line`, which holds one more pixel than any
// column reaches (so that a column of weight 0 may read it).
template <bool kSwap>
void BlendColumns(const uint32_t* line, const Columns& c, uint32_t* out) {
    const size_t n = c.first.size();
    size_t k = 0;
#if defined(__SSE2__)
    // Two window pixels at a time: each pair of texels in 16-bit lanes, times its two weights.
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(128);
    auto one = [&](size_t i) {
        const __m128i pair = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(line + c.first[i]));
        const __m128i weights = _mm_load_si128(reinterpret_cast<const __m128i*>(c.weights[i].lane));
        const __m128i product = _mm_mullo_epi16(_mm_unpacklo_epi8(pair, zero), weights);
        return _mm_add_epi16(product, _mm_srli_si128(product, 8));  // lanes 0-3
    };
    auto swap = [](__m128i lanes) {
        if constexpr (kSwap) {
            lanes = _mm_shufflelo_epi16(lanes, _MM_SHUFFLE(3, 0, 1, 2));
            lanes = _mm_shufflehi_epi16(lanes, _MM_SHUFFLE(3, 0, 1, 2));
        }
        return lanes;
    };
    for (; k + 2 <= n; k += 2) {
        const __m128i sums = _mm_unpacklo_epi64(one(k), one(k + 1));
        const __m128i pixels = swap(_mm_srli_epi16(_mm_add_epi16(sums, half), 8));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(out + k), _mm_packus_epi16(pixels, zero));
    }
    if (k < n) {
        const __m128i pixels = swap(_mm_srli_epi16(_mm_add_epi16(one(k), half), 8));
        out[k] = uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(pixels, zero)));
    }
#else
    for (; k < n; ++k) {
        const uint32_t px = Lerp(line[c.first[k]], line[c.first[k] + 1], c.weights[k]);
        out[k] = kSwap ? SwapFirstAndThird(px) : px;
    }
#endif
}

}  // namespace

Rect FramePixelsFor(const FramePlacement& p, const Rect& part) {
    const int w = Width(p.at), h = Height(p.at);
    const Tap left = TapAt(part.left - p.at.left, w, p.frameWidth);
    const Tap right = TapAt(part.right - 1 - p.at.left, w, p.frameWidth);
    const Tap top = TapAt(part.top - p.at.top, h, p.frameHeight);
    const Tap bottom = TapAt(part.bottom - 1 - p.at.top, h, p.frameHeight);
    return Rect{left.first, top.first, std::min(right.first + 2, p.frameWidth),
                std::min(bottom.first + 2, p.frameHeight)};
}

void ScaleFramePart(const FramePlacement& p, const Rect& part, const uint32_t* source, size_t sourcePitch,
                    uint32_t* window, size_t windowPitch, bool swapFirstAndThird) {
    if (part.right <= part.left || part.bottom <= part.top) return;
    const Rect from = FramePixelsFor(p, part);
    Columns columns;
    for (int x = part.left; x < part.right; ++x) {
        const Tap t = TapAt(x - p.at.left, Width(p.at), p.frameWidth);
        columns.Add(t.first - from.left, t.weight);
    }
    std::vector<uint32_t> line(size_t(Width(from)) + 1, 0);
    for (int y = part.top; y < part.bottom; ++y) {
        // The two rows blended once, then each window pixel blends two of the results.
        const Tap row = TapAt(y - p.at.top, Height(p.at), p.frameHeight);
        const uint32_t* upper = source + size_t(row.first - from.top) * sourcePitch;
        if (row.weight)
            BlendRows(upper, upper + sourcePitch, row.weight, line.data(), line.size() - 1);
        else
            std::memcpy(line.data(), upper, (line.size() - 1) * sizeof(uint32_t));
        uint32_t* out = window + size_t(y) * windowPitch + size_t(part.left);
        if (swapFirstAndThird)
            BlendColumns<true>(line.data(), columns, out);
        else
            BlendColumns<false>(line.data(), columns, out);
    }
}

}  // namespace platform::gpu
