#include "tools/lib/SoundSynth.h"

#include "tools/lib/OggVorbisEncode.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace content {
namespace {

constexpr float kTwoPi = 6.2831853f;

float Midi(int note) { return 440.0f * std::pow(2.0f, float(note - 69) / 12.0f); }

struct Rng {
    uint32_t s;
    float Next() {  // -1..1
        s = s * 1664525u + 1013904223u;
        return float((s >> 8) & 0xFFFF) / 32768.0f - 1.0f;
    }
};

// A bell-like note added at start into out (wrapping round when wrap is set).
void AddNote(std::vector<float>& out, size_t start, float freq, float seconds, float gain, float decay,
             bool wrap, int partials = 3) {
    const size_t n = size_t(seconds * kSampleRate);
    for (size_t i = 0; i < n; ++i) {
        const float t = float(i) / kSampleRate;
        const float attack = std::min(1.0f, t * 200.0f);
        const float env = attack * std::exp(-decay * t);
        float v = 0;
        for (int p = 1; p <= partials; ++p) v += std::sin(kTwoPi * freq * p * t) / float(p * p);
        size_t k = start + i;
        if (k >= out.size()) {
            if (!wrap || out.empty()) break;
            k %= out.size();
        }
        out[k] += gain * env * v;
    }
}

void Normalise(std::vector<float>& s, float peak) {
    float m = 0;
    for (float v : s) m = std::max(m, std::fabs(v));
    if (m > 0)
        for (float& v : s) v *= peak / m;
}

// Short fades at both ends so that no sound starts or stops with a click.
void Fade(std::vector<float>& s) {
    const size_t n = std::min<size_t>(s.size() / 2, kSampleRate / 200);
    for (size_t i = 0; i < n; ++i) {
        const float g = float(i) / float(n);
        s[i] *= g;
        s[s.size() - 1 - i] *= g;
    }
}

// The chords of each kind of phrase (steps over the root): A I V vi IV at home; B the same a
// fourth lower, in the key of V; C a fourth higher, in the key of IV, before the return home.
constexpr int kKeys[3] = {0, -5, 5};
constexpr int kChords[4][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
constexpr int kPentatonic[5] = {0, 2, 4, 7, 9};

// A tune of two bars in eighths: -1 a rest, else a degree of the pentatonic scale over two
// octaves, walked in small steps so that it sings rather than jumps.
using Tune = std::array<int, 16>;
Tune MakeTune(Rng& rng, int from) {
    Tune t{};
    int degree = from;
    for (int& slot : t) {
        if (rng.Next() < -0.45f) {
            slot = -1;
            continue;
        }
        degree = std::clamp(degree + int(std::lround(rng.Next() * 2.0f)), 0, 9);
        slot = degree;
    }
    t[15] = -1;  // a breath at the end of the phrase
    return t;
}

float TuneNote(const SoundSpec& spec, int key, int degree) {
    return Midi(spec.root + key + 12 + kPentatonic[degree % 5] + 12 * (degree / 5));
}

// A loop of phrases of four bars: two on the opening tune, then, when the loop is long enough,
// a middle that goes elsewhere (B: in the key of V, a tune of its own in quarters over a slower
// bass; C: in the key of IV, a quiet passage of broken chords over long bass notes), and the
// opening tune once more to lead back into the start. The tails wrap round, so the loop is
// seamless.
std::vector<float> Music(const SoundSpec& spec) {
    const float beat = 60.0f / std::max(30.0f, spec.tempo);
    const int bars = std::max(2, int(std::lround(spec.length / (4 * beat))));
    std::vector<float> out(size_t(bars * 4 * beat * kSampleRate), 0.0f);
    Rng rng{spec.seed * 2654435761u + 1};
    const Tune a = MakeTune(rng, 4), b = MakeTune(rng, 6);
    Tune a2 = a;  // the answer: the same first bar, a second of its own
    const Tune answer = MakeTune(rng, a[7] >= 0 ? a[7] : 4);
    std::copy(answer.begin() + 8, answer.end(), a2.begin() + 8);
    const int phrases = (bars + 3) / 4;
    static const char kMiddle[4] = {'B', 'C', 'b', 'c'};  // lower case: the tune varied
    auto kindOf = [&](int phrase) {
        if (phrase == 0 || phrases < 3) return phrase % 2 ? 'a' : 'A';
        if (phrase == 1) return 'a';
        if (phrase == phrases - 1) return 'A';
        return kMiddle[(phrase - 2) % 4];
    };
    for (int bar = 0; bar < bars; ++bar) {
        const char kind = kindOf(bar / 4);
        const int section = kind == 'B' || kind == 'b' ? 1 : kind == 'C' || kind == 'c' ? 2 : 0;
        const int key = kKeys[section];
        int chord[3];
        for (int k = 0; k < 3; ++k) chord[k] = key + kChords[bar % 4][k];
        const size_t barStart = size_t(bar * 4 * beat * kSampleRate);
        auto at = [&](float beats) { return barStart + size_t(beats * beat * kSampleRate); };
        const float padGain = section == 2 ? 0.24f : 0.18f;
        for (int k = 0; k < 3; ++k)  // pad: a soft, long chord
            AddNote(out, barStart, Midi(spec.root + chord[k]), 4 * beat * 1.5f, padGain, 0.6f, true, 2);
        if (section == 0) {
            for (int q = 0; q < 4; ++q)  // bass on every beat
                AddNote(out, at(float(q)), Midi(spec.root - 12 + chord[q % 2 ? 2 : 0]), beat, 0.35f, 4.0f,
                        true, 2);
        } else if (section == 1) {
            for (int q = 0; q < 4; q += 2)  // bass on the first and third beats
                AddNote(out, at(float(q)), Midi(spec.root - 12 + chord[q ? 2 : 0]), 2 * beat, 0.35f, 2.0f,
                        true, 2);
        } else {
            AddNote(out, barStart, Midi(spec.root - 12 + chord[0]), 4 * beat, 0.3f, 0.9f, true, 2);
        }
        const Tune& tune = kind == 'A' ? a : kind == 'a' ? a2 : b;
        const int half = (bar % 2) * 8;
        if (section == 0) {
            for (int e = 0; e < 8; ++e)  // the tune in eighths
                if (tune[size_t(half + e)] >= 0)
                    AddNote(out, at(e * 0.5f), TuneNote(spec, 0, tune[size_t(half + e)]), beat * 1.5f, 0.25f,
                            3.0f, true, 3);
        } else if (section == 1) {
            const int lift = kind == 'b' ? 1 : 0;
            for (int q = 0; q < 4; ++q)  // a tune of its own, in quarters
                if (tune[size_t(half + 2 * q)] >= 0)
                    AddNote(out, at(float(q)),
                            TuneNote(spec, key, std::min(9, tune[size_t(half + 2 * q)] + lift)), beat * 2.0f,
                            0.25f, 1.8f, true, 3);
        } else {
            for (int e = 0; e < 8; ++e) {  // broken chords, rising then falling
                const int k = kind == 'c' ? (e < 4 ? 3 - e % 4 : e % 4) : (e < 4 ? e : 7 - e);
                const int note = spec.root + 12 + chord[k % 3] + (k == 3 ? 12 : 0);
                AddNote(out, at(e * 0.5f), Midi(note), beat * 2.0f, 0.14f, 2.0f, true, 2);
            }
        }
    }
    Normalise(out, spec.volume);
    return out;
}

}  // namespace

std::vector<float> Synthesize(const SoundSpec& spec) {
    if (spec.voice == "music") return Music(spec);
    std::vector<float> out(size_t(std::clamp(spec.length, 0.02f, 120.0f) * kSampleRate), 0.0f);
    if (spec.voice == "chime") {
        for (size_t i = 0; i < spec.notes.size(); ++i)
            AddNote(out, size_t(float(i) * spec.step * kSampleRate), Midi(spec.notes[i]), spec.length, 1.0f,
                    spec.decay, false);
    } else if (spec.voice == "noise") {
        // One-pole lowpass, then the lowpassed signal minus its own lowpass at the highpass
        // corner: a band of noise that decays.
        Rng rng{spec.seed};
        const float a = 1.0f - std::exp(-kTwoPi * spec.lowpass / kSampleRate);
        const float b = 1.0f - std::exp(-kTwoPi * spec.highpass / kSampleRate);
        float lp = 0, hp = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const float t = float(i) / kSampleRate;
            lp += a * (rng.Next() - lp);
            hp += b * (lp - hp);
            out[i] = (lp - hp) * std::min(1.0f, t * 300.0f) * std::exp(-spec.decay * t);
        }
    } else {  // tone
        float phase = 0;
        for (size_t i = 0; i < out.size(); ++i) {
            const float t = float(i) / kSampleRate;
            const float u = t / spec.length;
            const float f = spec.f0 * std::pow(spec.f1 / spec.f0, u);
            phase += kTwoPi * f / kSampleRate;
            const float env = std::min(1.0f, t * 400.0f) * std::exp(-spec.decay * t);
            out[i] = env * (std::sin(phase) + 0.3f * std::sin(2 * phase) + 0.1f * std::sin(3 * phase));
        }
    }
    Normalise(out, spec.volume);
    Fade(out);
    return out;
}

std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, float quality) {
    return EncodeOggVorbis(samples, 1, kSampleRate, quality);
}

}  // namespace content
