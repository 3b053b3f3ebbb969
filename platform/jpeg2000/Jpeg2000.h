#pragma once
// The JPEG 2000 kit: pictures (JP2 files or bare codestreams) decoded from a byte stream that
// the caller provides, read out as rows of 32-bit pixels. Main thread; a view is used by one
// thread at a time.

#include <cstddef>
#include <cstdint>
#include <memory>

namespace platform::jpeg2000 {

// Starts and stops the kit. Views work between the two calls; both may be called again.
void Startup();
void Shutdown();
bool IsStarted();

enum class SeekOrigin { Begin, Current, End };

// The bytes a view reads from, provided by the caller.
class InputStream {
public:
    virtual ~InputStream() = default;
    // Moves the position; false (position unchanged) for a target before the start or past
    // the end, or when there is no data.
    virtual bool Seek(int64_t offset, SeekOrigin origin) = 0;
    // Position and size in bytes; -1 without data.
    virtual int64_t Tell() = 0;
    virtual int64_t Size() = 0;
    // Copies exactly `count` bytes and advances; false, moving nothing, when fewer remain.
    virtual bool Read(void* dest, uint32_t count) = 0;
};

// One picture opened for reading.
class View {
public:
    View();
    ~View();
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // Reads the picture's header from the stream, which must outlive the view (or the next
    // Close). False for data that is not JPEG 2000, a damaged header, a side of 0 or a picture
    // wider than maxWidth or higher than maxHeight.
    bool Open(InputStream& stream, uint32_t maxWidth, uint32_t maxHeight);
    void Close();

    // Picture size in pixels and number of bands (components); 0 while not open.
    uint32_t Width() const { return width_; }
    uint32_t Height() const { return height_; }
    uint32_t Bands() const { return bands_; }

    // Decodes the whole picture at its own size and writes Height() rows of Width() pixels,
    // bytes blue, green, red, alpha, row y at rows + y * pitch. One band is grey, two are grey
    // and alpha, three red, green and blue, four add alpha (further bands are not read); the
    // alpha byte is written only when there is an alpha band. Samples of other precisions are
    // scaled to 8 bits; subsampled bands are stretched. False on a decoding error, with rows
    // possibly partly written; the view is then closed.
    bool ReadBgra(uint8_t* rows, size_t pitch);

private:
    struct State;
    std::unique_ptr<State> state_;
    uint32_t width_ = 0, height_ = 0, bands_ = 0;
};

}  // namespace platform::jpeg2000
