/*
 * Reads ICO and CUR files. entriesOf checks the directory and returns a view on each entry's data,
 * pictureOf reads the PNG or BMP header of an entry into an IconPicture, and largestEntry picks
 * one picture. A PNG picture goes to decodePng with only its own data. For a BMP picture,
 * BitmapRows checks the header and builds the palette, then decodeBitmap converts it row by row
 * into a TextureImageBuilder, flipping bottom-up rows. Fields are read little-endian from
 * string_views on the file. Only the palette and one row are copied.
 */
#include "pictureicon.h"

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "picturecanvas.h"
#include "picturepng.h"
#include "picturevalues.h"

namespace {

// The directory has three words: reserved, type and count. Each entry has 16 bytes, and a BMP
// picture's header is at least 40.
const size_t directorySize = 6;
const size_t entrySize = 16;
const size_t bitmapHeaderSize = 40;
const std::string_view pngSignature("\x89PNG\r\n\x1a\n", 8);
// The directory's type word.
const uint32_t iconType = 1;
const uint32_t cursorType = 2;

// Little-endian numbers at `at`; the caller has checked that the bytes are
// there.
uint32_t word(std::string_view bytes, size_t at) {
    const auto byte = [&](size_t i) {
        return static_cast<uint32_t>(static_cast<uint8_t>(bytes[i]));
    };
    // The low byte comes first: bytes 0x34 0x12 give 0x1234.
    return byte(at) | byte(at + 1) << 8;
}

uint32_t doubleWord(std::string_view bytes, size_t at) {
    return word(bytes, at) | word(bytes, at + 2) << 16;
}

int64_t signedDoubleWord(std::string_view bytes, size_t at) {
    // Bytes FF FF FF FF give -1, which marks a top-down bitmap's height.
    return static_cast<int32_t>(doubleWord(bytes, at));
}

bool isIconBitCount(uint32_t bits) {
    return bits == 0 || bits == 1 || bits == 2 || bits == 4 || bits == 8 || bits == 16 ||
           bits == 24 || bits == 32;
}

// The data of each entry of the directory; empty when the bytes hold no
// consistent icon directory.
std::vector<std::string_view> entriesOf(std::string_view bytes) {
    // The reserved first word must be 0, and the size check guards the reads of the type and count
    // words.
    if (bytes.size() < directorySize || word(bytes, 0) != 0) {
        return {};
    }
    const uint32_t type = word(bytes, 2);
    const bool icon = type == iconType;
    const size_t count = word(bytes, 4);
    // count is at most 65535, so directoryEnd stays below about a megabyte and cannot overflow.
    const size_t directoryEnd = directorySize + entrySize * count;
    if ((!icon && type != cursorType) || count < 1 || directoryEnd > bytes.size()) {
        return {};
    }
    std::vector<std::string_view> entries;
    for (size_t entry = directorySize; entry < directoryEnd; entry += entrySize) {
        // A cursor keeps its hot spot where an icon has planes and bit count.
        const bool iconFields =
            !icon || (word(bytes, entry + 4) <= 1 && isIconBitCount(word(bytes, entry + 6)));
        // Widened to 64 bits so that offset + size cannot wrap: 0xFFFFFFFF + 1 stays exact and
        // fails the bound.
        const uint64_t size = doubleWord(bytes, entry + 8);
        const uint64_t offset = doubleWord(bytes, entry + 12);
        // Byte 3 is reserved. Each entry's data must start after the directory and end within the
        // file, otherwise the whole directory is rejected.
        if (bytes[entry + 3] != 0 || !iconFields || size < 1 || offset < directoryEnd ||
            offset + size > bytes.size()) {
            return {};
        }
        entries.push_back(bytes.substr(offset, size));
    }
    return entries;
}

// One picture of the directory, as its own header describes it.
struct IconPicture {
    std::string_view data;
    bool png = false;
    int64_t width = 0;
    int64_t height = 0;
    int bitsPerPixel = 0;
};

std::optional<IconPicture> pngPictureOf(std::string_view data) {
    // The signature, then the IHDR chunk's length, type and first 10 bytes.
    if (data.size() < 26) {
        return std::nullopt;
    }
    const auto bigEndian = [&](size_t at) {
        uint32_t value = 0;
        for (size_t i = 0; i < 4; ++i) {
            value = value << 8 | static_cast<uint8_t>(data[at + i]);
        }
        return value;
    };
    // Width and height are the first two IHDR fields after the 8-byte signature, the length and
    // the type, and they are big-endian.
    const int64_t width = bigEndian(16);
    const int64_t height = bigEndian(20);
    // Sides past 2^31 would overflow the count of pixels; PNG allows none.
    if (width > INT32_MAX || height > INT32_MAX) {
        return std::nullopt;
    }
    const int bitDepth = static_cast<uint8_t>(data[24]);
    // Samples for each PNG colour type: grey 1, RGB 3, palette 1, grey with alpha 2, RGBA 4. Types
    // 1 and 5, and any type past 6, give 0. For example, 8-bit RGBA gives 32 bits a pixel.
    const int channels[7] = {1, 0, 3, 1, 2, 0, 4};
    const int colourType = static_cast<uint8_t>(data[25]);
    const int samples = colourType < 7 ? channels[colourType] : 0;
    return IconPicture{data, true, width, height, bitDepth * samples};
}

std::optional<IconPicture> bitmapPictureOf(std::string_view data) {
    // The header size at 0 must be at least 40 and lie within the entry, because the palette
    // starts right after it.
    if (data.size() < bitmapHeaderSize || doubleWord(data, 0) < bitmapHeaderSize ||
        doubleWord(data, 0) > data.size()) {
        return std::nullopt;
    }
    // The height counts the AND mask's rows too.
    const int64_t width = signedDoubleWord(data, 4);
    // The sign only marks the row order. Both 64 and -64 give a height of 32.
    const int64_t height = std::llabs(signedDoubleWord(data, 8)) / 2;
    if (width < 1 || height < 1) {
        return std::nullopt;
    }
    // The bit count is the word at 14.
    return IconPicture{data, false, width, height, static_cast<int>(word(data, 14))};
}

std::optional<IconPicture> pictureOf(std::string_view data) {
    if (data.substr(0, pngSignature.size()) == pngSignature) {
        return pngPictureOf(data);
    }
    return bitmapPictureOf(data);
}

// The largest picture whose header can be read: most pixels, then most bits
// a pixel; the first of equals.
std::optional<IconPicture> largestEntry(const std::vector<std::string_view>& entries) {
    std::optional<IconPicture> largest;
    for (const std::string_view data : entries) {
        const std::optional<IconPicture> picture = pictureOf(data);
        if (!picture) {
            continue;
        }
        const int64_t pixels = picture->width * picture->height;
        // -1 makes the first readable picture win even if it has 0 pixels, such as a PNG whose
        // width is 0.
        const int64_t largestPixels = largest ? largest->width * largest->height : -1;
        // Only a strictly larger picture, or an equal one with more bits, replaces the current
        // one, so the first of equals stays.
        if (pixels > largestPixels ||
            (pixels == largestPixels && picture->bitsPerPixel > largest->bitsPerPixel)) {
            largest = picture;
        }
    }
    return largest;
}

// Turns a bitmap's stored rows into red, green and blue.
class BitmapRows {
public:
    // Checks everything convert relies on: no compression, a supported depth, a palette that fits
    // the depth, and pixels within the entry.
    BitmapRows(const IconPicture& picture, const std::string& what) : picture(picture) {
        const std::string_view data = picture.data;
        const uint32_t compression = doubleWord(data, 16);
        if (compression != 0) {
            throw PictureRefused(what + " compressed as BMP compression " +
                                 std::to_string(compression) + " is not read");
        }
        const int bits = picture.bitsPerPixel;
        if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) {
            throw PictureRefused(what + " of " + std::to_string(bits) +
                                 " bits a pixel is not read");
        }
        const uint64_t coloursUsed = doubleWord(data, 32);
        // A count of 0 means the full palette for depths up to 8 bits. For 24 and 32 bits a
        // nonzero count still puts a palette before the pixels, which is skipped over.
        const uint64_t paletteEntries = coloursUsed != 0 ? coloursUsed
                                        : bits <= 8      ? uint64_t{1} << bits
                                                         : 0;
        if (bits <= 8 && paletteEntries > uint64_t{1} << bits) {
            throw PictureRefused(what + " with a palette of " + std::to_string(paletteEntries) +
                                 " colours for " + std::to_string(bits) + " bits a pixel");
        }
        refuseAboveLargest(what, picture.width, picture.height);
        const uint64_t paletteAt = doubleWord(data, 0);
        // The pixels follow the header and the palette: a 40-byte header with 16 entries puts them
        // at 104.
        pixelsAt = paletteAt + paletteEntries * 4;
        // Rows are padded to 4 bytes. A width of 10 at 4 bits is 40 bits, and (40 + 31) / 32 * 4
        // gives 8 bytes.
        stride = (static_cast<uint64_t>(picture.width) * bits + 31) / 32 * 4;
        if (pixelsAt + stride * static_cast<uint64_t>(picture.height) > data.size()) {
            throw PictureRefused(what + " cut short");
        }
        // Palette entries are stored as blue, green, red and a spare byte.
        if (bits <= 8) {
            // Palette index 0, and any index past the palette, stays black.
            colourOf.assign(256 * 3, 0);
            for (uint64_t i = 1; i < paletteEntries; ++i) {
                const size_t entry = paletteAt + i * 4;
                colourOf[i * 3] = static_cast<uint8_t>(data[entry + 2]);
                colourOf[i * 3 + 1] = static_cast<uint8_t>(data[entry + 1]);
                colourOf[i * 3 + 2] = static_cast<uint8_t>(data[entry]);
            }
        }
    }

