/*
 * Works out where a TGA file's pixels start from its 18-byte header, then checks whether the bytes
 * after that point hold width times height pixels, counting run-length packets when the type is
 * coded. refuseTgaCutShort throws instead of returning a result.
 */
#include "picturetga.h"

#include <cstdint>

#include "picturevalues.h"

namespace {

const size_t headerSize = 18;

uint32_t byteAt(std::string_view bytes, size_t at) {
    return static_cast<uint8_t>(bytes[at]);
}

uint32_t wordAt(std::string_view bytes, size_t at) {
    // Little-endian 16 bits: the bytes 0x34 then 0x12 give 0x1234.
    return byteAt(bytes, at) | byteAt(bytes, at + 1) << 8;
}

bool runLengthCoded(uint32_t type) {
    // Types 9 to 11 are the run-length coded forms of types 1 to 3.
    return type >= 9;
}

// Whether run-length packets from `at` on give `pixels` pixels of `bytes`
// bytes each before the data ends.
bool packetsHold(std::string_view data, size_t at, uint64_t pixels, uint64_t pixelBytes) {
    uint64_t position = at;
    while (pixels > 0) {
        if (position >= data.size()) {
            return false;
        }
        const uint32_t packet = byteAt(data, position++);
        // The count is the low 7 bits plus one. Packet 0x83 is a run of 4 pixels followed by one
        // pixel's bytes; packet 0x03 is 4 raw pixels followed by four pixels' bytes.
        const uint64_t count = (packet & 0x7F) + 1;
        // A run packet holds one pixel for all of its count; a raw one each.
        position += (packet & 0x80) != 0 ? pixelBytes : count * pixelBytes;
        if (position > data.size()) {
            return false;
        }
        // The last packet may cover more pixels than remain, so the count is capped and pixels
        // never wraps below zero.
        pixels -= count < pixels ? count : pixels;
    }
    return true;
}

}  // namespace

void refuseTgaCutShort(std::string_view bytes) {
    if (bytes.size() < headerSize) {
        throw PictureRefused("TGA picture cut short");
    }
    const uint64_t colourMapBytes =
        byteAt(bytes, 1) == 1 ? uint64_t{wordAt(bytes, 5)} * ((byteAt(bytes, 7) + 7) / 8) : 0;
    const uint64_t pixelsAt = headerSize + byteAt(bytes, 0) + colourMapBytes;
    // Computed in 64 bits, so even 65535*65535 pixels of 4 bytes each cannot overflow.
    const uint64_t pixels = uint64_t{wordAt(bytes, 12)} * wordAt(bytes, 14);
    const uint64_t pixelBytes = (byteAt(bytes, 16) + 7) / 8;
    const bool held = runLengthCoded(byteAt(bytes, 2))
                          ? packetsHold(bytes, pixelsAt, pixels, pixelBytes)
                          : pixelsAt + pixels * pixelBytes <= bytes.size();
    if (!held) {
        throw PictureRefused("TGA picture cut short");
    }
}
