// Files that are not whole videos: missing, truncated, damaged, not Theora, or claiming
// pictures beyond the size limit. Each fails or ends cleanly.

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/video/TheoraVideo.h"
#include "tests/engine/video/VideoTestSupport.h"

namespace {

using namespace ZelvEngine;
using namespace ZelvTest;

const std::vector<Yuv> kGreys = {{40, 128, 128}, {120, 128, 128}, {200, 128, 128}};

void PutBE(std::string& s, size_t at, uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) s[at + i] = static_cast<char>(value >> (8 * (bytes - 1 - i)));
}

// Offset just past the first `pages` Ogg pages.
size_t PageEnd(const std::string& file, int pages) {
    size_t at = 0;
    for (int p = 0; p < pages && at + 27 <= file.size(); ++p) {
        const uint8_t segments = static_cast<uint8_t>(file[at + 26]);
        size_t body = 0;
        for (uint8_t i = 0; i < segments; ++i) body += static_cast<uint8_t>(file[at + 27 + i]);
        at += 27 + segments + body;
    }
    return at;
}

class VideoDamage : public VideoFixture {
protected:
    bool Play(IImageSource& video) {
        clock.Step(7);
        return video.Update();
    }
    // Plays until the video closes (at most `limit` updates); the number of frames made.
    int PlayOut(IImageSource& video, int limit = 50) {
        int frames = 0;
        for (int i = 0; i < limit && video.IsOpen(); ++i) frames += Play(video);
        return frames;
    }
};

TEST_F(VideoDamage, FilesThatDoNotOpen) {
    const std::string good = WriteTheoraClip(SolidClip(kGreys, 3));
    ASSERT_GT(PageEnd(good, 3), PageEnd(good, 1));
    auto patched = [](std::function<void(std::string&)> patch) {
        TheoraClipParams params = SolidClip(kGreys, 3);
        params.patchIdentification = std::move(patch);
        return WriteTheoraClip(params);
    };
    struct Case {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty file", ""},
        {"not an Ogg file", std::string(5000, 'x')},
        {"cut inside the first page", good.substr(0, 20)},
        {"only the first page", good.substr(0, PageEnd(good, 1))},
        {"cut inside the headers", good.substr(0, PageEnd(good, 2) + 10)},
        {"headers without the setup", good.substr(0, PageEnd(good, 2))},
        {"first packet not Theora", patched([](std::string& h) { h[3] = 'X'; })},
        {"giant coded frame", patched([](std::string& h) {
             PutBE(h, 10, 0x1000, 2);  // 65536 pixels wide
             PutBE(h, 12, 0x1000, 2);
             PutBE(h, 14, 0x10000, 3);
             PutBE(h, 17, 0x10000, 3);
         })},
        {"no frame rate", patched([](std::string& h) { PutBE(h, 22, 0, 4); })},
        {"no frame-rate denominator", patched([](std::string& h) { PutBE(h, 26, 0, 4); })},
    };
    for (const Case& c : cases) {
        Add(u"bad.ogv", c.bytes);
        FakeVideoImage image(32, 32, 0x12345678u);
        aTheoraVideo video(&image, u"bad.ogv", false);
        EXPECT_FALSE(video.Open(false)) << c.name;
        EXPECT_FALSE(video.IsOpen()) << c.name;
        EXPECT_EQ(video.GetWidth(), 0u) << c.name;
        EXPECT_FALSE(Play(video)) << c.name;
        EXPECT_EQ(image.writes, 0) << c.name;
        EXPECT_FALSE(video.Open(true)) << c.name << " (looping)";
    }
    aTheoraVideo missing(nullptr, u"nowhere.ogv", false);
    EXPECT_FALSE(missing.Open(false));
}

TEST_F(VideoDamage, SizeLimitIsTheLargestTexture) {
    Add(u"clip.ogv", WriteTheoraClip(SolidClip(kGreys, 3)));
    aTheoraVideo video(nullptr, u"clip.ogv", false);
    video.SetLimits(ImageLimits{16});
    EXPECT_FALSE(video.Open(false));
    video.SetLimits(ImageLimits{32});
    EXPECT_TRUE(video.Open(false));
}

