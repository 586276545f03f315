// TIFF pictures: made at test time by ImageMagick (or, where the bytes must
// be known, by hand), each compared with the colours it was made from.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <variant>
#include <vector>

#include "picture.h"
#include "refusal.h"

namespace {

using Colour = std::array<int, 3>;

const PictureLimits noReduction{8192, int64_t{64} << 20};

// What a shell command (ImageMagick's `convert`) writes to its standard
// output.
std::string made(const std::string& command) {
    FILE* output = popen(command.c_str(), "r");
    std::string bytes;
    if (output == nullptr) {
        ADD_FAILURE() << command;
        return bytes;
    }
    char buffer[4096];
    for (size_t got; (got = fread(buffer, 1, sizeof buffer, output)) > 0;) {
        bytes.append(buffer, got);
    }
    EXPECT_EQ(pclose(output), 0) << command;
    return bytes;
}

// A 4x4 TIFF of one colour as ImageMagick writes it with these options,
// then through the shell's pipe `then`.
std::string solidTiff(const std::string& colour, const std::string& options,
                      const std::string& kind = "TIFF", const std::string& then = "") {
    return made("convert -size 4x4 'xc:" + colour + "' " + options + " " + kind + ":-" + then);
}

void appendLittle(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes.push_back(static_cast<char>(value >> (8 * i)));
    }
}

// A little-endian TIFF of `pixelData` after its 8-byte header, then its
// directory: the entries (tag, type, count, value) given.
std::string tiffOf(const std::string& pixelData, std::vector<std::array<uint32_t, 4>> entries) {
    std::string bytes = "II*";
    bytes.push_back('\0');
    appendLittle(bytes, static_cast<uint32_t>(8 + pixelData.size()), 4);
    bytes += pixelData;
    appendLittle(bytes, static_cast<uint32_t>(entries.size()), 2);
    for (const auto& entry : entries) {
        appendLittle(bytes, entry[0], 2);
        appendLittle(bytes, entry[1], 2);
        appendLittle(bytes, entry[2], 4);
        appendLittle(bytes, entry[3], 4);
    }
    appendLittle(bytes, 0, 4);
    return bytes;
}

// An uncompressed 8-bit paletted TIFF of one row, whose pixels are palette
// indices; the palette holds the colours given, then black.
std::string palettedTiff(const std::vector<uint8_t>& indices, const std::vector<Colour>& palette) {
    const uint32_t width = static_cast<uint32_t>(indices.size());
    std::string data(indices.begin(), indices.end());
    for (int channel = 0; channel < 3; ++channel) {
        for (size_t entry = 0; entry < 256; ++entry) {
            const int value = entry < palette.size() ? palette[entry][channel] : 0;
            appendLittle(data, static_cast<uint32_t>(value * 257), 2);
        }
    }
    return tiffOf(data, {{256, 4, 1, width},
                         {257, 4, 1, 1},
                         {258, 3, 1, 8},
                         {259, 3, 1, 1},
                         {262, 3, 1, 3},
                         {273, 4, 1, 8},
                         {277, 3, 1, 1},
                         {278, 4, 1, 1},
                         {279, 4, 1, width},
                         {320, 3, 768, 8 + width}});
}

// A 4 x 4 uncompressed 8-bit RGBA TIFF of one colour whose alpha is
// associated: the colour stored multiplied by the alpha, as the format asks.
// (ImageMagick 7 writes the colour as it was under that same label, so such
// files are made here.)
std::string associatedAlphaTiff(Colour colour, int alpha) {
    std::string data;
    for (int pixel = 0; pixel < 16; ++pixel) {
        for (const int value : colour) {
            data.push_back(static_cast<char>((value * alpha + 127) / 255));
        }
        data.push_back(static_cast<char>(alpha));
    }
    const auto bitsAt = static_cast<uint32_t>(8 + data.size());
    for (int sample = 0; sample < 4; ++sample) {
        appendLittle(data, 8, 2);
    }
    return tiffOf(data, {{256, 4, 1, 4},
                         {257, 4, 1, 4},
                         {258, 3, 4, bitsAt},
                         {259, 3, 1, 1},
                         {262, 3, 1, 2},
                         {273, 4, 1, 8},
                         {277, 3, 1, 4},
                         {278, 4, 1, 4},
                         {279, 4, 1, 64},
                         {338, 3, 1, 1}});
}

