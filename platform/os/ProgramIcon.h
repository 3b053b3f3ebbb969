#pragma once
// The program's icon resources, compiled in. The build draws them (tools/icon/draw_icon.cpp).

#include <cstdint>

namespace platform::os {

enum : uint32_t {
    IDI_PROGRAM = 101,  // the window icon
};

// Pixels 0xAARRGGBB, rows top first, straight alpha; static storage for the whole run.
struct IconImage {
    const uint32_t* pixels = nullptr;  // null: no such icon
    int width = 0;
    int height = 0;
};

// The icon id in the drawn size nearest to size (32 or 16 pixels).
IconImage LoadIconResource(uint32_t id, int size);

}  // namespace platform::os
