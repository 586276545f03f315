#include "texture.h"
#include "folderlisting.h"

#include <GL/gl.h>
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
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
#include "mymath.h"
#include "picturefile.h"
#include "rand.h"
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

// A width x height picture in the corner of a textureWidth x textureHeight
// image, black elsewhere, as the picture library hands it over.
TextureImage imageOf(int width, int height, int textureWidth, int textureHeight,
                     const std::function<Rgb(int x, int y)>& colourAt) {
    TextureImage image;
    image.width = textureWidth;
    image.height = textureHeight;
    image.usedWidth = image.fileWidth = width;
    image.usedHeight = image.fileHeight = height;
    image.rgb.resize(static_cast<size_t>(textureWidth) * textureHeight * 3);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const Rgb c = colourAt(x, y);
            const size_t at = (static_cast<size_t>(y) * textureWidth + x) * 3;
            image.rgb[at] = c.r;
            image.rgb[at + 1] = c.g;
            image.rgb[at + 2] = c.b;
        }
    }
    return image;
}

// The limits of the tests' registries: those of a 640 x 480 window.
const PictureLimits windowLimits = {1024, int64_t{64} << 20};

using TextureTest = ImgFixture;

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
        TextureRegistry registry;
        Texture& texture = *registry.get(path, windowLimits);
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

// The image goes up as it is, whatever its rows' length: rows of 3 or 6
// bytes are not padded to four, as GL would read them by default. Only red,
// green and blue are kept. Made a strip of rows at a time, the texture is
// the same: the strips meet without a gap or an overlap, the last one short.
TEST_F(TextureTest, ImagesGoUpAsTheyAreWhateverTheirRowLength) {
    const auto colourAt = [](int x, int y) {
        return Rgb{static_cast<uint8_t>(x * 6 + 1), static_cast<uint8_t>(y * 11 + 2),
                   static_cast<uint8_t>(x + y)};
    };
    struct Case {
        int width, height, textureWidth, textureHeight;
    };
    // 1000 x 700 in 1024 x 1024: eight strips of 128 rows; in 2048 x 128:
    // two of 64.
    const Case cases[] = {{1, 3, 1, 4},
                          {2, 4, 2, 4},
                          {37, 21, 64, 32},
                          {1000, 700, 1024, 1024},
                          {2000, 100, 2048, 128}};
    const std::map<std::string, std::function<std::shared_ptr<Texture>(const TextureImage&)>>
        makers = {
            {"whole", [](const TextureImage& image) { return std::make_shared<Texture>(image); }},
            {"in strips",
             [](const TextureImage& image) {
                 TextureStrips strips(image);
                 while (!strips.step(image)) {
                 }
                 return strips.texture();
             }},
        };
    for (const Case& c : cases) {
        const TextureImage image =
            imageOf(c.width, c.height, c.textureWidth, c.textureHeight, colourAt);
        for (const auto& [how, make] : makers) {
            SCOPED_TRACE(intToString(c.width) + "x" + intToString(c.height) + " " + how);
            const std::shared_ptr<Texture> texture = make(image);
            const Uploaded got = uploaded(*texture);
            ASSERT_EQ(got.width, c.textureWidth);
            ASSERT_EQ(got.height, c.textureHeight);
            for (int y = 0; y < got.height; ++y) {
                for (int x = 0; x < got.width; ++x) {
                    const Rgb expected = x < c.width && y < c.height ? colourAt(x, y) : black;
                    ASSERT_EQ(got.at(x, y), expected) << "at " << x << ", " << y;
                }
            }
            EXPECT_EQ(texture->texCoords()[2], static_cast<float>(c.width) / c.textureWidth);
            EXPECT_EQ(texture->texCoords()[3], static_cast<float>(c.height) / c.textureHeight);
            GLint alphaBits = -1;
            glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_ALPHA_SIZE, &alphaBits);
            EXPECT_EQ(alphaBits, 0);
        }
    }
}

