// Draws the program's window icon and writes it as C++ source: an island of sand with a green
// crown on a round patch of sea, in the sizes the window system asks for (32 and 16 pixels).
// Run by the build:  zelv_draw_icon OUTPUT.inc
// Each size is drawn with 4 x 4 samples per pixel, so its edges are smooth at any size.

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

namespace {

struct Colour {
    float r, g, b, a;
};

// The icon at (x, y) in the unit square (y down): the colour of the topmost shape there.
Colour Sample(float x, float y) {
    const float dx = x - 0.5f, dy = y - 0.5f;
    const float d = std::sqrt(dx * dx + dy * dy);
    if (d > 0.48f) return {0, 0, 0, 0};
    if (d > 0.43f) return {0.05f, 0.30f, 0.38f, 1};  // rim
    Colour c{0.16f, 0.62f, 0.78f, 1};                // sea, lighter towards the top
    c.g += (0.5f - y) * 0.2f;
    c.b += (0.5f - y) * 0.15f;
    // The island: a flat ellipse of sand low in the middle.
    const float ix = (x - 0.5f) / 0.30f, iy = (y - 0.64f) / 0.12f;
    if (ix * ix + iy * iy < 1.0f) c = {0.93f, 0.82f, 0.55f, 1};
    // The crown of a tree on it, and its trunk.
    if (std::fabs(x - 0.53f) < 0.025f && y > 0.42f && y < 0.62f) c = {0.45f, 0.30f, 0.15f, 1};
    const float cx = (x - 0.53f) / 0.17f, cy = (y - 0.40f) / 0.09f;
    if (cx * cx + cy * cy < 1.0f) c = {0.20f, 0.62f, 0.25f, 1};
    return c;
}

uint8_t Byte(float v) { return uint8_t(std::lround(std::fmin(1.0f, std::fmax(0.0f, v)) * 255.0f)); }

std::vector<uint32_t> Draw(int size) {
    std::vector<uint32_t> pixels(size_t(size) * size);
    constexpr int kSamples = 4;
    for (int py = 0; py < size; ++py) {
        for (int px = 0; px < size; ++px) {
            float r = 0, g = 0, b = 0, a = 0;
            for (int sy = 0; sy < kSamples; ++sy) {
                for (int sx = 0; sx < kSamples; ++sx) {
                    const Colour c =
                        Sample((px + (sx + 0.5f) / kSamples) / size, (py + (sy + 0.5f) / kSamples) / size);
                    r += c.r * c.a, g += c.g * c.a, b += c.b * c.a, a += c.a;
                }
            }
            const float n = kSamples * kSamples;
            // Straight (not premultiplied) colour, as the window system takes it.
            const float alpha = a / n;
            const float k = a > 0 ? 1.0f / a : 0.0f;
            pixels[size_t(py) * size + px] = uint32_t(Byte(alpha)) << 24 | uint32_t(Byte(r * k)) << 16 |
                                             uint32_t(Byte(g * k)) << 8 | Byte(b * k);
        }
    }
    return pixels;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT.inc\n", argv[0]);
        return 2;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    std::fprintf(out, "// Written by the build (zelv_draw_icon); not to be edited.\n");
    for (const int size : {32, 16}) {
        const std::vector<uint32_t> pixels = Draw(size);
        std::fprintf(out, "constexpr uint32_t kIcon%d[%d] = {", size, size * size);
        for (size_t i = 0; i < pixels.size(); ++i)
            std::fprintf(out, "%s0x%08Xu,", i % 8 ? " " : "\n    ", unsigned(pixels[i]));
        std::fprintf(out, "\n};\n");
    }
    return std::fclose(out) == 0 ? 0 : 1;
}
