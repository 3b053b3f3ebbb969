// The GPOS pair-kerning reader on arbitrary bytes: parse as an OpenType file, then ask for the
// adjustments of glyph pairs taken from the input and from a small fixed range.
#include "engine/text/OtfKerning.h"

#include <cstdint>
#include <vector>

using namespace ZelvEngine;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A buffer of exactly the input's size, so that any read past the end is reported.
    std::vector<uint8_t> bytes(data, data + size);
    auto font = ParseOtfFont(bytes.data(), bytes.size());
    const COtfGpos* gpos = font->GetGpos();
    SOtfValueRecord v1, v2;
    for (uint32_t a = 0; a < 12; ++a)
        for (uint32_t b = 0; b < 12; ++b) gpos->GetPairAdjustment(a, b, v1, v2);
    for (size_t i = 0; i + 3 < size && i < 64; i += 4)
        gpos->GetPairAdjustment(uint32_t(data[i] << 8 | data[i + 1]),
                                uint32_t(data[i + 2] << 8 | data[i + 3]), v1, v2);
    return 0;
}
