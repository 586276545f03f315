#include "mymath.h"

Rand& globalRand() {
    static Rand generator;
    return generator;
}

int32_t randInt(int32_t n) {
    return globalRand().nextInt(n);
}

namespace {
// Creates and seeds the generator at start-up rather than at the first draw.
[[maybe_unused]] const bool globalRandCreated = (globalRand(), true);
}  // namespace
