#pragma once
// Shared pieces of the video tests: an image stand-in, clips in an in-memory file manager and a
// frame clock that runs whole steps.

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "engine/files/FileManager.h"
#include "engine/video/IImageSource.h"
#include "engine/video/VideoConvert.h"
#include "tests/support/CounterPlatform.h"
#include "tests/support/MemorySource.h"
#include "tests/support/TheoraWriter.h"

namespace ZelvTest {

// An image of plain pixels: what the video writes lands in `pixels`.
class FakeVideoImage : public ZelvEngine::IVideoImage {
public:
    FakeVideoImage(uint32_t w, uint32_t h, uint32_t fill)
        : width(w), height(h), pixels(size_t{w} * h, fill) {}
    bool ReadPixels(std::vector<uint32_t>& out, uint32_t& w, uint32_t& h) override {
        out = pixels;
        w = width;
        h = height;
        return true;
    }
    void WritePixels(const uint32_t* src, uint32_t rowLength, uint32_t rowCount) override {
        ++writes;
        for (uint32_t y = 0; y < rowCount && y < height; ++y) {
            for (uint32_t x = 0; x < rowLength && x < width; ++x)
                pixels[size_t{y} * width + x] = src[size_t{y} * rowLength + x];
        }
    }
    uint32_t At(uint32_t x, uint32_t y) const { return pixels[size_t{y} * width + x]; }

    uint32_t width, height;
    std::vector<uint32_t> pixels;
    int writes = 0;
};

inline int Channel(uint32_t pixel, int shift) { return static_cast<int>((pixel >> shift) & 0xFF); }

// Each of blue, green, red and alpha within `tolerance` of the expected pixel.
inline ::testing::AssertionResult PixelNear(uint32_t actual, uint32_t expected, int tolerance) {
    for (int shift = 0; shift < 32; shift += 8) {
        if (std::abs(Channel(actual, shift) - Channel(expected, shift)) > tolerance) {
            char text[80];
            std::snprintf(text, sizeof text, "pixel %08X, expected %08X (+-%d)", actual, expected, tolerance);
            return ::testing::AssertionFailure() << text;
        }
    }
    return ::testing::AssertionSuccess();
}

// A solid clip: every pixel of frame f has colours[f % size].
inline TheoraClipParams SolidClip(std::vector<Yuv> colours, uint32_t frames, uint32_t fps = 10) {
    TheoraClipParams params;
    params.frames = frames;
    params.fpsNumerator = fps;
    params.pixel = [colours](uint32_t f, int, int) { return colours[f % colours.size()]; };
    return params;
}

class VideoFixture : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(files.AddSource(new MemorySource(&contents))); }
    void Add(const ZelvEngine::WString& name, const std::string& bytes) { contents[name] = bytes; }

    std::map<ZelvEngine::WString, std::string> contents;
    SteppedClock clock;
    ZelvEngine::FileManager files;  // after the clock and contents: gone before them
};

}  // namespace ZelvTest
