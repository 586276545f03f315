/*
 * Reads a PNM file in one pass. PnmReader walks the header's numbers from just past the two-byte
 * magic, and readHeader turns them into a PnmHeader. levelsOf builds a table from each sample
 * value to its shown level. SampleSource hands decodePnm each sample in row order, either as text
 * through the same reader or from the raw bytes after the header. decodePnm widens every pixel to
 * RGB and gives the builder one row at a time, so the decoder itself holds only one RGB row and
 * the level table.
 */
#include "picturepnm.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string>
#include <vector>

#include "picturecanvas.h"
#include "picturevalues.h"

namespace {

const uint32_t largestMaxval = 65535;
// Any number past it is as much too large.
const int64_t largestNumber = int64_t{1} << 31;

// Every reason is prefixed with "PNM picture ", so callers pass a phrase that reads on from it,
// such as "cut short".
[[noreturn]] void refuse(const std::string& why) {
    throw PictureRefused("PNM picture " + why);
}

class PnmReader {
public:
    explicit PnmReader(std::string_view bytes) : bytes(bytes) {}

    // A decimal number after whitespace and comments; -1 when there is none.
    int64_t number() {
        skipSpace();
        if (at >= bytes.size() || !std::isdigit(static_cast<uint8_t>(bytes[at]))) {
            return -1;
        }
        int64_t value = 0;
        while (at < bytes.size() && std::isdigit(static_cast<uint8_t>(bytes[at]))) {
            // The cap keeps the value from overflowing on a long run of digits: "99999999999"
            // reads as 2^31, which the size and maxval checks then refuse.
            value = std::min(value * 10 + (bytes[at++] - '0'), largestNumber);
        }
        return value;
    }

    // A plain PBM's sample: a single 0 or 1, whitespace or not around it.
    int64_t bit() {
        skipSpace();
        if (at < bytes.size() && (bytes[at] == '0' || bytes[at] == '1')) {
            return bytes[at++] - '0';
        }
        return -1;
    }

    bool atEnd() const { return at >= bytes.size(); }
    size_t remaining() const { return bytes.size() - std::min(at, bytes.size()); }
    // The raw pixels start after the single whitespace byte that ends the
    // header.
    std::string_view rawPixels() const { return bytes.substr(std::min(at + 1, bytes.size())); }

private:
    void skipSpace() {
        while (at < bytes.size()) {
            // A comment runs to the end of its line, and the newline is then skipped on the next
            // turn as whitespace, so "640 # wide\n480" gives 640 and then 480.
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n' && bytes[at] != '\r') {
                    ++at;
                }
            } else if (std::isspace(static_cast<uint8_t>(bytes[at]))) {
                ++at;
            } else {
                return;
            }
        }
    }

    std::string_view bytes;
    // Starts past the 'P' and the form digit; the first number() skips the whitespace at byte 2.
    size_t at = 2;
};

struct PnmHeader {
    char form = '1';  // the digit after 'P'
    int width = 0;
    int height = 0;
    uint32_t maxval = 1;

    // Forms 1 to 3 are text and 4 to 6 raw; 1 and 4 are bitmaps, 3 and 6 colour, and the rest
    // grey.
    bool plain() const { return form <= '3'; }
    bool bitmap() const { return form == '1' || form == '4'; }
    int channels() const { return form == '3' || form == '6' ? 3 : 1; }
};

PnmHeader readHeader(PnmReader& reader, std::string_view bytes) {
    PnmHeader header;
    // Takes the digit after 'P' as the form, so bytes must hold at least two bytes here.
    header.form = bytes[1];
    const int64_t width = reader.number();
    const int64_t height = reader.number();
    // A result of -1 means the number is missing, which is told apart from a zero side, refused
    // below with its own reason.
    if (width < 0 || height < 0) {
        refuse("whose header gives no size");
    }
    if (width == 0 || height == 0) {
        throw PictureRefused("picture of " + sizeText(width, height) + " pixels shows nothing");
    }
    refuseAboveLargest("PNM picture", width, height);
    header.width = static_cast<int>(width);
    header.height = static_cast<int>(height);
    // Bitmaps carry no maxval, so theirs stays 1 and their samples are 0 or 1.
    if (!header.bitmap()) {
        const int64_t maxval = reader.number();
        if (maxval < 1 || maxval > largestMaxval) {
            refuse("whose maximum sample value is not 1 to 65535");
        }
        header.maxval = static_cast<uint32_t>(maxval);
    }
    return header;
}

