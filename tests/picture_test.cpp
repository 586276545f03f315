// The picture library: pictures within the largest side come out as the
// program uploaded them before it had its own decoders, larger ones are
// reduced, and bad files are refused with a reason.
#include <SDL.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <spng.h>
#include <sys/stat.h>
#include <turbojpeg.h>
#include <unistd.h>
#include <webp/encode.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "markdowntable.h"
#include "picture.h"
#include "picturecanvas.h"
#include "picturekinds.h"
#include "refusal.h"

namespace {

namespace fs = std::filesystem;

const PictureLimits noReduction{8192, int64_t{64} << 20};

std::string fileBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// A file of the fuzz corpus, without its leading control byte.
std::string corpusPicture(const std::string& name) {
    const std::string bytes =
        fileBytes(fs::path(KELTO_SOURCE_DIR) / "fuzz" / "corpus" / "picture" / name);
    EXPECT_FALSE(bytes.empty()) << name;
    return bytes.empty() ? bytes : bytes.substr(1);
}

// SDL_image's readers of XPM and GIF hang or crash on some damaged files,
// kept in the corpus under names ending in "-refused"; it reads no WebP of
// today's layout.
bool oldPathMayRead(const std::string& name, const std::string& bytes) {
    const bool damaged = name.find("refused") != std::string::npos;
    return !(damaged && bytes.rfind("GIF8", 0) == 0) && bytes.rfind("/* XPM */", 0) != 0 &&
           bytes.rfind("RIFF", 0) != 0;
}

// Every picture of the corpus and the demo, by "corpus/NAME" or "demo/NAME".
std::vector<std::pair<std::string, std::string>> samplePictures() {
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const auto& entry :
         fs::directory_iterator(fs::path(KELTO_SOURCE_DIR) / "fuzz" / "corpus" / "picture")) {
        const std::string name = entry.path().filename();
        pictures.emplace_back("corpus/" + name, corpusPicture(name));
    }
    for (const auto& entry : fs::directory_iterator(fs::path(KELTO_SOURCE_DIR) / "demo" / "img")) {
        pictures.emplace_back("demo/" + entry.path().filename().string(), fileBytes(entry.path()));
    }
    return pictures;
}

uint32_t crc32Of(const std::string& bytes) {
    return static_cast<uint32_t>(
        crc32(0, reinterpret_cast<const Bytef*>(bytes.data()), static_cast<uInt>(bytes.size())));
}

// A decoded picture as one line of the references: its image's sides, its
// used sides and the CRC-32 of its pixels.
std::string referenceOf(const TextureImage& image) {
    const std::string rgb(image.rgb.begin(), image.rgb.end());
    char crc[9];
    std::snprintf(crc, sizeof crc, "%08x", crc32Of(rgb));
    return std::to_string(image.width) + " " + std::to_string(image.height) + " " +
           std::to_string(image.usedWidth) + " " + std::to_string(image.usedHeight) + " " + crc;
}

const fs::path referencesFile = fs::path(KELTO_SOURCE_DIR) / "tests" / "picture_references.txt";

// The references by picture: "NAME width height usedWidth usedHeight crc" a line.
std::map<std::string, std::string> readReferences() {
    std::map<std::string, std::string> references;
    std::ifstream in(referencesFile);
    for (std::string name, rest; in >> name && std::getline(in, rest);) {
        references[name] = rest.substr(rest.find_first_not_of(' '));
    }
    return references;
}

// tests/picture_references.txt holds what the library made of every sample
// picture that SDL_image reads too (all but the WebP pictures and the XPM and
// GIF files its readers fail on), when each was shown pixel for pixel as the
// program showed it when it uploaded what IMG_Load gave: colour key 0, a
// copy into a power-of-two RGBA surface, alpha dropped. Those pixels were
// computed live through IMG_Load and SDL's copy on classic SDL 1.2 when the
// file was made, and matched for every picture; they are not computed here
// any more, as sdl12-compat's copy gives other pixels (the library's own
// output is the same on both).
//
// After a change that rightly alters a picture's pixels, remake the file
// with KELTO_WRITE_PICTURE_REFERENCES=1 and say in the commit why they
// changed.
TEST(LoadPictureTest, WithinTheLargestSideGivesTheReferencePixels) {
    const bool write = std::getenv("KELTO_WRITE_PICTURE_REFERENCES") != nullptr;
    const std::map<std::string, std::string> references = readReferences();
    std::map<std::string, std::string> made;
    for (const auto& [name, bytes] : samplePictures()) {
        const PictureResult result = pictureFromBytes(bytes, noReduction);
        const auto* image = std::get_if<TextureImage>(&result);
        if (image == nullptr || !oldPathMayRead(name, bytes)) {
            continue;
        }
        EXPECT_FALSE(image->reduced()) << name;
        made[name] = referenceOf(*image);
        if (!write) {
            const auto reference = references.find(name);
            ASSERT_NE(reference, references.end())
                << name << " loads but has no reference in " << referencesFile;
            EXPECT_EQ(made[name], reference->second) << name << ": pixels or sizes differ";
        }
    }
    if (write) {
        std::ofstream out(referencesFile);
        for (const auto& [name, reference] : made) {
            out << name << " " << reference << "\n";
        }
        return;
    }
    for (const auto& [name, reference] : references) {
        EXPECT_TRUE(made.count(name) == 1) << name << " has a reference but no longer loads";
    }
}