TEST_F(VideoDamage, TheoraStreamAfterAnotherStream) {
    // Another logical stream begins first, as an audio track would.
    const std::string other = OggWrap({std::string("\x01vorbis-like header", 20)}, 77, 1);
    Add(u"muxed.ogv", other + WriteTheoraClip(SolidClip(kGreys, 3), 5));
    FakeVideoImage image(32, 32, 0);
    aTheoraVideo video(&image, u"muxed.ogv", false);
    ASSERT_TRUE(video.Open(false));
    EXPECT_EQ(PlayOut(video), 3);
}

TEST_F(VideoDamage, TruncatedDataPlaysWhatIsThereThenEnds) {
    const std::string good = WriteTheoraClip(SolidClip(kGreys, 12));
    const size_t headers = PageEnd(good, 3);
    for (size_t cut : {headers, headers + 1, headers + (good.size() - headers) / 2, good.size() - 3}) {
        SCOPED_TRACE(cut);
        Add(u"cut.ogv", good.substr(0, cut));
        FakeVideoImage image(32, 32, 0);
        aTheoraVideo video(&image, u"cut.ogv", false);
        ASSERT_TRUE(video.Open(false));
        const int frames = PlayOut(video);
        EXPECT_LT(frames, 12);
        EXPECT_FALSE(video.IsOpen());
        EXPECT_EQ(image.writes, frames);
    }
}

TEST_F(VideoDamage, LoopingClipWithoutFramesCloses) {
    const std::string good = WriteTheoraClip(SolidClip(kGreys, 3));
    Add(u"headers.ogv", good.substr(0, PageEnd(good, 3)));
    aTheoraVideo video(nullptr, u"headers.ogv", false);
    ASSERT_TRUE(video.Open(true));
    EXPECT_FALSE(Play(video));
    EXPECT_FALSE(video.IsOpen());
}

TEST_F(VideoDamage, DamagedDataNeverCrashes) {
    TheoraClipParams params;
    params.frames = 10;
    params.fpsNumerator = 10;
    params.pixel = [](uint32_t f, int x, int y) {
        return Yuv{static_cast<uint8_t>(16 + (x * 7 + y * 3 + f * 11) % 200), static_cast<uint8_t>(x * 8),
                   static_cast<uint8_t>(255 - y * 8)};
    };
    const std::vector<std::string> packets = EncodeTheoraPackets(params);
    ASSERT_EQ(packets.size(), 13u);
    const std::string file = OggWrap(packets);
    const size_t headers = PageEnd(file, 3);

    // Bytes changed under the page checksums: libogg drops the pages.
    for (size_t step : {7u, 31u, 101u}) {
        std::string bytes = file;
        for (size_t at = headers; at < bytes.size(); at += step)
            bytes[at] = static_cast<char>(bytes[at] ^ 0x5A);
        Add(u"damaged.ogv", bytes);
        aTheoraVideo video(nullptr, u"damaged.ogv", false);
        ASSERT_TRUE(video.Open(false));
        EXPECT_LE(PlayOut(video), 10);
        EXPECT_FALSE(video.IsOpen());
    }
    // Damaged frame packets in valid pages: the decoder sees them.
    for (uint32_t seed : {1u, 2u, 3u}) {
        std::vector<std::string> bad = packets;
        uint32_t r = seed;
        for (size_t i = 3; i < bad.size(); ++i) {
            for (size_t j = 0; j < bad[i].size(); j += 1 + (r % 5)) {
                r = r * 1103515245u + 12345u;
                bad[i][j] = static_cast<char>(r >> 16);
            }
            if (i % 4 == 0) bad[i].resize(bad[i].size() / 3);
        }
        Add(u"damaged.ogv", OggWrap(bad));
        FakeVideoImage image(32, 32, 0);
        aTheoraVideo video(&image, u"damaged.ogv", true);
        ASSERT_TRUE(video.Open(true));
        for (int i = 0; i < 25; ++i) Play(video);
        EXPECT_TRUE(video.IsOpen()) << "a looping video goes on past bad frames";
    }
}

}  // namespace
