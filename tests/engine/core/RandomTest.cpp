#include "engine/core/Random.h"

#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <thread>

using namespace ZelvEngine;

TEST(Rand15, ClassicSequenceFromStateOne) {
    const int expected[] = {41, 18467, 6334, 26500, 19169, 15724, 11478, 29358, 26962, 24464};
    Rand15 gen;
    for (int value : expected) EXPECT_EQ(gen.Next(), value);

    // Every thread starts at state 1, whatever other threads did.
    int first[3] = {};
    std::thread([&] {
        Rand15& mine = Rand15::ThreadInstance();
        for (int& v : first) v = mine.Next();
    }).join();
    EXPECT_EQ(first[0], 41);
    EXPECT_EQ(first[1], 18467);
    EXPECT_EQ(first[2], 6334);

    Rand15 seeded;
    seeded.Seed(12345);
    Rand15 direct(12345);
    for (int i = 0; i < 5; ++i) EXPECT_EQ(seeded.Next(), direct.Next());
}

TEST(Random, MatchesTheStandardTwisterOnTheSameState) {
    const uint32_t seeds[] = {0u, 1u, 2u, 0x12345678u, 0xFFFFFFFFu};
    for (uint32_t seed : seeds) {
        // The seeding chain, written out independently: x | 1, then x * 69069 per word.
        std::ostringstream state;
        uint32_t x = seed | 1u;
        for (int i = 0; i < 624; ++i) {
            if (i) x *= 69069u;
            state << x << ' ';
        }
        state << 624;  // every word used: the next draw regenerates
        std::mt19937 reference;
        std::istringstream in(state.str());
        in >> reference;
        ASSERT_TRUE(in) << seed;

        Random gen;
        gen.Seed(seed);
        for (int i = 0; i < 2000; ++i) {
            ASSERT_EQ(gen.Next(), static_cast<uint32_t>(reference())) << "seed " << seed << " draw " << i;
        }
    }
}

TEST(Random, FirstDrawIsNeverTheSeed) {
    for (uint32_t seed : {1u, 3u, 69069u, 0x80000001u, 0xFFFFFFFFu}) {
        Random gen;
        gen.Seed(seed);
        EXPECT_NE(gen.Next(), seed | 1u) << seed;
    }
}

TEST(Random, OneGeneratorPerThread) {
    Random* mine = &Random::Instance();
    EXPECT_EQ(mine, &Random::Instance());
    Random* other = nullptr;
    std::thread([&] {
        other = &Random::Instance();
        other->Next();
    }).join();
    EXPECT_NE(mine, other);
}

TEST(EngineRandom, SameSequenceAtEveryStart) {
    // Values derived separately from the 15-bit sequence of state 1 (192 draws XORed into the
    // 64 words, shifted by 0, 11 and 22), then the lagged XOR step.
    const uint32_t first[] = {0xE11AED75u, 0xFEC8C53Du, 0xDD9BE54Bu, 0x9E744BFDu, 0xAB1F68CFu};

    EngineRandom fresh;
    Rand15 gen;
    fresh.SeedFrom(gen);
    uint32_t values[200];
    for (uint32_t& v : values) v = fresh.Next();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(values[i], first[i]) << i;
    EXPECT_EQ(values[63], 0xF05AFD62u);  // the index wraps past word 63
    EXPECT_EQ(values[64], 0x7F6EA688u);
    EXPECT_EQ(values[199], 0xA91C1938u);

    // The process-wide generator was seeded the same way before main, from this thread's
    // 15-bit generator, which has moved on by exactly those 192 draws. Both are process state:
    // only the first run in a process can see them fresh.
    static bool firstRun = true;
    if (!firstRun) GTEST_SKIP() << "process-wide generators already drawn from";
    firstRun = false;
    EngineRandom& process = EngineRandom::Instance();
    for (int i = 0; i < 5; ++i) EXPECT_EQ(process.Next(), first[i]) << i;
    EXPECT_EQ(Rand15::ThreadInstance().Next(), 24648);
    EXPECT_EQ(Rand15::ThreadInstance().Next(), 22483);
}