// Sample pictures whose references differ from what IMG_Load showed (or
// that IMG_Load refused), each with why, and a pixel that shows the colour
// the file was made with. The others with a reference matched it, but for
// the oriented JPEG pictures and the JPEG with bytes before a marker, which
// picture_orientation_test and picture_jpeg_test compare with the colours
// they were made with and with the file without those bytes.
TEST(LoadPictureTest, PicturesShownOtherwiseThanBeforeShowTheColoursTheyWereMadeWith) {
    const struct {
        const char* name;
        const char* why;
        int x, y;
        uint8_t rgb[3];
    } cases[] = {
        {"ico-largest-last",
         "an icon shows its largest picture (12 x 12 lime), not its first",
         11,
         11,
         {0, 255, 0}},
        {"ico-24-bits", "SDL_image reads no 24-bit icon picture", 0, 0, {200, 100, 50}},
        {"ico-png", "SDL_image reads no PNG-compressed icon picture", 7, 3, {0, 0, 255}},
        {"ico-palette-index0-red",
         "palette index 0 (red) of an icon's picture is black, as in every paletted picture: "
         "SDL_image expanded the palette",
         0,
         0,
         {0, 0, 0}},
        {"ico-palette-1-bit",
         "palette index 0 (white) of an icon's picture is black, as above",
         1,
         0,
         {0, 0, 0}},
        {"pgm-16-bits",
         "SDL_image reads no PNM of 16-bit samples; the high byte shows",
         0,
         0,
         {0x12, 0x12, 0x12}},
        {"ppm-16-bits",
         "SDL_image reads no PNM of 16-bit samples; the high byte shows",
         0,
         0,
         {200, 100, 50}},
        {"rgb-tif",
         "palette index 0 (red) of a paletted TIFF is black, as in every paletted picture: "
         "libtiff's reader, which SDL_image used, expanded the palette",
         0,
         0,
         {0, 0, 0}},
        {"rgb-tif", "palette index 1 of the same TIFF keeps its colour", 0, 1, {204, 0, 51}},
        {"pgm-plain-10-bits",
         "SDL_image reads no PNM of samples above 255; 1023 of 1023 is white",
         0,
         0,
         {255, 255, 255}},
        {"cmyk-jpg",
         "CMYK in its true colours, where SDL_image showed its yellow, magenta and cyan as red, "
         "green and blue: the pixel libjpeg's djpeg gives (all of them in picture_jpeg_test)",
         1,
         0,
         {0, 5, 252}},
        {"oriented5-png",
         "turned upright by its EXIF orientation 5 (mirrored along the diagonal): the blue "
         "stored at the bottom left shows at the top right",
         2,
         0,
         {0, 0, 255}},
    };
    for (const auto& c : cases) {
        const PictureResult result = pictureFromBytes(corpusPicture(c.name), noReduction);
        const auto* image = std::get_if<TextureImage>(&result);
        ASSERT_NE(image, nullptr) << c.name << ": " << std::get<std::string>(result);
        const uint8_t* pixel = &image->rgb[(static_cast<size_t>(c.y) * image->width + c.x) * 3];
        EXPECT_EQ(std::memcmp(pixel, c.rgb, 3), 0) << c.name << ": " << c.why;
    }
}

TEST(LargestTextureSideTest, CoversTheWindowWithinWhatGlAllows) {
    const struct {
        int windowWidth, windowHeight, glMax, side;
    } cases[] = {
        {640, 480, 16384, 1024},  {1920, 1080, 16384, 2048}, {1024, 768, 16384, 1024},
        {480, 640, 16384, 1024},  {640, 480, 512, 512},      {640, 480, 1000, 512},
        {8000, 100, 65536, 8192}, {20000, 100, 65536, 8192}, {640, 480, 0, 1},
        {0, 0, 4096, 1},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(largestTextureSide(c.windowWidth, c.windowHeight, c.glMax), c.side)
            << c.windowWidth << "x" << c.windowHeight << " within " << c.glMax;
    }
}

