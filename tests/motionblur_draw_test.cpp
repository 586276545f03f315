// Motion blur in a GL window, on both paths: the picture shown is the passes
// weighted by accum and mult, within a few levels of each channel, with a
// moving square leaving a fainter trail, and each picture starts afresh.
#include "motionblur.h"

#include <GL/gl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <string>
#include <tuple>
#include <vector>

#include "glwindow.h"

// The path's name in test names; outside the unnamed namespace, where
// gtest's printer finds it for a BlurPath.
void PrintTo(BlurPath path, std::ostream* out) {
    *out << (path == BlurPath::accumulationBuffer ? "AccumulationBuffer"
             : path == BlurPath::texture          ? "Texture"
                                                  : "None");
}

namespace {

// Neither side a power of two, so the texture path's corner of a larger
// texture is exercised.
const int windowWidth = 100;
const int windowHeight = 60;
const ScreenArea wholeWindow{0, 0, windowWidth, windowHeight};
const int squareSide = 20;
const int squareY = 20;

struct PassColours {
    std::array<float, 3> background;
    std::array<float, 3> square;
    int squareX;
};

// Pass k: a background and a square moving to the right, both changing
// colour, so every pass leaves its own mark.
PassColours passColours(int k) {
    return {{0.1f + 0.05f * k, 0.3f, 0.8f - 0.1f * k}, {1.0f, 0.9f - 0.1f * k, 0.2f}, 5 + 12 * k};
}

void drawPass(int k) {
    const PassColours pass = passColours(k);
    glClearColor(pass.background[0], pass.background[1], pass.background[2], 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(pass.squareX, squareY, squareSide, squareSide);
    glClearColor(pass.square[0], pass.square[1], pass.square[2], 0);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
}

// Mesa's software accumulation buffer reads and writes the window's pixels
// as sRGB, so it weights the passes in linear light: a driver fault that
// makes its pictures brighter than the plain arithmetic wherever the weights
// add up to less than 1. The texture path weights the values as they are.
enum class Light { asStored, linear };

double toLinear(double value) {
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}
double fromLinear(double value) {
    return value <= 0.0031308 ? value * 12.92 : 1.055 * std::pow(value, 1 / 2.4) - 0.055;
}

// Where the window's accumulation buffer weights a pass: half of a mid grey
// is a quarter of the way up as stored, about 0.36 in linear light.
Light lightOfAccumulationBuffer() {
    glClearColor(0.5f, 0.5f, 0.5f, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_ACCUM_BUFFER_BIT);
    glAccum(GL_ACCUM, 0.5f);
    glAccum(GL_RETURN, 1.0f);
    uint8_t grey[3];
    glReadPixels(0, 0, 1, 1, GL_RGB, GL_UNSIGNED_BYTE, grey);
    glClear(GL_ACCUM_BUFFER_BIT);
    return grey[0] > 80 ? Light::linear : Light::asStored;
}

// What the accumulation arithmetic gives for the picture made of passes
// first to first + frames - 1, as bytes bottom row first.
std::vector<uint8_t> expectedPicture(const MotionBlurSettings& blur, int first, Light light) {
    const auto in = [light](double v) { return light == Light::linear ? toLinear(v) : v; };
    const auto out = [light](double v) { return light == Light::linear ? fromLinear(v) : v; };
    std::vector<uint8_t> pixels(static_cast<size_t>(windowWidth) * windowHeight * 3);
    for (int y = 0; y < windowHeight; ++y) {
        for (int x = 0; x < windowWidth; ++x) {
            for (int c = 0; c < 3; ++c) {
                double sum = 0;
                for (int k = first; k < first + blur.frames; ++k) {
                    const PassColours pass = passColours(k);
                    const bool inSquare = x >= pass.squareX && x < pass.squareX + squareSide &&
                                          y >= squareY && y < squareY + squareSide;
                    const float value = inSquare ? pass.square[c] : pass.background[c];
                    sum +=
                        blur.accum * std::pow(blur.mult, first + blur.frames - 1 - k) * in(value);
                }
                const size_t at = (static_cast<size_t>(y) * windowWidth + x) * 3 + c;
                pixels[at] =
                    static_cast<uint8_t>(std::lround(out(std::clamp(sum, 0.0, 1.0)) * 255));
            }
        }
    }
    return pixels;
}

// Over the pixels of the area, as bytes bottom row first.
int largestDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                      const ScreenArea& area = wholeWindow) {
    int largest = 0;
    for (int y = area.y; y < area.y + area.height; ++y) {
        for (int x = area.x; x < area.x + area.width; ++x) {
            for (int c = 0; c < 3; ++c) {
                const size_t at = (static_cast<size_t>(y) * windowWidth + x) * 3 + c;
                largest = std::max(largest, std::abs(int{a[at]} - int{b[at]}));
            }
        }
    }
    return largest;
}

struct BlurCase {
    const char* name;
    MotionBlurSettings blur;
};

void PrintTo(const BlurCase& c, std::ostream* out) {
    *out << c.name;
}

class MotionBlurDrawTest : public ::testing::TestWithParam<std::tuple<BlurPath, BlurCase>> {
protected:
    GlWindow window{windowWidth, windowHeight, true};

