// JPEG pictures as print tools and other programs save them: CMYK and YCCK
// ones in their true colours, and ones whose header makes the decoder warn
// shown as the full decode gives them.
#include <gtest/gtest.h>
#include <jpeglib.h>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "picture.h"
#include "scratch.h"

namespace {

const PictureLimits noReduction{8192, int64_t{64} << 20};

void run(const std::string& command) {
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

TextureImage load(const std::string& what, const std::string& bytes,
                  const PictureLimits& limits = noReduction) {
    const PictureResult result = pictureFromBytes(bytes, limits);
    const auto* image = std::get_if<TextureImage>(&result);
    if (image == nullptr) {
        ADD_FAILURE() << what << ": " << std::get<std::string>(result);
        return {};
    }
    return *image;
}

struct Colour {
    int red, green, blue;
};

// A CMYK JPEG of one colour written by libjpeg with no colour transform (as
// TurboJPEG and ImageMagick never write it: they write YCCK). Its values are
// stored as libjpeg and Adobe's tools store them, inverted: 255 is no ink.
std::string plainCmykJpeg(const uint8_t cmyk[4], int side) {
    jpeg_compress_struct compressor{};
    jpeg_error_mgr errors{};
    compressor.err = jpeg_std_error(&errors);
    jpeg_create_compress(&compressor);
    unsigned char* bytes = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&compressor, &bytes, &size);
    compressor.image_width = static_cast<JDIMENSION>(side);
    compressor.image_height = static_cast<JDIMENSION>(side);
    compressor.input_components = 4;
    compressor.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&compressor);
    jpeg_set_colorspace(&compressor, JCS_CMYK);
    jpeg_set_quality(&compressor, 100, TRUE);
    jpeg_start_compress(&compressor, TRUE);
    std::vector<JSAMPLE> row;
    for (int x = 0; x < side; ++x) {
        row.insert(row.end(), cmyk, cmyk + 4);
    }
    while (compressor.next_scanline < compressor.image_height) {
        JSAMPROW rows[1] = {row.data()};
        jpeg_write_scanlines(&compressor, rows, 1);
    }
    jpeg_finish_compress(&compressor);
    jpeg_destroy_compress(&compressor);
    std::string jpeg(reinterpret_cast<const char*>(bytes), size);
    std::free(bytes);
    return jpeg;
}

void expectEverywhere(const TextureImage& image, Colour colour, int tolerance,
                      const std::string& what) {
    ASSERT_FALSE(image.rgb.empty()) << what;
    for (int y = 0; y < image.usedHeight; ++y) {
        for (int x = 0; x < image.usedWidth; ++x) {
            const uint8_t* pixel = &image.rgb[static_cast<size_t>(y * image.width + x) * 3];
            ASSERT_NEAR(pixel[0], colour.red, tolerance) << what << " at " << x << ", " << y;
            ASSERT_NEAR(pixel[1], colour.green, tolerance) << what << " at " << x << ", " << y;
            ASSERT_NEAR(pixel[2], colour.blue, tolerance) << what << " at " << x << ", " << y;
        }
    }
}

// ImageMagick saves a CMYK picture as YCCK with Adobe's marker; each comes
// out in the colour it was made from, whole and reduced while decoded.
TEST(JpegColourTest, YcckShowsTheColourItWasMadeFrom) {
    const ScratchDir folder;
    const Colour colours[] = {{255, 0, 0},     {0, 128, 255}, {255, 200, 0},
                              {255, 255, 255}, {0, 0, 0},     {40, 90, 160}};
    for (const Colour& colour : colours) {
        const std::string name = "rgb(" + std::to_string(colour.red) + "," +
                                 std::to_string(colour.green) + "," + std::to_string(colour.blue) +
                                 ")";
        run("convert -size 64x64 'xc:" + name + "' -colorspace CMYK -quality 100 cmyk.jpg");
        const std::string jpeg = folder.read("cmyk.jpg");
        expectEverywhere(load(name, jpeg), colour, 3, name);
        expectEverywhere(load(name, jpeg, {16, int64_t{64} << 20}), colour, 3, name + " reduced");
    }
}

