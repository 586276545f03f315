// The ready-go effect drawn in a GL window with real textures: where the
// picture lands, its colour over its life, the warped mesh, and the registry
// a new object takes its texture from.
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "folderlisting.h"
#include "glwindow.h"
#include "imgfixture.h"
#include "myio.h"
#include "mymath.h"
#include "picturefile.h"
#include "picturefolder.h"
#include "rand.h"
#include "readygo.h"
#include "texture.h"
#include "vector.h"

namespace {

using ReadyGoDrawTest = ImgFixture;

// Scene units map one to one onto the window's pixels, y from the bottom.
void pixelView() {
    glMatrixMode(GL_PROJECTION);
    glLoadIdentity();
    glOrtho(0, 640, 0, 480, -1000, 1000);
    glMatrixMode(GL_MODELVIEW);
    glLoadIdentity();
}

Rgb windowPixel(const std::vector<uint8_t>& pixels, int x, int y) {
    const size_t at = (static_cast<size_t>(y) * 640 + x) * 3;
    return {pixels[at], pixels[at + 1], pixels[at + 2]};
}

const ReadyGoLook fadingLook = {spinWarp, true};
const ReadyGoLook fullLook = {swirlWarp, false};

// The texture of a picture already saved under img/, for a 640 x 480 window.
std::shared_ptr<Texture> textureOf(const std::string& path) {
    TextureRegistry registry;
    return registry.get(path, textureLimits(640, 480));
}

// Unwarped, the picture is the square (140, 140) to (340, 340) moved by the
// position, with the picture's bottom row at the smaller y.
TEST_F(ReadyGoDrawTest, DrawsThePictureAsASquareAtBirth) {
    savePicture(rgbPicture(2, 2,
                           [](int x, int y) {
                               const Rgb top[2] = {red, green};
                               const Rgb bottom[2] = {blue, white};
                               return y == 0 ? top[x] : bottom[x];
                           }),
                "img/quarters.bmp");
    const std::shared_ptr<Texture> texture = textureOf("img/quarters.bmp");
    ReadyGo object(texture, fadingLook, makeVector(10, 10, -200), makeVector(0, 0, 0));
    pixelView();
    GLfloat before[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, before);
    glDisable(GL_TEXTURE_2D);

    object.draw();

    const std::vector<uint8_t> pixels = window.readPixels();
    struct Probe {
        int x, y;
        Rgb colour;
    };
    const Probe probes[] = {
        {200, 200, blue}, {300, 200, white}, {200, 300, red},   {300, 300, green},
        {151, 151, blue}, {348, 348, green}, {148, 250, black}, {250, 352, black},
    };
    for (const Probe& probe : probes) {
        EXPECT_EQ(windowPixel(pixels, probe.x, probe.y), probe.colour) << probe.x << "," << probe.y;
    }
    EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
    GLfloat after[16];
    glGetFloatv(GL_MODELVIEW_MATRIX, after);
    EXPECT_TRUE(std::equal(before, before + 16, after));
}

void moveTimes(ReadyGo& object, int moves) {
    for (int n = 0; n < moves; ++n) {
        object.move();
    }
}

uint8_t brightest(const std::vector<uint8_t>& pixels) {
    return *std::max_element(pixels.begin(), pixels.end());
}

TEST_F(ReadyGoDrawTest, ColourFollowsItsLook) {
    saveSolid("img/white.bmp", white, 1, 1);
    const std::shared_ptr<Texture> texture = textureOf("img/white.bmp");
    struct Case {
        const ReadyGoLook* look;
        int moves;
        int level;
    };
    const Case cases[] = {
        {&fadingLook, 150, 128}, {&fadingLook, 299, 1}, {&fullLook, 150, 255},
        {&fullLook, 299, 255},   {&fullLook, 300, 0},  // expired: no cells
    };
    for (const Case& c : cases) {
        ReadyGo object(texture, *c.look, makeVector(10, 10, -200), makeVector(0, 0, 0));
        moveTimes(object, c.moves);
        window.resetView();
        pixelView();
        object.draw();
        EXPECT_NEAR(brightest(window.readPixels()), c.level, 2) << c.moves << " moves";
    }
}

// The farthest vertex from the disc's centre tells the warp and the frame:
// the flat square's corners, the swirl's rim at radius 100 or the spinning
// disc shrunk by a quarter-life to 87.5.
TEST_F(ReadyGoDrawTest, DrawsTheWarpedMesh) {
    saveSolid("img/white.bmp", white, 1, 1);
    const std::shared_ptr<Texture> texture = textureOf("img/white.bmp");
    struct Case {
        const ReadyGoLook* look;
        int moves;
        double farthest;
    };
    const Case cases[] = {
        {&fadingLook, 0, 100 * std::sqrt(2.0)},
        {&fullLook, 75, 100},
        {&fadingLook, 75, 87.5},
    };
    for (const Case& c : cases) {
        ReadyGo object(texture, *c.look, makeVector(10, 10, -200), makeVector(0, 0, 0));
        moveTimes(object, c.moves);
        pixelView();
        const std::vector<FeedbackPolygon> polygons = captureFeedback([&] { object.draw(); });
        ASSERT_FALSE(polygons.empty());
        double farthest = 0;
        for (const FeedbackPolygon& polygon : polygons) {
            for (size_t n = 0; n < polygon.xyz.size(); n += 3) {
                farthest = std::max(farthest,
                                    std::hypot(polygon.xyz[n] - 250.0, polygon.xyz[n + 1] - 250.0));
            }
        }
        EXPECT_NEAR(farthest, c.farthest, 0.01) << c.moves << " moves";
    }
}

// The program's own registry: loadFolder fills it, and a new ready-go
// object draws the texture index first, then its warp.
TEST_F(ReadyGoDrawTest, NewObjectsTakeARandomTextureThenTheirWarp) {
    const std::map<std::string, Rgb> pictures = {
        {"img/red.bmp", red}, {"img/green.bmp", green}, {"img/blue.bmp", blue}};
    for (const auto& [path, colour] : pictures) {
        saveSolid(path, colour);
    }
    loadFolder(textures, pictureDirectory, textureLimits(640, 480));
    ASSERT_EQ(textures.size(), 3u);
    const std::string loadLog = readWholeFile("out.txt");

    for (uint32_t seed : {1u, 2u, 3u, 4u, 5u, 6u}) {
        globalRand().setSeed(seed);
        const std::shared_ptr<Texture> expected = randomTexture();
        Rand afterTwoDraws = globalRand();
        afterTwoDraws.nextUint32();

        globalRand().setSeed(seed);
        ReadyGo object(fullLook, makeVector(10, 10, -200), makeVector(0, 0, 0));
        EXPECT_EQ(globalRand().nextUint32(), afterTwoDraws.nextUint32());

        window.resetView();
        pixelView();
        object.draw();
        const Rgb drawn = windowPixel(window.readPixels(), 250, 250);
        for (const auto& [path, colour] : pictures) {
            EXPECT_EQ(textures.get(path, textureLimits(640, 480)) == expected, drawn == colour)
                << path << " seed " << seed;
        }
    }
    EXPECT_EQ(readWholeFile("out.txt"), loadLog);
}

}  // namespace