TEST(FittedSizeTest, KeepsTheAspectWithinTheLargestSide) {
    const struct {
        PictureSize picture;
        int largestSide;
        PictureSize fitted;
    } cases[] = {
        {{1024, 768}, 1024, {1024, 768}},
        {{4000, 3000}, 1024, {1024, 768}},
        {{3000, 4000}, 1024, {768, 1024}},
        {{16000, 16000}, 1024, {1024, 1024}},
        {{1025, 1}, 1024, {1024, 1}},
        {{100000, 3}, 1024, {1024, 1}},
        {{6, 3}, 4, {4, 2}},
        {{5, 5}, 1, {1, 1}},
    };
    for (const auto& c : cases) {
        const PictureSize fitted = fittedSize(c.picture, c.largestSide);
        EXPECT_EQ(fitted.width, c.fitted.width) << c.picture.width << "x" << c.picture.height;
        EXPECT_EQ(fitted.height, c.fitted.height) << c.picture.width << "x" << c.picture.height;
    }
}

// A 6x3 picture reduced to 4x2: columns go in blocks of 2, 1, 2, 1 and rows
// in blocks of 2, 1; each reduced pixel is the rounded mean of its block,
// whatever order the rows come in, whole or in interlaced parts.
TEST(TextureImageBuilderTest, BoxFiltersRowsInAnyOrder) {
    const uint8_t picture[3][6] = {
        {0, 10, 20, 30, 40, 50},
        {1, 11, 21, 31, 41, 52},
        {200, 210, 220, 230, 240, 250},
    };
    const uint8_t expected[2][4] = {{6, 21, 36, 51}, {205, 220, 235, 250}};
    enum Sending { inParts, whole, wholeEvenRows };
    for (const Sending sending : {inParts, whole, wholeEvenRows}) {
        for (const std::vector<int>& order : {std::vector{0, 1, 2}, std::vector{2, 0, 1}}) {
            SCOPED_TRACE(testing::Message() << "sending " << sending << ", first row " << order[0]);
            TextureImageBuilder builder({60, 30}, {6, 3}, {4, 2});
            for (const int y : order) {
                uint8_t row[6 * 3];
                for (int x = 0; x < 6; ++x) {
                    row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = picture[y][x];
                }
                if (sending == whole || (sending == wholeEvenRows && y % 2 == 0)) {
                    builder.addRow(y, row);
                } else {
                    // Even and odd columns apart, as an interlaced picture sends them.
                    builder.addPixels(y, row, 0, 2);
                    builder.addPixels(y, row, 1, 2);
                }
            }
            const TextureImage image = builder.finish();
            ASSERT_EQ(image.width, 4);
            ASSERT_EQ(image.height, 2);
            EXPECT_EQ(image.fileWidth, 60);
            EXPECT_EQ(image.usedWidth, 4);
            EXPECT_TRUE(image.reduced());
            for (int y = 0; y < 2; ++y) {
                for (int x = 0; x < 4; ++x) {
                    EXPECT_EQ(image.rgb[(y * 4 + x) * 3], expected[y][x]) << x << ", " << y;
                    EXPECT_EQ(image.rgb[(y * 4 + x) * 3 + 2], expected[y][x]) << x << ", " << y;
                }
            }
        }
    }
}

// Blocks of 600 rows, more than a short sum of bytes holds: 40 x 600
// pixels, white on the left half and black on the right, reduced to 2 x 1.
TEST(TextureImageBuilderTest, AveragesBlocksOfManyRows) {
    TextureImageBuilder builder({40, 600}, {40, 600}, {2, 1});
    std::vector<uint8_t> row(40 * 3, 0);
    std::fill(row.begin(), row.begin() + 20 * 3, 255);
    for (int y = 0; y < 600; ++y) {
        builder.addRow(y, row.data());
    }
    const TextureImage image = builder.finish();
    EXPECT_EQ(std::vector<uint8_t>(image.rgb.begin(), image.rgb.begin() + 6),
              std::vector<uint8_t>({255, 255, 255, 0, 0, 0}));
}

