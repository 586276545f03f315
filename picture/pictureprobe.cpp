/*
 * Reads only the fixed fields each test needs, from bytes that may be shorter than any header.
 * littleEndian reports -1 for bytes that are not there, sized turns any missing side into an
 * unsized PictureHeader, and signedSide reads a side stored as signed 32 bits as its magnitude.
 */
#include "pictureprobe.h"

#include <cctype>
#include <cstdlib>
#include <string>

namespace {

// An unsigned little-endian integer of `size` bytes at `at`; -1 when the
// bytes are not there.
int64_t littleEndian(std::string_view bytes, size_t at, size_t size) {
    if (bytes.size() < at + size) {
        return -1;
    }
    int64_t value = 0;
    // Builds the value from the highest byte down: the bytes 0x34 0x12 with size 2 give 0x1234.
    // Callers ask for at most 4 bytes, so the value stays non-negative.
    for (size_t i = size; i-- > 0;) {
        value = value << 8 | static_cast<uint8_t>(bytes[at + i]);
    }
    return value;
}

PictureHeader sized(int64_t width, int64_t height) {
    if (width < 0 || height < 0) {
        return {false, 0, 0};
    }
    return {true, width, height};
}

// A side stored as a signed 32-bit number, whose sign says which way the
// rows go.
int64_t signedSide(int64_t value) {
    // Keeps the low 32 bits as a signed number and drops the sign, so 0xFFFFFF00 gives 256. The
    // value is widened before std::abs, so -2^31 gives 2^31.
    return std::abs(static_cast<int64_t>(static_cast<int32_t>(static_cast<uint32_t>(value))));
}

}  // namespace

bool startsWith(std::string_view bytes, std::string_view prefix) {
    // substr clamps, so bytes shorter than the prefix compare unequal instead of throwing.
    return bytes.substr(0, prefix.size()) == prefix;
}

bool has(std::string_view bytes, size_t at, std::string_view what) {
    // The size check comes first, because substr would throw when at is past the end.
    return bytes.size() >= at + what.size() && bytes.substr(at, what.size()) == what;
}

PictureHeader bmpHeader(std::string_view bytes) {
    const int64_t infoSize = littleEndian(bytes, 14, 4);
    // A 12-byte info header stores each side in 16 bits at offsets 18 and 20; larger info headers
    // store 32-bit sides at 18 and 22.
    if (infoSize == 12) {
        return sized(littleEndian(bytes, 18, 2), littleEndian(bytes, 20, 2));
    }
    const int64_t width = littleEndian(bytes, 18, 4);
    const int64_t height = littleEndian(bytes, 22, 4);
    // Only missing bytes give -1 here; otherwise the values lie in 0..2^32-1 before signedSide
    // reads them.
    if (width < 0 || height < 0) {
        return sized(-1, -1);
    }
    // A negative height stores the rows top first.
    return sized(signedSide(width), signedSide(height));
}

bool isTga(std::string_view bytes) {
    if (bytes.size() < 18) {
        return false;
    }
    const auto byte = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    const uint8_t colourMap = byte(1);
    const uint8_t type = byte(2);
    const uint8_t depth = byte(16);
    const bool knownType =
        type == 1 || type == 2 || type == 3 || type == 9 || type == 10 || type == 11;
    const bool knownDepth = depth == 8 || depth == 15 || depth == 16 || depth == 24 || depth == 32;
    // Types 1 and 9 are colour-mapped and must have a map; the other types must not have one.
    const bool mapAsTyped = (colourMap == 1) == (type == 1 || type == 9);
    return colourMap <= 1 && knownType && knownDepth && mapAsTyped;
}

PictureHeader tgaHeader(std::string_view bytes) {
    return sized(littleEndian(bytes, 12, 2), littleEndian(bytes, 14, 2));
}

bool isPcx(std::string_view bytes) {
    // Version 1 is excluded, and the encoding byte at offset 2 must be 1.
    const bool version = bytes.size() >= 2 && bytes[1] >= 0 && bytes[1] <= 5 && bytes[1] != 1;
    return version && bytes.size() >= 3 && bytes[0] == '\x0A' && bytes[2] == '\x01';
}

bool isPnm(std::string_view bytes) {
    return bytes.size() >= 3 && bytes[0] == 'P' && bytes[1] >= '1' && bytes[1] <= '6' &&
           std::isspace(static_cast<uint8_t>(bytes[2]));
}