// libjpeg's CMYK without a colour transform: its inverted values, chosen
// here, come out as their product with the black value.
TEST(JpegColourTest, PlainCmykShowsItsInkAsLibjpegReadsIt) {
    const struct {
        uint8_t cmyk[4];
        Colour colour;
    } cases[] = {
        {{255, 0, 0, 255}, {255, 0, 0}},
        {{0, 128, 255, 255}, {0, 128, 255}},
        {{255, 128, 0, 128}, {128, 64, 0}},
        {{255, 255, 255, 0}, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        const std::string what = "CMYK " + std::to_string(c.cmyk[0]) + " " +
                                 std::to_string(c.cmyk[1]) + " " + std::to_string(c.cmyk[2]) + " " +
                                 std::to_string(c.cmyk[3]);
        expectEverywhere(load(what, plainCmykJpeg(c.cmyk, 24)), c.colour, 2, what);
    }
}

// The fuzz corpus's CMYK picture, pixel for pixel as libjpeg's own djpeg
// converts it to RGB.
TEST(JpegColourTest, ACmykPhotoMatchesLibjpegsConversion) {
    const ScratchDir folder;
    const std::string corpus = std::string(KELTO_SOURCE_DIR) + "/fuzz/corpus/picture/cmyk-jpg";
    run("tail -c +2 " + corpus + " > cmyk.jpg && djpeg -pnm -outfile cmyk.ppm cmyk.jpg");
    const std::string jpeg = folder.read("cmyk.jpg");
    const std::string ppm = folder.read("cmyk.ppm");
    const TextureImage image = load("cmyk-jpg", jpeg);
    int width = 0, height = 0, most = 0, headerSize = 0;
    ASSERT_EQ(std::sscanf(ppm.c_str(), "P6 %d %d %d%n", &width, &height, &most, &headerSize), 3);
    ASSERT_EQ(image.usedWidth, width);
    ASSERT_EQ(image.usedHeight, height);
    const uint8_t* reference = reinterpret_cast<const uint8_t*>(ppm.data()) + headerSize + 1;
    for (int y = 0; y < height; ++y) {
        const uint8_t* row = &image.rgb[static_cast<size_t>(y * image.width) * 3];
        ASSERT_TRUE(std::equal(row, row + width * 3, reference + y * width * 3)) << "row " << y;
    }
}

// A JPEG made by ImageMagick, and the offset of its first marker `marker`.
class JpegWarningTest : public testing::Test {
protected:
    void SetUp() override {
        run("convert -size 48x32 gradient:red-blue -quality 90 plain.jpg");
        run("convert -size 48x32 gradient:red-blue -quality 90 -interlace Plane progressive.jpg");
        plain = folder.read("plain.jpg");
        progressive = folder.read("progressive.jpg");
    }

    static size_t markerAt(const std::string& jpeg, char marker) {
        const size_t at = jpeg.find(std::string("\xFF") + marker, 2);
        EXPECT_NE(at, std::string::npos) << "marker " << static_cast<int>(marker & 0xFF);
        return at;
    }

    const ScratchDir folder;
    std::string plain;
    std::string progressive;
};

// Bytes before a marker, or an Adobe segment whose length leaves two of its
// bytes out, make libjpeg warn while it reads the header; the picture is
// what the file without them shows.
TEST_F(JpegWarningTest, AHeaderThatWarnsDecodesAsTheFullDecodeDoes) {
    const std::string shortAdobe(
        "\xFF\xEE\x00\x0C"
        "Adobe\x00\x64\x00\x00\x00\x00\x00",
        16);
    const struct {
        const char* what;
        char before;
        std::string inserted;
    } cases[] = {
        {"bytes before the quantisation tables", '\xDB', "\x01\x02\x03"},
        {"bytes before the frame header", '\xC0', std::string(40, 'x')},
        {"bytes before the scan", '\xDA', "\x00\x00"},
        {"a short Adobe segment", '\xDB', shortAdobe},
    };
    const TextureImage expected = load("the file as made", plain);
    for (const auto& c : cases) {
        std::string jpeg = plain;
        jpeg.insert(markerAt(jpeg, c.before), c.inserted);
        const TextureImage image = load(c.what, jpeg);
        EXPECT_EQ(image.usedWidth, 48) << c.what;
        EXPECT_EQ(image.usedHeight, 32) << c.what;
        EXPECT_TRUE(image.rgb == expected.rgb) << c.what;
    }
}

// The fuzz corpus's JPEG with bytes before a marker, which the old path
// refused, shows as the same file without them.
TEST(JpegWarningCorpusTest, ShowsAsTheFileWithoutTheBytes) {
    const ScratchDir folder;
    const std::string corpus = std::string(KELTO_SOURCE_DIR) + "/fuzz/corpus/picture/";
    run("tail -c +2 " + corpus + "jpeg-extraneous-bytes-before-marker > warns.jpg && tail -c +2 " +
        corpus + "oriented6-jpg > plain.jpg");
    const TextureImage warns = load("with the bytes", folder.read("warns.jpg"));
    const TextureImage plain = load("without", folder.read("plain.jpg"));
    EXPECT_EQ(warns.usedWidth, plain.usedWidth);
    EXPECT_EQ(warns.usedHeight, plain.usedHeight);
    EXPECT_TRUE(warns.rgb == plain.rgb);
}

// A warning lets nothing else through: a header that warns and then ends
// before any scan gives no pixels, and a progressive picture with bytes
// before its frame header is still held to the pixel budget.
TEST_F(JpegWarningTest, AWarningLetsNoBadFileThrough) {
    std::string noScan = plain;
    noScan.insert(markerAt(noScan, '\xDB'), "\x01\x02");
    noScan.resize(markerAt(noScan, '\xDA'));
    const PictureResult cut = pictureFromBytes(noScan, noReduction);
    ASSERT_TRUE(std::holds_alternative<std::string>(cut));
    EXPECT_FALSE(std::get<std::string>(cut).empty());

    std::string overBudget = progressive;
    overBudget.insert(markerAt(overBudget, '\xC2'), "\x01\x02");
    const PictureResult result = pictureFromBytes(overBudget, {8192, 48 * 32 - 1});
    ASSERT_TRUE(std::holds_alternative<std::string>(result));
    EXPECT_EQ(std::get<std::string>(result),
              "progressive JPEG picture of 48x32 exceeds the pixel budget (1535 pixels)");
}

}  // namespace
