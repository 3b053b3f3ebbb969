#pragma once
// One Theora video (Ogg container) read through the file manager and played into an image.
//
// Frames are due by the game time of the engine's frame clock (steppedTime / frequency): Open
// makes the first frame due at once, and each update that is due decodes exactly one frame and
// moves the schedule past the periods that were missed, so a late update never decodes a burst.
// Without a frame clock the time stands at 0.
//
// lumaOnly converts only the luma plane (grey output); alphaOnly, with it, writes the luma only
// into the alpha byte of a buffer that starts as a copy of the image, so the video animates the
// image's transparency. Pictures are bounded by the largest texture side; a header that claims
// more, or a damaged or truncated file, fails or ends the video without allocating for it.

#include <cstdint>
#include <memory>

#include "engine/core/EngineString.h"
#include "engine/render/DecodedImage.h"
#include "engine/video/IImageSource.h"

namespace ZelvEngine {

class FileStream;

class aTheoraVideo : public IImageSource {
public:
    // lumaOnly = alphaOnly = flag. image: receives each frame; may be null; not owned and must
    // outlive the video (the image owns its video).
    aTheoraVideo(IVideoImage* image, const WString& fileName, bool flag);
    aTheoraVideo(IVideoImage* image, const WString& fileName, bool lumaOnly, bool alphaOnly);
    ~aTheoraVideo() override;
    aTheoraVideo(const aTheoraVideo&) = delete;
    aTheoraVideo& operator=(const aTheoraVideo&) = delete;

    bool Open(bool loop) override;
    void Close() override;
    bool IsOpen() const override { return m_stream != nullptr; }
    bool Update() override;
    // The displayed picture's size (the coded frame without its padding).
    uint32_t GetWidth() const override { return m_width; }
    uint32_t GetHeight() const override { return m_height; }

    // The last converted frame, GetWidth() x GetHeight() pixels (0xAARRGGBB); null before the
    // first Open.
    const uint32_t* Frame() const { return m_frame.get(); }
    // Seconds per frame of the open video.
    double FrameDuration() const { return m_frameDuration; }
    // Game time in milliseconds at which the next frame is due.
    double NextFrameTime() const { return m_nextFrameTime; }
    const WString& FileName() const { return m_fileName; }
    // Bounds on the picture size; takes effect at the next Open.
    void SetLimits(const ImageLimits& limits) { m_limits = limits; }

    // The frame clock's game time in milliseconds (0 without a clock).
    static double NowMs();

private:
    struct Decoder;
    struct FreeFrame {
        void operator()(uint32_t* p) const noexcept;
    };

    uint32_t ReadData();
    // Feeds every complete page in the sync buffer to the stream; true when one was taken.
    bool TakePages();
    bool ReadHeaders();
    void ShutdownDecoder();
    void ReleaseStream();
    bool PrepareFrame();
    bool DecodeFrame();

    bool m_lumaOnly;
    std::unique_ptr<Decoder> m_decoder;
    FileStream* m_stream = nullptr;  // one reference held while open
    bool m_loop = false;
    bool m_alphaOnly;
    std::unique_ptr<uint32_t[], FreeFrame> m_frame;  // malloc: sized from the file's header
    uint32_t m_frameWidth = 0, m_frameHeight = 0;    // size m_frame was made for
    double m_frameDuration = 0.0;
    WString m_fileName;
    IVideoImage* m_image;  // not owned; may be null
    double m_nextFrameTime = 0.0;
    uint32_t m_width = 0, m_height = 0;
    ImageLimits m_limits;
};

}  // namespace ZelvEngine