// A frame smaller than its canvas (GIF, WebP) sends only its part of each
// row and the rows around it as black: the same image as whole rows with
// black around the frame, reduced or not.
TEST(TextureImageBuilderTest, TakesPixelsNotSentForBlack) {
    std::vector<uint8_t> rows[3];
    for (int y = 0; y < 3; ++y) {
        for (int x = 0; x < 6 * 3; ++x) {
            rows[y].push_back(static_cast<uint8_t>(10 + 40 * y + x));
        }
    }
    for (const PictureSize used : {PictureSize{4, 2}, PictureSize{6, 3}}) {
        TextureImageBuilder parts({6, 3}, {6, 3}, used);
        TextureImageBuilder whole({6, 3}, {6, 3}, used);
        parts.addBlackRows(0, 1);
        parts.addRowPart(1, rows[1].data(), 2, 5);
        parts.addRowPart(2, rows[2].data(), 2, 5);
        std::vector<uint8_t> black(6 * 3, 0);
        whole.addRow(0, black.data());
        for (int y = 1; y < 3; ++y) {
            std::vector<uint8_t> framed = black;
            std::copy(rows[y].begin() + 6, rows[y].begin() + 15, framed.begin() + 6);
            whole.addRow(y, framed.data());
        }
        EXPECT_EQ(parts.finish().rgb, whole.finish().rgb) << used.width << "x" << used.height;
    }
}

// A picture within the largest side sits in the corner of a black
// power-of-two image.
TEST(TextureImageBuilderTest, PlacesAPictureThatFitsInTheCorner) {
    TextureImageBuilder builder({3, 2}, {3, 2}, {3, 2});
    const uint8_t row[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    builder.addRow(0, row);
    builder.addRow(1, row);
    const TextureImage image = builder.finish();
    ASSERT_EQ(image.width, 4);
    ASSERT_EQ(image.height, 2);
    EXPECT_FALSE(image.reduced());
    const std::vector<uint8_t> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0,
                                           1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 0, 0};
    EXPECT_EQ(image.rgb, expected);
    const std::array<float, 4> coords = {0, 0, 0.75f, 1};
    EXPECT_EQ(image.texCoords(), coords);
}

// Pictures made by the test: red, green and blue, top row first.
struct Pixels {
    int width = 0, height = 0;
    std::vector<uint8_t> rgb;
};

// Four quadrants: red, green above; blue, white below.
const uint8_t quadrantColours[4][3] = {{200, 0, 0}, {0, 200, 0}, {0, 0, 200}, {255, 255, 255}};

Pixels quadrants(int width, int height) {
    Pixels pixels{width, height, {}};
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const uint8_t* colour =
                quadrantColours[(y < height / 2 ? 0 : 2) + (x < width / 2 ? 0 : 1)];
            pixels.rgb.insert(pixels.rgb.end(), colour, colour + 3);
        }
    }
    return pixels;
}

std::string pngOf(const Pixels& pixels, bool interlaced) {
    std::unique_ptr<spng_ctx, decltype(&spng_ctx_free)> encoder(spng_ctx_new(SPNG_CTX_ENCODER),
                                                                spng_ctx_free);
    spng_set_option(encoder.get(), SPNG_ENCODE_TO_BUFFER, 1);
    spng_ihdr header{static_cast<uint32_t>(pixels.width),
                     static_cast<uint32_t>(pixels.height),
                     8,
                     SPNG_COLOR_TYPE_TRUECOLOR,
                     0,
                     0,
                     static_cast<uint8_t>(interlaced ? 1 : 0)};
    EXPECT_EQ(spng_set_ihdr(encoder.get(), &header), 0);
    EXPECT_EQ(spng_encode_image(encoder.get(), pixels.rgb.data(), pixels.rgb.size(), SPNG_FMT_PNG,
                                SPNG_ENCODE_FINALIZE),
              0);
    size_t size = 0;
    int error = 0;
    void* png = spng_get_png_buffer(encoder.get(), &size, &error);
    std::string bytes(static_cast<const char*>(png), size);
    std::free(png);
    return bytes;
}

std::string jpegOf(const Pixels& pixels) {
    tjhandle compressor = tjInitCompress();
    unsigned char* jpeg = nullptr;
    unsigned long size = 0;
    EXPECT_EQ(tjCompress2(compressor, pixels.rgb.data(), pixels.width, 0, pixels.height, TJPF_RGB,
                          &jpeg, &size, TJSAMP_420, 90, 0),
              0);
    std::string bytes(reinterpret_cast<const char*>(jpeg), size);
    tjFree(jpeg);
    tjDestroy(compressor);
    return bytes;
}

