#pragma once
// The engine's pseudo-random generators:
// - Random: a Mersenne twister (MT19937) per thread, for the board;
// - EngineRandom: the process-wide 64-word lagged-XOR generator behind "frand" and some
//   particle actions, seeded before the program entry so its sequence is the same every run;
// - Rand15: the classic 15-bit linear congruential generator (0 to 32767) that the game seeds
//   and draws from. It is our own code: the C library's rand() is a different generator.
// Particles and their emitters draw from instances of their own (EffectsInstance): they spawn
// only once drawn, so sharing the game's would make a level's deal depend on the frames drawn.

#include <cstdint>

namespace ZelvEngine {

class Random {
public:
    static constexpr int kWords = 624;

    // The calling thread's generator. Its first use on a thread seeds it with the millisecond
    // tick count (lowest bit set).
    static Random& Instance();
    // The calling thread's generator for particles, seeded in the same way.
    static Random& EffectsInstance();

    // x |= 1; word 0 = x; word i = previous x * 69069 (mod 2^32); the next Next regenerates.
    void Seed(uint32_t x);
    // The next tempered MT19937 output.
    uint32_t Next();

private:
    static Random& Initialised(Random& generator);

    bool m_initialised = false;
    uint32_t m_words[kWords] = {};
    int32_t m_next = 0;   // index of the next word to temper
    int32_t m_left = -1;  // words left before the next regeneration
};

class Rand15 {
public:
    static constexpr int kMax = 32767;

    // A generator with the given state (1 is the state every thread starts with).
    constexpr explicit Rand15(uint32_t state = 1) : m_state(state) {}

    // The calling thread's generator, state 1 until seeded.
    static Rand15& ThreadInstance();
    // The calling thread's generator for particles, state 1 until seeded.
    static Rand15& EffectsInstance();

    void Seed(uint32_t seed) { m_state = seed; }
    // state = state * 214013 + 2531011 (mod 2^32); returns (state >> 16) & 0x7FFF.
    int Next() {
        m_state = m_state * 214013u + 2531011u;
        return static_cast<int>((m_state >> 16) & 0x7FFFu);
    }

private:
    uint32_t m_state;
};

class EngineRandom {
public:
    static constexpr int kWords = 64;

    // All words zero: Next returns 0 until seeded.
    EngineRandom() = default;

    // The process-wide generator, seeded from the main thread's Rand15 by a static initialiser
    // before the program entry runs. Main thread only.
    static EngineRandom& Instance();

    // XORs three successive values of gen, shifted left by 0, 11 and 22, into each word in
    // turn; index 0.
    void SeedFrom(Rand15& gen);
    // index = (index + 1) & 63; word[index] ^= word[(index + 3) & 63]; returns word[index].
    uint32_t Next();

private:
    uint32_t m_words[kWords] = {};
    uint32_t m_index = 0;
};

}  // namespace ZelvEngine
