// Start-up choices of the scene: the camera selection by "cameraId" and the
// pictures of img.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>

#include "program.h"
#include "scratch.h"

namespace {

// Keeps only the camera-change lines, in the order they were logged.
std::vector<std::string> cameraChanges(const std::string& log) {
    std::vector<std::string> changes;
    for (const std::string& line : logLines(log)) {
        if (line.starts_with("[INFO] camera change to ")) {
            changes.push_back(line);
        }
    }
    return changes;
}

// Runs until the first texture load, so start-up's camera choices are already logged, then ends
// the program with SIGTERM whether or not the wait succeeded.
RunResult runBriefly(const std::string& directory) {
    ProgramRun run("kelto", directory);
    EXPECT_TRUE(run.waitForLog("loading texture"));
    run.signal(SIGTERM);
    return run.wait();
}

// With -1 exactly one change line appears, naming a kind from 0 to 6.
TEST(CameraChoice, ARandomCameraIsChosenOnce) {
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith({{"cameraId", "-1"}}));
    const std::vector<std::string> changes = cameraChanges(runBriefly(dir.path()).log);
    ASSERT_EQ(changes.size(), 1u);
    EXPECT_TRUE(std::regex_match(changes[0], std::regex("\\[INFO\\] camera change to [0-6]")));
}

// With a fixed cameraId the log shows a random draw first and then a second line. For 3 this test
// expects that second line to read 0.
TEST(CameraChoice, AFixedCameraIsChosenAfterARandomDraw) {
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith({{"cameraId", "3"}}));
    const std::vector<std::string> changes = cameraChanges(runBriefly(dir.path()).log);
    ASSERT_EQ(changes.size(), 2u);
    EXPECT_TRUE(std::regex_match(changes[0], std::regex("\\[INFO\\] camera change to [0-6]")));
    EXPECT_EQ(changes[1], "[INFO] camera change to 0");
}

class CameraRefusalTest : public ::testing::TestWithParam<const char*> {};

// -2 and 7 lie just outside the accepted -1 to 6. The same message goes to standard output after
// "Error: " and ends the log after "[ERROR] ".
TEST_P(CameraRefusalTest, AnOutOfRangeCameraStopsStartUp) {
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith({{"cameraId", GetParam()}}));
    const RunResult result = runToEnd("kelto", dir.path());
    const std::string message =
        std::string("cameraId must be -1 (a random choice) or 0 to 6 (a fixed kind), not ") +
        GetParam();
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: " + message + "\n");
    ASSERT_FALSE(logLines(result.log).empty());
    EXPECT_EQ(logLines(result.log).back(), "[ERROR] " + message);
}

INSTANTIATE_TEST_SUITE_P(OutOfRange, CameraRefusalTest, ::testing::Values("-2", "7"));

class NoPictureTest : public ::testing::TestWithParam<const char*> {};

// All three cases end with the same error, and none of them logs a warning about img.
TEST_P(NoPictureTest, StartUpStopsNamingTheImgDirectory) {
    ScratchDir dir;
    installDemo(dir.path());
    std::filesystem::remove_all(dir.path() + "/img");
    const std::string contents = GetParam();
    // Both "an empty img" and "only a text file" need the folder to exist. Only "no img" leaves it
    // removed.
    if (contents != "no img") {
        std::filesystem::create_directory(dir.path() + "/img");
    }
    if (contents == "only a text file") {
        dir.write("img/notes.txt", "not a picture\n");
    }
    const RunResult result = runToEnd("kelto", dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: img: no picture could be loaded\n");
    EXPECT_EQ(countOf(result.log, "[WARN] img:"), 0u) << result.log;
}

INSTANTIATE_TEST_SUITE_P(Img, NoPictureTest,
                         ::testing::Values("no img", "an empty img", "only a text file"));

TEST(Pictures, EachPictureIsLoadedOnceAndAnUnreadableOneIsSkipped) {
    ScratchDir dir;
    installDemo(dir.path());
    // A PNG signature followed by text, so the file is named like a picture but cannot be decoded.
    dir.write("img/broken.png", "\x89PNG\r\n\x1a\n not really");
    const RunResult result = runBriefly(dir.path());
    EXPECT_EQ(result.status, 0);
    // Counts every entry in img, broken.png included, so each file must log one load line. The
    // broken one then also logs a single skip warning.
    const size_t pictures =
        static_cast<size_t>(std::distance(std::filesystem::directory_iterator(dir.path() + "/img"),
                                          std::filesystem::directory_iterator()));
    EXPECT_EQ(countOf(result.log, ": loading texture\r\n"), pictures);
    EXPECT_EQ(countOf(result.log, "[WARN] img/broken.png: skipped: "), 1u);
}

}  // namespace
