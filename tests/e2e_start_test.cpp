// The real programs from start to end: the start-up log, a normal end, and
// every way start-up refuses to go on.
#include <gtest/gtest.h>
#include <signal.h>

#include <filesystem>
#include <regex>

#include "program.h"
#include "scratch.h"

namespace {

class ProgramTest : public ::testing::TestWithParam<const char*> {};

// Runs each program on the demo files until the first texture load, then checks the exact order of
// the start-up log lines.
TEST_P(ProgramTest, EndsNormallyOnSigtermWithTheStartUpLogInOrder) {
    ScratchDir dir;
    installDemo(dir.path());
    ProgramRun run(GetParam(), dir.path());
    ASSERT_TRUE(run.waitForLog("loading texture"));
    run.signal(SIGTERM);
    const RunResult result = run.wait();

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0);
    // Standard output must be just the single FPS line.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("[0-9]+ FPS\\.\n"))) << result.out;

    std::vector<std::string> lines = logLines(result.log);
    // The joystick warning appears only where SDL cannot open a joystick. Dropping it keeps the
    // positions below the same on every machine.
    std::erase_if(lines, [](const std::string& line) {
        return line.starts_with("[WARN] [SDL] cannot init joystick: ");
    });
    // Seven lines means the six start-up lines plus at least one picture line.
    ASSERT_GE(lines.size(), 7u) << result.log;
    EXPECT_EQ(lines[0], "[INFO] init SDL");
    EXPECT_EQ(lines[1], "[INFO] using current bpp");
    EXPECT_TRUE(std::regex_match(
        lines[2], std::regex("\\[INFO\\] set video mode size = 640x480, bpp = [0-9]+, flags = 2")))
        << lines[2];
    EXPECT_TRUE(std::regex_match(lines[3], std::regex("\\[INFO\\] set bpp: [0-9]+"))) << lines[3];
    EXPECT_EQ(lines[4], "[INFO] pad init");
    // Any camera from 0 to 6 is accepted, since this test leaves cameraId as the demo sets it.
    EXPECT_TRUE(std::regex_match(lines[5], std::regex("\\[INFO\\] camera change to [0-6]")))
        << lines[5];
    // Every remaining line must be a texture load of a file directly under img/, so no other
    // warning or error may appear.
    for (size_t i = 6; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_match(lines[i], std::regex("\\[INFO\\] img/[^/]+: loading texture")))
            << lines[i];
    }
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, ProgramTest, ::testing::Values("kelto", "kelto-swirl"));

struct Refusal {
    const char* name;
    // A std::nullopt value leaves the key out of kelto.rc, as MissingInteger's "is not in
    // resource" line shows.
    std::map<std::string, std::optional<std::string>> settings;
    const char* out;      // the whole of standard output
    const char* lastLog;  // the log's last line ("" when the log stays empty)
};

void PrintTo(const Refusal& refusal, std::ostream* out) {
    *out << refusal.name;
}

class RefusalTest : public ::testing::TestWithParam<Refusal> {};

TEST_P(RefusalTest, StopsWithTheErrorLineStatusOneAndTheLogLine) {
    const Refusal& refusal = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith(refusal.settings));

    // The program runs until it stops by itself, with no signal sent.
    const RunResult result = runToEnd("kelto", dir.path());

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, refusal.out);
    const std::vector<std::string> lines = logLines(result.log);
    // An empty lastLog means the refusal comes before anything is logged, so the log must have no
    // lines at all.
    if (std::string(refusal.lastLog).empty()) {
        EXPECT_TRUE(lines.empty()) << result.log;
    } else {
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(lines.back(), refusal.lastLog);
    }
}

