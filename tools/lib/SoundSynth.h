#pragma once
// The sounds of the content pack, synthesised from short descriptions (content/sounds/
// sounds.xml) and encoded as Ogg Vorbis. Voices:
//   tone   a sine sweep from f0 to f1 Hz with a few partials (moves, clicks, alerts)
//   chime  bell notes (MIDI numbers) one after the other, step seconds apart (matches, wins)
//   noise  a filtered noise burst, lowpass and highpass in Hz (sand, stone, explosions)
//   music  a loop of four-bar phrases: pad, bass and a pentatonic tune on the opening
//          progression, a middle on two others when it is long enough, the opening again
//          at the end; its tails wrap round to the start, so the loop is seamless
// Every parameter has a default; the seed makes the same description give the same sound.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace content {

constexpr int kSampleRate = 22050;

struct SoundSpec {
    std::string voice = "tone";
    float length = 0.3f;  // seconds (music: rounded to whole bars)
    float volume = 0.8f;  // peak, 0..1
    float f0 = 440, f1 = 440;
    float decay = 6.0f;  // 1/s of the exponential decay
    std::vector<int> notes;
    float step = 0.08f;
    float lowpass = 4000, highpass = 200;
    float tempo = 96;  // music: beats per minute
    int root = 57;     // music: MIDI root note
    uint32_t seed = 1;
};

std::vector<float> Synthesize(const SoundSpec& spec);

// Mono Vorbis in an Ogg stream; quality -0.1..1. Empty on failure.
std::vector<uint8_t> EncodeVorbis(const std::vector<float>& samples, float quality);

}  // namespace content
