// The programs answer the keyboard: Escape quits, C changes the camera
// motion, Space stops and resumes it.
#include <gtest/gtest.h>

#include <regex>

#include "program.h"
#include "scratch.h"

namespace {

// Parameterized by the name of the program to start, so each key test runs once against both
// programs listed at the instantiation.
class KeysTest : public ::testing::TestWithParam<const char*> {
protected:
    // Members are built before the constructor body runs, so dir already exists here and each test
    // starts from its own scratch copy of the demo.
    KeysTest() { installDemo(dir.path()); }

    ScratchDir dir;
};

TEST_P(KeysTest, EscapeEndsTheProgramNormally) {
    ProgramRun run(GetParam(), dir.path());
    run.pressKey("Escape");
    const RunResult result = run.wait();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    // regex_match must cover the whole output, so a normal end prints exactly one line: a whole
    // number followed by " FPS." and a newline, with nothing before or after it.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("[0-9]+ FPS\\.\n"))) << result.out;
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, KeysTest, ::testing::Values("kelto", "kelto-swirl"));

class CameraKeysTest : public ::testing::Test {
protected:
    CameraKeysTest() { installDemo(dir.path()); }

    ScratchDir dir;
};

TEST_F(CameraKeysTest, CChangesTheCameraMotion) {
    ProgramRun run("kelto", dir.path());
    // The key is pressed only once start-up has reached the pictures, so it is not sent before the
    // program is running.
    ASSERT_TRUE(run.waitForLog("loading texture"));
    run.pressKey("c");
    // The count takes in every camera-change line, start-up's own included, so at least two lines
    // must be logged.
    EXPECT_TRUE(run.waitForLogCount("[INFO] camera change to ", 2));
    run.pressKey("Escape");
    EXPECT_EQ(run.wait().status, 0);
}

TEST_F(CameraKeysTest, SpaceStopsThenResumesTheCamera) {
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("loading texture"));
    run.pressKey("space");
    ASSERT_TRUE(run.waitForLog("[INFO] camera stop\r\n"));
    run.pressKey("space");
    ASSERT_TRUE(run.waitForLog("[INFO] camera move\r\n"));
    run.pressKey("Escape");
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 0);
    const std::string log = result.log;
    // Both lines are already known to be present from the waits above, so neither find returns
    // npos and the comparison checks only their order.
    EXPECT_LT(log.find("camera stop"), log.find("camera move"));
}

}  // namespace
