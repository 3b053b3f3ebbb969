#pragma once
// Builds small PCM WAV files in memory for the sound tests.

#include <cstdint>
#include <string>
#include <vector>

namespace ZelvTest {

inline void PutLe(std::string& out, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
}

// samples: interleaved, channels per frame; 8-bit files store (s >> 8) + 128.
inline std::string MakeWav(const std::vector<int16_t>& samples, int channels = 1, int rate = 44100,
                           int bits = 16) {
    const uint32_t bytesPerSample = uint32_t(bits / 8);
    const uint32_t dataSize = uint32_t(samples.size()) * bytesPerSample;
    std::string out = "RIFF";
    PutLe(out, 4 + 8 + 16 + 8 + dataSize + (dataSize & 1), 4);
    out += "WAVEfmt ";
    PutLe(out, 16, 4);
    PutLe(out, 1, 2);
    PutLe(out, uint32_t(channels), 2);
    PutLe(out, uint32_t(rate), 4);
    PutLe(out, uint32_t(rate) * channels * bytesPerSample, 4);
    PutLe(out, channels * bytesPerSample, 2);
    PutLe(out, uint32_t(bits), 2);
    out += "data";
    PutLe(out, dataSize, 4);
    for (int16_t s : samples) {
        if (bits == 8)
            out.push_back(char(uint8_t((s >> 8) + 128)));
        else
            PutLe(out, uint16_t(s), 2);
    }
    if (dataSize & 1) out.push_back('\0');
    return out;
}

// A mono 16-bit WAV of frames frames, every sample at value.
inline std::string MakeConstantWav(int16_t value, size_t frames, int rate = 44100) {
    return MakeWav(std::vector<int16_t>(frames, value), 1, rate, 16);
}

}  // namespace ZelvTest
