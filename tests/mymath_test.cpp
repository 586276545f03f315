/*
 * Checks the process-wide generator behind randInt. Each randInt(n) gives what a copy of the
 * generator gives for nextInt(n), and the result lies in [0, n). The generator's first output
 * matches a std::mt19937 seeded from a recent millisecond clock value.
 */
#include "mymath.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <random>

namespace {

TEST(MyMathTest, RandIntDrawsFromTheGlobalGenerator) {
    // Kept so the end of the test can put the global sequence back as it was for later tests.
    const Rand saved = globalRand();
    Rand copy = saved;
    EXPECT_EQ(&globalRand(), &globalRand());
    for (int32_t n : {1, 7, 640, 480, 30, INT32_MAX}) {
        const int32_t drawn = randInt(n);
        EXPECT_EQ(drawn, copy.nextInt(n));
        EXPECT_GE(drawn, 0);
        EXPECT_LT(drawn, n);
    }
    globalRand() = saved;
}

// The generator was seeded from the millisecond clock when this process
// started, a moment ago.
TEST(MyMathTest, GlobalGeneratorIsSeededFromTheClock) {
    Rand copy = globalRand();
    const uint32_t first = copy.nextUint32();
    const auto now = std::chrono::duration_cast<std::chrono::milliseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    bool matched = false;
    // Tries every millisecond of the last two minutes, each cut to 32 bits, as the seed until one
    // gives the same first number.
    for (int64_t ms = now; ms > now - 120000 && !matched; ms--) {
        matched = std::mt19937(static_cast<uint32_t>(ms))() == first;
    }
    EXPECT_TRUE(matched);
}

}  // namespace
