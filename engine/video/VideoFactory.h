#pragma once
// Picks the frame source for a pair of video file names (those of a video nugget or a splash
// screen).

#include <functional>
#include <memory>

#include "engine/core/EngineString.h"
#include "engine/video/IImageSource.h"

namespace ZelvEngine {

class VideoFactory {
public:
    // Both names: an aTheoraAVideo of the two. Only the alpha name: an aTheoraVideo of that
    // file whose luma replaces the alpha of the image's own pixels. Otherwise an aTheoraVideo
    // of the colour file. The source is not opened; image (may be null) is not owned and must
    // outlive it.
    static std::unique_ptr<IImageSource> Create(const WString& colourFile, const WString& alphaFile,
                                                IVideoImage* image);

    // Test hook: while set, Create hands the names to maker instead (null restores Theora).
    using Maker = std::function<std::unique_ptr<IImageSource>(const WString& colourFile,
                                                              const WString& alphaFile, IVideoImage* image)>;
    static void SetMakerForTest(Maker maker);
};

}  // namespace ZelvEngine
