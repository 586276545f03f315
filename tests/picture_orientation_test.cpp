// Pictures stored sideways or mirrored, with an EXIF orientation tag as
// cameras and phones write it, come out upright; the tag is read safely
// from whatever bytes a file holds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "picture.h"
#include "picturecanvas.h"
#include "pictureorientation.h"
#include "scratch.h"

namespace {

// One entry of an image directory: tag, type, count, and the value, which
// for a short lies in the entry's first two value bytes.
struct Entry {
    int tag, type;
    uint32_t count, value;
};

const int orientationTag = 0x0112;
const int shortType = 3;

// A TIFF structure: the header, then image directory 0 with `entries`,
// whose next-directory offset leads to directory 1 with `next` entries.
std::string tiffBlock(bool bigEndian, const std::vector<Entry>& entries,
                      const std::vector<Entry>& next = {}) {
    std::string bytes;
    const auto put = [&](uint32_t value, int size) {
        for (int i = 0; i < size; ++i) {
            const int shift = 8 * (bigEndian ? size - 1 - i : i);
            bytes.push_back(static_cast<char>(value >> shift & 0xFF));
        }
    };
    const auto directory = [&](const std::vector<Entry>& list, uint32_t nextOffset) {
        put(static_cast<uint32_t>(list.size()), 2);
        for (const Entry& entry : list) {
            put(static_cast<uint32_t>(entry.tag), 2);
            put(static_cast<uint32_t>(entry.type), 2);
            put(entry.count, 4);
            // A short sits in the first two bytes, whatever the byte order.
            put(entry.value, entry.type == shortType ? 2 : 4);
            put(0, entry.type == shortType ? 2 : 0);
        }
        put(nextOffset, 4);
    };
    bytes += bigEndian ? "MM" : "II";
    put(42, 2);
    put(8, 4);
    const uint32_t nextOffset = next.empty() ? 0 : 8 + 2 + 12 * entries.size() + 4;
    directory(entries, static_cast<uint32_t>(nextOffset));
    if (!next.empty()) {
        directory(next, 0);
    }
    return bytes;
}

// The block with the bytes from `at` on written over by `bytes`.
std::string overwritten(std::string block, size_t at, std::string_view bytes) {
    std::copy(bytes.begin(), bytes.end(), block.begin() + static_cast<ptrdiff_t>(at));
    return block;
}

TEST(ExifOrientationTest, ReadsTheTagOfTheFirstDirectoryOnly) {
    const Entry width{0x0100, shortType, 1, 640};
    const Entry software{0x0131, 2, 40, 0x1000};
    const std::string withPrefix =
        std::string("Exif\0\0", 6) + tiffBlock(false, {{orientationTag, shortType, 1, 8}});
    const std::string tagSix = tiffBlock(false, {{orientationTag, shortType, 1, 6}});
    const struct {
        const char* what;
        std::string block;
        int orientation;
    } cases[] = {
        {"little-endian", tiffBlock(false, {{orientationTag, shortType, 1, 6}}), 6},
        {"big-endian", tiffBlock(true, {{orientationTag, shortType, 1, 3}}), 3},
        {"after other tags", tiffBlock(true, {width, software, {orientationTag, shortType, 1, 5}}),
         5},
        {"behind JPEG's Exif header", withPrefix, 8},
        {"no tag", tiffBlock(false, {width}), 1},
        {"only in the thumbnail's directory",
         tiffBlock(true, {width}, {{orientationTag, shortType, 1, 6}}), 1},
        {"value 0", tiffBlock(false, {{orientationTag, shortType, 1, 0}}), 1},
        {"value 9", tiffBlock(false, {{orientationTag, shortType, 1, 9}}), 1},
        {"a long, not a short", tiffBlock(false, {{orientationTag, 4, 1, 6}}), 1},
        {"two values", tiffBlock(false, {{orientationTag, shortType, 2, 6}}), 1},
        {"byte order mark of neither kind", overwritten(tagSix, 0, "IM"), 1},
        {"wrong magic number", overwritten(tagSix, 2, "\x2b"), 1},
        {"directory past the end", overwritten(tagSix, 4, "\xF0\xFF\xFF\xFF"), 1},
        {"empty", "", 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(exifOrientation(c.block), c.orientation) << c.what;
    }
}

// Cut anywhere, the block never reads past its end (each cut is copied to a
// buffer of its own size, so a sanitized build sees any read beyond), and
// gives the tag only once its whole entry is there.
TEST(ExifOrientationTest, ABlockCutShortIsReadWithinItsBytes) {
    const std::string whole =
        tiffBlock(true, {{0x0100, shortType, 1, 640}, {orientationTag, shortType, 1, 7}});
    const size_t entryEnd = 8 + 2 + 2 * 12;
    for (size_t size = 0; size <= whole.size(); ++size) {
        const std::unique_ptr<char[]> cut(new char[size]);
        std::memcpy(cut.get(), whole.data(), size);
        EXPECT_EQ(exifOrientation({cut.get(), size}), size >= entryEnd ? 7 : 1) << size;
    }
}

// A 3x2 picture of pixels a b c / d e f, in a 4x2 image, seen upright: each
// orientation's view, row by row.
TEST(TurnUprightTest, TurnsAndMirrorsTheUsedPart) {
    TextureImage stored = blackTextureImage({30, 20}, {3, 2});
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 3; ++x) {
            const uint8_t letter = static_cast<uint8_t>('a' + y * 3 + x);
            std::memset(&stored.rgb[static_cast<size_t>(y * 4 + x) * 3], letter, 3);
        }
    }
    const struct {
        int orientation;
        std::vector<std::string> rows;
    } cases[] = {
        {0, {"abc", "def"}},     {1, {"abc", "def"}},     {2, {"cba", "fed"}},
        {3, {"fed", "cba"}},     {4, {"def", "abc"}},     {5, {"ad", "be", "cf"}},
        {6, {"da", "eb", "fc"}}, {7, {"fc", "eb", "da"}}, {8, {"cf", "be", "ad"}},
        {9, {"abc", "def"}},
    };
    for (const auto& c : cases) {
        const TextureImage upright = turnUpright(stored, c.orientation);
        const int usedWidth = static_cast<int>(c.rows[0].size());
        const int usedHeight = static_cast<int>(c.rows.size());
        const bool swapped = usedWidth == 2;
        ASSERT_EQ(upright.usedWidth, usedWidth) << c.orientation;
        ASSERT_EQ(upright.usedHeight, usedHeight) << c.orientation;
        EXPECT_EQ(upright.fileWidth, swapped ? 20 : 30) << c.orientation;
        EXPECT_EQ(upright.fileHeight, swapped ? 30 : 20) << c.orientation;
        ASSERT_EQ(upright.width, swapped ? 2 : 4) << c.orientation;
        ASSERT_EQ(upright.height, swapped ? 4 : 2) << c.orientation;
        ASSERT_EQ(upright.rgb.size(), 8u * 3) << c.orientation;
        std::string seen;
        for (int y = 0; y < upright.height; ++y) {
            for (int x = 0; x < upright.width; ++x) {
                const uint8_t* pixel = &upright.rgb[static_cast<size_t>(y * upright.width + x) * 3];
                const bool grey = pixel[0] == pixel[1] && pixel[1] == pixel[2];
                seen += !grey ? '?' : pixel[0] == 0 ? '.' : static_cast<char>(pixel[0]);
            }
            seen += '/';
        }
        std::string expected;
        for (int y = 0; y < upright.height; ++y) {
            const std::string row = y < usedHeight ? c.rows[static_cast<size_t>(y)] : "";
            expected +=
                row + std::string(static_cast<size_t>(upright.width) - row.size(), '.') + '/';
        }
        EXPECT_EQ(seen, expected) << c.orientation;
    }
}

