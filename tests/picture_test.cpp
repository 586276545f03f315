// The picture library: pictures within the largest side come out as the
// program uploaded them before it had its own decoders, larger ones are
// reduced, and bad files are refused with a reason.
#include <SDL.h>
#include <SDL_image.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "picture.h"
#include "picturecanvas.h"

namespace {

namespace fs = std::filesystem;

using SurfacePtr = std::unique_ptr<SDL_Surface, decltype(&SDL_FreeSurface)>;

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

int powerOfTwoAtLeast(int n) {
    int power = 1;
    while (power < n) {
        power *= 2;
    }
    return power;
}

// What the program uploaded before: IMG_Load, colour key 0, a copy into a
// power-of-two RGBA surface, alpha dropped. Empty when SDL_image refuses it.
TextureImage oldUpload(const std::string& bytes) {
    SurfacePtr picture(
        IMG_Load_RW(SDL_RWFromConstMem(bytes.data(), static_cast<int>(bytes.size())), 1),
        SDL_FreeSurface);
    if (picture == nullptr) {
        return {};
    }
    SDL_SetColorKey(picture.get(), SDL_SRCCOLORKEY, 0);
    if ((picture->flags & SDL_SRCALPHA) != 0) {
        SDL_SetAlpha(picture.get(), 0, 0);
    }
    TextureImage image;
    image.usedWidth = image.fileWidth = picture->w;
    image.usedHeight = image.fileHeight = picture->h;
    image.width = powerOfTwoAtLeast(picture->w);
    image.height = powerOfTwoAtLeast(picture->h);
    SurfacePtr target(SDL_CreateRGBSurface(SDL_SWSURFACE, image.width, image.height, 32, 0x000000FF,
                                           0x0000FF00, 0x00FF0000, 0xFF000000),
                      SDL_FreeSurface);
    SDL_Rect to = {0, 0, 0, 0};
    EXPECT_EQ(SDL_BlitSurface(picture.get(), nullptr, target.get(), &to), 0);
    for (int y = 0; y < image.height; ++y) {
        const auto* row = static_cast<const uint8_t*>(target->pixels) + y * target->pitch;
        for (int x = 0; x < image.width; ++x) {
            image.rgb.insert(image.rgb.end(), row + x * 4, row + x * 4 + 3);
        }
    }
    return image;
}

// SDL_image's readers of XPM and GIF hang or crash on some damaged files,
// kept in the corpus under names ending in "-refused"; it reads no WebP of
// today's layout.
bool oldPathMayRead(const std::string& name, const std::string& bytes) {
    const bool damaged = name.find("refused") != std::string::npos;
    return !(damaged && bytes.rfind("GIF8", 0) == 0) && bytes.rfind("/* XPM */", 0) != 0 &&
           bytes.rfind("RIFF", 0) != 0;
}

// Every picture of the corpus and the demo that loads.
std::vector<std::pair<std::string, std::string>> samplePictures() {
    std::vector<std::pair<std::string, std::string>> pictures;
    for (const auto& entry :
         fs::directory_iterator(fs::path(KELTO_SOURCE_DIR) / "fuzz" / "corpus" / "picture")) {
        pictures.emplace_back(entry.path().filename(), corpusPicture(entry.path().filename()));
    }
    for (const auto& entry : fs::directory_iterator(fs::path(KELTO_SOURCE_DIR) / "demo" / "img")) {
        pictures.emplace_back(entry.path().filename(), fileBytes(entry.path()));
    }
    return pictures;
}

TEST(LoadPictureTest, WithinTheLargestSideGivesWhatTheOldPathUploaded) {
    int compared = 0;
    for (const auto& [name, bytes] : samplePictures()) {
        const PictureResult result = pictureFromBytes(bytes, noReduction);
        const auto* image = std::get_if<TextureImage>(&result);
        if (image == nullptr || !oldPathMayRead(name, bytes)) {
            continue;
        }
        const TextureImage old = oldUpload(bytes);
        ASSERT_FALSE(old.rgb.empty()) << name << ": loads now, but not with IMG_Load";
        EXPECT_EQ(image->width, old.width) << name;
        EXPECT_EQ(image->height, old.height) << name;
        EXPECT_EQ(image->usedWidth, old.usedWidth) << name;
        EXPECT_EQ(image->usedHeight, old.usedHeight) << name;
        EXPECT_FALSE(image->reduced()) << name;
        EXPECT_TRUE(image->rgb == old.rgb) << name << ": pixels differ";
        ++compared;
    }
    EXPECT_GE(compared, 10);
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
// whatever order the rows come in.
TEST(TextureImageBuilderTest, BoxFiltersRowsInAnyOrder) {
    const uint8_t picture[3][6] = {
        {0, 10, 20, 30, 40, 50},
        {1, 11, 21, 31, 41, 52},
        {200, 210, 220, 230, 240, 250},
    };
    const uint8_t expected[2][4] = {{6, 21, 36, 51}, {205, 220, 235, 250}};
    for (const std::vector<int>& order : {std::vector{0, 1, 2}, std::vector{2, 0, 1}}) {
        TextureImageBuilder builder({60, 30}, {6, 3}, {4, 2});
        for (const int y : order) {
            uint8_t row[6 * 3];
            for (int x = 0; x < 6; ++x) {
                row[x * 3] = row[x * 3 + 1] = row[x * 3 + 2] = picture[y][x];
            }
            // Even and odd columns apart, as an interlaced picture sends them.
            builder.addPixels(y, row, 0, 2);
            builder.addPixels(y, row, 1, 2);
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

}  // namespace
