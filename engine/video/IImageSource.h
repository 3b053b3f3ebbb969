#pragma once
// Frame sources that play into an image: a video writes each new frame into the image's pixels
// when it is drawn. The image side is IVideoImage, which the image instance implements; tests
// use a plain buffer in its place.

#include <cstdint>
#include <vector>

namespace ZelvEngine {

// What a frame source needs of the image it plays into. Pixels are 32-bit, bytes in memory
// order blue, green, red, alpha (0xAARRGGBB as a little-endian word), row 0 at the top.
class IVideoImage {
public:
    virtual ~IVideoImage() = default;
    // The image's current pixels, `width` x `height` of them with rows `width` apart; false
    // (the outputs untouched) when they cannot be read.
    virtual bool ReadPixels(std::vector<uint32_t>& pixels, uint32_t& width, uint32_t& height) = 0;
    // Writes `rowCount` rows of `rowLength` pixels into the image's top-left corner; the image
    // clips to its own size.
    virtual void WritePixels(const uint32_t* pixels, uint32_t rowLength, uint32_t rowCount) = 0;
};

// A source of frames for an image. Main thread only.
class IImageSource {
public:
    virtual ~IImageSource() = default;
    // Starts playing from the first frame; with `loop` the source restarts at the end instead
    // of closing. False when the source cannot play; it is then closed.
    virtual bool Open(bool loop) = 0;
    virtual void Close() = 0;
    // Whether the source is playing; false once a source without loop has played to its end.
    virtual bool IsOpen() const = 0;
    // Called each time the image is drawn, just before drawing: true when a new frame was made
    // (and written into the image, when there is one).
    virtual bool Update() = 0;
    // Frame size in pixels; 0 while nothing was opened.
    virtual uint32_t GetWidth() const = 0;
    virtual uint32_t GetHeight() const = 0;
};

}  // namespace ZelvEngine