    // The accumulation path needs a window with an accumulation buffer.
    void SetUp() override {
        if (std::get<0>(GetParam()) == BlurPath::accumulationBuffer &&
            blurPathOfWindow(true, wholeWindow) != BlurPath::accumulationBuffer) {
            GTEST_SKIP() << "this display offers no accumulation buffer";
        }
    }
};

TEST_P(MotionBlurDrawTest, ShowsThePassesWeightedAndStartsAfreshForEachPicture) {
    const BlurPath path = std::get<0>(GetParam());
    const MotionBlurSettings blur = std::get<1>(GetParam()).blur;
    const Light light =
        path == BlurPath::accumulationBuffer ? lightOfAccumulationBuffer() : Light::asStored;
    std::vector<std::vector<uint8_t>> shown;
    MotionBlur motionBlur(blur, path, wholeWindow, [&] { shown.push_back(window.readPixels()); });
    for (int k = 0; k < 2 * blur.frames; ++k) {
        drawPass(k);
        motionBlur.present(static_cast<uint32_t>(k));
    }
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_LE(largestDifference(shown[0], expectedPicture(blur, 0, light)), 3);
    EXPECT_LE(largestDifference(shown[1], expectedPicture(blur, blur.frames, light)), 3);
}

// The passes that follow draw with the program's projection, matrix mode,
// texture and colour: the blur leaves them as it found them.
TEST_P(MotionBlurDrawTest, LeavesTheGlStateAsItFoundIt) {
    const BlurPath path = std::get<0>(GetParam());
    const MotionBlurSettings blur = std::get<1>(GetParam()).blur;
    MotionBlur motionBlur(blur, path, wholeWindow, [] {});
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    glEnable(GL_TEXTURE_2D);
    glColor4f(0.25f, 0.5f, 0.75f, 1);
    std::array<GLfloat, 16> projectionBefore{};
    glGetFloatv(GL_PROJECTION_MATRIX, projectionBefore.data());

    for (int k = 0; k < blur.frames + 1; ++k) {
        motionBlur.present(static_cast<uint32_t>(k));
        GLint matrixMode = 0;
        GLint bound = 0;
        std::array<GLfloat, 16> projection{};
        std::array<GLfloat, 4> colour{};
        glGetIntegerv(GL_MATRIX_MODE, &matrixMode);
        glGetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
        glGetFloatv(GL_PROJECTION_MATRIX, projection.data());
        glGetFloatv(GL_CURRENT_COLOR, colour.data());
        EXPECT_EQ(matrixMode, GL_MODELVIEW);
        EXPECT_EQ(static_cast<GLuint>(bound), texture);
        EXPECT_TRUE(glIsEnabled(GL_TEXTURE_2D));
        EXPECT_FALSE(glIsEnabled(GL_BLEND));
        EXPECT_EQ(projection, projectionBefore);
        EXPECT_EQ(colour, (std::array<GLfloat, 4>{0.25f, 0.5f, 0.75f, 1}));
    }
    EXPECT_EQ(glGetError(), static_cast<GLenum>(GL_NO_ERROR));
}

// A full-screen window larger than asked is drawn in an area of it, away
// from the corner: the texture gathers that area, pixel for pixel, so the
// trail stays where the passes drew it.
TEST(MotionBlurAreaTest, TheTextureGathersTheDrawnArea) {
    GlWindow window{windowWidth, windowHeight, false};
    const ScreenArea area{10, 6, 80, 48};
    glViewport(area.x, area.y, area.width, area.height);
    const MotionBlurSettings blur{3, 0.5f, 0.6f};
    std::vector<std::vector<uint8_t>> shown;
    MotionBlur motionBlur(blur, BlurPath::texture, area,
                          [&] { shown.push_back(window.readPixels()); });
    for (int k = 0; k < blur.frames; ++k) {
        drawPass(k);
        motionBlur.present(static_cast<uint32_t>(k));
    }
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_LE(largestDifference(shown[0], expectedPicture(blur, 0, Light::asStored), area), 3);
}

INSTANTIATE_TEST_SUITE_P(
    BothPaths, MotionBlurDrawTest,
    ::testing::Combine(::testing::Values(BlurPath::accumulationBuffer, BlurPath::texture),
                       ::testing::Values(BlurCase{"ThreePassesAsTheDemo", {3, 0.5f, 0.6f}},
                                         BlurCase{"EveryPassShownDimmed", {1, 0.4f, 0.9f}},
                                         BlurCase{"FourPassesAveraged", {4, 0.25f, 1.0f}})),
    [](const auto& info) {
        return ::testing::PrintToString(std::get<0>(info.param)) + std::get<1>(info.param).name;
    });

}  // namespace