// The shown level of every sample value 0..maxval.
std::vector<uint8_t> levelsOf(const PnmHeader& header) {
    if (header.bitmap()) {
        // White is palette index 0, so black; black is black.
        return {0, 0};
    }
    // One entry for each value 0..maxval, so at most 65536; decodePnm clamps each sample to maxval
    // before indexing.
    std::vector<uint8_t> levels(header.maxval + 1);
    for (uint32_t value = 0; value <= header.maxval; ++value) {
        // For example, maxval 15 and value 7 give 7*255/15 = 119. Maxval 1023 and value 512 give
        // 512*65535/1023 = 32799, whose high byte is 128, and value 1023 gives 65535, whose high
        // byte is 255.
        levels[value] = header.maxval <= 255
                            ? static_cast<uint8_t>(value * 255 / header.maxval)
                            : static_cast<uint8_t>(value * uint64_t{65535} / header.maxval >> 8);
    }
    return levels;
}

// The samples of each row, from text or from raw bytes.
class SampleSource {
public:
    SampleSource(PnmReader& reader, const PnmHeader& header)
        : reader(reader), header(header), raw(reader.rawPixels()) {
        const uint64_t samples = static_cast<uint64_t>(header.width) * header.channels();
        if (header.plain()) {
            // Each sample takes a character at least, and numbers a space
            // between them: a file too short for that is refused before
            // anything the size of the picture is made.
            const uint64_t leastBytes = samples * header.height * (header.bitmap() ? 1 : 2) - 1;
            if (leastBytes > reader.remaining()) {
                refuse("cut short");
            }
            return;
        }
        // For example, a raw PBM 10 pixels wide packs 2 bytes a row, padded to a whole byte, and a
        // raw PPM with maxval 1000 and width 4 needs 24 bytes a row.
        rowBytes = header.bitmap()        ? (samples + 7) / 8
                   : header.maxval <= 255 ? samples
                                          : samples * 2;
        // Checked once for all rows, so sample() can index the raw rows later without checking
        // each read.
        if (rowBytes * static_cast<uint64_t>(header.height) > raw.size()) {
            refuse("cut short");
        }
    }

    // The value of sample x of row y.
    uint32_t sample(int y, int64_t x) {
        if (header.plain()) {
            // Text samples come in file order, so y and x are ignored here, and the caller must
            // ask for the samples strictly in row order.
            return plainSample();
        }
        const auto* row = reinterpret_cast<const uint8_t*>(raw.data()) + y * rowBytes;
        if (header.bitmap()) {
            // Most significant bit first: x = 10 reads byte 1, shifted right by 5.
            return row[x / 8] >> (7 - x % 8) & 1;
        }
        if (header.maxval <= 255) {
            return row[x];
        }
        return static_cast<uint32_t>(row[x * 2] << 8 | row[x * 2 + 1]);
    }

private:
    uint32_t plainSample() {
        const int64_t value = header.bitmap() ? reader.bit() : reader.number();
        if (value < 0) {
            // Running out of bytes is reported apart from a stray character.
            refuse(reader.atEnd() ? "cut short" : "with a sample that is not a number");
        }
        return static_cast<uint32_t>(value);
    }

    PnmReader& reader;
    PnmHeader header;
    std::string_view raw;
    uint64_t rowBytes = 0;
};

}  // namespace

TextureImage decodePnm(std::string_view bytes, const PictureLimits& limits) {
    PnmReader reader(bytes);
    const PnmHeader header = readHeader(reader, bytes);
    const std::vector<uint8_t> levels = levelsOf(header);
    SampleSource source(reader, header);
    const PictureSize file{header.width, header.height};
    // The picture is reduced, as the rows arrive, to the size fittedSize gives for
    // limits.largestSide.
    TextureImageBuilder builder(file, file, fittedSize(file, limits.largestSide));
    std::vector<uint8_t> row(static_cast<size_t>(file.width) * 3);
    const int channels = header.channels();
    for (int y = 0; y < file.height; ++y) {
        for (int64_t x = 0; x < file.width; ++x) {
            uint8_t* pixel = &row[static_cast<size_t>(x) * 3];
            for (int c = 0; c < channels; ++c) {
                // A sample's index within the row is x*channels+c, and values above maxval are
                // clamped so the table index stays in range.
                pixel[c] = levels[std::min(source.sample(y, x * channels + c), header.maxval)];
            }
            if (channels == 1) {
                // Grey and bitmap samples are copied into all three channels.
                pixel[1] = pixel[2] = pixel[0];
            }
        }
        builder.addRow(y, row.data());
    }
    return builder.finish();
}
