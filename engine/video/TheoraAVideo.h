#pragma once
// Two Theora videos played in step: a colour video and a second one whose brightness becomes
// the alpha channel, so that a video can be transparent. Both must have the same picture size.

#include <cstdint>
#include <memory>
#include <vector>

#include "engine/core/EngineString.h"
#include "engine/video/TheoraVideo.h"

namespace ZelvEngine {

class aTheoraAVideo : public IImageSource {
public:
    // image: receives the combined frames; may be null; not owned, outlives the video.
    aTheoraAVideo(IVideoImage* image, const WString& colourFile, const WString& alphaFile);
    ~aTheoraAVideo() override;

    // Opens both videos (both are always tried). True only when both opened with the same
    // picture size; when the sizes differ both are closed again. When one fails to open the
    // other stays open until Close.
    bool Open(bool loop) override;
    void Close() override;
    // Those of the colour video.
    bool IsOpen() const override;
    uint32_t GetWidth() const override;
    uint32_t GetHeight() const override;
    // Updates both videos; only when both made a frame is the combined frame (the colour
    // frame with the alpha video's luma as alpha) written into the image, and true returned.
    bool Update() override;

    aTheoraVideo& ColourVideo() { return m_colour; }
    aTheoraVideo& AlphaVideo() { return m_alpha; }
    // The last combined frame, GetWidth() x GetHeight() pixels; empty before the first Open.
    const std::vector<uint32_t>& Frame() const { return m_frame; }

private:
    aTheoraVideo m_colour;
    aTheoraVideo m_alpha;  // luma only: grey pixels whose first byte is the luma
    IVideoImage* m_image;  // not owned; may be null
    std::vector<uint32_t> m_frame;
};

}  // namespace ZelvEngine
