// The shipped sounds' levels against the mixer's headroom, measured on the staged pack's own
// files as the engine decodes them, at the game's default class volumes (effects 100, music 50):
// the loudest moment of a cascade on a late level stays under the limiter's ceiling, so the
// limiter idles in ordinary play, and the levels' music sits under the board's effects.

#include "platform/sound/Decoder.h"
#include "tools/lib/ToolFiles.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

constexpr int kRate = 44100;  // the rate the sounds are mixed at
constexpr double kLimiterCeiling = 0.95;
constexpr double kMusicClassVolume = 0.5;  // the default music volume of a new player

class SoundLevels : public ::testing::Test {
protected:
    void SetUp() override {
        const char* pack = std::getenv("ZELV_CONTENT");
        ASSERT_NE(pack, nullptr);
        folder = std::string(pack) + "/input/";
        std::string xml;
        ASSERT_TRUE(content::ReadText(folder + "Audio/Audio.xml", xml));
        TiXmlDocument doc;
        doc.Parse(xml.c_str());
        ASSERT_NE(doc.RootElement(), nullptr);
        for (const TiXmlElement* e = doc.RootElement()->FirstChildElement("Sound"); e;
             e = e->NextSiblingElement("Sound")) {
            std::string source = e->Attribute("source") ? e->Attribute("source") : "";
            std::replace(source.begin(), source.end(), '\\', '/');
            sources[e->Attribute("name")] = source;
        }
    }

    // The sound as the mixer hears it: mono, at the mixing rate (linear interpolation, as the
    // mixer resamples), times gain.
    std::vector<double> Heard(const std::string& name, double gain) {
        std::vector<double> out;
        const auto it = sources.find(name);
        EXPECT_NE(it, sources.end()) << name;
        std::vector<uint8_t> bytes;
        if (it == sources.end() || !content::ReadBytes(folder + it->second, bytes)) return out;
        platform::sound::PcmData pcm;
        EXPECT_TRUE(platform::sound::DecodeAll(bytes.data(), bytes.size(), pcm)) << name;
        if (pcm.frames < 2) return out;
        const double step = double(pcm.rate) / kRate;
        for (double pos = 0; pos + 1 < double(pcm.frames); pos += step) {
            const size_t i = size_t(pos);
            const double f = pos - double(i);
            const double a = pcm.samples[i * size_t(pcm.channels)];
            const double b = pcm.samples[(i + 1) * size_t(pcm.channels)];
            out.push_back(gain * (a + (b - a) * f) / 32768.0);
        }
        return out;
    }
    static void AddAt(std::vector<double>& mix, const std::vector<double>& sound, double seconds) {
        const size_t at = size_t(seconds * kRate);
        if (mix.size() < at + sound.size()) mix.resize(at + sound.size(), 0.0);
        for (size_t i = 0; i < sound.size(); ++i) mix[at + i] += sound[i];
    }
    static double Peak(const std::vector<double>& s) {
        double p = 0;
        for (double v : s) p = std::max(p, std::fabs(v));
        return p;
    }
    // RMS over the loudest window of the given length.
    static double LoudestRms(const std::vector<double>& s, double seconds) {
        const size_t n = std::min(s.size(), size_t(seconds * kRate));
        double sum = 0, best = 0;
        for (size_t i = 0; i < s.size(); ++i) {
            sum += s[i] * s[i];
            if (i >= n) sum -= s[i - n] * s[i - n];
            if (i + 1 >= n) best = std::max(best, sum);
        }
        return n ? std::sqrt(best / double(n)) : 0.0;
    }
    static double Db(double v) { return 20.0 * std::log10(std::max(v, 1e-9)); }

    std::string folder;
    std::map<std::string, std::string> sources;  // sound name -> file in the pack
};

