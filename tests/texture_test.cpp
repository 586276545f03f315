#include "texture.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "glwindow.h"
#include "imgfixture.h"
#include "log.h"
#include "myio.h"
#include "picturefile.h"
#include "scratch.h"

namespace {

struct Uploaded {
    GLint width = 0;
    GLint height = 0;
    std::vector<Rgb> texels;  // row 0 first: t = 0
    Rgb at(int x, int y) const { return texels[static_cast<size_t>(y * width + x)]; }
};

Uploaded uploaded(Texture& texture) {
    texture.bind();
    Uploaded result;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &result.width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &result.height);
    result.texels.resize(static_cast<size_t>(result.width) * result.height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGB, GL_UNSIGNED_BYTE, result.texels.data());
    return result;
}

std::vector<std::string> logLines() {
    std::istringstream log(readWholeFile("out.txt"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(log, line);) {
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        lines.push_back(line);
    }
    return lines;
}

bool startsWith(const std::string& text, const std::string& prefix) {
    return text.compare(0, prefix.size(), prefix) == 0;
}

// A texture made from a surface of the test's own, with no file behind it.
class SurfaceTexture : public Texture {
public:
    SurfaceTexture() = default;
    explicit SurfaceTexture(SDL_Surface* surface) { createFromSurface(surface, "made"); }
};

using TextureTest = ImgFixture;

TEST(TexturePowerOfTwoTest, RoundsUpToAPowerOfTwo) {
    SurfaceTexture texture;
    const int32_t cases[][2] = {{0, 1},
                                {1, 1},
                                {2, 2},
                                {3, 4},
                                {64, 64},
                                {65, 128},
                                {-5, 1},
                                {INT32_MIN, 1},
                                {1 << 30, 1 << 30},
                                {(1 << 30) + 1, 1 << 30},
                                {INT32_MAX, 1 << 30}};
    for (const auto& c : cases) {
        EXPECT_EQ(texture.powerOfTwo(c[0]), c[1]) << c[0];
    }
}

// The picture fills the corner at (0, 0) with its top row at t = 0, black
// fills the rest of the power-of-two texture, and texCoords tell the part
// the picture covers.
TEST_F(TextureTest, PictureIsWidenedToPowerOfTwoSides) {
    struct Case {
        int width, height;
        GLint textureWidth, textureHeight;
        float maxS, maxT;
    };
    const Case cases[] = {
        {100, 50, 128, 64, 100.0f / 128, 50.0f / 64},
        {256, 256, 256, 256, 1, 1},
        {1, 1, 1, 1, 1, 1},
        {3, 129, 4, 256, 0.75f, 129.0f / 256},
    };
    for (const Case& c : cases) {
        const std::string path = "img/" + intToString(c.width) + "x" + intToString(c.height);
        // Top row red, left column green, the rest blue.
        const auto colourAt = [](int x, int y) {
            if (y == 0) {
                return red;
            }
            return x == 0 ? green : blue;
        };
        savePicture(rgbPicture(c.width, c.height, colourAt), path);
        Texture texture(path);
        const std::span<const float, 4> coords = texture.texCoords();
        EXPECT_EQ(coords[0], 0) << path;
        EXPECT_EQ(coords[1], 0) << path;
        EXPECT_EQ(coords[2], c.maxS) << path;
        EXPECT_EQ(coords[3], c.maxT) << path;

        const Uploaded got = uploaded(texture);
        ASSERT_EQ(got.width, c.textureWidth) << path;
        ASSERT_EQ(got.height, c.textureHeight) << path;
        for (const auto& [x, y] :
             {std::pair{0, 0}, {c.width - 1, 0}, {0, c.height - 1}, {c.width - 1, c.height - 1}}) {
            EXPECT_EQ(got.at(x, y), colourAt(x, y)) << path << " at " << x << "," << y;
        }
        if (c.width < got.width) {
            EXPECT_EQ(got.at(c.width, 0), black) << path;
            EXPECT_EQ(got.at(got.width - 1, got.height - 1), black) << path;
        }
        if (c.height < got.height) {
            EXPECT_EQ(got.at(0, c.height), black) << path;
            EXPECT_EQ(got.at(got.width - 1, got.height - 1), black) << path;
        }
    }
}

// Palette index 0 is the colour key: it comes out black whatever its colour.
// Pictures in GL's own byte order go up without a copy, the others through
// one: every layout must give the same texels.
TEST_F(TextureTest, EveryPixelLayoutUploadsThePictureBesideBlack) {
    struct Layout {
        const char* name;
        int bits;
        Uint32 r, g, b, a;
    };
    const Layout layouts[] = {
        {"24-bit RGB bytes", 24, 0x0000FF, 0x00FF00, 0xFF0000, 0},
        {"24-bit BGR bytes", 24, 0xFF0000, 0x00FF00, 0x0000FF, 0},
        {"32-bit RGBA bytes", 32, 0x000000FF, 0x0000FF00, 0x00FF0000, 0xFF000000},
        {"32-bit BGRA bytes", 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000},
    };
    const int width = 37;  // rows of 111 bytes, padded to 112
    const int height = 21;
    const auto colourAt = [](int x, int y) {
        return (x + y) % 5 == 0
                   ? black
                   : Rgb{static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 11), 200};
    };
    for (const Layout& layout : layouts) {
        SCOPED_TRACE(layout.name);
        SurfacePtr picture(SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, layout.bits, layout.r,
                                                layout.g, layout.b, layout.a),
                           SDL_FreeSurface);
        ASSERT_NE(picture, nullptr);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                const Rgb c = colourAt(x, y);
                const Uint32 value = SDL_MapRGBA(picture->format, c.r, c.g, c.b, 255);
                std::memcpy(static_cast<uint8_t*>(picture->pixels) + y * picture->pitch +
                                x * picture->format->BytesPerPixel,
                            &value, picture->format->BytesPerPixel);
            }
        }
        // As the loader leaves every picture.
        SDL_SetColorKey(picture.get(), SDL_SRCCOLORKEY, 0);
        SurfaceTexture texture(picture.get());

        const Uploaded result = uploaded(texture);
        ASSERT_EQ(result.width, 64);
        ASSERT_EQ(result.height, 32);
        for (int y = 0; y < result.height; ++y) {
            for (int x = 0; x < result.width; ++x) {
                const Rgb expected = x < width && y < height ? colourAt(x, y) : black;
                ASSERT_EQ(result.at(x, y), expected) << "at " << x << ", " << y;
            }
        }
        EXPECT_FLOAT_EQ(texture.texCoords()[2], 37.0f / 64);
        EXPECT_FLOAT_EQ(texture.texCoords()[3], 21.0f / 32);
    }
}

