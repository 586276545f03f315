/*
 * Checks Rand, a 32-bit generator that must reproduce std::mt19937 whether it is seeded by value,
 * by a 64-bit integer or by an array, and the conversions of its outputs to reals, floats and
 * bounded integers. Sequence tests draw from Rand and from the standard engine side by side
 * through the two outputs overloads and compare the vectors. Conversion tests use FedRand, whose
 * overridden nextUint32 lets each conversion run on outputs the test picks. Rand::Unseeded builds
 * a generator that does not read the clock, so its sequence is fixed.
 */
#include "rand.h"

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <deque>
#include <initializer_list>
#include <random>
#include <set>
#include <span>
#include <vector>

namespace {

// Draws n outputs.
std::vector<uint32_t> outputs(Rand& rand, int n) {
    std::vector<uint32_t> drawn;
    for (int i = 0; i < n; i++) {
        drawn.push_back(rand.nextUint32());
    }
    return drawn;
}

std::vector<uint32_t> outputs(std::mt19937& reference, int n) {
    std::vector<uint32_t> drawn;
    for (int i = 0; i < n; i++) {
        drawn.push_back(reference());
    }
    return drawn;
}

// A generator whose 32-bit outputs are chosen by the test.
class FedRand : public Rand {
public:
    // The conversions reach the fed values only because they call the overridden nextUint32.
    explicit FedRand(std::initializer_list<uint32_t> fed) : Rand(Unseeded{}), fed(fed) {}
    uint32_t nextUint32() override {
        // Each call takes the front value and drops it, so a test feeds exactly the outputs its
        // draws consume, in order.
        const uint32_t output = fed.front();
        fed.pop_front();
        return output;
    }
    std::deque<uint32_t> fed;
};

// 10000 outputs cross sixteen regenerations of the state block.
constexpr int manyOutputs = 10000;

TEST(RandTest, SeedingByValueMatchesReference) {
    Rand rand(Rand::Unseeded{});
    rand.initBySeed(5489);
    std::mt19937 reference(5489);
    const std::vector<uint32_t> drawn = outputs(rand, manyOutputs);
    EXPECT_EQ(drawn, outputs(reference, manyOutputs));
    // 4123659995 is the value the C++ standard fixes for the 10000th output of std::mt19937 seeded
    // with 5489, so this also pins the reference.
    EXPECT_EQ(drawn.back(), 4123659995u);

    // Zero, one and all ones are the edges of the seed range; 1300 outputs cross two regenerations
    // of the 624-word state.
    for (uint32_t seed : {0u, 1u, 0xffffffffu}) {
        rand.initBySeed(seed);
        std::mt19937 other(seed);
        EXPECT_EQ(outputs(rand, 1300), outputs(other, 1300)) << "seed " << seed;
    }
}

TEST(RandTest, NeverSeededActsAsSeed5489) {
    Rand rand(Rand::Unseeded{});
    std::mt19937 reference;
    EXPECT_EQ(outputs(rand, manyOutputs), outputs(reference, manyOutputs));
}

TEST(RandTest, SetSeedUsesLowThirtyTwoBits) {
    Rand rand(Rand::Unseeded{});
    // The 7 in the high word must be ignored; only 42 seeds the state.
    rand.setSeed((int64_t{7} << 32) | 42);
    std::mt19937 reference(42);
    EXPECT_EQ(outputs(rand, 700), outputs(reference, 700));

    // As int64, -1 has all 32 low bits set, so it seeds like 0xffffffff.
    rand.setSeed(-1);
    std::mt19937 allOnes(0xffffffffu);
    EXPECT_EQ(outputs(rand, 700), outputs(allOnes, 700));
}

TEST(RandTest, ReseedingMidBlockRestartsTheSequence) {
    Rand rand(Rand::Unseeded{});
    rand.initBySeed(99);
    // Stopping 100 outputs into a block checks that reseeding also resets the position in the
    // block, not only the state words.
    outputs(rand, 100);
    rand.initBySeed(99);
    std::mt19937 reference(99);
    EXPECT_EQ(outputs(rand, 1000), outputs(reference, 1000));
}

TEST(RandTest, SeedingByArrayMatchesReference) {
    const std::array<uint32_t, 4> key = {0x123, 0x234, 0x345, 0x456};
    Rand rand(Rand::Unseeded{});
    rand.initByArray(key, 4);
    EXPECT_EQ(outputs(rand, 5), (std::vector<uint32_t>{1067595299u, 955945823u, 477289528u,
                                                       4107218783u, 4228976476u}));
}

// Lengths that disagree with the key array never read outside it.
TEST(RandTest, SeedingByArrayStaysInsideTheKey) {
    const std::array<uint32_t, 4> key = {0x123, 0x234, 0x345, 0x456};
    const auto firstOutputs = [](std::span<const uint32_t> words, int32_t keyLength) {
        Rand rand(Rand::Unseeded{});
        rand.initByArray(words, keyLength);
        return outputs(rand, 700);
    };
    const std::vector<uint32_t> whole = firstOutputs(key, 4);
    EXPECT_EQ(firstOutputs(key, 1000), whole) << "too long a length is cut to the key";
    // A length of 1 must give these outputs; they must differ from the whole key's, or the
    // equalities below would prove nothing.
    const std::vector<uint32_t> firstWord = firstOutputs(std::span(key).first(1), 1);
    EXPECT_NE(firstWord, whole);
    EXPECT_EQ(firstOutputs(key, 1), firstWord);
    EXPECT_EQ(firstOutputs(key, 0), firstWord) << "length below 1 acts as 1";
    EXPECT_EQ(firstOutputs(key, -5), firstWord);
    const std::array<uint32_t, 1> zero = {0};
    EXPECT_EQ(firstOutputs({}, 3), firstOutputs(zero, 1)) << "an empty key acts as {0}";
}

TEST(RandTest, LongKeyIsUsedWhole) {
    std::vector<uint32_t> key(1000, 1);
    Rand rand(Rand::Unseeded{});
    rand.initByArray(key, 1000);
    const std::vector<uint32_t> whole = outputs(rand, 10);
    key.back() = 2;
    rand.initByArray(key, 1000);
    EXPECT_NE(outputs(rand, 10), whole) << "the last word of a key longer than the state counts";
}

TEST(RandTest, RealConversionsAtTheirEnds) {
    FedRand closed{0xffffffffu, 0u};
    // All ones maps to exactly 1.0 and zero to 0.0, so both ends of the closed range are reached.
    EXPECT_EQ(closed.nextRealClosed(), 1.0);
    EXPECT_EQ(closed.nextRealClosed(), 0.0);

    FedRand halfOpen{0xffffffffu, 0u};
    // The half-open form scales by 2^32, so all ones stops one step below 1.
    EXPECT_EQ(halfOpen.nextRealHalfOpen(), 4294967295.0 / 4294967296.0);
    EXPECT_EQ(halfOpen.nextRealHalfOpen(), 0.0);

    FedRand open{0xffffffffu, 0u};
    const double top = open.nextRealOpen();
    const double bottom = open.nextRealOpen();
    EXPECT_LT(top, 1.0);
    EXPECT_GT(bottom, 0.0);
    EXPECT_EQ(bottom, 0.5 / 4294967296.0);

    // a comes from the first output, b from the second.
    FedRand real53{0xffffffffu, 0xffffffffu, 0xffffffffu, 0u, 0u, 0xffffffffu};
    // For an all-ones pair, a is 134217727 (27 bits) and b is 67108863 (26 bits); a*2^26+b is
    // 2^53-1, the largest value below 1.
    EXPECT_EQ(real53.nextReal53(), 1.0 - 1.0 / 9007199254740992.0);
    EXPECT_EQ(real53.nextReal53(), 134217727.0 * 67108864.0 / 9007199254740992.0);
    EXPECT_EQ(real53.nextReal53(), 67108863.0 / 9007199254740992.0);

    FedRand floats{0xffffffffu, 0u, 0xffffffffu, 0u};
    // nextFloat reaches both 0 and the bound; nextSignedFloat reaches both the negative and the
    // positive bound.
    EXPECT_EQ(floats.nextFloat(2.5f), 2.5f);
    EXPECT_EQ(floats.nextFloat(2.5f), 0.0f);
    EXPECT_EQ(floats.nextSignedFloat(2.5f), 2.5f);
    EXPECT_EQ(floats.nextSignedFloat(2.5f), -2.5f);
}

TEST(RandTest, IntegerConversionsUsePlainModulo) {
    FedRand rand{0xffffffffu, 0xffffffffu, 0xfffffffeu, 0xffffffffu};
    EXPECT_EQ(rand.nextUint31(), 0x7fffffffu);
    // 4294967295 % 10 is 5: the value is a plain remainder, with no rejection of the uneven top
    // range.
    EXPECT_EQ(rand.nextInt(10), 5);
    // 4294967294 is exactly twice INT32_MAX, so it gives 0; one more gives 1.
    EXPECT_EQ(rand.nextInt(INT32_MAX), 0);
    EXPECT_EQ(rand.nextInt(INT32_MAX), 1);
}

TEST(RandTest, SignedIntCoversMinusNToNMinusOne) {
    struct Case {
        int32_t n;
        uint32_t output;
        int32_t value;
    };
    // The value is output % (2n) - n: for n=3, 6 % 6 - 3 = -3; for INT32_MAX, 2n is 4294967294, so
    // 0xfffffffe wraps to -INT32_MAX.
    const std::vector<Case> cases = {
        {3, 0, -3},
        {3, 5, 2},
        {3, 6, -3},
        {INT32_MAX, 0, -INT32_MAX},
        {INT32_MAX, 0xfffffffdu, INT32_MAX - 1},
        {INT32_MAX, 0xfffffffeu, -INT32_MAX},
        {INT32_MAX, 0xffffffffu, 1 - INT32_MAX},
    };
    for (const Case& c : cases) {
        FedRand rand{c.output};
        EXPECT_EQ(rand.nextSignedInt(c.n), c.value) << "n " << c.n << " output " << c.output;
    }

    Rand real(Rand::Unseeded{});
    std::set<int32_t> seen;
    for (int i = 0; i < 1000; i++) {
        seen.insert(real.nextSignedInt(3));
    }
    EXPECT_EQ(seen, (std::set<int32_t>{-3, -2, -1, 0, 1, 2}));
}

// Every draw consumes exactly one output, whatever n is.
TEST(RandTest, IntDrawsConsumeOneOutputEach) {
    Rand rand(Rand::Unseeded{});
    for (int i = 0; i < 700; i++) {
        ASSERT_EQ(rand.nextInt(1), 0);
    }
    // An n of zero or below gives 0 yet still draws an output, which the reference count below
    // relies on.
    for (int32_t n : {0, -1, INT32_MIN}) {
        EXPECT_EQ(rand.nextInt(n), 0) << n;
        EXPECT_EQ(rand.nextSignedInt(n), 0) << n;
    }
    std::mt19937 reference;
    // 700 draws of nextInt(1) plus two for each of three n make 706 outputs.
    reference.discard(706);
    EXPECT_EQ(rand.nextUint32(), reference());
}

TEST(RandTest, DefaultConstructorSeedsFromMillisecondClock) {
    using std::chrono::duration_cast;
    using std::chrono::milliseconds;
    using std::chrono::system_clock;
    const auto now = [] {
        return duration_cast<milliseconds>(system_clock::now().time_since_epoch()).count();
    };
    const int64_t before = now();
    Rand rand;
    const int64_t after = now();
    const uint32_t first = rand.nextUint32();
    bool matched = false;
    // The clock is read in whole milliseconds around construction; one seed in that window, cut to
    // 32 bits, must give the same first output.
    for (int64_t ms = before; ms <= after && !matched; ms++) {
        matched = std::mt19937(static_cast<uint32_t>(ms))() == first;
    }
    EXPECT_TRUE(matched);
}

}  // namespace
