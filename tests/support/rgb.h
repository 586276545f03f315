// Rgb: one pixel of 8-bit red, green and blue, packed as GL reads them back
// and as screenshots store them, and the plain colours tests draw with.
#pragma once

#include <cstdint>
#include <ostream>

struct Rgb {
    uint8_t r;
    uint8_t g;
    uint8_t b;
    bool operator==(const Rgb&) const = default;
};

static_assert(sizeof(Rgb) == 3, "pixels are read as packed RGB");

inline std::ostream& operator<<(std::ostream& out, const Rgb& c) {
    return out << "(" << int{c.r} << ", " << int{c.g} << ", " << int{c.b} << ")";
}

inline constexpr Rgb black = {0, 0, 0};
inline constexpr Rgb red = {255, 0, 0};
inline constexpr Rgb green = {0, 255, 0};
inline constexpr Rgb blue = {0, 0, 255};
inline constexpr Rgb white = {255, 255, 255};