TEST_F(TextureTest, PaletteIndexZeroComesOutBlack) {
    SurfacePtr picture(SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 2, 8, 0, 0, 0, 0), SDL_FreeSurface);
    SDL_Color palette[3] = {{255, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};
    ASSERT_EQ(SDL_SetColors(picture.get(), palette, 0, 3), 1);
    const uint8_t indices[2][4] = {{0, 1, 2, 0}, {1, 0, 0, 2}};
    for (int y = 0; y < 2; ++y) {
        std::copy_n(indices[y], 4, static_cast<uint8_t*>(picture->pixels) + y * picture->pitch);
    }
    savePicture(picture, "img/paletted.bmp");

    Texture texture("img/paletted.bmp");
    const Uploaded got = uploaded(texture);
    ASSERT_EQ(got.width, 4);
    ASSERT_EQ(got.height, 2);
    const Rgb expected[2][4] = {{black, green, white, black}, {green, black, black, white}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(got.at(x, y), expected[y][x]) << x << "," << y;
        }
    }
}

// The alpha channel is copied, not blended onto the black target, and the
// caller's surface gets its alpha settings back.
TEST_F(TextureTest, AlphaIsCopiedAndTheSurfaceKeepsItsSettings) {
    SurfacePtr picture(SDL_CreateRGBSurface(SDL_SWSURFACE, 2, 1, 32, 0x000000FF, 0x0000FF00,
                                            0x00FF0000, 0xFF000000),
                       SDL_FreeSurface);
    ASSERT_EQ(SDL_SetAlpha(picture.get(), SDL_SRCALPHA, 200), 0);
    auto* pixels = static_cast<uint32_t*>(picture->pixels);
    pixels[0] = SDL_MapRGBA(picture->format, 255, 0, 0, 64);
    pixels[1] = SDL_MapRGBA(picture->format, 0, 255, 0, 0);

    SurfaceTexture texture(picture.get());
    const Uploaded got = uploaded(texture);
    EXPECT_EQ(got.at(0, 0), red);
    EXPECT_EQ(got.at(1, 0), green);
    EXPECT_NE(picture->flags & SDL_SRCALPHA, 0u);
    EXPECT_EQ(picture->format->alpha, 200);
    // Only red, green and blue are kept: what draws is opaque.
    GLint alphaBits = -1;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
    EXPECT_EQ(alphaBits, 0);
}

GLint largestTextureSide() {
    GLint side = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &side);
    return std::min(side, 8192);
}

// One column over the limit: halved to half the limit, each texel the
// average of a white and a black column.
TEST_F(TextureTest, TooLargeAPictureIsHalvedUntilItFits) {
    const GLint limit = largestTextureSide();
    const int width = limit + 1;
    const std::string path = "img/wide";
    savePicture(rgbPicture(width, 2, [](int x, int) { return x % 2 == 0 ? white : black; }), path);

    Texture texture(path);
    const Uploaded got = uploaded(texture);
    EXPECT_EQ(got.width, limit / 2);
    EXPECT_EQ(got.height, 1);
    EXPECT_EQ(texture.texCoords()[2], 1.0f);
    EXPECT_EQ(texture.texCoords()[3], 1.0f);
    EXPECT_EQ(got.at(0, 0), (Rgb{127, 127, 127}));
    EXPECT_EQ(got.at(limit / 2 - 1, 0), (Rgb{127, 127, 127}));

    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[1], "[WARN] img/wide: picture of " + intToString(width) +
                            "x2 exceeds the largest texture side " + intToString(limit) +
                            ", scaled down to " + intToString(limit / 2) + "x1");
}

