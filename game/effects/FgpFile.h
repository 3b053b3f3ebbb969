#pragma once
// The ".fgp" particle file: a 160-byte parameter block, then the emitter segments, the
// deflector segments and the velocity keys whose counts the block holds (little-endian, no
// header). The particle system reads it and the content tools write it through the same
// records, so the two can never disagree on the layout.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace QZ::HGENS {

// The parameter block, field by field in file order (forty 4-byte fields). The initial values
// are the particle system's defaults.
struct FgpParams {
    float m0 = 1.0f, m4 = 0.0f, m8 = 0.0f;        // turbulence: vx' = m0 vx + m4 vy + m8
    float m12 = 0.0f, m16 = 1.0f, m20 = 0.0f;     //             vy' = m12 vx + m16 vy + m20
    int32_t blending = 2;                         // 0 additive, anything else alpha
    float bounce = 2.0f;                          // deflector factor; 2 mirrors
    float velocityX = 0.0f, velocityY = -200.0f;  // start velocity, units per second
    float spreadX = 0.0f, spreadY = 100.0f;
    float lifeBase = 1.0f, lifeOther = 6.0f;    // lifetime = RandomRange(base, other), seconds
    float extentX = 0.0f, extentY = 0.0f;       // emitter half-size or radius
    float sizeOther = 32.0f, sizeBase = 32.0f;  // size = RandomRange(base, other), pixels
    float sizeEnd = 0.0f;
    float colorVariation = 0.0f;
    float startRed = 0.0f, startGreen = 0.0f, startBlue = 0.0f, startAlpha = 0.0f;  // 0..255
    float endRed = 0.0f, endGreen = 0.0f, endBlue = 0.0f, endAlpha = 0.0f;
    float twinkle = 0.0f;  // not 0: alpha follows a sine
    float jitterX = 0.0f, jitterY = 0.0f, jitterSize = 0.0f;
    float rate = 10.0f;  // particles per second
    int32_t unused = 0;
    float rotation = 0.0f;  // emitter rotation, radians
    int32_t shape = 0;      // 0 box, 1 ellipse, 2 outline, 3 segments, else point
    int32_t emitterCount = 0;
    int32_t deflectorCount = 0;
    int32_t keyCount = 0;
    int32_t spreadShape = 0;  // 0 box, 1 ellipse, 2 outline, else none
};
static_assert(sizeof(FgpParams) == 160);

// An emitter segment (end points only) or a deflector (with its normal, used as stored).
struct FgpSegment {
    float x1 = 0.0f, y1 = 0.0f, x2 = 0.0f, y2 = 0.0f;
    float normalX = 0.0f, normalY = 0.0f;
};
static_assert(sizeof(FgpSegment) == 24);

struct FgpVelocityKey {
    float unused1 = 0.0f, unused2 = 0.0f;
    float duration = 0.0f;  // seconds
    float velocityX = 0.0f, velocityY = 0.0f;
};
static_assert(sizeof(FgpVelocityKey) == 20);

constexpr size_t kFgpParamsSize = sizeof(FgpParams);
constexpr int32_t kFgpMaxRecords = 40;  // room for each list in the particle system

// A whole file. The counts in `params` are ignored by the writer, which writes the list sizes.
struct FgpFile {
    FgpParams params;
    std::vector<FgpSegment> emitters;
    std::vector<FgpSegment> deflectors;
    std::vector<FgpVelocityKey> keys;
};

// Reads a file. False, with `out` untouched, when it is shorter than the parameter block.
// A negative count is 0; a list is as long as declared as far as the bytes go and the next
// list starts after it; of each list at most the first 40 records are kept. The counts in
// out.params are the numbers kept.
bool ReadFgp(const uint8_t* data, size_t size, FgpFile& out);

// The file's bytes: the block with the three list sizes as its counts, then the lists. False
// (and `out` empty) when a list has more than 40 records, which the particle system could not
// hold.
bool WriteFgp(const FgpFile& file, std::vector<uint8_t>& out);

}  // namespace QZ::HGENS
