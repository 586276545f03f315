// Icons, TGA and PNM through the picture library: an icon file shows its
// largest picture, whatever it is stored as; a TGA is not mistaken for a
// cursor and is refused when its pixels are missing; PNM samples of 16 bits
// show by their high byte. Files are made by ImageMagick at test time or
// written byte by byte where the case needs a layout it does not write.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"

namespace {

using Rgb = std::array<uint8_t, 3>;

const PictureLimits noReduction{8192, int64_t{64} << 20};

// What `convert ARGUMENTS FORMAT:-` writes; the arguments go through the
// shell.
std::string converted(const std::string& arguments, const std::string& format) {
    const std::string command = "convert " + arguments + " " + format + ":-";
    std::unique_ptr<FILE, int (*)(FILE*)> pipe(popen(command.c_str(), "r"), pclose);
    std::string bytes;
    char buffer[4096];
    size_t got = 0;
    while (pipe != nullptr && (got = fread(buffer, 1, sizeof buffer, pipe.get())) > 0) {
        bytes.append(buffer, got);
    }
    EXPECT_FALSE(bytes.empty()) << command;
    return bytes;
}

void putLittle(std::string& bytes, uint32_t value, int size) {
    for (int i = 0; i < size; ++i) {
        bytes += static_cast<char>(value >> (8 * i));
    }
}

// A picture stored as a BMP inside an icon: header (its height doubled for
// the AND mask), palette (blue, green, red, 0), rows bottom-up, then the AND
// mask, all clear. values: palette indices for up to 8 bits a pixel, else
// 0xAARRGGBB; top row first.
std::string bitmapEntry(int width, int height, int bits, const std::vector<Rgb>& palette,
                        const std::vector<uint32_t>& values) {
    std::string data;
    putLittle(data, 40, 4);
    putLittle(data, static_cast<uint32_t>(width), 4);
    putLittle(data, 2u * height, 4);
    putLittle(data, 1, 2);
    putLittle(data, static_cast<uint32_t>(bits), 2);
    for (const uint32_t field : {0u, 0u, 0u, 0u, static_cast<uint32_t>(palette.size()), 0u}) {
        putLittle(data, field, 4);
    }
    for (const Rgb& colour : palette) {
        data += {static_cast<char>(colour[2]), static_cast<char>(colour[1]),
                 static_cast<char>(colour[0]), 0};
    }
    const size_t stride = (static_cast<size_t>(width) * bits + 31) / 32 * 4;
    for (int y = height - 1; y >= 0; --y) {
        std::string row(stride, '\0');
        for (int x = 0; x < width; ++x) {
            const uint32_t value = values[static_cast<size_t>(y * width + x)];
            if (bits <= 8) {
                const size_t bit = static_cast<size_t>(x) * bits;
                row[bit / 8] = static_cast<char>(row[bit / 8] | value << (8 - bits - bit % 8));
            } else {
                for (int i = 0; i < bits / 8; ++i) {
                    row[static_cast<size_t>(x * bits / 8 + i)] = static_cast<char>(value >> 8 * i);
                }
            }
        }
        data += row;
    }
    return data + std::string((static_cast<size_t>(width) + 31) / 32 * 4 * height, '\0');
}

// An icon file (type 1) or cursor (type 2) of the pictures, in that order.
std::string iconFile(int type, const std::vector<std::string>& pictures) {
    std::string bytes;
    putLittle(bytes, 0, 2);
    putLittle(bytes, static_cast<uint32_t>(type), 2);
    putLittle(bytes, static_cast<uint32_t>(pictures.size()), 2);
    uint32_t offset = static_cast<uint32_t>(6 + 16 * pictures.size());
    for (const std::string& picture : pictures) {
        // Sizes of 0 (256) in the directory: the pictures' own headers count.
        putLittle(bytes, 0, 4);
        putLittle(bytes, 1, 2);
        putLittle(bytes, 32, 2);
        putLittle(bytes, static_cast<uint32_t>(picture.size()), 4);
        putLittle(bytes, offset, 4);
        offset += static_cast<uint32_t>(picture.size());
    }
    for (const std::string& picture : pictures) {
        bytes += picture;
    }
    return bytes;
}

Rgb pixelAt(const TextureImage& image, int x, int y) {
    const uint8_t* pixel = &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
    return {pixel[0], pixel[1], pixel[2]};
}

const TextureImage* imageOf(const PictureResult& result, const std::string& name) {
    const auto* image = std::get_if<TextureImage>(&result);
    EXPECT_NE(image, nullptr) << name << ": " << std::get<std::string>(result);
    return image;
}

// The used part of the image holds these pixels, top row first.
void expectPixels(const std::string& name, const PictureResult& result, int width, int height,
                  const std::vector<Rgb>& expected) {
    const TextureImage* image = imageOf(result, name);
    if (image == nullptr) {
        return;
    }
    ASSERT_EQ(image->fileWidth, width) << name;
    ASSERT_EQ(image->fileHeight, height) << name;
    ASSERT_FALSE(image->reduced()) << name;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            EXPECT_EQ(pixelAt(*image, x, y), expected[static_cast<size_t>(y * width + x)])
                << name << " at " << x << ", " << y;
        }
    }
}

