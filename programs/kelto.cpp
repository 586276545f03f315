// kelto: each picture blends into a disc that spins faster and faster while it
// fades to black; the next one follows at once.
#include "kelto.h"

namespace {
const Variant keltoVariant = {{spinWarp, true}, 0};
}

int main(int argc, char** argv) {
    return keltoEntry(argc, argv, keltoVariant);
}
