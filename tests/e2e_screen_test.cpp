// What the running programs show: the picture where the mesh should be, the
// statistics overlay in the top-left corner when it is on, and motion blur
// darkening the picture by its weights on both of its paths.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "program.h"
#include "scratch.h"
#include "screen.h"

namespace {

bool isGreen(Rgb pixel) {
    return pixel.g > 90 && pixel.r < 60 && pixel.b < 80;
}
// Motion blur with weights that add up to about a fifth shows the picture's
// green at most at 50 (0.2 x 255) where the passes are weighted as stored,
// and at most at 123 where Mesa's software accumulation buffer weights them
// in linear light (0.2 in linear light is 0.48 as stored), as it does in some
// of the programs' windows on Xvfb. Without blur, kelto's picture starts its
// life at full green and fades: only its first third is above 160.
bool isDimGreen(Rgb pixel) {
    return pixel.g >= 20 && pixel.g <= 140 && pixel.r < 30;
}
bool isBrightGreen(Rgb pixel) {
    return pixel.g > 160 && pixel.r < 60 && pixel.b < 80;
}
bool isWhite(Rgb pixel) {
    return pixel.r > 200 && pixel.g > 200 && pixel.b > 200;
}

// A scratch demo whose only picture is plain green, so the effect's pixels
// stand apart from the dark blue background and the white overlay.
class ScreenTest : public ::testing::Test {
protected:
    ScreenTest() {
        installDemo(dir.path());
        std::filesystem::remove_all(dir.path() + "/img");
        std::filesystem::create_directory(dir.path() + "/img");
        // True colour: in a paletted file green would be palette index 0,
        // which draws black.
        const std::string make =
            "convert -size 120x90 xc:'#00ff00' PNG24:" + dir.path() + "/img/green.png";
        EXPECT_EQ(std::system(make.c_str()), 0);
    }

    // Takes screenshots until one passes the test, or gives up after a while.
    template <typename Test>
    bool screenShows(const ProgramRun& run, Test test) {
        for (int attempt = 0; attempt < 25; ++attempt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (test(Screenshot(run, dir.path()))) {
                return true;
            }
        }
        return false;
    }

    void endNormally(ProgramRun& run) {
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait().status, 0);
    }

    ScratchDir dir;
};

struct Look {
    const char* name;
    const char* program;
    Settings settings;
};

void PrintTo(const Look& look, std::ostream* out) {
    *out << look.name;
}

class PictureTest : public ScreenTest, public ::testing::WithParamInterface<Look> {};

TEST_P(PictureTest, ThePictureFillsTheMiddleOfTheWindow) {
    dir.write("kelto.rc", demoSettingsWith(GetParam().settings));
    ProgramRun run(GetParam().program, dir.path());
    ASSERT_TRUE(run.waitForLog("green.png: loading texture"));
    EXPECT_TRUE(screenShows(run, [](const Screenshot& screen) {
        return screen.count(280, 200, 360, 280, isGreen) > 3000;
    }));
    endNormally(run);
}

INSTANTIATE_TEST_SUITE_P(
    Programs, PictureTest,
    ::testing::Values(Look{"Kelto", "kelto", {}}, Look{"KeltoSwirl", "kelto-swirl", {}},
                      Look{"MotionBlurKelto", "kelto", {{"motionBlurEnable", "1"}}}),
    [](const auto& info) { return std::string(info.param.name); });

struct BlurPathCase {
    const char* name;
    Settings environment;
    const char* warning;  // the log line that names the path, or empty
};

void PrintTo(const BlurPathCase& path, std::ostream* out) {
    *out << path.name;
}

class MotionBlurScreenTest : public ScreenTest,
                             public ::testing::WithParamInterface<BlurPathCase> {};

// Weights 0.1 over three passes (0.1 x (1 + 0.6 + 0.36), about a fifth): the
// green picture shows dim, never as bright as it starts each life without
// blur.
TEST_P(MotionBlurScreenTest, SmallWeightsDarkenThePicture) {
    dir.write("kelto.rc",
              demoSettingsWith(
                  {{"motionBlurEnable", "1"}, {"motionBlurAccum", "0.1"}, {"cameraId", "0"}}));
    ProgramRun run("kelto", dir.path(), {}, GetParam().environment);
    ASSERT_TRUE(run.waitForLog("green.png: loading texture"));
    EXPECT_TRUE(screenShows(run, [](const Screenshot& screen) {
        return screen.count(280, 200, 360, 280, isDimGreen) > 3000;
    }));
    for (int shot = 0; shot < 5; ++shot) {
        EXPECT_EQ(Screenshot(run, dir.path()).count(0, 0, 640, 480, isBrightGreen), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(150));
    }
    endNormally(run);
    if (*GetParam().warning != '\0') {
        EXPECT_EQ(countOf(dir.read("out.txt"), GetParam().warning), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    BothPaths, MotionBlurScreenTest,
    ::testing::Values(BlurPathCase{"AsTheWindowOffers", {}, ""},
                      BlurPathCase{"InATexture",
                                   {{"KELTO_MOTION_BLUR", "texture"}},
                                   "[WARN] motion blur: the window has no accumulation buffer, so "
                                   "the passes are blended in a texture\r\n"}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(ScreenTest, TheOverlayShowsWhiteTextInTheTopLeftCorner) {
    dir.write("kelto.rc", demoSettingsWith({{"enableSystemInfo", "1"}}));
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("loading texture"));
    EXPECT_TRUE(screenShows(run, [](const Screenshot& screen) {
        return screen.count(0, 0, 120, 75, isWhite) > 200 &&
               screen.count(120, 75, 640, 480, isWhite) == 0;
    }));
    endNormally(run);
}

TEST_F(ScreenTest, WithoutTheOverlayNothingIsWhite) {
    dir.write("kelto.rc", demoSettingsWith({{"enableSystemInfo", "0"}}));
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("loading texture"));
    EXPECT_TRUE(screenShows(run, [](const Screenshot& screen) {
        return screen.count(280, 200, 360, 280, isGreen) > 3000;
    }));
    EXPECT_EQ(Screenshot(run, dir.path()).count(0, 0, 640, 480, isWhite), 0);
    endNormally(run);
}

}  // namespace