const Rgb black{0, 0, 0};
const Rgb red{255, 0, 0};
const Rgb green{0, 255, 0};
const Rgb blue{0, 0, 255};
const Rgb white{255, 255, 255};
const Rgb brown{200, 100, 50};

// Pictures of 3 x 2 pixels (rows padded to four bytes) of every depth a BMP
// inside an icon may have: palette index 0 is black whatever its colour,
// rows come bottom-up, alpha is dropped and the colour kept.
TEST(IconTest, ShowsBitmapsOfEveryDepth) {
    const std::vector<Rgb> palette = {red, green, blue, white};
    const std::vector<uint32_t> indices = {1, 2, 3, 0, 3, 2};
    const std::vector<Rgb> indexed = {green, blue, white, black, white, blue};
    const std::vector<uint32_t> colours = {0xFFC86432, 0x80C86432, 0x00FFFFFF,
                                           0xFF000000, 0xFF0000FF, 0x7F00FF00};
    const std::vector<Rgb> shown = {brown, brown, white, black, blue, green};
    const struct {
        const char* name;
        std::string picture;
        std::vector<Rgb> expected;
    } cases[] = {
        {"1 bit",
         bitmapEntry(3, 2, 1, {red, green}, {1, 0, 1, 0, 1, 1}),
         {green, black, green, black, green, green}},
        {"4 bits", bitmapEntry(3, 2, 4, palette, indices), indexed},
        {"8 bits", bitmapEntry(3, 2, 8, palette, indices), indexed},
        {"24 bits", bitmapEntry(3, 2, 24, {}, colours), shown},
        {"32 bits", bitmapEntry(3, 2, 32, {}, colours), shown},
    };
    for (const auto& c : cases) {
        for (const int type : {1, 2}) {
            const std::string name = c.name + std::string(type == 1 ? " icon" : " cursor");
            const PictureResult result = pictureFromBytes(iconFile(type, {c.picture}), noReduction);
            expectPixels(name, result, 3, 2, c.expected);
            if (const auto* image = std::get_if<TextureImage>(&result)) {
                EXPECT_EQ(pixelAt(*image, 3, 0), black) << name << ": past the picture";
            }
        }
    }
}

// The largest picture shows: by pixels, then by depth, whatever its place in
// the directory and however it is stored; a PNG one as the PNG decoder
// gives it (16-bit samples by their high byte).
TEST(IconTest, ShowsTheLargestPicture) {
    const std::string small = bitmapEntry(1, 1, 32, {}, {0xFF0000FF});
    const std::string paletted = bitmapEntry(2, 1, 8, {red, green}, {1, 1});
    const std::string deep = bitmapEntry(2, 1, 24, {}, {0x00C86432, 0x00C86432});
    const struct {
        const char* name;
        std::string bytes;
        int width, height;
        Rgb topLeft, bottomLeft;
    } cases[] = {
        {"three sizes by ImageMagick",
         converted("-size 16x16 xc:red '(' -size 48x48 xc:lime ')' '(' -size 32x32 xc:blue ')'",
                   "ico"),
         48, 48, green, green},
        {"a PNG of 256 x 256 by ImageMagick",
         converted("-size 256x128 gradient:red-blue -size 256x128 'xc:rgb(200,100,50)' -append",
                   "ico"),
         256, 256, red, brown},
        {"the deeper of two of one size", iconFile(1, {small, paletted, deep}), 2, 1, brown, brown},
        {"the first of equals", iconFile(1, {deep, small, bitmapEntry(2, 1, 24, {}, {0xFF, 0xFF})}),
         2, 1, brown, brown},
    };
    for (const auto& c : cases) {
        const PictureResult result = pictureFromBytes(c.bytes, noReduction);
        const TextureImage* image = imageOf(result, c.name);
        if (image == nullptr) {
            continue;
        }
        EXPECT_EQ(image->fileWidth, c.width) << c.name;
        EXPECT_EQ(image->fileHeight, c.height) << c.name;
        EXPECT_EQ(pixelAt(*image, 0, 0), c.topLeft) << c.name;
        EXPECT_EQ(pixelAt(*image, 0, c.height - 1), c.bottomLeft) << c.name;
    }
}

