// pictureprobe: what the first bytes of a picture file tell before any
// decoder runs: the signature tests of the kinds that need more than a
// fixed prefix and, for the kinds decoded whole by SDL_image, the size the
// header claims. The table of kinds (picturekinds) puts them together.
//
// A size is that of the header, which may lie: it only decides whether a
// picture is decoded at all. Every function reads only the bytes there are.
//
// Any thread may call these.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

struct PictureHeader {
    // Whether the header gave a size; both sides are then at least 0.
    bool sized = false;
    int64_t width = 0;
    int64_t height = 0;
};

bool startsWith(std::string_view bytes, std::string_view prefix);
// Whether the bytes hold `what` at `at`.
bool has(std::string_view bytes, size_t at, std::string_view what);

// "P1" to "P6" and a space.
bool isPnm(std::string_view bytes);
// ZSoft's mark, a version of 0 to 5 (1 was never used), run-length coding.
bool isPcx(std::string_view bytes);
// TGA has no signature: a header whose every field holds a value the format
// allows is taken for one.
bool isTga(std::string_view bytes);

PictureHeader bmpHeader(std::string_view bytes);
PictureHeader tgaHeader(std::string_view bytes);
