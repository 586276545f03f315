#include "pictureorientation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

#include "picturecanvas.h"

namespace {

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
    const uint32_t value = tiff.read16(entry + 8);
    const bool valid = type == shortType && count == 1 && value >= 1 && value <= 8;
    return valid ? static_cast<int>(value) : 1;
}

// How a stored picture is read to see it upright: stored rows as upright
// columns (transposed), and each stored direction backwards or not.
struct Turn {
    bool transposed;
    bool columnsBackwards;
    bool rowsBackwards;
};

// By orientation value; entry 0 is unused.
const Turn turns[9] = {
    {false, false, false}, {false, false, false}, {false, true, false},
    {false, true, true},   {false, false, true},  {true, false, false},
    {true, false, true},   {true, true, true},    {true, true, false},
};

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
    if (directory > tiff.size() || tiff.size() - directory < 2) {
        return 1;
    }
    const size_t entries = tiff.read16(directory);
    for (size_t i = 0; i < entries; ++i) {
        const size_t entry = directory + 2 + i * directoryEntrySize;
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
    const Turn turn = turns[orientation];
    PictureSize file{image.fileWidth, image.fileHeight};
    PictureSize used{image.usedWidth, image.usedHeight};
    const ptrdiff_t pitch = static_cast<ptrdiff_t>(image.width) * 3;
    // The stored pixel seen at the upright top-left corner, and how far on
    // in the stored image one step along an upright row or column goes.
    const ptrdiff_t columnStep = turn.columnsBackwards ? -3 : 3;
    const ptrdiff_t rowStep = turn.rowsBackwards ? -pitch : pitch;
    const uint8_t* corner = image.rgb.data() +
                            (turn.columnsBackwards ? (used.width - 1) * ptrdiff_t{3} : 0) +
                            (turn.rowsBackwards ? (used.height - 1) * pitch : 0);
    ptrdiff_t alongRow = columnStep;
    ptrdiff_t alongColumn = rowStep;
    if (turn.transposed) {
        std::swap(file.width, file.height);
        std::swap(used.width, used.height);
        std::swap(alongRow, alongColumn);
    }
    TextureImage upright = blackTextureImage(file, used);
    for (int y = 0; y < used.height; ++y) {
        const uint8_t* from = corner + y * alongColumn;
        uint8_t* to = upright.rgb.data() + static_cast<size_t>(y) * upright.width * 3;
        for (int x = 0; x < used.width; ++x, from += alongRow, to += 3) {
            std::memcpy(to, from, 3);
        }
    }
    return upright;
}