// The Group 4 fax data of `rows` white rows: a bit a row (a row the same as
// the one above, the least a fax row can take), then the end-of-data mark.
std::string whiteFaxRows(uint32_t rows) {
    std::string bits(rows, '1');
    bits += "000000000001000000000001";
    std::string bytes((bits.size() + 7) / 8, '\0');
    for (size_t i = 0; i < bits.size(); ++i) {
        bytes[i / 8] = static_cast<char>(bytes[i / 8] | (bits[i] == '1' ? 0x80 >> (i % 8) : 0));
    }
    return bytes;
}

// A white Group 4 fax TIFF of two strips coding the rows given, whatever
// its header claims.
std::string whiteFaxTiff(uint32_t width, uint32_t height, uint32_t rowsPerStrip,
                         std::array<uint32_t, 2> stripRows) {
    const std::string first = whiteFaxRows(stripRows[0]), second = whiteFaxRows(stripRows[1]);
    std::string data = first + second;
    const uint32_t arraysAt = static_cast<uint32_t>(8 + data.size());
    for (uint32_t value :
         {8u, static_cast<uint32_t>(8 + first.size()), static_cast<uint32_t>(first.size()),
          static_cast<uint32_t>(second.size())}) {
        appendLittle(data, value, 4);
    }
    return tiffOf(data, {{256, 4, 1, width},
                         {257, 4, 1, height},
                         {258, 3, 1, 1},
                         {259, 3, 1, 4},
                         {262, 3, 1, 0},
                         {273, 4, 2, arraysAt},
                         {277, 3, 1, 1},
                         {278, 4, 1, rowsPerStrip},
                         {279, 4, 2, arraysAt + 8}});
}

