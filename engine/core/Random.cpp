#include "engine/core/Random.h"

#include "platform/os/Clock.h"

#include <cstring>

namespace ZelvEngine {

namespace {

constexpr uint32_t kMatrixA = 0x9908B0DFu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7FFFFFFFu;
constexpr int kShift = 397;

// Seeds the process-wide generator before the program entry. Nothing has seeded the 15-bit
// generator yet, so the sequence is the same at every start.
[[maybe_unused]] const bool g_engineRandomSeeded = (EngineRandom::Instance(), true);

}  // namespace

// ---- Random ----

Random& Random::Initialised(Random& generator) {
    if (!generator.m_initialised) {
        std::memset(generator.m_words, 0, sizeof generator.m_words);
        generator.m_next = 0;
        generator.m_left = -1;
        generator.m_initialised = true;
        generator.Seed(platform::os::TickCountMs() | 1u);
    }
    return generator;
}

Random& Random::Instance() {
    // Constant-initialised, so no per-thread constructor or destructor runs.
    static thread_local Random generator;
    return Initialised(generator);
}

Random& Random::EffectsInstance() {
    static thread_local Random generator;
    return Initialised(generator);
}

void Random::Seed(uint32_t x) {
    x |= 1u;
    m_words[0] = x;
    for (int i = 1; i < kWords; ++i) {
        x *= 69069u;
        m_words[i] = x;
    }
    m_left = 0;
    m_next = 0;
}

uint32_t Random::Next() {
    uint32_t y;
    if (--m_left >= 0) {
        y = m_words[m_next++];
    } else {
        for (int i = 0; i < kWords; ++i) {
            const uint32_t bits = (m_words[i] & kUpperMask) | (m_words[(i + 1) % kWords] & kLowerMask);
            m_words[i] = m_words[(i + kShift) % kWords] ^ (bits >> 1) ^ ((bits & 1u) ? kMatrixA : 0u);
        }
        m_left = kWords - 1;
        y = m_words[0];
        m_next = 1;
    }
    y ^= y >> 11;
    y ^= (y << 7) & 0x9D2C5680u;
    y ^= (y << 15) & 0xEFC60000u;
    y ^= y >> 18;
    return y;
}

// ---- Rand15 ----

Rand15& Rand15::ThreadInstance() {
    static thread_local Rand15 generator;
    return generator;
}

Rand15& Rand15::EffectsInstance() {
    static thread_local Rand15 generator;
    return generator;
}

// ---- EngineRandom ----

EngineRandom& EngineRandom::Instance() {
    // Seeded on first use, so a caller in another static initialiser never sees an unseeded
    // state. The type is trivially destructible: nothing is torn down at exit.
    static EngineRandom generator = [] {
        EngineRandom g;
        g.SeedFrom(Rand15::ThreadInstance());
        return g;
    }();
    return generator;
}

void EngineRandom::SeedFrom(Rand15& gen) {
    for (uint32_t& word : m_words) {
        word ^= static_cast<uint32_t>(gen.Next());
        word ^= static_cast<uint32_t>(gen.Next()) << 11;
        word ^= static_cast<uint32_t>(gen.Next()) << 22;
    }
    m_index = 0;
}

uint32_t EngineRandom::Next() {
    m_index = (m_index + 1) & 63u;
    m_words[m_index] ^= m_words[(m_index + 3) & 63u];
    return m_words[m_index];
}

}  // namespace ZelvEngine
