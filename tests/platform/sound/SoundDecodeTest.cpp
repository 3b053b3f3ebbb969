// WAV and Ogg Vorbis decoding (multichannel and chained files too), and the refusal of
// damaged files.

#include "platform/sound/Decoder.h"
#include "platform/sound/Sound.h"

#include "OggEncode.h"
#include "support/WavFile.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace ps = platform::sound;

namespace {

const uint8_t* Bytes(const std::string& s) { return reinterpret_cast<const uint8_t*>(s.data()); }

void SetLe32(std::string& s, size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) s[at + i] = char((v >> (8 * i)) & 0xFF);
}

TEST(SoundDecodeTest, DamagedWavFilesAreRefused) {
    const std::string good = ZelvTest::MakeWav({1, 2, 3, 4, 5, 6});
    ps::PcmData pcm;
    ASSERT_TRUE(ps::DecodeAll(Bytes(good), good.size(), pcm));
    EXPECT_EQ(pcm.frames, 6u);

    struct Case {
        const char* name;
        std::string file;
    };
    std::vector<Case> cases;
    {
        std::string s = good;  // data chunk claims more bytes than follow
        SetLe32(s, 40, 0x7FFFFFF0);
        cases.push_back({"data size past the end", s});
    }
    {
        std::string s = good;  // RIFF size past the end
        SetLe32(s, 4, 0xFFFFFFF0);
        cases.push_back({"riff size past the end", s});
    }
    cases.push_back({"cut inside the data", good.substr(0, good.size() - 3)});
    {
        std::string s = good;
        s[20] = 3;  // float samples
        cases.push_back({"not PCM", s});
    }
    {
        std::string s = good;
        s[34] = 24;  // 24-bit
        cases.push_back({"24 bits", s});
    }
    {
        std::string s = good;
        s[22] = 0;  // no channels
        cases.push_back({"zero channels", s});
    }
    {
        std::string s = good;
        SetLe32(s, 24, 0);  // rate 0
        cases.push_back({"zero rate", s});
    }
    {
        std::string s = good;
        std::memcpy(&s[36], "junk", 4);  // no data chunk at all
        cases.push_back({"no data chunk", s});
    }
    cases.push_back({"header only", good.substr(0, 12)});
    cases.push_back({"not a sound", std::string("hello, this is not a sound file")});

    ps::System* system = nullptr;
    ps::System::Create(&system);
    system->SetOutput(ps::OutputType::kMemory);
    system->Init(4, 0, nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(ps::DecodeAll(Bytes(c.file), c.file.size(), pcm));
        ps::Sound* s = reinterpret_cast<ps::Sound*>(1);
        EXPECT_EQ(system->CreateSound(c.file.data(), uint32_t(c.file.size()), ps::kModeOpenMemory, &s),
                  ps::kErrFormat);
        EXPECT_EQ(s, nullptr);
        EXPECT_EQ(system->CreateSound(c.file.data(), uint32_t(c.file.size()),
                                      ps::kModeOpenMemory | ps::kModeCreateStream, &s),
                  ps::kErrFormat);
    }
    system->Release();
}

TEST(SoundDecodeTest, OddSizedChunksAndExtraChunksAreSkipped) {
    std::string wav = ZelvTest::MakeWav({100, 200, 300});
    // Insert a 3-byte "LIST" chunk (padded to 4) before "data".
    std::string extra = "LIST";
    ZelvTest::PutLe(extra, 3, 4);
    extra += std::string("abc\0", 4);
    wav.insert(36, extra);
    SetLe32(wav, 4, uint32_t(wav.size() - 8));
    ps::PcmData pcm;
    ASSERT_TRUE(ps::DecodeAll(Bytes(wav), wav.size(), pcm));
    ASSERT_EQ(pcm.frames, 3u);
    EXPECT_EQ(pcm.samples[2], 300);
}