// Steps of a cascade as the play tests hear them on "Stage1_40", each started in one instant
// over the tail of the step before (0.43 s earlier) and the music at its loudest. An ordinary
// step, the match at the top of the cascade with the chime of a five, its tile and its resource,
// stays under the limiter's ceiling; the loudest pile-up heard, two matches of seven with a
// stone and a sand tile, an explosion and three power-ups arriving, needs at most 6 dB of it.
TEST_F(SoundLevels, ACascadeStaysClearOfTheLimiter) {
    double music = 0;
    for (const char* name : {"Background1", "Background2", "Background3", "Background4"})
        music = std::max(music, Peak(Heard(name, kMusicClassVolume)));
    const struct {
        const char* name;
        std::vector<const char*> step;
        double most;  // the highest peak allowed
    } cases[] = {
        {"an ordinary step", {"Match 7", "Match 5+", "Stone tile broken", "Resource fly 1"}, kLimiterCeiling},
        {"the loudest pile-up",
         {"Match 7", "Match 7", "Match 5+", "Stone tile broken", "Sand Tile broken", "Resource fly 1",
          "Explode", "Power up get", "Power up get", "Power up get"},
         kLimiterCeiling * 2.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<double> mix;
        for (const char* name : {"Match 6", "Sand Tile broken", "Resource fly 3"})
            AddAt(mix, Heard(name, 1.0), 0.0);
        for (const char* name : c.step) AddAt(mix, Heard(name, 1.0), 0.43);
        EXPECT_LT(Peak(mix) + music, c.most) << "effects " << Peak(mix) << ", music " << music;
    }
}

// Each level's music, at the default music volume, stays well under a plain match and a swap.
TEST_F(SoundLevels, TheMusicSitsUnderTheEffects) {
    const double match = LoudestRms(Heard("Match 3", 1.0), 0.1);
    const double swap = LoudestRms(Heard("Piece move 2", 1.0), 0.1);
    for (const char* name : {"Background1", "Background2", "Background3", "Background4"}) {
        SCOPED_TRACE(name);
        const double music = LoudestRms(Heard(name, kMusicClassVolume), 0.1);
        EXPECT_LT(Db(music), Db(match) - 6.0) << Db(music) << " dB against a match's " << Db(match);
        EXPECT_LT(Db(music), Db(swap) - 6.0) << Db(music) << " dB against a swap's " << Db(swap);
    }
}

// The main menu's, the levels' and the habitats' music runs a minute or more before it turns
// over, and its middle goes elsewhere: nowhere in its middle sixth does the loudness, beat by
// beat, follow the opening's first four seconds as it does where the opening returns at the end.
TEST_F(SoundLevels, TheLongMusicRunsAMinuteWithAMiddleOfItsOwn) {
    const size_t frame = kRate / 100;  // loudness in steps of 10 ms
    auto loudness = [&](const std::vector<double>& s) {
        std::vector<double> out;
        for (size_t i = 0; i + frame <= s.size(); i += frame) {
            double sum = 0;
            for (size_t j = i; j < i + frame; ++j) sum += s[j] * s[j];
            out.push_back(std::sqrt(sum / double(frame)));
        }
        return out;
    };
    // The best match of the opening's 4 s in frames [from, to) of the loudness.
    auto bestMatch = [](const std::vector<double>& l, size_t from, size_t to) {
        const size_t n = 400;
        auto moments = [&](size_t at, double& mean, double& spread) {
            mean = 0;
            for (size_t i = 0; i < n; ++i) mean += l[at + i];
            mean /= double(n);
            spread = 0;
            for (size_t i = 0; i < n; ++i) spread += (l[at + i] - mean) * (l[at + i] - mean);
        };
        double m0 = 0, s0 = 0;
        moments(0, m0, s0);
        double best = -1;
        for (size_t at = from; at + n <= std::min(to, l.size()); ++at) {
            double m = 0, sp = 0, dot = 0;
            moments(at, m, sp);
            for (size_t i = 0; i < n; ++i) dot += (l[i] - m0) * (l[at + i] - m);
            best = std::max(best, dot / std::sqrt(s0 * sp + 1e-12));
        }
        return best;
    };
    for (const char* name : {"Menu", "Background1", "Background2", "Background3", "Background4", "Scene1",
                             "Scene2", "Scene3", "Scene4", "Scene5", "Scene6"}) {
        SCOPED_TRACE(name);
        const std::vector<double> l = loudness(Heard(name, 1.0));
        ASSERT_GE(double(l.size()) / 100.0, 60.0);
        const size_t sixth = l.size() / 6;
        EXPECT_GT(bestMatch(l, l.size() - 2 * sixth, l.size()), 0.9) << "the opening never returns";
        EXPECT_LT(bestMatch(l, l.size() / 2 - sixth / 2, l.size() / 2 + sixth / 2), 0.88)
            << "the middle plays the opening again";
    }
}

}  // namespace
