/*
 * A 32-bit generator keeps its state in an array of stateSize words. A seed fills the array,
 * nextState regenerates all of it in one pass once every word has been handed out, and nextUint32
 * tempers each word on its way out. All integer and floating-point draws derive from nextUint32,
 * one word each, except nextReal53, which takes two.
 */
#include "rand.h"

#include <algorithm>
#include <chrono>

namespace {
constexpr int shift = 397;
constexpr uint32_t matrix = 0x9908b0dfu;
constexpr uint32_t upperMask = 0x80000000u;
constexpr uint32_t lowerMask = 0x7fffffffu;
constexpr uint32_t defaultSeed = 5489u;
constexpr uint32_t arraySeed = 19650218u;

uint32_t clockSeed() {
    const auto sinceEpoch = std::chrono::system_clock::now().time_since_epoch();
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch);
    return static_cast<uint32_t>(milliseconds.count());
}
}  // namespace

Rand::Rand() {
    initBySeed(clockSeed());
}

Rand::Rand(Unseeded) {}

// Only the low 32 bits count: seeds that differ by a multiple of 2^32 give the same sequence.
void Rand::setSeed(int64_t seed) {
    initBySeed(static_cast<uint32_t>(seed));
}

int32_t Rand::nextInt(int32_t n) {
    // Drawn before the check, so every call advances the sequence by one word, even for n <= 0.
    const uint32_t output = nextUint32();
    if (n <= 0) {
        return 0;
    }
    return static_cast<int32_t>(output % static_cast<uint32_t>(n));
}

int32_t Rand::nextSignedInt(int32_t n) {
    const uint32_t output = nextUint32();
    if (n <= 0) {
        return 0;
    }
    // 2n fits in 32 unsigned bits for every positive n; the difference is
    // formed in 64 bits because the remainder can exceed the signed range.
    const uint32_t range = 2u * static_cast<uint32_t>(n);
    // Gives -n..n-1: n = 3 makes range 6, and remainders 0..5 become -3..2.
    return static_cast<int32_t>(static_cast<int64_t>(output % range) - n);
}

float Rand::nextFloat(float n) {
    return static_cast<float>(nextRealClosed() * n);
}

float Rand::nextSignedFloat(float n) {
    // nextRealClosed lies in [0, 1], so the result spans -n to n with both ends included.
    return static_cast<float>(nextRealClosed() * (n * 2.0) - n);
}

uint32_t Rand::mixBits(uint32_t u, uint32_t v) {
    return (u & upperMask) | (v & lowerMask);
}

uint32_t Rand::twist(uint32_t u, uint32_t v) {
    return (mixBits(u, v) >> 1) ^ ((v & 1u) != 0 ? matrix : 0u);
}

void Rand::initBySeed(uint32_t seed) {
    state[0] = seed;
    for (int j = 1; j < stateSize; j++) {
        const uint32_t previous = state[j - 1];
        state[j] = 1812433253u * (previous ^ (previous >> 30)) + static_cast<uint32_t>(j);
    }
    left = 1;
    initialized = 1;
}

void Rand::initByArray(std::span<const uint32_t> key, int32_t keyLength) {
    // keyLength is clamped to 0..key.size() and then raised to 1. A length of -5 with three words
    // uses one word, and an empty key uses the single 0 that keyWord supplies.
    const size_t usedLength =
        std::max<size_t>(1, std::min<size_t>(std::max(keyLength, 0), key.size()));
    const auto keyWord = [&](size_t j) { return j < key.size() ? key[j] : 0u; };
    initBySeed(arraySeed);
    int i = 1;
    size_t j = 0;
    for (size_t k = std::max<size_t>(stateSize, usedLength); k > 0; k--) {
        const uint32_t previous = state[i - 1];
        state[i] = (state[i] ^ ((previous ^ (previous >> 30)) * 1664525u)) + keyWord(j) +
                   static_cast<uint32_t>(j);
        i++;
        j++;
        if (i >= stateSize) {
            state[0] = state[stateSize - 1];
            i = 1;
        }
        if (j >= usedLength) {
            j = 0;
        }
    }
    for (int k = stateSize - 1; k > 0; k--) {
        const uint32_t previous = state[i - 1];
        state[i] =
            (state[i] ^ ((previous ^ (previous >> 30)) * 1566083941u)) - static_cast<uint32_t>(i);
        i++;
        if (i >= stateSize) {
            state[0] = state[stateSize - 1];
            i = 1;
        }
    }
    // The top bit set guarantees a state that is not all zero.
    state[0] = 0x80000000u;
    left = 1;
    initialized = 1;
}

void Rand::nextState() {
    // When initialized is 0, as for a generator never seeded, the first draw seeds it with
    // defaultSeed here.
    if (initialized == 0) {
        initBySeed(defaultSeed);
    }
    left = stateSize;
    next = 0;
    int p = 0;
    // Three loops, so that p + shift and p + 1 wrap around the array without a modulo; the last
    // word twists with state[0].
    for (; p < stateSize - shift; p++) {
        state[p] = state[p + shift] ^ twist(state[p], state[p + 1]);
    }
    for (; p < stateSize - 1; p++) {
        state[p] = state[p + shift - stateSize] ^ twist(state[p], state[p + 1]);
    }
    state[p] = state[p + shift - stateSize] ^ twist(state[p], state[0]);
}

uint32_t Rand::nextUint32() {
    // Seeding leaves left at 1, so the first draw regenerates the array; after that, each batch
    // yields stateSize words, state[0] through the last.
    if (--left == 0) {
        nextState();
    }
    uint32_t y = state[next++];
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

uint32_t Rand::nextUint31() {
    return nextUint32() >> 1;
}

double Rand::nextRealClosed() {
    return nextUint32() * (1.0 / 4294967295.0);
}

double Rand::nextRealHalfOpen() {
    return nextUint32() * (1.0 / 4294967296.0);
}

double Rand::nextRealOpen() {
    return (nextUint32() + 0.5) * (1.0 / 4294967296.0);
}

double Rand::nextReal53() {
    // Two statements, so that a is certainly drawn before b.
    const uint32_t a = nextUint32() >> 5;
    const uint32_t b = nextUint32() >> 6;
    // a keeps 27 bits and b keeps 26, so a x 2^26 + b is a 53-bit integer and the result lies in
    // [0, 1).
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}