// A GIF of a quadrants picture: palette index 1 to 4 hold the quadrants'
// colours, index 0 red; the pixels of quadrant `zeroQuadrant` (if any) use
// index 0.
std::string gifOf(const Pixels& pixels, int zeroQuadrant, bool interlaced) {
    std::vector<GifColorType> colours(8, GifColorType{255, 0, 0});
    for (int quadrant = 0; quadrant < 4; ++quadrant) {
        colours[quadrant + 1] = {quadrantColours[quadrant][0], quadrantColours[quadrant][1],
                                 quadrantColours[quadrant][2]};
    }
    std::vector<GifPixelType> indices;
    for (size_t at = 0; at < pixels.rgb.size(); at += 3) {
        int quadrant = 0;
        while (std::memcmp(&pixels.rgb[at], quadrantColours[quadrant], 3) != 0) {
            ++quadrant;
        }
        indices.push_back(static_cast<GifPixelType>(quadrant == zeroQuadrant ? 0 : quadrant + 1));
    }
    std::string bytes;
    const auto write = [](GifFileType* gif, const GifByteType* data, int size) {
        static_cast<std::string*>(gif->UserData)->append(reinterpret_cast<const char*>(data), size);
        return size;
    };
    int error = 0;
    GifFileType* gif = EGifOpen(&bytes, write, &error);
    ColorMapObject* map = GifMakeMapObject(8, colours.data());
    EXPECT_EQ(EGifPutScreenDesc(gif, pixels.width, pixels.height, 3, 0, map), GIF_OK);
    EXPECT_EQ(EGifPutImageDesc(gif, 0, 0, pixels.width, pixels.height, interlaced, nullptr),
              GIF_OK);
    const int firsts[4] = {0, 4, 2, 1};
    const int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < (interlaced ? 4 : 1); ++pass) {
        for (int y = interlaced ? firsts[pass] : 0; y < pixels.height;
             y += interlaced ? steps[pass] : 1) {
            EXPECT_EQ(
                EGifPutLine(gif, &indices[static_cast<size_t>(y) * pixels.width], pixels.width),
                GIF_OK);
        }
    }
    EXPECT_EQ(EGifCloseFile(gif, &error), GIF_OK);
    GifFreeMapObject(map);
    return bytes;
}

std::string webpOf(const Pixels& pixels, bool lossless) {
    uint8_t* webp = nullptr;
    size_t size = 0;
    if (lossless) {
        // Half transparent: a picture with alpha, which the old reader
        // refused.
        std::vector<uint8_t> rgba;
        for (size_t at = 0; at < pixels.rgb.size(); at += 3) {
            rgba.insert(rgba.end(), &pixels.rgb[at], &pixels.rgb[at] + 3);
            rgba.push_back(128);
        }
        size = WebPEncodeLosslessRGBA(rgba.data(), pixels.width, pixels.height, pixels.width * 4,
                                      &webp);
    } else {
        size = WebPEncodeRGB(pixels.rgb.data(), pixels.width, pixels.height, pixels.width * 3, 90,
                             &webp);
    }
    EXPECT_GT(size, 0u);
    std::string bytes(reinterpret_cast<const char*>(webp), size);
    WebPFree(webp);
    return bytes;
}

const uint8_t* pixelAt(const TextureImage& image, int x, int y) {
    return &image.rgb[(static_cast<size_t>(y) * image.width + x) * 3];
}

// Each decoder reduces a picture over the largest side while it decodes,
// aspect kept: each quadrant keeps its colour (within what lossy coding
// changes), and the rest of the texture is black.
TEST(LoadPictureTest, ReducesEveryKindToTheLargestSide) {
    const Pixels picture = quadrants(2000, 1000);
    const struct {
        const char* kind;
        std::string bytes;
        int tolerance;
    } cases[] = {
        {"PNG", pngOf(picture, false), 0},
        {"interlaced PNG", pngOf(picture, true), 0},
        {"JPEG", jpegOf(picture), 8},
        {"GIF", gifOf(picture, -1, false), 0},
        {"interlaced GIF", gifOf(picture, -1, true), 0},
        {"lossy WebP", webpOf(picture, false), 8},
        {"lossless WebP", webpOf(picture, true), 0},
    };
    const PictureLimits limits{512, int64_t{64} << 20};
    for (const auto& c : cases) {
        const PictureResult result = pictureFromBytes(c.bytes, limits);
        const auto* image = std::get_if<TextureImage>(&result);
        ASSERT_NE(image, nullptr) << c.kind << ": " << std::get<std::string>(result);
        EXPECT_EQ(image->fileWidth, 2000) << c.kind;
        EXPECT_EQ(image->fileHeight, 1000) << c.kind;
        EXPECT_EQ(image->usedWidth, 512) << c.kind;
        EXPECT_EQ(image->usedHeight, 256) << c.kind;
        EXPECT_EQ(image->width, 512) << c.kind;
        EXPECT_EQ(image->height, 256) << c.kind;
        EXPECT_TRUE(image->reduced()) << c.kind;
        const int places[4][2] = {{128, 64}, {384, 64}, {128, 192}, {384, 192}};
        for (int quadrant = 0; quadrant < 4; ++quadrant) {
            const uint8_t* got = pixelAt(*image, places[quadrant][0], places[quadrant][1]);
            for (int channel = 0; channel < 3; ++channel) {
                EXPECT_NEAR(got[channel], quadrantColours[quadrant][channel], c.tolerance)
                    << c.kind << ", quadrant " << quadrant << ", channel " << channel;
            }
        }
    }
}