// The builder, given an orientation, places each reduced pixel where the
// turn of its upright-as-stored result puts it: with a reduction and
// without, rows in any order, one row that never comes, and more used rows
// than one band holds.
TEST(TurnUprightTest, TheBuilderPlacesPixelsAsTheTurnDoes) {
    const struct {
        PictureSize decoded, used;
    } sizes[] = {{{150, 140}, {100, 70}}, {{90, 70}, {90, 70}}};
    for (const auto& size : sizes) {
        std::vector<uint8_t> pixels(static_cast<size_t>(size.decoded.width) * size.decoded.height *
                                    3);
        uint32_t seed = 7;
        for (uint8_t& value : pixels) {
            seed = seed * 1103515245 + 12345;
            value = static_cast<uint8_t>(seed >> 24);
        }
        const auto build = [&](int orientation) {
            TextureImageBuilder builder({300, 280}, size.decoded, size.used, orientation);
            // Odd rows upwards, then even rows downwards; row 10 never comes.
            for (int y = size.decoded.height - 1; y >= 0; y -= 2) {
                builder.addRow(y, &pixels[static_cast<size_t>(y) * size.decoded.width * 3]);
            }
            for (int y = 0; y < size.decoded.height; y += 2) {
                if (y != 10) {
                    builder.addRow(y, &pixels[static_cast<size_t>(y) * size.decoded.width * 3]);
                }
            }
            return builder.finish();
        };
        const TextureImage stored = build(1);
        for (int orientation = 2; orientation <= 8; ++orientation) {
            const TextureImage placed = build(orientation);
            const TextureImage turned = turnUpright(stored, orientation);
            EXPECT_EQ(placed.usedWidth, turned.usedWidth) << orientation;
            EXPECT_EQ(placed.usedHeight, turned.usedHeight) << orientation;
            EXPECT_EQ(placed.fileWidth, turned.fileWidth) << orientation;
            EXPECT_TRUE(placed.rgb == turned.rgb)
                << "orientation " << orientation << ", " << size.decoded.width << "x"
                << size.decoded.height;
        }
    }
}

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// Quadrants red, green above, blue, white below, as stored; the letters of
// what each orientation shows at its upright top-left, top-right,
// bottom-left and bottom-right.
const char storedQuadrants[] = "RGBW";
const uint8_t quadrantColours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
const struct {
    int orientation;
    const char* corners;
} uprightCorners[] = {
    {1, "RGBW"}, {2, "GRWB"}, {3, "WBGR"}, {4, "BWRG"},
    {5, "RBGW"}, {6, "BRWG"}, {7, "WGBR"}, {8, "GWRB"},
};