Colour pixelAt(const TextureImage& image, int x, int y) {
    const uint8_t* pixel = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

TextureImage decoded(const std::string& what, const std::string& bytes,
                     const PictureLimits& limits = noReduction) {
    const PictureResult result = pictureFromBytes(bytes, limits);
    if (const auto* refusal = std::get_if<std::string>(&result)) {
        ADD_FAILURE() << what << " refused: " << *refusal;
        return {};
    }
    return std::get<TextureImage>(result);
}

void expectColour(const std::string& what, Colour got, Colour wanted, int tolerance) {
    for (int channel = 0; channel < 3; ++channel) {
        EXPECT_NEAR(got[channel], wanted[channel], tolerance)
            << what << ", channel " << channel << ": got (" << got[0] << ", " << got[1] << ", "
            << got[2] << ")";
    }
}

// Each picture shows the colour it was made from: transparency dropped and
// the colour kept, whatever kind of alpha; CIELab converted from its white;
// BigTIFF, 16 bits, grey and CMYK as they were.
TEST(TiffPictureTest, ShowsTheColourItWasMadeFrom) {
    const struct {
        const char* name;
        std::string bytes;
        Colour colour;
        int tolerance;
    } cases[] = {
        {"unassociated alpha, half transparent",
         solidTiff("rgba(200,100,50,0.5)", "-alpha set -define tiff:alpha=unassociated"),
         {200, 100, 50},
         0},
        {"unassociated alpha, transparent",
         solidTiff("rgba(200,100,50,0)", "-alpha set -define tiff:alpha=unassociated"),
         {200, 100, 50},
         0},
        {"associated alpha, half transparent",
         associatedAlphaTiff({200, 100, 50}, 128),
         {200, 100, 50},
         1},
        {"associated alpha, a quarter opaque",
         associatedAlphaTiff({200, 100, 52}, 64),
         {200, 100, 52},
         3},
        {"associated alpha, transparent: its colour is lost",
         associatedAlphaTiff({200, 100, 50}, 0),
         {0, 0, 0},
         0},
        {"CIELab white", solidTiff("white", "-colorspace Lab"), {255, 255, 255}, 0},
        {"CIELab white without a white point",
         solidTiff("white", "-colorspace Lab", "TIFF", " | exiftool -WhitePoint= -"),
         {255, 255, 255},
         0},
        {"CIELab white of a D50 white point",
         solidTiff("white", "-colorspace Lab", "TIFF", " | exiftool '-WhitePoint=0.3457 0.3585' -"),
         {255, 255, 255},
         0},
        {"CIELab, 16 bits", solidTiff("rgb(200,100,50)", "-colorspace Lab"), {200, 100, 50}, 1},
        {"CIELab, 8 bits",
         solidTiff("rgb(200,100,50)", "-depth 8 -colorspace Lab"),
         {200, 100, 50},
         2},
        {"BigTIFF", solidTiff("rgb(200,100,50)", "", "TIFF64"), {200, 100, 50}, 0},
        {"big-endian BigTIFF",
         solidTiff("rgb(200,100,50)", "-endian MSB", "TIFF64"),
         {200, 100, 50},
         0},
        {"16 bits", solidTiff("rgb(200,100,50)", "-depth 16"), {200, 100, 50}, 0},
        {"grey", solidTiff("gray(40%)", "-colorspace Gray -depth 8"), {102, 102, 102}, 0},
        {"CMYK", solidTiff("rgb(200,100,50)", "-colorspace CMYK -depth 8"), {200, 100, 50}, 1},
        {"Group 4 fax, black", solidTiff("black", "-compress Group4"), {0, 0, 0}, 0},
        {"Group 3 fax, white", solidTiff("white", "-compress Fax"), {255, 255, 255}, 0},
        {"LZW in tiles",
         solidTiff("rgb(200,100,50)", "-compress LZW -define tiff:tile-geometry=16x16"),
         {200, 100, 50},
         0},
    };
    for (const auto& c : cases) {
        const TextureImage image = decoded(c.name, c.bytes);
        ASSERT_EQ(image.usedWidth, 4) << c.name;
        ASSERT_EQ(image.usedHeight, 4) << c.name;
        expectColour(c.name, pixelAt(image, 3, 3), c.colour, c.tolerance);
    }
}

// Palette index 0 is black whatever its colour, as in every paletted kind;
// the other indices show theirs.
TEST(TiffPictureTest, PaletteIndexZeroIsBlack) {
    const TextureImage image =
        decoded("paletted", palettedTiff({1, 0, 2}, {{200, 100, 50}, {10, 20, 30}, {0, 255, 0}}));
    ASSERT_EQ(image.usedWidth, 3);
    expectColour("index 1", pixelAt(image, 0, 0), {10, 20, 30}, 0);
    expectColour("index 0", pixelAt(image, 1, 0), {0, 0, 0}, 0);
    expectColour("index 2", pixelAt(image, 2, 0), {0, 255, 0}, 0);
}

// A fax row takes one bit at least: strips that hold their rows in no more
// load, the last strip with the rows it has, not the rows a strip has.
TEST(TiffPictureTest, AFaxLoadsFromTheFewestBytesItsRowsTake) {
    const TextureImage image = decoded("white fax", whiteFaxTiff(64, 1001, 1000, {1000, 1}));
    ASSERT_EQ(image.usedWidth, 64);
    ASSERT_EQ(image.usedHeight, 1001);
    expectColour("the first strip's last row", pixelAt(image, 63, 999), {255, 255, 255}, 0);
    expectColour("the last strip's row", pixelAt(image, 63, 1000), {255, 255, 255}, 0);
}

// The eight orientations of a picture stored as
//   A B C
//   D E F
// each turned or mirrored upright, as every viewer shows it.
TEST(TiffPictureTest, TurnsThePictureUprightByItsOrientation) {
    const std::string letters = "ABCDEF";
    const Colour colours[] = {{255, 0, 0},   {0, 255, 0},   {0, 0, 255},
                              {255, 255, 0}, {0, 255, 255}, {255, 0, 255}};
    std::string stored = "P3 3 2 255";
    for (const Colour& colour : colours) {
        for (int channel : colour) {
            stored += ' ';
            stored += std::to_string(channel);
        }
    }
    const struct {
        const char* orientation;
        std::vector<std::string> upright;  // rows, top first
    } cases[] = {
        {"TopLeft", {"ABC", "DEF"}},         {"TopRight", {"CBA", "FED"}},
        {"BottomRight", {"FED", "CBA"}},     {"BottomLeft", {"DEF", "ABC"}},
        {"LeftTop", {"AD", "BE", "CF"}},     {"RightTop", {"DA", "EB", "FC"}},
        {"RightBottom", {"FC", "EB", "DA"}}, {"LeftBottom", {"CF", "BE", "AD"}},
    };
    for (const auto& c : cases) {
        const TextureImage image =
            decoded(c.orientation,
                    made("echo '" + stored + "' | convert ppm:- -type TrueColor -depth 8 -orient " +
                         c.orientation + " TIFF:-"));
        const int height = static_cast<int>(c.upright.size());
        const int width = static_cast<int>(c.upright[0].size());
        ASSERT_EQ(image.usedWidth, width) << c.orientation;
        ASSERT_EQ(image.usedHeight, height) << c.orientation;
        EXPECT_EQ(image.fileWidth, width) << c.orientation;
        EXPECT_EQ(image.fileHeight, height) << c.orientation;
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Colour wanted = colours[letters.find(c.upright[y][x])];
                expectColour(std::string(c.orientation) + " at " + std::to_string(x) + "," +
                                 std::to_string(y),
                             pixelAt(image, x, y), wanted, 0);
            }
        }
    }
}