TEST_F(TextureTest, PaletteIndexZeroComesOutBlack) {
    SurfacePtr picture(SDL_CreateRGBSurface(SDL_SWSURFACE, 4, 2, 8, 0, 0, 0, 0), SDL_FreeSurface);
    SDL_Color palette[3] = {{255, 0, 255, 0}, {0, 255, 0, 0}, {255, 255, 255, 0}};
    // Written in place: sdl12-compat's SDL_SetColors reports a failure for a
    // surface that is not the screen, though it sets the colours.
    ASSERT_GE(picture->format->palette->ncolors, 3);
    std::copy_n(palette, 3, picture->format->palette->colors);
    const uint8_t indices[2][4] = {{0, 1, 2, 0}, {1, 0, 0, 2}};
    for (int y = 0; y < 2; ++y) {
        std::copy_n(indices[y], 4, static_cast<uint8_t*>(picture->pixels) + y * picture->pitch);
    }
    savePicture(picture, "img/paletted.bmp");

    TextureRegistry registry;
    const Uploaded got = uploaded(*registry.get("img/paletted.bmp", windowLimits));
    ASSERT_EQ(got.width, 4);
    ASSERT_EQ(got.height, 2);
    const Rgb expected[2][4] = {{black, green, white, black}, {green, black, black, white}};
    for (int y = 0; y < 2; ++y) {
        for (int x = 0; x < 4; ++x) {
            EXPECT_EQ(got.at(x, y), expected[y][x]) << x << "," << y;
        }
    }
}

// A picture whose texture would exceed the largest side is reduced to fit,
// says so, and its texture coordinates describe what went up.
TEST_F(TextureTest, TooLargeAPictureIsReducedToTheLargestSide) {
    savePicture(rgbPicture(100, 50, [](int, int) { return white; }), "img/wide");
    TextureRegistry registry;
    const PictureLimits limits = {64, windowLimits.pixelBudget};
    Texture& texture = *registry.get("img/wide", limits);

    const Uploaded got = uploaded(texture);
    EXPECT_LE(got.width, 64);
    EXPECT_LE(got.height, 64);
    const int usedWidth = static_cast<int>(std::lround(texture.texCoords()[2] * got.width));
    const int usedHeight = static_cast<int>(std::lround(texture.texCoords()[3] * got.height));
    EXPECT_EQ(usedWidth, 64);
    EXPECT_NEAR(usedHeight, 32, 1);
    EXPECT_EQ(got.at(0, 0), white);
    EXPECT_EQ(got.at(usedWidth - 1, usedHeight - 1), white);
    EXPECT_EQ(logLines(),
              (std::vector<std::string>{"[INFO] img/wide: loading texture",
                                        "[INFO] img/wide: picture of 100x50 reduced to " +
                                            intToString(usedWidth) + "x" + intToString(usedHeight) +
                                            " (largest texture side 64)"}));
}

// Entries are loaded in listing order, on several workers, whatever each
// takes to decode: big pictures among tiny ones. Each gets its "loading
// texture" line, followed by what became of it: a reduction, or a warning
// naming it and the reason for skipping it, which never stops the rest.
TEST_F(TextureTest, RegistryLogsEveryEntryInListingOrderAndSkipsWhatIsNoPicture) {
    const std::map<std::string, Rgb> tiny = {
        {"a.bmp", red}, {"b", green}, {"c.bmp", blue}, {"d.bmp", white}, {"e.bmp", red}};
    for (const auto& [name, colour] : tiny) {
        saveSolid("img/" + name, colour);  // names need no extension
    }
    for (const char* name : {"big1.bmp", "big2.bmp"}) {
        savePicture(rgbPicture(3000, 2000, [](int x, int y) { return x < y ? red : blue; }),
                    std::string("img/") + name);
    }
    scratch.write("img/notes.txt", "not a picture\n");
    scratch.write("img/empty", "");
    scratch.write("img/truncated.bmp", readWholeFile("img/a.bmp").substr(0, 40));
    std::filesystem::create_directory("img/sub");
    ASSERT_EQ(mkfifo("img/pipe", 0600), 0);
    std::filesystem::create_symlink("nowhere", "img/dangling");
    std::filesystem::create_symlink("a.bmp", "img/link");

    // A line ending in a space is followed by what the picture library says.
    std::map<std::string, std::vector<std::string>> logOf;
    for (const auto& [name, colour] : tiny) {
        logOf[name] = {};
    }
    logOf["link"] = {};
    for (const char* name : {"big1.bmp", "big2.bmp"}) {
        logOf[name] = {"[INFO] img/" + std::string(name) + ": picture of 3000x2000 reduced to "};
    }
    for (const char* name : {"notes.txt", "empty", "truncated.bmp"}) {
        logOf[name] = {"[WARN] img/" + std::string(name) + ": skipped: "};
    }
    for (const char* name : {"sub", "pipe"}) {
        logOf[name] = {"[WARN] img/" + std::string(name) + ": skipped: not a regular file"};
    }
    logOf["dangling"] = {"[WARN] img/dangling: skipped: No such file or directory"};

    TextureRegistry registry;
    loadFolder(registry, "img", windowLimits);

    std::vector<std::string> expected;
    for (const auto& entry : std::filesystem::directory_iterator("img")) {
        const std::string name = entry.path().filename().string();
        expected.push_back("[INFO] img/" + name + ": loading texture");
        const std::vector<std::string>& after = logOf.at(name);
        expected.insert(expected.end(), after.begin(), after.end());
    }
    const std::vector<std::string> lines = logLines();
    ASSERT_EQ(lines.size(), expected.size());
    for (size_t n = 0; n < lines.size(); ++n) {
        if (expected[n].ends_with(" ")) {
            EXPECT_TRUE(startsWith(lines[n], expected[n])) << lines[n];
            EXPECT_GT(lines[n].size(), expected[n].size()) << lines[n];
        } else {
            EXPECT_EQ(lines[n], expected[n]);
        }
    }
    EXPECT_EQ(registry.size(), tiny.size() + 3);
    for (const auto& [name, colour] : tiny) {
        Texture* texture = registry.get("img/" + name, windowLimits).get();
        ASSERT_NE(texture, nullptr) << name;
        EXPECT_EQ(uploaded(*texture).at(0, 0), colour) << name;
    }
    EXPECT_EQ(registry.get("img/big2.bmp", windowLimits)->texCoords()[2], 1.0f);
    EXPECT_EQ(logLines().size(), lines.size());
}