// The binary PPM of a quadrants picture.
std::string quadrantsPpm(int width, int height) {
    std::string ppm = "P6\n" + std::to_string(width) + " " + std::to_string(height) + "\n255\n";
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int quadrant = (y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1);
            ppm.append(reinterpret_cast<const char*>(quadrantColours[quadrant]), 3);
        }
    }
    return ppm;
}

// The letter of the quadrant colour nearest to a pixel.
char nearestQuadrant(const uint8_t* pixel) {
    int best = 0;
    int bestDistance = 1 << 30;
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        int distance = 0;
        for (int channel = 0; channel < 3; ++channel) {
            const int difference = pixel[channel] - quadrantColours[quadrant][channel];
            distance += difference * difference;
        }
        if (distance < bestDistance) {
            best = quadrant;
            bestDistance = distance;
        }
    }
    return storedQuadrants[best];
}

// What a texture shows at the middle of each quadrant of its used part.
std::string cornersOf(const TextureImage& image) {
    std::string corners;
    for (const int y : {image.usedHeight / 4, image.usedHeight * 3 / 4}) {
        for (const int x : {image.usedWidth / 4, image.usedWidth * 3 / 4}) {
            corners += nearestQuadrant(&image.rgb[static_cast<size_t>(y * image.width + x) * 3]);
        }
    }
    return corners;
}

// The files' kinds, as the ending of their names, and how ImageMagick
// writes each.
const struct {
    const char* kind;
    const char* options;
} kinds[] = {
    {"jpg", "-quality 100 -sampling-factor 1x1"},
    {"png", ""},
    {"interlaced.png", "-interlace PNG"},
    {"webp", ""},
};

