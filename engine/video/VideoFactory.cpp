#include "engine/video/VideoFactory.h"

#include "engine/video/TheoraAVideo.h"
#include "engine/video/TheoraVideo.h"

namespace ZelvEngine {

namespace {
VideoFactory::Maker& TestMaker() {
    static VideoFactory::Maker maker;
    return maker;
}
}  // namespace

void VideoFactory::SetMakerForTest(Maker maker) { TestMaker() = std::move(maker); }

std::unique_ptr<IImageSource> VideoFactory::Create(const WString& colourFile, const WString& alphaFile,
                                                   IVideoImage* image) {
    if (TestMaker()) return TestMaker()(colourFile, alphaFile, image);
    if (!colourFile.empty() && !alphaFile.empty()) {
        return std::make_unique<aTheoraAVideo>(image, colourFile, alphaFile);
    }
    if (!alphaFile.empty()) return std::make_unique<aTheoraVideo>(image, alphaFile, true);
    return std::make_unique<aTheoraVideo>(image, colourFile, false);
}

}  // namespace ZelvEngine
