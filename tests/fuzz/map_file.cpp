// "map.dat" hit maps of any size and content, asked at points on, around and off the screen
// (corners, each column's last row, NaN and infinities): never a read outside the bytes.
#include "game/screens/LocationStrategy.h"

#include <cstdint>
#include <cstdlib>
#include <limits>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    LocationHitMap map;
    map.Assign(data, size);
    const float inf = std::numeric_limits<float>::infinity();
    // clang-format off
    const float xs[] = {-1.0f, -0.5f, 0.0f, 1.0f, 511.5f, 1023.0f, 1023.99f, 1024.0f, inf, -inf,
                        std::numeric_limits<float>::quiet_NaN()};
    // clang-format on
    const float ys[] = {-1.0f, 0.0f, 767.0f, 767.99f, 768.0f, 1e9f, -inf};
    for (float x : xs)
        for (float y : ys)
            if (auto location = map.LocationAt(x, y); location && (*location < -1 || *location > 254))
                std::abort();
    // Points taken from the data itself.
    for (size_t i = 0; i + 1 < size && i < 64; i += 2) {
        auto location = map.LocationAt(data[i] * 4.0f, data[i + 1] * 3.0f);
        if (location && (*location < -1 || *location > 254)) std::abort();
    }
    return 0;
}
