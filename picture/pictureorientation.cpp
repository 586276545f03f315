/*
 * Reads the orientation tag from EXIF data and copies a decoded image into a new one turned
 * upright. exifOrientation passes over an optional Exif prefix, reads the TIFF header in its own
 * byte order through TiffBytes, and scans the first directory for the tag. It falls back to 1 on
 * anything out of range. turnUpright takes its upright black image and its byte steps from
 * pictureplacement.
 */
#include "pictureorientation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace {

// Six bytes holding two NULs, so the length is given; a bare literal would end at the first NUL.
const std::string_view exifHeader("Exif\0\0", 6);
const int tiffMagic = 42;
const int orientationTag = 0x0112;
const int shortType = 3;
const size_t tiffHeaderSize = 8;
const size_t directoryEntrySize = 12;

// The bytes of a TIFF structure in their byte order. Callers check that what
// they read lies within them.
class TiffBytes {
public:
    TiffBytes(std::string_view bytes, bool bigEndian) : bytes(bytes), bigEndian(bigEndian) {}

    size_t size() const { return bytes.size(); }

    uint32_t read16(size_t at) const { return read(at, 2); }
    uint32_t read32(size_t at) const { return read(at, 4); }

private:
    uint32_t read(size_t at, int count) const {
        uint32_t value = 0;
        for (int i = 0; i < count; ++i) {
            // Big-endian reads the lowest address first: bytes 01 02 give 0x0102, while
            // little-endian gives 0x0201.
            const int byte = bigEndian ? i : count - 1 - i;
            value = value << 8 | static_cast<uint8_t>(bytes[at + static_cast<size_t>(byte)]);
        }
        return value;
    }

    std::string_view bytes;
    bool bigEndian;
};

// The value of the orientation entry at `entry`: 1 unless it is a single
// short from 1 to 8.
int orientationOf(const TiffBytes& tiff, size_t entry) {
    const uint32_t type = tiff.read16(entry + 2);
    const uint32_t count = tiff.read32(entry + 4);
    // A single short sits in the first two bytes of the value field, in the block's byte order.
    const uint32_t value = tiff.read16(entry + 8);
    const bool valid = type == shortType && count == 1 && value >= 1 && value <= 8;
    return valid ? static_cast<int>(value) : 1;
}

}  // namespace

int exifOrientation(std::string_view exif) {
    if (exif.starts_with(exifHeader)) {
        exif.remove_prefix(exifHeader.size());
    }
    if (exif.size() < tiffHeaderSize || !(exif.starts_with("II") || exif.starts_with("MM"))) {
        return 1;
    }
    const TiffBytes tiff(exif, exif[0] == 'M');
    if (tiff.read16(2) != tiffMagic) {
        return 1;
    }
    const size_t directory = tiff.read32(4);
    // Tested by subtraction so that a huge offset cannot wrap; two bytes must remain for the entry
    // count.
    if (directory > tiff.size() || tiff.size() - directory < 2) {
        return 1;
    }
    const size_t entries = tiff.read16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * directoryEntrySize;
        // entry never passes the end, since each accepted entry leaves 12 bytes, so this cannot
        // wrap. A count that claims more entries than fit gives 1.
        if (tiff.size() - entry < directoryEntrySize) {
            return 1;
        }
        if (tiff.read16(entry) == orientationTag) {
            return orientationOf(tiff, entry);
        }
    }
    return 1;
}

TextureImage turnUpright(TextureImage image, int orientation) {
    if (orientation <= 1 || orientation > 8) {
        return image;
    }
    const PictureSize used{image.usedWidth, image.usedHeight};
    TextureImage upright =
        blackUprightImage({image.fileWidth, image.fileHeight}, used, orientation);
    // For orientation 6 on a used part of 3 × 2, stored (0,0) lands at upright row 0, column 1,
    // and stored (x, y) lands at row x, column 1 − y.
    const PixelPlacement placement = uprightPlacement(used, orientation, upright.width);
    for (int row = 0; row < used.height; ++row) {
        // Source rows are the power-of-two width apart, not the used width.
        const uint8_t* from = image.rgb.data() + static_cast<size_t>(row) * image.width * 3;
        uint8_t* to = upright.rgb.data() + placement.at(0, row);
        for (int column = 0; column < used.width; ++column, from += 3, to += placement.perColumn) {
            std::memcpy(to, from, 3);
        }
    }
    return upright;
}
