// The font loader on a "moji.txt" of the fuzz bytes, then the quads of every
// glyph it loaded. A FatalError (a file too short) is the expected way out.
#include <algorithm>
#include <array>
#include <cstdint>

#include "letter.h"
#include "log.h"
#include "myio.h"
#include "scratch.h"

namespace {

template <size_t N>
void checkGlyphs(const std::array<Glyph, N>& glyphs) {
    for (const Glyph& glyph : glyphs) {
        size_t filled = 0;
        for (const auto& row : glyph) {
            filled += static_cast<size_t>(
                std::count_if(row.begin(), row.end(), [](uint8_t cell) { return cell != ' '; }));
        }
        require(glyphQuads(glyph, 5, 1, 1, 0.5f, 0.5f).size() == 2 * filled,
                "every filled cell draws two quads");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    enterScratchDirectory();
    writeFile("moji.txt", data, size);
    Log::open();
    try {
        loadFont();
    } catch (const FatalError&) {
        return 0;
    }
    checkGlyphs(digitGlyphs);
    checkGlyphs(letterGlyphs);
    return 0;
}