TEST_F(TextureTest, RegistryLoadsAPathOnce) {
    saveSolid("img/a.bmp", red);
    TextureRegistry registry;
    Texture* first = registry.get("img/a.bmp", windowLimits).get();
    Texture* second = registry.get("img/a.bmp", windowLimits).get();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first, second);
    EXPECT_EQ(logLines(), std::vector<std::string>{"[INFO] img/a.bmp: loading texture"});
}

// A folder within the budget: each new picture is one randInt draw, and draw
// i is the i-th path in the order of paths, whatever order the folder and
// the registry met them in. Listed and loaded pictures count alike.
TEST_F(TextureTest, EachDrawIsOneRandIntTakingThePathOfItsIndexInPathOrder) {
    const std::vector<std::string> paths = {"img/a.bmp", "img/b.bmp", "img/c.bmp", "img/d.bmp",
                                            "img/e.bmp"};
    for (size_t n = paths.size(); n-- > 0;) {
        saveSolid(paths[n], Rgb{static_cast<uint8_t>(40 * n), 0, 0});
    }
    const Rand savedRand = globalRand();
    for (const bool listed : {false, true}) {
        TextureRegistry registry;
        if (listed) {
            for (size_t n = paths.size(); n-- > 0;) {
                registry.list(paths[n]);
            }
            // Every picture decoded once: none is without a texture, so no
            // draw is made ahead.
            for (const std::string& path : paths) {
                registry.restore(path, loadPicture(path, windowLimits));
            }
        } else {
            loadFolder(registry, "img", windowLimits);
        }
        globalRand().setSeed(7);
        Rand expected = globalRand();
        for (int draw = 0; draw < 20; ++draw) {
            const size_t index = static_cast<size_t>(expected.nextInt(5));
            Texture* texture = registry.random().get();
            ASSERT_NE(texture, nullptr);
            EXPECT_EQ(uploaded(*texture).at(0, 0), (Rgb{static_cast<uint8_t>(40 * index), 0, 0}))
                << (listed ? "listed, " : "loaded, ") << "draw " << draw;
        }
    }
    globalRand() = savedRand;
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
        EXPECT_THROW(loadFolder(registry, "img", windowLimits), FatalError);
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
    loadFolder(registry, demoPath("img"), windowLimits);
    EXPECT_GE(registry.size(), 4u);
    for (const std::string& line : logLines()) {
        EXPECT_TRUE(startsWith(line, "[INFO] ")) << line;
    }
    Texture* rings = registry.get(demoPath("img/rings.png"), windowLimits).get();
    ASSERT_NE(rings, nullptr);
    const Uploaded got = uploaded(*rings);
    EXPECT_EQ(got.at(0, 0), black);
    EXPECT_EQ(got.at(10, 60), (Rgb{255, 208, 0}));
    EXPECT_EQ(got.at(80, 60), white);
}

}  // namespace