// A JPEG whose half-scale decode is exactly the size shown: the texture holds
// that decode as it is, with black to its right and below, and still tells
// the file's size.
TEST(LoadPictureTest, AJpegDecodedAtTheShownSizeIsPlacedAsDecoded) {
    const std::string jpeg = jpegOf(quadrants(74, 128));
    const PictureResult result = pictureFromBytes(jpeg, {64, int64_t{64} << 20});
    const auto* image = std::get_if<TextureImage>(&result);
    ASSERT_NE(image, nullptr) << std::get<std::string>(result);
    EXPECT_EQ(image->fileWidth, 74);
    EXPECT_EQ(image->fileHeight, 128);
    ASSERT_EQ(image->usedWidth, 37);
    ASSERT_EQ(image->usedHeight, 64);
    ASSERT_EQ(image->width, 64);
    ASSERT_EQ(image->height, 64);
    std::vector<uint8_t> half(37 * 64 * 3);
    tjhandle decompressor = tjInitDecompress();
    ASSERT_EQ(tjDecompress2(decompressor, reinterpret_cast<const unsigned char*>(jpeg.data()),
                            jpeg.size(), half.data(), 37, 0, 64, TJPF_RGB, 0),
              0);
    tjDestroy(decompressor);
    const uint8_t black[3] = {0, 0, 0};
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            const uint8_t* expected = x < 37 ? &half[(y * 37 + x) * 3] : black;
            ASSERT_EQ(std::memcmp(pixelAt(*image, x, y), expected, 3), 0) << x << ", " << y;
        }
    }
}

// The kinds SDL_image never read before: WebP with transparency or
// animated, and GIF with palette index 0 black whatever its colour.
TEST(LoadPictureTest, ShowsWebpAndGifAsStored) {
    const Pixels picture = quadrants(6, 4);
    const struct {
        const char* kind;
        std::string bytes;
    } cases[] = {
        {"lossless WebP", webpOf(picture, true)},
        {"GIF", gifOf(picture, -1, false)},
        {"interlaced GIF", gifOf(picture, -1, true)},
    };
    for (const auto& c : cases) {
        const PictureResult result = pictureFromBytes(c.bytes, noReduction);
        const auto* image = std::get_if<TextureImage>(&result);
        ASSERT_NE(image, nullptr) << c.kind << ": " << std::get<std::string>(result);
        ASSERT_EQ(image->width, 8) << c.kind;
        ASSERT_EQ(image->height, 4) << c.kind;
        for (int y = 0; y < 4; ++y) {
            for (int x = 0; x < 8; ++x) {
                const uint8_t black[3] = {0, 0, 0};
                const uint8_t* expected = x < 6 ? &picture.rgb[(y * 6 + x) * 3] : black;
                EXPECT_EQ(std::memcmp(pixelAt(*image, x, y), expected, 3), 0)
                    << c.kind << " at " << x << ", " << y;
            }
        }
    }
    // An animated WebP shows its first frame, which holds the pixels of the
    // still picture, and a lossy WebP with an alpha channel loads.
    const PictureResult still = pictureFromBytes(corpusPicture("lossless-alpha-webp"), noReduction);
    const PictureResult animated = pictureFromBytes(corpusPicture("animated-webp"), noReduction);
    ASSERT_TRUE(std::holds_alternative<TextureImage>(still));
    ASSERT_TRUE(std::holds_alternative<TextureImage>(animated)) << std::get<std::string>(animated);
    EXPECT_TRUE(std::get<TextureImage>(still).rgb == std::get<TextureImage>(animated).rgb);
    EXPECT_TRUE(std::holds_alternative<TextureImage>(
        pictureFromBytes(corpusPicture("lossy-alpha-webp"), noReduction)));
    // The white quadrant drawn with palette index 0, which holds red.
    const PictureResult result = pictureFromBytes(gifOf(picture, 3, false), noReduction);
    const TextureImage& image = std::get<TextureImage>(result);
    const uint8_t black[3] = {0, 0, 0};
    EXPECT_EQ(std::memcmp(pixelAt(image, 4, 3), black, 3), 0);
    EXPECT_EQ(std::memcmp(pixelAt(image, 0, 0), quadrantColours[0], 3), 0);
}

std::string withBigEndian(std::string bytes, size_t at, uint32_t value) {
    for (int i = 0; i < 4; ++i) {
        bytes[at + i] = static_cast<char>(value >> (24 - 8 * i));
    }
    return bytes;
}

