// HEIF, AVIF and JPEG XL pictures: each shows the colours it was made from
// (alpha dropped, colour kept, turned as its file says), is reduced to the
// largest side, and a damaged or oversized one is refused with a reason
// that names its kind. The files are made at test time with the encoders
// Debian ships (ImageMagick, heif-enc, avifenc, cjxl).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "picture.h"
#include "refusal.h"

namespace {

namespace fs = std::filesystem;

const PictureLimits noReduction{8192, int64_t{64} << 20};

// A scratch folder for the files of one test, removed with it.
class MadeFiles : public ::testing::Test {
protected:
    void SetUp() override { fs::create_directories(folder); }
    void TearDown() override { fs::remove_all(folder); }

    // Runs a shell command in the folder and gives the bytes of the file it
    // made.
    std::string made(const std::string& command, const std::string& file) {
        const std::string inFolder =
            "cd '" + folder.string() + "' && " + command + " >/dev/null 2>&1";
        EXPECT_EQ(std::system(inFolder.c_str()), 0) << command;
        std::ifstream in(folder / file, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    const fs::path folder =
        fs::temp_directory_path() / ("picture_heifjxl_test." + std::to_string(getpid()));
};

struct Colour {
    int red, green, blue;
};

// The quadrants of the pictures made here: top left, top right, bottom left,
// bottom right.
const Colour quadrantColours[4] = {{200, 40, 40}, {40, 200, 40}, {40, 40, 200}, {230, 230, 230}};

// ImageMagick's command for a picture of four coloured quadrants, saved as
// quadrants.png, opaque or all half transparent. Saved with 8-bit channels,
// never as a palette, which heif-enc reads wrongly.
std::string quadrantsPng(int width, int height, bool halfTransparent = false) {
    const auto rgb = [](const Colour& colour) {
        return "'rgb(" + std::to_string(colour.red) + "," + std::to_string(colour.green) + "," +
               std::to_string(colour.blue) + ")'";
    };
    const auto rectangle = [&](int quadrant) {
        const int left = quadrant % 2 * width / 2;
        const int top = quadrant / 2 * height / 2;
        return " -fill " + rgb(quadrantColours[quadrant]) + " -draw 'rectangle " +
               std::to_string(left) + "," + std::to_string(top) + " " +
               std::to_string(left + width / 2 - 1) + "," + std::to_string(top + height / 2 - 1) +
               "'";
    };
    return "convert -size " + std::to_string(width) + "x" + std::to_string(height) + " xc:black" +
           rectangle(0) + rectangle(1) + rectangle(2) + rectangle(3) +
           (halfTransparent ? " -alpha on -channel A -evaluate set 50% +channel PNG32:"
                            : " PNG24:") +
           "quadrants.png";
}

const uint8_t* pixelAt(const TextureImage& image, int x, int y) {
    return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
}

// Expects the picture's quadrants, at the middle of each, to hold the
// colours at the given places of quadrantColours (within the tolerance).
void expectQuadrants(const TextureImage& image, const int (&colourOf)[4], int tolerance,
                     const std::string& what) {
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        const int x = (quadrant % 2 * 2 + 1) * image.usedWidth / 4;
        const int y = (quadrant / 2 * 2 + 1) * image.usedHeight / 4;
        const uint8_t* got = pixelAt(image, x, y);
        const Colour& expected = quadrantColours[colourOf[quadrant]];
        EXPECT_NEAR(got[0], expected.red, tolerance) << what << ", quadrant " << quadrant;
        EXPECT_NEAR(got[1], expected.green, tolerance) << what << ", quadrant " << quadrant;
        EXPECT_NEAR(got[2], expected.blue, tolerance) << what << ", quadrant " << quadrant;
    }
}

const int upright[4] = {0, 1, 2, 3};

TEST_F(MadeFiles, EachKindShowsTheColoursItWasMadeFrom) {
    // Turned a quarter anticlockwise by the file's rotation: the right
    // column comes to the top.
    const int turnedLeft[4] = {1, 3, 0, 2};
    const struct {
        const char* kind;
        std::string picture;  // the command that makes quadrants.png
        std::string command;  // the command that makes the file from it
        std::string file;
        int width, height;
        const int (&colourOf)[4];
        int tolerance;
    } cases[] = {
        {"lossy HEIC", quadrantsPng(64, 32), "heif-enc -q 90 quadrants.png -o out.heic", "out.heic",
         64, 32, upright, 12},
        {"lossless HEIC", quadrantsPng(64, 32),
         "heif-enc -L -p chroma=444 --matrix_coefficients=0 quadrants.png -o out.heic", "out.heic",
         64, 32, upright, 0},
        // Half transparent: the colour is kept, not blended with black.
        {"HEIC with alpha", quadrantsPng(64, 32, true), "heif-enc -q 90 quadrants.png -o out.heic",
         "out.heic", 64, 32, upright, 12},
        {"lossy AVIF", quadrantsPng(64, 32), "avifenc quadrants.png out.avif", "out.avif", 64, 32,
         upright, 12},
        {"lossless AVIF", quadrantsPng(64, 32), "avifenc --lossless quadrants.png out.avif",
         "out.avif", 64, 32, upright, 0},
        {"AVIF turned by its file", quadrantsPng(64, 32), "avifenc --irot 1 quadrants.png out.avif",
         "out.avif", 32, 64, turnedLeft, 12},
        {"lossless JPEG XL", quadrantsPng(64, 32), "cjxl -d 0 quadrants.png out.jxl", "out.jxl", 64,
         32, upright, 0},
        {"lossy JPEG XL", quadrantsPng(64, 32), "cjxl -d 1 quadrants.png out.jxl", "out.jxl", 64,
         32, upright, 8},
        {"JPEG XL with alpha", quadrantsPng(64, 32, true), "cjxl -d 0 quadrants.png out.jxl",
         "out.jxl", 64, 32, upright, 0},
        {"JPEG XL in its container", quadrantsPng(64, 32),
         "cjxl -d 0 --container=1 quadrants.png out.jxl", "out.jxl", 64, 32, upright, 0},
    };
    for (const auto& c : cases) {
        const std::string bytes = made(c.picture + " && " + c.command, c.file);
        const PictureResult result = pictureFromBytes(bytes, noReduction);
        const auto* image = std::get_if<TextureImage>(&result);
        ASSERT_NE(image, nullptr) << c.kind << ": " << std::get<std::string>(result);
        EXPECT_EQ(image->usedWidth, c.width) << c.kind;
        EXPECT_EQ(image->usedHeight, c.height) << c.kind;
        EXPECT_FALSE(image->reduced()) << c.kind;
        expectQuadrants(*image, c.colourOf, c.tolerance, c.kind);
    }
}

// A grey JPEG XL comes out as grey red, green and blue.
TEST_F(MadeFiles, AGreyJpegXlShowsItsGreys) {
    const std::string bytes = made(
        "convert -size 8x8 xc:'gray(100)' -depth 8 -type Grayscale grey.png && "
        "cjxl -d 0 grey.png grey.jxl",
        "grey.jxl");
    const PictureResult result = pictureFromBytes(bytes, noReduction);
    const auto* image = std::get_if<TextureImage>(&result);
    ASSERT_NE(image, nullptr) << std::get<std::string>(result);
    const uint8_t* pixel = pixelAt(*image, 3, 3);
    EXPECT_EQ(pixel[0], 100);
    EXPECT_EQ(pixel[1], 100);
    EXPECT_EQ(pixel[2], 100);
}

// Pictures over the largest side are reduced, aspect kept; each quadrant
// keeps its colour. The HEIC has a phone photo's size.
TEST_F(MadeFiles, ReducesToTheLargestSide) {
    const struct {
        const char* kind;
        int width, height;
        std::string command;
        std::string file;
        int usedWidth, usedHeight;
    } cases[] = {
        // x265's fastest preset: a flat photo-sized picture encodes in about
        // a second.
        {"HEIC photo", 4032, 3024, "heif-enc -q 50 -p preset=ultrafast quadrants.png -o out.heic",
         "out.heic", 128, 96},
        {"AVIF", 640, 320, "avifenc quadrants.png out.avif", "out.avif", 128, 64},
        {"JPEG XL", 640, 320, "cjxl -d 1 quadrants.png out.jxl", "out.jxl", 128, 64},
    };
    for (const auto& c : cases) {
        const std::string bytes =
            made(quadrantsPng(c.width, c.height) + " && " + c.command, c.file);
        const PictureResult result = pictureFromBytes(bytes, {128, int64_t{64} << 20});
        const auto* image = std::get_if<TextureImage>(&result);
        ASSERT_NE(image, nullptr) << c.kind << ": " << std::get<std::string>(result);
        EXPECT_EQ(image->fileWidth, c.width) << c.kind;
        EXPECT_EQ(image->fileHeight, c.height) << c.kind;
        EXPECT_EQ(image->usedWidth, c.usedWidth) << c.kind;
        EXPECT_EQ(image->usedHeight, c.usedHeight) << c.kind;
        expectQuadrants(*image, upright, 12, c.kind);
    }
}

// An ISO media file's type box, naming its major and compatible brands.
std::string typeBox(const std::string& major, const std::string& compatible) {
    const std::string box = "ftyp" + major + std::string(4, '\0') + compatible;
    return std::string(3, '\0') + static_cast<char>(box.size() + 4) + box;
}

// A damaged or oversized file is refused, naming its kind, which the brands
// of an ISO media file's type box tell, whichever place names them.
TEST_F(MadeFiles, RefusesDamagedAndOversizedFilesNamingTheirKind) {
    const std::string png = quadrantsPng(64, 32) + " && ";
    const std::string heic = made(png + "heif-enc -q 90 quadrants.png -o out.heic", "out.heic");
    const std::string avif = made(png + "avifenc quadrants.png out.avif", "out.avif");
    const std::string jxl = made(png + "cjxl -d 1 quadrants.png out.jxl", "out.jxl");
    // The last quarter zeroed: for AVIF, the item properties; for JPEG XL,
    // coded pixels. (HEVC decodes damaged data to what it can make of it.)
    const auto zeroed = [](std::string bytes) {
        std::fill(bytes.end() - static_cast<ptrdiff_t>(bytes.size() / 4), bytes.end(), '\0');
        return bytes;
    };
    const PictureLimits small{8192, 100};
    const struct {
        const char* name;
        std::string bytes;
        PictureLimits limits;
        std::string reason;  // the start of it, for the libraries' own words
    } cases[] = {
        {"HEIC cut short", heic.substr(0, heic.size() / 2), noReduction, "HEIF: "},
        {"HEIC over the budget", heic, small,
         "HEIF picture of 64x32 exceeds the pixel budget (100 pixels)"},
        {"AVIF cut short", avif.substr(0, avif.size() / 2), noReduction, "AVIF: "},
        {"AVIF zeroed", zeroed(avif), noReduction, "AVIF: "},
        {"AVIF over the budget", avif, small,
         "AVIF picture of 64x32 exceeds the pixel budget (100 pixels)"},
        {"JPEG XL cut short", jxl.substr(0, jxl.size() / 2), noReduction,
         "JPEG XL: damaged or cut-short data"},
        {"JPEG XL zeroed", zeroed(jxl), noReduction, "JPEG XL: "},
        {"JPEG XL over the budget", jxl, small,
         "JPEG XL picture of 64x32 exceeds the pixel budget (100 pixels)"},
        {"bare HEIC type box", typeBox("heic", "mif1heic"), noReduction, "HEIF: "},
        {"HEIF by a compatible brand", typeBox("mp41", "heix"), noReduction, "HEIF: "},
        {"bare AVIF type box", typeBox("avif", "mif1miaf"), noReduction, "AVIF: "},
        {"AVIF by a compatible brand", typeBox("mif1", "miafavif"), noReduction, "AVIF: "},
        {"an MP4 video", typeBox("isom", "isomavc1mp41"), noReduction,
         "not a picture of a known kind"},
        {"a brand past the type box's end", typeBox("isom", "mp41") + "heic", noReduction,
         "not a picture of a known kind"},
    };
    for (const auto& c : cases) {
        expectRefusedFor(c.name, c.bytes, c.limits, c.reason);
    }
}

}  // namespace