// The quadrants picture of 64x32 in each kind, made by ImageMagick, and a
// copy tagged with each orientation by exiftool, as a camera writes it.
class OrientedFilesTest : public testing::Test {
protected:
    static void SetUpTestSuite() {
        folder = new ScratchDir;
        folder->write("quadrants.ppm", quadrantsPpm(64, 32));
        for (const auto& kind : kinds) {
            run(std::string("convert quadrants.ppm ") + kind.options + " plain." + kind.kind);
        }
        for (const auto& upright : uprightCorners) {
            std::string names;
            for (const auto& kind : kinds) {
                const std::string name = std::to_string(upright.orientation) + "." + kind.kind;
                folder->write(name, folder->read(std::string("plain.") + kind.kind));
                names += " " + name;
            }
            run("exiftool -q -q -overwrite_original -Orientation#=" +
                std::to_string(upright.orientation) + names);
        }
    }
    static void TearDownTestSuite() { delete folder; }

    static TextureImage load(const std::string& name, int largestSide) {
        const PictureResult result =
            pictureFromBytes(folder->read(name), {largestSide, int64_t{64} << 20});
        const auto* image = std::get_if<TextureImage>(&result);
        if (image == nullptr) {
            ADD_FAILURE() << name << ": " << std::get<std::string>(result);
            return {};
        }
        return *image;
    }

    static ScratchDir* folder;
};

ScratchDir* OrientedFilesTest::folder = nullptr;

// Whole, and reduced to a largest side of 16 (the reduction is to the
// upright size), each kind shows its corners where every viewer does.
TEST_F(OrientedFilesTest, EachOrientationComesOutUpright) {
    for (const auto& kind : kinds) {
        for (const auto& upright : uprightCorners) {
            const bool swapped = upright.orientation >= 5;
            for (const int largestSide : {8192, 16}) {
                const std::string name = std::to_string(upright.orientation) + "." + kind.kind;
                const TextureImage image = load(name, largestSide);
                const int scale = largestSide == 16 ? 4 : 1;
                const std::string what = name + " within " + std::to_string(largestSide);
                EXPECT_EQ(image.fileWidth, swapped ? 32 : 64) << what;
                EXPECT_EQ(image.fileHeight, swapped ? 64 : 32) << what;
                ASSERT_EQ(image.usedWidth, (swapped ? 32 : 64) / scale) << what;
                ASSERT_EQ(image.usedHeight, (swapped ? 64 : 32) / scale) << what;
                EXPECT_EQ(cornersOf(image), upright.corners) << what;
            }
        }
    }
}

// The fuzz corpus's oriented pictures (8x4 quadrants, the tag written by
// exiftool, little-endian in the first), which the old path showed as
// stored.
TEST(OrientedCorpusTest, ComesOutUpright) {
    const struct {
        const char* name;
        int orientation;
    } cases[] = {
        {"oriented3-jpg", 3}, {"oriented5-png", 5}, {"oriented6-jpg", 6}, {"oriented8-webp", 8}};
    for (const auto& c : cases) {
        const ScratchDir folder;
        run(std::string("tail -c +2 ") + KELTO_SOURCE_DIR + "/fuzz/corpus/picture/" + c.name +
            " > picture");
        const PictureResult result =
            pictureFromBytes(folder.read("picture"), {8192, int64_t{64} << 20});
        const auto* image = std::get_if<TextureImage>(&result);
        ASSERT_NE(image, nullptr) << c.name << ": " << std::get<std::string>(result);
        EXPECT_EQ(cornersOf(*image), uprightCorners[c.orientation - 1].corners) << c.name;
    }
}

// Orientation 1 changes nothing: the same pixels as the file without a tag.
TEST_F(OrientedFilesTest, TheUprightTagChangesNoPixel) {
    for (const auto& kind : kinds) {
        const TextureImage plain = load(std::string("plain.") + kind.kind, 8192);
        const TextureImage tagged = load(std::string("1.") + kind.kind, 8192);
        EXPECT_EQ(tagged.width, plain.width) << kind.kind;
        EXPECT_EQ(tagged.height, plain.height) << kind.kind;
        EXPECT_TRUE(tagged.rgb == plain.rgb) << kind.kind;
    }
}

}  // namespace
