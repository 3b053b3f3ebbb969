// The level backdrops of the staged pack against what stands over them: wherever the board
// lies in front of one (its middle seven tenths, as the game shows it at 1.4 times and more),
// the floor tiles and the light words read over whichever habitat a level draws.

#include "engine/render/ImageDecoders.h"
#include "tools/lib/ToolFiles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

double Luminance(double r, double g, double b) {
    auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
}
double Contrast(double la, double lb) { return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05); }

bool Load(const std::string& path, ZelvEngine::DecodedImage& image) {
    std::vector<uint8_t> bytes;
    return content::ReadBytes(path, bytes) && ZelvEngine::DecodePng(bytes.data(), bytes.size(), {}, image);
}

TEST(LevelBackdrops, TheBoardAndItsWordsStandClearOfEveryHabitat) {
    const char* pack = std::getenv("ZELV_CONTENT");
    ASSERT_NE(pack, nullptr);
    const std::string images = std::string(pack) + "/main/images/main/";
    ZelvEngine::DecodedImage tile;
    ASSERT_TRUE(Load(images + "sp_tile_floor.png", tile));
    double r = 0, g = 0, b = 0, n = 0;
    for (uint32_t y = 0; y < tile.Height(); ++y)
        for (uint32_t x = 0; x < tile.Width(); ++x) {
            const uint8_t* p = tile.Row(y) + size_t(x) * 4;
            if (p[3] < 200) continue;
            r += p[2];
            g += p[1];
            b += p[0];
            ++n;
        }
    ASSERT_GT(n, 0);
    const double floor = Luminance(r / n / 255, g / n / 255, b / n / 255);
    const double cream = Luminance(1.0, 0xF4 / 255.0, 0xD6 / 255.0);  // the level's light words
    for (int k = 1; k <= 6; ++k) {
        SCOPED_TRACE("sp_lback_" + std::to_string(k));
        ZelvEngine::DecodedImage back;
        ASSERT_TRUE(Load(images + "sp_lback_" + std::to_string(k) + "_img.png", back));
        const uint32_t w = back.Width(), h = back.Height();
        std::vector<double> lum;
        for (uint32_t y = h * 15 / 100; y < h * 85 / 100; y += 4)
            for (uint32_t x = w * 15 / 100; x < w * 85 / 100; x += 4) {
                const uint8_t* p = back.Row(y) + size_t(x) * 4;
                lum.push_back(Luminance(p[2] / 255.0, p[1] / 255.0, p[0] / 255.0));
            }
        ASSERT_FALSE(lum.empty());
        std::sort(lum.begin(), lum.end());
        const double ninth = lum[lum.size() * 9 / 10];  // nine in ten are darker
        EXPECT_GE(Contrast(floor, ninth), 3.0) << "the floor tiles";
        EXPECT_GE(Contrast(cream, ninth), 4.5) << "light words";
    }
}

}  // namespace
