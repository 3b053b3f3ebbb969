#include "tools/lib/SoundSynth.h"

#include "tools/lib/OggVorbisEncode.h"

#include <algorithm>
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

std::vector<float> Music(const SoundSpec& spec) {
    const float beat = 60.0f / std::max(30.0f, spec.tempo);
    const int bars = std::max(2, int(std::lround(spec.length / (4 * beat))));
    std::vector<float> out(size_t(bars * 4 * beat * kSampleRate), 0.0f);
    static const int kProgression[4][3] = {{0, 4, 7}, {7, 11, 14}, {9, 12, 16}, {5, 9, 12}};
    static const int kPentatonic[5] = {0, 2, 4, 7, 9};
    Rng rng{spec.seed * 2654435761u + 1};
    for (int bar = 0; bar < bars; ++bar) {
        const int* chord = kProgression[bar % 4];
        const size_t barStart = size_t(bar * 4 * beat * kSampleRate);
        for (int k = 0; k < 3; ++k)  // pad: a soft, long chord
            AddNote(out, barStart, Midi(spec.root + chord[k]), 4 * beat * 1.5f, 0.18f, 0.6f, true, 2);
        for (int b = 0; b < 4; ++b)  // bass on every beat
            AddNote(out, barStart + size_t(b * beat * kSampleRate),
                    Midi(spec.root - 12 + chord[b % 2 ? 2 : 0]), beat, 0.35f, 4.0f, true, 2);
        for (int e = 0; e < 8; ++e) {  // melody in eighths, some rests
            if (rng.Next() < -0.4f) continue;
            const int degree = int((rng.Next() + 1.0f) * 2.5f) % 5;
            AddNote(out, barStart + size_t(e * beat * 0.5f * kSampleRate),
                    Midi(spec.root + 12 + kPentatonic[degree] + (chord[0] > 6 ? 0 : 0)), beat * 1.5f, 0.25f,
                    3.0f, true, 3);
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