// A bitmap over the largest side is reduced as it is read, aspect kept.
TEST(IconTest, ReducesALargeBitmap) {
    std::vector<uint32_t> halves(64 * 32);
    for (size_t i = 0; i < halves.size(); ++i) {
        halves[i] = i < halves.size() / 2 ? 0xFFC86432 : 0xFF0000FF;
    }
    const PictureResult result =
        pictureFromBytes(iconFile(1, {bitmapEntry(64, 32, 32, {}, halves)}), {16, 1 << 20});
    const TextureImage* image = imageOf(result, "64 x 32");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->usedWidth, 16);
    EXPECT_EQ(image->usedHeight, 8);
    EXPECT_EQ(pixelAt(*image, 7, 0), brown);
    EXPECT_EQ(pixelAt(*image, 7, 7), blue);
}

// Bytes that only look like an icon directory are not taken for one, and a
// picture that does not hold what its header claims is refused.
TEST(IconTest, RefusesDamagedIcons) {
    const std::string picture = bitmapEntry(3, 2, 24, {}, std::vector<uint32_t>(6, 0xFFFFFF));
    const std::string icon = iconFile(1, {picture});
    std::string pastTheEnd = icon;
    pastTheEnd[14] = static_cast<char>(picture.size() + 1);
    std::string intoTheDirectory = icon;
    intoTheDirectory[18] = 21;
    std::string reservedSet = icon;
    reservedSet[9] = 1;
    std::string cutShort = icon;
    cutShort.resize(cutShort.size() - 20);
    cutShort[14] = static_cast<char>(picture.size() - 20);
    std::string otherCompression = icon;
    otherCompression[22 + 16] = 1;
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"an entry past the end", pastTheEnd, "not a picture of a known kind"},
        {"an entry inside the directory", intoTheDirectory, "not a picture of a known kind"},
        {"a reserved byte set", reservedSet, "not a picture of a known kind"},
        {"no entries", iconFile(1, {}), "not a picture of a known kind"},
        {"pixels past the entry", cutShort, "ICO picture cut short"},
        {"16 bits a pixel", iconFile(2, {bitmapEntry(1, 1, 16, {}, {0})}),
         "CUR picture of 16 bits a pixel is not read"},
        {"run-length coded", otherCompression,
         "ICO picture compressed as BMP compression 1 is not read"},
        {"more colours than indices", iconFile(1, {bitmapEntry(1, 1, 1, {red, red, red}, {0})}),
         "ICO picture with a palette of 3 colours for 1 bits a pixel"},
        {"no picture header", iconFile(1, {std::string(40, '\0')}),
         "ICO picture without a picture whose header can be read"},
        {"a damaged PNG", iconFile(1, {std::string("\x89PNG\r\n\x1a\n", 8) + std::string(30, 1)}),
         "PNG: "},
    };
    for (const auto& c : cases) {
        const PictureResult result = pictureFromBytes(c.bytes, noReduction);
        const auto* refusal = std::get_if<std::string>(&result);
        ASSERT_NE(refusal, nullptr) << c.name << " was decoded";
        EXPECT_EQ(refusal->substr(0, c.reason.size()), c.reason) << c.name << ": " << *refusal;
    }
}

// An uncompressed TGA without an image ID starts as a cursor does
// (00 00 02 00) and shows; one whose pixels are not all there is refused.
TEST(TgaTest, LoadsWhatLooksLikeACursorAndRefusesWhatIsCutShort) {
    // Rows alike (which row ImageMagick writes first does not count here),
    // each stored run-length coded as a raw packet of three pixels and a run
    // of four.
    const std::string picture =
        "-size 7x2 'xc:rgb(200,100,50)' -fill red -draw 'line 1,0 1,1' -fill blue "
        "-draw 'line 2,0 2,1' -alpha on -type truecolormatte";
    std::vector<Rgb> pixels;
    for (int row = 0; row < 2; ++row) {
        pixels.insert(pixels.end(), {brown, red, blue, brown, brown, brown, brown});
    }
    const std::string plain = converted(picture + " -compress none", "tga");
    const std::string coded = converted(picture + " -compress rle", "tga");
    ASSERT_EQ(plain.substr(0, 4), std::string("\0\0\2\0", 4));
    expectPixels("uncompressed", pictureFromBytes(plain, noReduction), 7, 2, pixels);
    expectPixels("run-length coded", pictureFromBytes(coded, noReduction), 7, 2, pixels);
    const std::pair<const char*, std::string> cutShort[] = {
        {"only the header", plain.substr(0, 18)},
        {"half the pixels", plain.substr(0, 18 + 4 * 4)},
        {"half a raw packet", coded.substr(0, 18 + 1 + 2 * 4)},
        {"without the second row", coded.substr(0, 18 + 1 + 3 * 4 + 1 + 4)},
    };
    for (const auto& [name, bytes] : cutShort) {
        const PictureResult result = pictureFromBytes(bytes, noReduction);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << name << " was decoded";
        EXPECT_EQ(std::get<std::string>(result), "TGA picture cut short") << name;
    }
}

