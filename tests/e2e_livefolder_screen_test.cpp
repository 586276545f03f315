// The running program following its picture folder: pictures copied in
// join the ones shown, pictures removed stop being chosen, and what is not a
// finished picture file is never read half-way or opened at all.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>

#include "program.h"
#include "scratch.h"
#include "screen.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

bool isGreen(Rgb pixel) {
    return pixel.g > 90 && pixel.r < 60 && pixel.b < 80;
}
bool isRed(Rgb pixel) {
    return pixel.r > 90 && pixel.g < 60 && pixel.b < 80;
}

// Enough of a colour in the middle of the window, where the picture is.
template <typename Test>
bool middleShows(const Screenshot& screen, Test test) {
    return screen.count(280, 200, 360, 280, test) > 1500;
}

// A demo whose camera stands still, so the picture stays in the middle of
// the window for the whole run.
class LiveFolderTest : public ::testing::Test {
protected:
    LiveFolderTest() {
        installDemo(dir.path());
        fs::remove_all(img);
        fs::create_directory(img);
        dir.write("kelto.rc", demoSettingsWith({{"cameraId", "0"}}));
    }

    // A plain picture of the colour, made outside img/ (true colour: in a
    // paletted file the colour would be palette index 0, which draws black).
    std::string makePicture(const std::string& name, const std::string& colour) const {
        const std::string path = dir.path() + "/" + name;
        const std::string make = "convert -size 120x90 xc:'" + colour + "' PNG24:" + path;
        EXPECT_EQ(std::system(make.c_str()), 0);
        return path;
    }

    // Takes screenshots until one passes the test; the time it took, or
    // nothing after the time-out.
    template <typename Test>
    std::optional<double> secondsUntilScreenShows(const ProgramRun& run, Test test,
                                                  double timeout) {
        const Clock::time_point start = Clock::now();
        while (Clock::now() - start < std::chrono::duration<double>(timeout)) {
            if (test(Screenshot(run, dir.path()))) {
                return std::chrono::duration<double>(Clock::now() - start).count();
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(150));
        }
        return std::nullopt;
    }

    void endNormally(ProgramRun& run) {
        run.signal(SIGTERM);
        const RunResult result = run.wait();
        EXPECT_TRUE(result.exited);
        EXPECT_EQ(result.status, 0);
    }

    ScratchDir dir;
    const std::string img = dir.path() + "/img";
};

TEST_F(LiveFolderTest, APictureCopiedInShowsAndOneRemovedStopsShowing) {
    fs::copy_file(makePicture("green.png", "#00ff00"), img + "/green.png");
    const std::string red = makePicture("red.png", "#ff0000");
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("img/green.png: loading texture"));
    ASSERT_TRUE(secondsUntilScreenShows(
        run, [](const Screenshot& screen) { return middleShows(screen, isGreen); }, 10));

    fs::copy_file(red, img + "/red.png");
    fs::remove(img + "/green.png");
    // The green picture on the screen finishes its life of 300 passes
    // (5 s), then only red is left to choose.
    const std::optional<double> redAfter = secondsUntilScreenShows(
        run, [](const Screenshot& screen) { return middleShows(screen, isRed); }, 15);
    ASSERT_TRUE(redAfter) << "the copied picture never showed";
    RecordProperty("seconds_from_copy_to_screen", std::to_string(*redAfter));
    std::printf("red picture on the screen %.1f s after it was copied in\n", *redAfter);

    // A whole life later green has still not come back.
    EXPECT_FALSE(secondsUntilScreenShows(
        run, [](const Screenshot& screen) { return screen.count(0, 0, 640, 480, isGreen) > 200; },
        6.5));
    endNormally(run);
    const std::string log = dir.read("out.txt");
    EXPECT_EQ(countOf(log, "[INFO] img/red.png: loading texture\r\n"), 1u) << log;
    EXPECT_EQ(countOf(log, "[INFO] img/green.png: removed\r\n"), 1u) << log;
    EXPECT_EQ(countOf(log, "WARN"), 0u) << log;
}

// The loop must neither read the file before it is whole nor twice.
TEST_F(LiveFolderTest, AFileWrittenSlowlyIsReadOnceWhenItIsWhole) {
    fs::copy_file(makePicture("green.png", "#00ff00"), img + "/green.png");
    std::ifstream in(makePicture("red.png", "#ff0000"), std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("img/green.png: loading texture"));

    {
        std::ofstream out(img + "/slow.png", std::ios::binary);
        const size_t piece = bytes.size() / 4 + 1;
        for (size_t at = 0; at < bytes.size(); at += piece) {
            out << bytes.substr(at, piece) << std::flush;
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
        }
        EXPECT_EQ(countOf(dir.read("out.txt"), "slow.png"), 0u) << "read before it was closed";
    }
    EXPECT_TRUE(run.waitForLog("img/slow.png: loading texture"));
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    endNormally(run);
    const std::string log = dir.read("out.txt");
    EXPECT_EQ(countOf(log, "slow.png"), 1u) << log;
    EXPECT_EQ(countOf(log, "WARN"), 0u) << log;
}

// Neither is ever opened: a FIFO would block the reader for ever. Then the
// folder itself goes, which ends the following with one warning.
TEST_F(LiveFolderTest, AFifoOrAFolderMadeInImgIsSkippedAndTheFolderGoingEndsTheWatch) {
    fs::copy_file(makePicture("green.png", "#00ff00"), img + "/green.png");
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("img/green.png: loading texture"));

    ASSERT_EQ(mkfifo((img + "/pipe.png").c_str(), 0644), 0);
    fs::create_directory(img + "/album");
    EXPECT_TRUE(run.waitForLog("[WARN] img/pipe.png: skipped: not a regular file\r\n"));
    EXPECT_TRUE(run.waitForLog("[WARN] img/album: skipped: not a regular file\r\n"));

    fs::rename(img, dir.path() + "/old-img");
    EXPECT_TRUE(
        run.waitForLog("[WARN] img: no longer followed: the folder was removed or renamed\r\n"));
    fs::copy_file(makePicture("red.png", "#ff0000"), dir.path() + "/old-img/red.png");
    std::this_thread::sleep_for(std::chrono::milliseconds(500));
    endNormally(run);
    const std::string log = dir.read("out.txt");
    EXPECT_EQ(countOf(log, "[WARN]"), 3u) << log;
    EXPECT_EQ(countOf(log, "red.png"), 0u) << log;
}

}  // namespace
