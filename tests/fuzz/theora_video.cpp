// Plays the input as a Theora video through the file manager. The first byte picks the mode:
// bit 0 loops, bit 1 converts luma only, bit 2 reads the rest as length-prefixed packets (two
// bytes, big-endian, then the packet) that are wrapped into valid Ogg pages here, so that
// damaged headers and frames reach the decoder past the page checksums. A damaged file must
// fail or end cleanly, without crashes, hangs or allocations beyond the size limit.

#include <cstddef>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "engine/files/FileManager.h"
#include "engine/video/TheoraVideo.h"
#include "tests/support/CounterPlatform.h"
#include "tests/support/MemorySource.h"
#include "tests/support/OggWrap.h"

namespace {

class Image : public ZelvEngine::IVideoImage {
public:
    bool ReadPixels(std::vector<uint32_t>& pixels, uint32_t& w, uint32_t& h) override {
        pixels.assign(24 * 40, 0x80808080u);
        w = 24;
        h = 40;
        return true;
    }
    void WritePixels(const uint32_t* pixels, uint32_t rowLength, uint32_t rowCount) override {
        // Touch the last pixel so a short frame shows up under the sanitizer.
        if (rowLength && rowCount) sink ^= pixels[static_cast<size_t>(rowLength) * rowCount - 1];
    }
    uint32_t sink = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace ZelvEngine;
    if (size < 1) return 0;
    const uint8_t mode = data[0];
    std::string file;
    if (mode & 4) {
        std::vector<std::string> packets;
        size_t at = 1;
        while (at + 2 <= size && packets.size() < 256) {
            const size_t length = static_cast<size_t>(data[at]) << 8 | data[at + 1];
            at += 2;
            const size_t take = length < size - at ? length : size - at;
            packets.emplace_back(reinterpret_cast<const char*>(data + at), take);
            at += take;
        }
        if (packets.empty()) return 0;
        file = ZelvTest::OggWrap(packets);
    } else {
        file.assign(reinterpret_cast<const char*>(data + 1), size - 1);
    }

    std::map<WString, std::string> contents{{u"fuzz.ogv", file}};
    ZelvTest::SteppedClock clock;
    FileManager files;
    files.AddSource(new ZelvTest::MemorySource(&contents));
    Image image;
    {
        aTheoraVideo video(&image, u"fuzz.ogv", (mode & 2) != 0, (mode & 8) != 0);
        video.SetLimits(ImageLimits{512});
        if (video.Open((mode & 1) != 0)) {
            for (int i = 0; i < 40 && video.IsOpen(); ++i) {
                clock.Step(3);
                video.Update();
            }
        }
    }
    return 0;
}