// A PNG whose header claims the size, with its checksum mended.
std::string pngClaiming(uint32_t width, uint32_t height) {
    std::string png =
        withBigEndian(withBigEndian(pngOf(quadrants(4, 4), false), 16, width), 20, height);
    return withBigEndian(png, 29, crc32Of(png.substr(12, 17)));
}

TEST(LoadPictureTest, RefusesBadFilesWithTheReason) {
    const std::string png = pngOf(quadrants(64, 64), false);
    const std::string jpeg = jpegOf(quadrants(64, 64));
    const std::string gif = gifOf(quadrants(64, 64), -1, false);
    const std::string webp = webpOf(quadrants(64, 64), false);
    // A BMP whose header claims 10000x10000 pixels.
    std::string bmp = corpusPicture("rgb-bmp");
    bmp.replace(18, 8, std::string("\x10\x27\0\0\x10\x27\0\0", 8));
    const PictureLimits small{8192, 100};
    const struct {
        const char* name;
        std::string bytes;
        PictureLimits limits;
        std::string reason;  // the start of it, for the libraries' own words
        // The reason SDL gives instead where it refuses the file itself, as
        // sdl12-compat does for some BMPs; empty: none.
        std::string orSdlsReason = "";
    } cases[] = {
        {"no bytes", "", noReduction, "not a picture of a known kind"},
        {"text", "hello, world", noReduction, "not a picture of a known kind"},
        {"XCF", corpusPicture("xcf-hang-refused"), noReduction,
         "XCF picture not read: its reader can loop for ever on damaged files"},
        {"PCX", corpusPicture("rgb-pcx"), noReduction,
         "PCX picture not read: its reader reads past its buffers on damaged files"},
        {"XPM", corpusPicture("palette-xpm"), noReduction,
         "XPM picture not read: its reader crashes on damaged files"},
        {"PNG cut short", png.substr(0, png.size() / 2), noReduction, "PNG: "},
        {"PNG claiming more than its data", pngClaiming(30000, 30000), noReduction, "PNG: "},
        {"PNG claiming 2^32 pixels", pngClaiming(65536, 65536), noReduction,
         "PNG picture of 65536x65536 has more than 1073741824 pixels"},
        {"PNG claiming a side over 65536", pngClaiming(70000, 1), noReduction, "PNG: "},
        {"JPEG cut in its header", jpeg.substr(0, 30), noReduction, ""},
        {"JPEG whose header passes without a size", corpusPicture("jpeg-header-cut-short-no-size"),
         noReduction, "JPEG picture whose header gives no size"},
        {"GIF cut short", gif.substr(0, gif.size() / 2), noReduction, "GIF: "},
        {"WebP cut short", webp.substr(0, webp.size() / 2), noReduction, "WebP: "},
        {"BMP over the budget", bmp, noReduction,
         "BMP picture of 10000x10000 exceeds the pixel budget (67108864 pixels)"},
        {"TIFF over the budget", corpusPicture("lzw-tif"), small,
         "TIFF picture of 37x23 exceeds the pixel budget (100 pixels)"},
        {"progressive JPEG over the budget", corpusPicture("progressive-jpg"), small,
         "progressive JPEG picture of 37x23 exceeds the pixel budget (100 pixels)"},
        {"JPEG over the budget at its scale", jpeg, small,
         "JPEG picture of 64x64 exceeds the pixel budget (100 pixels) decoded at 1/1"},
        {"lossless WebP over the budget", webpOf(quadrants(64, 64), true), small,
         "lossless WebP picture of 64x64 exceeds the pixel budget (100 pixels)"},
        {"BMP without a palette", corpusPicture("bmp-4-bits-without-palette"), noReduction,
         "picture of an unusable pixel format (4 bits a pixel)", "Unknown pixel format"},
    };
    for (const auto& c : cases) {
        const auto refusal = refusalOf(c.name, c.bytes, c.limits);
        const bool sdlsReason =
            !c.orSdlsReason.empty() && refusal && refusal->starts_with(c.orSdlsReason);
        if (refusal && !sdlsReason) {
            EXPECT_TRUE(refusal->starts_with(c.reason))
                << c.name << ": " << *refusal << "; expected a reason starting " << c.reason;
        }
    }
}

// SDL keeps one error text, which calls that succeeded may leave behind
// (sdl12-compat leaves "Surface doesn't have a colorkey" after a colour key
// is set): a refused picture gives its reader's own reason, never such a
// text.
TEST(LoadPictureTest, ARefusalGivesItsOwnReasonNeverAnEarlierErrorText) {
    const std::string stale = "Surface doesn't have a colorkey";
    const std::string tiff = corpusPicture("rgb-tif");
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"TIFF whose reader fails without a text", corpusPicture("tif-error-without-text")},
        {"TIFF cut short", tiff.substr(0, tiff.size() / 2)},
    };
    for (const auto& c : cases) {
        SDL_SetError("%s", stale.c_str());
        if (const auto refusal = refusalOf(c.name, c.bytes, noReduction)) {
            EXPECT_EQ(refusal->find(stale), std::string::npos) << c.name << ": " << *refusal;
        }
    }
}

