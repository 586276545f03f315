// kelto-swirl: each picture is wrapped into a disc again and again, once more
// every quarter of its life, in full colour; the next one follows after a
// random pause.
#include "kelto.h"

namespace {
const Variant swirlVariant = {{swirlWarp, false}, 30};
}

int main(int argc, char** argv) {
    return keltoEntry(argc, argv, swirlVariant);
}
