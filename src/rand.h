// rand: Rand, the Mersenne Twister MT19937 pseudo-random generator (the 2002
// form: improved seeding, whole-block regeneration of the state), plus a few
// convenience draws on top. Its 32-bit outputs match the published reference
// bit for bit for the same seeding.
//
// Construction:
// - Rand() seeds with initBySeed of the low 32 bits of the UTC wall clock in
//   milliseconds since 1970, so every run differs.
// - Rand(Rand::Unseeded{}) leaves the generator unseeded; its first draw
//   seeds it with 5489, which gives the reference default sequence.
//
// Edge cases:
// - nextInt(n) and nextSignedInt(n) for n <= 0 return 0, still consuming one
//   output, so the sequence advances the same way whatever n is.
// - initByArray(key, keyLength) reads only words inside key: it uses the
//   first max(1, min(keyLength, key.size())) words, so a keyLength below 1
//   acts as 1 (as in the reference) and one above the key's size is cut to
//   it. An empty key acts as the one-word key {0}.
// - Every operation is virtual, so a test or a user can substitute chosen
//   outputs by overriding nextUint32.
#pragma once

#include <array>
#include <cstdint>
#include <span>

class Rand {
public:
    // Tag for a generator that has never been seeded.
    struct Unseeded {};

    Rand();
    explicit Rand(Unseeded);
    virtual ~Rand() = default;

    // initBySeed with the low 32 bits of seed.
    virtual void setSeed(int64_t seed);
    // An output modulo n, in [0, n-1].
    virtual int32_t nextInt(int32_t n);
    // An output modulo 2n, minus n: in [-n, n-1].
    virtual int32_t nextSignedInt(int32_t n);
    // nextRealClosed() * n, in [0, n].
    virtual float nextFloat(float n);
    // nextRealClosed() * 2n - n, in [-n, n].
    virtual float nextSignedFloat(float n);
    virtual uint32_t mixBits(uint32_t u, uint32_t v);
    virtual uint32_t twist(uint32_t u, uint32_t v);
    virtual void initBySeed(uint32_t seed);
    virtual void initByArray(std::span<const uint32_t> key, int32_t keyLength);
    // Regenerates the whole state block (seeding with 5489 first if unseeded).
    virtual void nextState();
    virtual uint32_t nextUint32();
    // In [0, 2^31 - 1].
    virtual uint32_t nextUint31();
    // In [0, 1], both ends reachable.
    virtual double nextRealClosed();
    // In [0, 1).
    virtual double nextRealHalfOpen();
    // In (0, 1).
    virtual double nextRealOpen();
    // In [0, 1) with 53-bit resolution, from two outputs.
    virtual double nextReal53();

private:
    static constexpr int stateSize = 624;

    std::array<uint32_t, stateSize> state{};
    // Outputs left in the current block plus one; the first draw after a
    // seeding regenerates the block.
    int32_t left = 1;
    int32_t initialized = 0;
    // Index in state of the next word to temper.
    int next = 0;
};