    // Stored row `row` (counted as stored, from the first in the data).
    void convert(int64_t row, uint8_t* out) const {
        const auto* stored =
            reinterpret_cast<const uint8_t*>(picture.data.data()) + pixelsAt + row * stride;
        const int bits = picture.bitsPerPixel;
        for (int64_t x = 0; x < picture.width; ++x, out += 3) {
            if (bits > 8) {
                // The bytes are stored blue first. A 32-bit pixel steps 4 bytes, and its fourth
                // byte is skipped.
                const uint8_t* pixel = stored + x * (bits / 8);
                out[0] = pixel[2];
                out[1] = pixel[1];
                out[2] = pixel[0];
                continue;
            }
            // Pixels are packed from the high bit down. At 4 bits, x = 3 is bit 12, which is the
            // low nibble of byte 1 (shift 8 - 4 - 4 = 0). At 1 bit, x = 0 shifts by 7.
            const int64_t bit = x * bits;
            const unsigned index = (stored[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
            // An index is below 2^bits, at most 256, so it stays within colourOf.
            out[0] = colourOf[index * 3];
            out[1] = colourOf[index * 3 + 1];
            out[2] = colourOf[index * 3 + 2];
        }
    }

private:
    IconPicture picture;
    uint64_t pixelsAt = 0;
    uint64_t stride = 0;
    // 256 RGB triples, filled only for depths up to 8 bits.
    std::vector<uint8_t> colourOf;
};

TextureImage decodeBitmap(const IconPicture& picture, const std::string& what, int largestSide) {
    // Built first, so its checks run before the sizes are narrowed to int.
    const BitmapRows rows(picture, what);
    const PictureSize file{static_cast<int>(picture.width), static_cast<int>(picture.height)};
    TextureImageBuilder builder(file, file, fittedSize(file, largestSide));
    // The sign of the height as stored chooses the row order.
    const bool topFirst = signedDoubleWord(picture.data, 8) < 0;
    std::vector<uint8_t> row(static_cast<size_t>(file.width) * 3);
    for (int stored = 0; stored < file.height; ++stored) {
        rows.convert(stored, row.data());
        // Bottom-up rows start at the last row: stored row 0 becomes row height - 1.
        builder.addRow(topFirst ? stored : file.height - 1 - stored, row.data());
    }
    return builder.finish();
}

bool isIconFile(std::string_view bytes, uint32_t type) {
    // The size check guards the read of the type word. The full directory check follows.
    return bytes.size() >= directorySize && word(bytes, 2) == type && !entriesOf(bytes).empty();
}

TextureImage decodeIcon(std::string_view bytes, const char* kind, const PictureLimits& limits) {
    const std::string what = std::string(kind) + " picture";
    const std::vector<std::string_view> entries = entriesOf(bytes);
    if (entries.empty()) {
        throw PictureRefused(what + " whose directory is damaged");
    }
    const std::optional<IconPicture> picture = largestEntry(entries);
    if (!picture) {
        throw PictureRefused(what + " without a picture whose header can be read");
    }
    if (picture->png) {
        // The PNG decoder receives only this entry's bytes, with the caller's full limits.
        return decodePng(picture->data, limits);
    }
    return decodeBitmap(*picture, what, limits.largestSide);
}

}  // namespace

bool isIcoFile(std::string_view bytes) {
    return isIconFile(bytes, iconType);
}

bool isCurFile(std::string_view bytes) {
    return isIconFile(bytes, cursorType);
}

TextureImage decodeIco(std::string_view bytes, const PictureLimits& limits) {
    return decodeIcon(bytes, "ICO", limits);
}

TextureImage decodeCur(std::string_view bytes, const PictureLimits& limits) {
    return decodeIcon(bytes, "CUR", limits);
}
