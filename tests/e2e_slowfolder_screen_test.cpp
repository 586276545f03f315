// A folder whose only picture takes seconds to load (a PNG of 16000 x 16000,
// made by bench/bigpng): the frame loop can only start once it is in, and
// then the picture must get its whole life on the screen, from the flat
// picture on, rather than the loop racing through the passes that start-up
// took.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "program.h"
#include "scratch.h"
#include "screen.h"

namespace {

#ifdef KELTO_BIG_PNG_PROGRAM
const char* const bigPngProgram = KELTO_BIG_PNG_PROGRAM;
#else
const char* const bigPngProgram = nullptr;
#endif

// The greenest pixel: the picture's first band is green 255 throughout, and
// kelto fades the picture to black over its life, so this tells how far into
// its life the picture on the screen is.
int brightestGreen(const Screenshot& screen) {
    int brightest = 0;
    for (int y = 0; y < Screenshot::height; ++y) {
        for (int x = 0; x < Screenshot::width; ++x) {
            brightest = std::max(brightest, int{screen.at(x, y).g});
        }
    }
    return brightest;
}

TEST(SlowFolderTest, ItsFirstPictureIsShownFromTheStartOfItsLife) {
    if (bigPngProgram == nullptr) {
        GTEST_SKIP() << "bigpng is built with the benchmarks (KELTO_BENCH=ON)";
    }
    ScratchDir dir;
    installDemo(dir.path());
    const std::string img = dir.path() + "/img";
    std::filesystem::remove_all(img);
    std::filesystem::create_directory(img);
    const std::string make = std::string(bigPngProgram) + " 16000 16000 " + img + "/big.png";
    ASSERT_EQ(std::system(make.c_str()), 0);
    // Paced at 60, the camera still, facing the picture.
    dir.write("kelto.rc", demoSettingsWith({{"cameraId", "0"}}));

    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("img/big.png: picture of 16000x16000 reduced to", 120));
    // The loop starts right after that line. A quarter of a second later
    // it has shown some 15 passes of the picture's 300; the program is held
    // still while the screen is read.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    run.signal(SIGSTOP);
    const Screenshot screen(run, dir.path());
    run.signal(SIGCONT);
    run.signal(SIGTERM);
    const RunResult result = run.wait();
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.status, 0) << result.log;

    // Faded by at most 15 %: at most 45 passes in. A loop that made up for
    // the start-up first would show the picture a second or more into its
    // life (past 60 passes), a disc already, or the next life.
    const int green = brightestGreen(screen);
    EXPECT_GE(green, 217) << "the picture was first shown " << 100 - green * 100 / 255
                          << " % into its life";
    // "N FPS." counts the loop's passes over the loop's own time: about 60,
    // not the passes made up for the start-up's seconds.
    int rate = 0;
    ASSERT_EQ(std::sscanf(result.out.c_str(), "%d FPS.", &rate), 1) << result.out;
    EXPECT_LE(rate, 90) << result.out;
}

}  // namespace