// The conversion and overflow messages carry their own "Error: " prefix, so standard output shows
// it twice. These refusals log no error line; the log stops at the last step reached. 4294967296
// is 2^32.
INSTANTIATE_TEST_SUITE_P(
    BadSettings, RefusalTest,
    ::testing::Values(
        Refusal{"NotAWholeNumber",
                {{"screenWidth", "64O"}},
                "Error: Error: conversion 64O\n",
                "[INFO] using current bpp"},
        Refusal{"Overflow",
                {{"screenHeight", "4294967296"}},
                "Error: Error: overflow 4294967296\n",
                "[INFO] using current bpp"},
        Refusal{"MissingInteger",
                {{"enableSystemInfo", std::nullopt}},
                "Error: Error: conversion \n",
                "[WARN] enableSystemInfo is not in resource"},
        Refusal{"NegativeWidth",
                {{"screenWidth", "-1"}},
                "Error: screenWidth must be 0 (the desktop's size) or more, not -1\n",
                "[ERROR] screenWidth must be 0 (the desktop's size) or more, not -1"},
        Refusal{"NegativeHeight",
                {{"screenHeight", "-480"}},
                "Error: screenHeight must be 0 (the desktop's size) or more, not -480\n",
                "[ERROR] screenHeight must be 0 (the desktop's size) or more, not -480"},
        Refusal{"MotionBlurOfZeroFrames",
                {{"motionBlurEnable", "1"}, {"motionBlurFrames", "0"}},
                "Error: motionBlurFrames must be 1 or more, not 0 while motionBlurEnable is on\n",
                "[ERROR] motionBlurFrames must be 1 or more, not 0 while motionBlurEnable is on"},
        Refusal{"FpsOfZero",
                {{"fps", "0"}},
                "Error: fps must be 1 to 1000 while frameSkip is on, not 0\n",
                "[ERROR] fps must be 1 to 1000 while frameSkip is on, not 0"},
        Refusal{"FpsAboveAThousand",
                {{"fps", "1001"}},
                "Error: fps must be 1 to 1000 while frameSkip is on, not 1001\n",
                "[ERROR] fps must be 1 to 1000 while frameSkip is on, not 1001"},
        // Motion blur leaves the rate unused, but it is still read as a whole number.
        Refusal{"FpsNotAWholeNumberUnderMotionBlur",
                {{"motionBlurEnable", "1"}, {"fps", "6O"}, {"cameraId", "0"}},
                "Error: Error: conversion 6O\n",
                "[INFO] camera change to 0"}),
    [](const auto& info) { return std::string(info.param.name); });

// A rate that pacing would refuse, where pacing ends up off and never uses it.
struct UnusedRate {
    const char* name;
    Settings settings;
    std::vector<std::string> args;
};

void PrintTo(const UnusedRate& rate, std::ostream* out) {
    *out << rate.name;
}

class UnusedRateTest : public ::testing::TestWithParam<UnusedRate> {};

// Each case must start, reach a texture load and end on SIGTERM with status 0 and no error line,
// although its rate would be refused with pacing on.
TEST_P(UnusedRateTest, StartsAndEndsNormally) {
    const UnusedRate& rate = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith(rate.settings));
    ProgramRun run("kelto", dir.path(), rate.args);
    ASSERT_TRUE(run.waitForLog("loading texture"));
    run.signal(SIGTERM);
    const RunResult result = run.wait();
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_EQ(countOf(result.log, "[ERROR]"), 0u) << result.log;
}

// MotionBlurWithFps5000 and MotionBlurWithFpsMinusOne take rates outside 1 to 1000 with motion
// blur on. ArgumentWithFpsZero passes -w. FrameSkipOffWithoutFps drops the fps key; unlike
// MissingInteger, a key left out here does not stop start-up.
INSTANTIATE_TEST_SUITE_P(
    PacingOff, UnusedRateTest,
    ::testing::Values(
        UnusedRate{"MotionBlurWithFps5000", {{"motionBlurEnable", "1"}, {"fps", "5000"}}, {}},
        UnusedRate{"MotionBlurWithFpsMinusOne", {{"motionBlurEnable", "1"}, {"fps", "-1"}}, {}},
        UnusedRate{"ArgumentWithFpsZero", {{"fps", "0"}}, {"-w"}},
        UnusedRate{"FrameSkipOffWithoutFps", {{"frameSkip", "0"}, {"fps", std::nullopt}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

// Without a host window, a missing settings file ends the run with status 1 at once, before any
// log line.
TEST(StartUpFiles, MissingSettingsFileStopsBeforeAnyLogLine) {
    ScratchDir dir;
    installDemo(dir.path());
    std::filesystem::remove(dir.path() + "/kelto.rc");
    const RunResult result = runToEnd("kelto", dir.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: Cannot open or create file 'kelto.rc'\n");
    EXPECT_EQ(result.log, "");
}

// An empty file gets its own message, and that message is the whole log, logged as an error.
TEST(StartUpFiles, EmptySettingsFileIsReportedAsNotFound) {
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", "");
    const RunResult result = runToEnd("kelto", dir.path());
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: kelto.rc: file not found\n");
    EXPECT_EQ(result.log, "[ERROR] kelto.rc: file not found\r\n");
}

// The demo's fps is kept and motion blur is switched on; the run must log that frame skip is
// turned off and still end normally.
TEST(StartUpFiles, MotionBlurWithPacingLogsThatPacingIsOff) {
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith({{"motionBlurEnable", "1"}}));
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("[WARN] motion blur enabled. so force disables frame skip.\r\n"));
    run.signal(SIGTERM);
    EXPECT_EQ(run.wait().status, 0);
}

}  // namespace