// A picture of 2000x1000 in four coloured quadrants, as TIFF with options.
std::string quadrantTiff(const std::string& options) {
    return made(
        "convert -size 1000x500 xc:red xc:lime +append \\( -size 1000x500 xc:blue xc:yellow "
        "+append \\) -append -type TrueColor -depth 8 " +
        options + " TIFF:-");
}

const Colour red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, yellow{255, 255, 0};

// Stored in strips, a picture over the budget is reduced while its strips
// are read, and turned upright after: the reduction uses the upright size.
// In one compressed strip the same picture cannot be read in parts.
TEST(TiffPictureTest, ReducesStripByStripWithinTheBudget) {
    const PictureLimits limits{512, 2000 * 64};
    const struct {
        const char* name;
        std::string options;
        int width, height;
        Colour topLeft, topRight, bottomLeft, bottomRight;
    } cases[] = {
        {"in strips", "-compress LZW -define tiff:rows-per-strip=16", 512, 256, red, green, blue,
         yellow},
        {"in tiles", "-compress LZW -define tiff:tile-geometry=64x64", 512, 256, red, green, blue,
         yellow},
        {"in strips, turned a quarter clockwise",
         "-compress LZW -define tiff:rows-per-strip=16 -orient RightTop", 256, 512, blue, red,
         yellow, green},
    };
    for (const auto& c : cases) {
        const TextureImage image = decoded(c.name, quadrantTiff(c.options), limits);
        ASSERT_EQ(image.usedWidth, c.width) << c.name;
        ASSERT_EQ(image.usedHeight, c.height) << c.name;
        EXPECT_EQ(image.fileWidth * c.height, image.fileHeight * c.width) << c.name;
        EXPECT_TRUE(image.reduced()) << c.name;
        const int left = c.width / 4, right = c.width * 3 / 4;
        const int top = c.height / 4, bottom = c.height * 3 / 4;
        expectColour(std::string(c.name) + ", top left", pixelAt(image, left, top), c.topLeft, 0);
        expectColour(std::string(c.name) + ", top right", pixelAt(image, right, top), c.topRight,
                     0);
        expectColour(std::string(c.name) + ", bottom left", pixelAt(image, left, bottom),
                     c.bottomLeft, 0);
        expectColour(std::string(c.name) + ", bottom right", pixelAt(image, right, bottom),
                     c.bottomRight, 0);
    }
}

TEST(TiffPictureTest, RefusesBadFilesWithTheReason) {
    const std::string tiff = solidTiff("rgb(200,100,50)", "-compress LZW");
    std::string bigTiff = solidTiff("rgb(200,100,50)", "", "TIFF64");
    const struct {
        const char* name;
        std::string bytes;
        PictureLimits limits;
        std::string reason;  // the start of it, for libtiff's own words
    } cases[] = {
        {"a header alone", tiff.substr(0, 8), noReduction, "TIFF: "},
        {"cut in its pixels", tiff.substr(0, 12), noReduction, "TIFF: "},
        {"BigTIFF cut short", bigTiff.substr(0, bigTiff.size() / 2), noReduction, "TIFF: "},
        {"a palette of 1 bit whose data is cut", palettedTiff({0, 1}, {}).substr(0, 9), noReduction,
         "TIFF: "},
        {"a fax strip claiming more rows than its bytes hold",
         whiteFaxTiff(64, 1026, 1025, {1000, 1}), noReduction,
         "TIFF picture cut short: 1025 fax rows in 128 bytes"},
        {"one strip over the budget",
         quadrantTiff("-compress LZW -define tiff:rows-per-strip=1000"),
         {512, 2000 * 64},
         "TIFF picture of 2000x1000 exceeds the pixel budget (128000 pixels)"},
        {"strips over the budget",
         quadrantTiff("-compress LZW -define tiff:rows-per-strip=100"),
         {512, 2000 * 64},
         "TIFF picture of 2000x1000 read in bands of 2000x100 exceeds the pixel budget"},
    };
    for (const auto& c : cases) {
        expectRefusedFor(c.name, c.bytes, c.limits, c.reason);
    }
}

}  // namespace
