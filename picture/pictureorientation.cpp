#include "pictureorientation.h"

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <utility>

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

// By orientation value; entry 0 stands for every value outside 1 to 8.
const Turn turns[9] = {
    {false, false, false}, {false, false, false}, {false, true, false},
    {false, true, true},   {false, false, true},  {true, false, false},
    {true, false, true},   {true, true, true},    {true, true, false},
};

Turn turnOf(int orientation) {
    return turns[orientation >= 1 && orientation <= 8 ? orientation : 0];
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

TextureImage blackUprightImage(PictureSize file, PictureSize used, int orientation) {
    if (turnOf(orientation).transposed) {
        std::swap(file.width, file.height);
        std::swap(used.width, used.height);
    }
    return blackTextureImage(file, used);
}

PixelPlacement uprightPlacement(PictureSize used, int orientation, int imageWidth) {
    const Turn turn = turnOf(orientation);
    const ptrdiff_t pixel = 3;
    const ptrdiff_t line = ptrdiff_t{imageWidth} * 3;
    // A stored column runs down an upright column, or, transposed, along
    // an upright row; backwards, it starts at the far end.
    const ptrdiff_t columnStride = turn.transposed ? line : pixel;
    const ptrdiff_t rowStride = turn.transposed ? pixel : line;
    PixelPlacement placement;
    placement.perColumn = turn.columnsBackwards ? -columnStride : columnStride;
    placement.perRow = turn.rowsBackwards ? -rowStride : rowStride;
    placement.origin = (turn.columnsBackwards ? (used.width - 1) * columnStride : 0) +
                       (turn.rowsBackwards ? (used.height - 1) * rowStride : 0);
    return placement;
}

TextureImage turnUpright(TextureImage image, int orientation) {
    if (orientation <= 1 || orientation > 8) {
        return image;
    }
    const PictureSize used{image.usedWidth, image.usedHeight};
    TextureImage upright =
        blackUprightImage({image.fileWidth, image.fileHeight}, used, orientation);
    const PixelPlacement placement = uprightPlacement(used, orientation, upright.width);
    for (int row = 0; row < used.height; ++row) {
        const uint8_t* from = image.rgb.data() + static_cast<size_t>(row) * image.width * 3;
        uint8_t* to = upright.rgb.data() + placement.at(0, row);
        for (int column = 0; column < used.width; ++column, from += 3, to += placement.perColumn) {
            std::memcpy(to, from, 3);
        }
    }
    return upright;
}
