#pragma once
// Short Ogg Vorbis files in memory, for the decoder tests.

#include "tools/lib/OggVorbisEncode.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace ZelvTest {

// samples: interleaved floats in -1..1. Empty on an encoder failure.
inline std::string EncodeOgg(const std::vector<float>& samples, int channels, int rate, float quality = 0.4f,
                             int serial = 1) {
    const std::vector<uint8_t> bytes = content::EncodeOggVorbis(samples, channels, rate, quality, serial);
    return std::string(bytes.begin(), bytes.end());
}

// A sine of the given frequency and amplitude, mono or the same on both channels.
inline std::vector<float> Sine(size_t frames, int channels, int rate, double hz, float amplitude) {
    std::vector<float> s(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s[i * channels + c] = amplitude * float(std::sin(6.283185307179586 * hz * double(i) / rate));
    return s;
}

}  // namespace ZelvTest