// Entries are loaded in listing order; what is not a readable picture is
// skipped with a warning naming it and the reason, and never stops the rest.
TEST_F(TextureTest, RegistryLoadsEveryPictureAndSkipsTheRest) {
    saveSolid("img/a.bmp", red);
    saveSolid("img/b", green);  // names need no extension
    scratch.write("img/notes.txt", "not a picture\n");
    scratch.write("img/empty", "");
    scratch.write("img/truncated.bmp", readWholeFile("img/a.bmp").substr(0, 40));
    savePicture(rgbPicture(1, 16384, [](int, int) { return white; }), "img/huge.bmp");
    std::filesystem::create_directory("img/sub");
    ASSERT_EQ(mkfifo("img/pipe", 0600), 0);
    std::filesystem::create_symlink("nowhere", "img/dangling");
    std::filesystem::create_symlink("a.bmp", "img/link");

    struct Expected {
        std::vector<std::string> log;
        bool loads;
    };
    const std::map<std::string, Expected> byName = {
        {"a.bmp", {{"[INFO] img/a.bmp: loading texture"}, true}},
        {"b", {{"[INFO] img/b: loading texture"}, true}},
        {"link", {{"[INFO] img/link: loading texture"}, true}},
        {"notes.txt",
         {{"[INFO] img/notes.txt: loading texture", "[WARN] img/notes.txt: skipped: "}, false}},
        {"empty", {{"[INFO] img/empty: loading texture", "[WARN] img/empty: skipped: "}, false}},
        {"truncated.bmp",
         {{"[INFO] img/truncated.bmp: loading texture", "[WARN] img/truncated.bmp: skipped: "},
          false}},
        {"huge.bmp",
         {{"[INFO] img/huge.bmp: loading texture",
           "[WARN] img/huge.bmp: skipped: picture of 1x16384 is wider or taller than 16383 pixels"},
          false}},
        {"sub", {{"[WARN] img/sub: skipped: not a regular file"}, false}},
        {"pipe", {{"[WARN] img/pipe: skipped: not a regular file"}, false}},
        {"dangling", {{"[WARN] img/dangling: skipped: No such file or directory"}, false}},
    };

    TextureRegistry registry;
    registry.loadDirectory("img");

    std::vector<std::string> expected;
    for (const auto& entry : std::filesystem::directory_iterator("img")) {
        const auto& lines = byName.at(entry.path().filename().string()).log;
        expected.insert(expected.end(), lines.begin(), lines.end());
    }
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        // A line ending in ": " is followed by the loader's own reason.
        if (expected[n].ends_with(": ")) {
            EXPECT_TRUE(startsWith(lines[n], expected[n])) << lines[n];
            EXPECT_GT(lines[n].size(), expected[n].size()) << lines[n];
        } else {
            EXPECT_EQ(lines[n], expected[n]);
        }
    }
    EXPECT_EQ(registry.size(), 3u);
    for (const auto& [name, expectation] : byName) {
        EXPECT_EQ(registry.get("img/" + name) != nullptr, expectation.loads) << name;
    }
}

TEST_F(TextureTest, RegistryLoadsAPathOnce) {
    saveSolid("img/a.bmp", red);
    TextureRegistry registry;
    Texture* first = registry.get("img/a.bmp");
    Texture* second = registry.get("img/a.bmp");
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(logLines(), std::vector<std::string>{"[INFO] img/a.bmp: loading texture"});
}

TEST_F(TextureTest, NoPictureAtAllIsFatal) {
    const std::function<void()> setUps[] = {
        [] {},
        [] { std::filesystem::create_directory("img"); },
        [this] {
            std::filesystem::create_directory("img");
            scratch.write("img/notes.txt", "not a picture\n");
        },
    };
    for (const auto& setUp : setUps) {
        Log::open();
        std::filesystem::remove_all("img");
        setUp();
        TextureRegistry registry;
        EXPECT_THROW(registry.loadDirectory("img"), FatalError);
        const std::vector<std::string> lines = logLines();
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), "[ERROR] img: no picture could be loaded");
        EXPECT_THROW(registry.random(), FatalError);
    }
}

// The demo's pictures: PNG, JPEG and a paletted PNG whose index 0, the
// magenta background, comes out black while its other colours stay.
TEST_F(TextureTest, DemoPicturesAllLoad) {
    TextureRegistry registry;
    registry.loadDirectory(demoPath("img"));
    EXPECT_GE(registry.size(), 4u);
    for (const std::string& line : logLines()) {
        EXPECT_TRUE(startsWith(line, "[INFO] ")) << line;
    }
    Texture* rings = registry.get(demoPath("img/rings.png"));
    ASSERT_NE(rings, nullptr);
    const Uploaded got = uploaded(*rings);
    EXPECT_EQ(got.at(0, 0), black);
    EXPECT_EQ(got.at(10, 60), (Rgb{255, 208, 0}));
    EXPECT_EQ(got.at(80, 60), white);
}

}  // namespace