// The table of kinds in docs/reference.md: its rows, by the kinds their
// first cell names ("BMP, TIFF, PNM (PBM, PGM, PPM)" names BMP, TIFF, PNM,
// PBM, ...; a name may hold a space, as "JPEG XL" does).
struct ReferenceKindRow {
    std::vector<std::string> names;
    std::string loads;
    std::string notes;
};

std::vector<ReferenceKindRow> referenceKindRows() {
    std::vector<ReferenceKindRow> rows;
    for (const MarkdownRow& cells : markdownTableRows(
             linesOfFile(KELTO_SOURCE_DIR "/docs/reference.md"), "| kind | loads | notes |")) {
        ReferenceKindRow row{{}, cells.at(1), cells.at(2)};
        std::string name;
        for (const char c : cells.at(0) + ",") {
            if (c != ',' && c != '(' && c != ')') {
                name += c;
                continue;
            }
            const size_t first = name.find_first_not_of(' ');
            if (first != std::string::npos) {
                row.names.push_back(name.substr(first, name.find_last_not_of(' ') + 1 - first));
            }
            name.clear();
        }
        rows.push_back(row);
    }
    return rows;
}

// Each kind the library knows has its row in the reference, which says whether
// it loads and, for a kind never read, why.
TEST(PictureKindsTest, TheReferenceTableOfKindsFollowsTheLibrarysTable) {
    const std::vector<ReferenceKindRow> rows = referenceKindRows();
    ASSERT_FALSE(rows.empty()) << "no table of kinds in docs/reference.md";
    for (const PictureKind& kind : pictureKinds()) {
        const auto row = std::find_if(rows.begin(), rows.end(), [&](const ReferenceKindRow& r) {
            return std::find(r.names.begin(), r.names.end(), kind.name) != r.names.end();
        });
        if (row == rows.end()) {
            ADD_FAILURE() << kind.name << " has no row in the table of kinds of docs/reference.md";
            continue;
        }
        if (kind.refusal != nullptr) {
            EXPECT_EQ(row->loads, "no") << kind.name;
            EXPECT_NE(row->notes.find(kind.refusal), std::string::npos)
                << kind.name << ": docs/reference.md does not give the reason: " << kind.refusal;
        } else {
            EXPECT_EQ(row->loads, "yes") << kind.name;
        }
    }
}

// The manual page's PICTURES section names every kind, those read and those
// refused, so that "man kelto" answers whether a picture can show.
TEST(PictureKindsTest, TheManualPageNamesEveryKind) {
    std::ifstream page(fs::path(KELTO_SOURCE_DIR) / "packaging/kelto.6.in");
    std::string section;
    bool inPictures = false;
    for (std::string line; std::getline(page, line);) {
        if (line.rfind(".SH ", 0) == 0) {
            inPictures = line == ".SH PICTURES";
        } else if (inPictures) {
            section += line + " ";
        }
    }
    ASSERT_FALSE(section.empty()) << "no PICTURES section in the manual page";
    for (const PictureKind& kind : pictureKinds()) {
        EXPECT_NE(section.find(kind.name), std::string::npos)
            << kind.name << " is not named in the manual page's PICTURES section";
    }
}

// Only regular files are opened: a FIFO would block the reader for ever.
TEST(LoadPictureTest, RefusesWhatIsNotARegularFileUnopened) {
    const fs::path folder =
        fs::temp_directory_path() / ("picture_test." + std::to_string(getpid()));
    fs::create_directories(folder / "folder");
    ASSERT_EQ(mkfifo((folder / "fifo").c_str(), 0600), 0);
    const struct {
        const char* name;
        std::string reason;
    } cases[] = {
        {"folder", "not a regular file"},
        {"fifo", "not a regular file"},
        {"missing", "No such file or directory"},
    };
    for (const auto& c : cases) {
        const PictureResult result = loadPicture(folder / c.name, noReduction);
        ASSERT_TRUE(std::holds_alternative<std::string>(result)) << c.name;
        EXPECT_EQ(std::get<std::string>(result), c.reason) << c.name;
    }
    std::ofstream(folder / "photo.jpg", std::ios::binary) << jpegOf(quadrants(8, 8));
    EXPECT_TRUE(
        std::holds_alternative<TextureImage>(loadPicture(folder / "photo.jpg", noReduction)));
    fs::remove_all(folder);
}

}  // namespace