TEST(SoundDecodeTest, OggVorbisDecodesAsSampleAndAsStream) {
    const int rate = 22050;
    const std::string ogg = ZelvTest::EncodeOgg(ZelvTest::Sine(rate / 2, 2, rate, 441.0, 0.5f), 2, rate);
    ASSERT_GT(ogg.size(), 100u);

    ps::PcmData pcm;
    ASSERT_TRUE(ps::DecodeAll(Bytes(ogg), ogg.size(), pcm));
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.rate, rate);
    EXPECT_EQ(pcm.frames, uint64_t(rate / 2));
    int16_t peak = 0;
    for (int16_t s : pcm.samples) peak = std::max<int16_t>(peak, int16_t(std::abs(s)));
    EXPECT_NEAR(peak, 16384, 1500);

    ps::System* system = nullptr;
    ps::System::Create(&system);
    system->SetOutput(ps::OutputType::kMemory);
    system->SetSoftwareFormat(rate);
    ASSERT_EQ(system->Init(4, 0, nullptr), ps::kOk);
    ps::Sound* sample = nullptr;
    ps::Sound* stream = nullptr;
    ASSERT_EQ(system->CreateSound(ogg.data(), uint32_t(ogg.size()), ps::kModeOpenMemory, &sample), ps::kOk);
    ASSERT_EQ(system->CreateSound(ogg.data(), uint32_t(ogg.size()),
                                  ps::kModeOpenMemory | ps::kModeCreateStream, &stream),
              ps::kOk);
    bool isStream = true;
    uint64_t frames = 0;
    ps::sound::GetFormat(sample, nullptr, nullptr, &frames, &isStream);
    EXPECT_FALSE(isStream);
    EXPECT_EQ(frames, uint64_t(rate / 2));
    ps::sound::GetFormat(stream, nullptr, nullptr, nullptr, &isStream);
    EXPECT_TRUE(isStream);

    // The stream decodes on the mixer side to the same frames as the sample.
    auto render = [&](ps::Sound* s) {
        ps::Channel* ch = nullptr;
        EXPECT_EQ(system->PlaySound(ps::kChannelFree, s, false, &ch), ps::kOk);
        system->Update();
        std::vector<int16_t> out(size_t(rate) * 2);
        system->MixToMemory(out.data(), uint32_t(rate));
        system->Update();
        return out;
    };
    const std::vector<int16_t> a = render(sample);
    const std::vector<int16_t> b = render(stream);
    EXPECT_EQ(a, b);
    EXPECT_TRUE(std::equal(pcm.samples.begin(), pcm.samples.end(), a.begin()));
    EXPECT_EQ(a[size_t(rate / 2) * 2 + 10], 0);  // silent after its end

    // A looping stream rewinds its decoder: the second pass repeats the first.
    ps::Channel* ch = nullptr;
    ASSERT_EQ(system->PlaySound(ps::kChannelFree, stream, false, &ch), ps::kOk);
    ps::channel::SetLoopCount(ch, 1);
    system->Update();
    std::vector<int16_t> twice(size_t(rate) * 2 + 200);
    system->MixToMemory(twice.data(), uint32_t(rate) + 100);
    const size_t pass = size_t(rate / 2) * 2;
    EXPECT_TRUE(std::equal(twice.begin(), twice.begin() + pass, twice.begin() + pass));
    EXPECT_EQ(twice[2 * pass + 10], 0);
    system->Release();
}

TEST(SoundDecodeTest, ChannelsBeyondTwoAreDropped) {
    const std::string wav = ZelvTest::MakeWav({1, 2, 3, 4, 5, 6, 7, 8}, 4);
    ps::PcmData pcm;
    ASSERT_TRUE(ps::DecodeAll(Bytes(wav), wav.size(), pcm));
    EXPECT_EQ(pcm.channels, 2);
    EXPECT_EQ(pcm.samples, (std::vector<int16_t>{1, 2, 5, 6}));
    const std::string nine = ZelvTest::MakeWav(std::vector<int16_t>(9), 9);
    EXPECT_FALSE(ps::DecodeAll(Bytes(nine), nine.size(), pcm));
}

double Rms(const ps::PcmData& pcm, int channel) {
    double sum = 0;
    for (uint64_t f = 0; f < pcm.frames; ++f) {
        const double v = pcm.samples[f * size_t(pcm.channels) + size_t(channel)];
        sum += v * v;
    }
    return pcm.frames ? std::sqrt(sum / double(pcm.frames)) : 0.0;
}

// Each channel of an Ogg Vorbis file of three to eight channels lands where the Vorbis order
// puts it: fronts on their side, surrounds and rears on theirs at -3 dB, centres on both at
// -3 dB, the LFE nowhere; each side is scaled by the sum of its weights.
TEST(SoundDecodeTest, MultichannelOggIsMixedDownByTheVorbisOrder) {
    const int rate = 22050;
    const size_t frames = rate / 4;
    const double h = std::sqrt(0.5);
    // Per channel count: where each channel goes (L, R at full weight, l, r at -3 dB, B both at
    // -3 dB, - nowhere) and each side's sum of weights.
    const struct {
        int channels;
        const char* places;
        double sum;
    } layouts[] = {
        {3, "LBR", 1 + h},        {4, "LRlr", 1 + h},        {5, "LBRlr", 1 + 2 * h},
        {6, "LBRlr-", 1 + 2 * h}, {7, "LBRlrB-", 1 + 3 * h}, {8, "LBRlrlr-", 1 + 3 * h},
    };
    const double amplitude = 0.6;
    const double sineRms = amplitude * 32768 / std::sqrt(2.0);
    for (const auto& layout : layouts) {
        for (int c = 0; c < layout.channels; ++c) {
            const char place = layout.places[c];
            SCOPED_TRACE(std::to_string(layout.channels) + " channels, channel " + std::to_string(c));
            std::vector<float> samples(frames * size_t(layout.channels), 0.0f);
            const std::vector<float> sine = ZelvTest::Sine(frames, 1, rate, 440.0, float(amplitude));
            for (size_t f = 0; f < frames; ++f) samples[f * size_t(layout.channels) + size_t(c)] = sine[f];
            const std::string ogg = ZelvTest::EncodeOgg(samples, layout.channels, rate);
            ASSERT_FALSE(ogg.empty());
            ps::PcmData pcm;
            ASSERT_TRUE(ps::DecodeAll(Bytes(ogg), ogg.size(), pcm));
            ASSERT_EQ(pcm.channels, 2);
            ASSERT_EQ(pcm.frames, frames);
            const double weight = place == 'L' || place == 'R' ? 1.0 : h;
            const double expected = sineRms * weight / layout.sum;
            for (int side = 0; side < 2; ++side) {
                const char own = side == 0 ? 'L' : 'R';
                const bool here = place == 'B' || place == own || place == own + ('a' - 'A');
                if (here)
                    EXPECT_NEAR(Rms(pcm, side), expected, expected * 0.1) << "side " << side;
                else
                    EXPECT_LT(Rms(pcm, side), sineRms * 0.01) << "side " << side;
            }
        }
    }
}

