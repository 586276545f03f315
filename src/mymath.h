// mymath: the process-wide random generator and the draw every part of the
// program uses.
//
// globalRand() is one Rand for the whole process, seeded from the clock. It is
// created during program start-up, before main runs, and also on first use, so
// a caller in another module's start-up code never sees it unconstructed. It
// is never re-seeded or replaced: every run differs, and every draw advances
// the one shared sequence.
#pragma once

#include <cstdint>

#include "rand.h"

Rand& globalRand();

// globalRand().nextInt(n): a number in [0, n-1] for n >= 1 (0 for n <= 0).
int32_t randInt(int32_t n);
