#pragma once
// A decoded picture laid out as the texture it becomes: 32-bit pixels in memory order blue,
// green, red, alpha; row 0 at the top; the picture in the top-left corner of a buffer whose
// sides are powers of two. Drawing code maps the picture with texture coordinates
// (Width() / TextureWidth(), Height() / TextureHeight()). The texture code copies Rows() into
// a locked device texture of TextureWidth() x TextureHeight().

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>

namespace ZelvEngine {

// Bounds on what a file may make a decoder allocate.
struct ImageLimits {
    // The device's largest texture side: a picture whose power-of-two side would pass it is
    // refused.
    uint32_t maxTextureSide = 4096;
};

// The smallest power of two, from 1 upward, not smaller than n; 0 when there is none in 32 bits.
uint32_t TextureSideFor(uint32_t n);

class DecodedImage {
public:
    DecodedImage() = default;
    DecodedImage(DecodedImage&&) noexcept = default;
    DecodedImage& operator=(DecodedImage&&) noexcept = default;
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;

    // Makes the buffer for a width x height picture, every byte set to `fill`. False (the image
    // left empty) for a zero side, a texture side beyond the limit, or missing memory.
    bool Allocate(uint32_t width, uint32_t height, const ImageLimits& limits, uint8_t fill = 0);
    // Back to the empty state.
    void Reset();

    bool IsEmpty() const { return !pixels_; }
    // Picture size in pixels.
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    // Power-of-two buffer size in pixels.
    uint32_t TextureWidth() const { return textureWidth_; }
    uint32_t TextureHeight() const { return textureHeight_; }
    // Bytes from one row to the next (TextureWidth() * 4).
    uint32_t Pitch() const { return textureWidth_ * 4u; }
    // Pitch() * TextureHeight() bytes; null while empty.
    uint8_t* Rows() { return pixels_.get(); }
    const uint8_t* Rows() const { return pixels_.get(); }
    uint8_t* Row(uint32_t y) { return pixels_.get() + static_cast<size_t>(y) * Pitch(); }
    const uint8_t* Row(uint32_t y) const { return pixels_.get() + static_cast<size_t>(y) * Pitch(); }
    // Copies every texture row into rows `destPitch` bytes apart (a locked texture of the same
    // size); each row copies min(Pitch(), destPitch) bytes. Nothing for an empty image.
    void CopyRowsTo(uint8_t* dest, uint32_t destPitch) const;
    // The pixel at (x, y) as 0xAARRGGBB; the caller keeps x and y inside the texture.
    uint32_t PixelAt(uint32_t x, uint32_t y) const;

private:
    struct Free {
        void operator()(uint8_t* p) const noexcept { std::free(p); }
    };
    std::unique_ptr<uint8_t[], Free> pixels_;  // malloc: a size from damaged data fails softly
    uint32_t width_ = 0, height_ = 0;
    uint32_t textureWidth_ = 0, textureHeight_ = 0;
};

}  // namespace ZelvEngine