// PNM samples become 0..255 by maxval, 8-bit ones as they always did
// (rounded down), 16-bit ones by the high byte of the sample scaled to
// 0..65535; a PBM shows all black.
TEST(PnmTest, ScalesSamplesToEightBits) {
    const struct {
        const char* name;
        std::string bytes;
        int width, height;
        std::vector<Rgb> expected;
    } cases[] = {
        {"raw PGM of 16 bits",
         std::string("P5 3 1 65535\n\x12\x34\xff\xee\x00\xff", 19),
         3,
         1,
         {{0x12, 0x12, 0x12}, {0xff, 0xff, 0xff}, black}},
        {"raw PPM of 16 bits",
         std::string("P6\n1 1\n# a comment\n65535\n\xc8\x01\x64\xff\x32\x00", 31),
         1,
         1,
         {brown}},
        {"plain PGM of 10 bits",
         "P2 3 1 1023 1023 512 2000",
         3,
         1,
         {white, {128, 128, 128}, white}},
        {"plain PPM of 8 bits below 255",
         "P3 2 1 100 100 50 25  99 1 0",
         2,
         1,
         {{255, 127, 63}, {252, 2, 0}}},
        {"raw PGM of 8 bits below 255",
         std::string("P5 2 1 15\n\x0f\x07", 12),
         2,
         1,
         {white, {119, 119, 119}}},
        {"plain PBM", "P1 3 2 0 1 0\n1 1 0", 3, 2, std::vector<Rgb>(6, black)},
        {"raw PBM", std::string("P4 3 1\n\xa0", 8), 3, 1, std::vector<Rgb>(3, black)},
    };
    for (const auto& c : cases) {
        expectPixels(c.name, pictureFromBytes(c.bytes, noReduction), c.width, c.height, c.expected);
    }
}

// A PNM over the largest side is reduced as it is read: each shown pixel is
// the mean of its block.
TEST(PnmTest, ReducesALargePicture) {
    const std::string pgm("P5 4 2 255\n\x00\x64\xc8\xc8\x64\x00\xc8\xff", 19);
    const PictureResult result = pictureFromBytes(pgm, {2, 1 << 20});
    const TextureImage* image = imageOf(result, "4 x 2");
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->usedWidth, 2);
    EXPECT_EQ(image->usedHeight, 1);
    EXPECT_EQ(pixelAt(*image, 0, 0), (Rgb{50, 50, 50}));
    EXPECT_EQ(pixelAt(*image, 1, 0), (Rgb{214, 214, 214}));
}

TEST(PnmTest, RefusesDamagedFilesWithTheReason) {
    const struct {
        const char* name;
        std::string bytes;
        std::string reason;
    } cases[] = {
        {"raw pixels cut short", std::string("P5 2 2 65535\n\x12\x34\xff\xee\x00", 18),
         "PNM picture cut short"},
        {"plain pixels cut short", "P3 1 1 255 1 2", "PNM picture cut short"},
        {"plain pixels far fewer than claimed", "P2 888888888 1 255 1 2 3",
         "PNM picture cut short"},
        {"a plain sample not a number", "P2 2 1 255 1 x",
         "PNM picture with a sample that is not a number"},
        {"maxval above 16 bits", "P2 1 1 65536 1",
         "PNM picture whose maximum sample value is not 1 to 65535"},
        {"maxval 0", "P2 1 1 0 0", "PNM picture whose maximum sample value is not 1 to 65535"},
        {"no size", "P6 # nothing\n", "PNM picture whose header gives no size"},
        {"no width", "P6 0 5 255\n", "picture of 0x5 pixels shows nothing"},
        {"over 2^30 pixels", "P5 65536 65536 255\n",
         "PNM picture of 65536x65536 has more than 1073741824 pixels"},
    };
    for (const auto& c : cases) {
        const PictureResult result = pictureFromBytes(c.bytes, noReduction);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name << " was decoded";
        EXPECT_EQ(std::get<std::string>(result), c.reason) << c.name;
    }
}

}  // namespace