// A chain plays its links while they keep the first one's rate and channels: a link that
// changes them ends the sound there, as a sample and as a stream, with the first link's data.
TEST(SoundDecodeTest, ChainedOggPlaysTheLinksThatKeepTheFirstLinksLayout) {
    const std::string first =
        ZelvTest::EncodeOgg(ZelvTest::Sine(5000, 1, 22050, 300.0, 0.5f), 1, 22050, 0.4f, 1);
    const std::string sameLayout =
        ZelvTest::EncodeOgg(ZelvTest::Sine(3000, 1, 22050, 600.0, 0.5f), 1, 22050, 0.4f, 2);
    const std::string otherRate =
        ZelvTest::EncodeOgg(ZelvTest::Sine(4000, 1, 44100, 600.0, 0.5f), 1, 44100, 0.4f, 2);
    const std::string stereo =
        ZelvTest::EncodeOgg(ZelvTest::Sine(3000, 2, 22050, 600.0, 0.5f), 2, 22050, 0.4f, 2);
    ps::PcmData a, b;
    ASSERT_TRUE(ps::DecodeAll(Bytes(first), first.size(), a));
    ASSERT_TRUE(ps::DecodeAll(Bytes(sameLayout), sameLayout.size(), b));
    ASSERT_EQ(a.frames, 5000u);

    for (const std::string* second : {&otherRate, &stereo}) {
        SCOPED_TRACE(second == &otherRate ? "a link at another rate" : "a stereo link");
        const std::string chain = first + *second;
        ps::PcmData pcm;
        ASSERT_TRUE(ps::DecodeAll(Bytes(chain), chain.size(), pcm));
        EXPECT_EQ(pcm.rate, 22050);
        EXPECT_EQ(pcm.channels, 1);
        EXPECT_EQ(pcm.samples, a.samples);

        std::unique_ptr<ps::Decoder> stream = ps::OpenDecoder(Bytes(chain), chain.size());
        ASSERT_NE(stream, nullptr);
        EXPECT_EQ(stream->DeclaredFrames(), 5000u);
        for (int pass = 0; pass < 2; ++pass) {  // to the link's end, and again after a rewind
            std::vector<int16_t> read(8000);
            int64_t got = 0, n = 0;
            while ((n = stream->Read(read.data() + got, uint32_t(read.size() - size_t(got)))) > 0) got += n;
            EXPECT_EQ(n, 0);
            read.resize(size_t(got));
            EXPECT_EQ(read, a.samples) << "pass " << pass;
            EXPECT_TRUE(stream->Seek(0));
        }
        EXPECT_FALSE(stream->Seek(6000)) << "past the played link";
    }

    // Links of one layout play one after the other.
    const std::string chain = first + sameLayout;
    ps::PcmData pcm;
    ASSERT_TRUE(ps::DecodeAll(Bytes(chain), chain.size(), pcm));
    std::vector<int16_t> both = a.samples;
    both.insert(both.end(), b.samples.begin(), b.samples.end());
    EXPECT_EQ(pcm.samples, both);
}

TEST(SoundDecodeTest, DamagedOggFilesAreRefused) {
    const std::string ogg = ZelvTest::EncodeOgg(ZelvTest::Sine(4000, 1, 8000, 200.0, 0.5f), 1, 8000);
    ASSERT_FALSE(ogg.empty());
    ps::PcmData pcm;
    for (size_t cut : {size_t(4), size_t(30), size_t(60), ogg.size() / 8}) {
        SCOPED_TRACE(cut);
        EXPECT_FALSE(ps::DecodeAll(Bytes(ogg), cut, pcm));
    }
    std::string garbled = ogg;
    for (size_t i = 28; i < 80 && i < garbled.size(); ++i) garbled[i] = char(garbled[i] ^ 0x5A);
    EXPECT_FALSE(ps::DecodeAll(Bytes(garbled), garbled.size(), pcm));
}

}  // namespace
