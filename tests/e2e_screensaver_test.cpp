// The programs as a screensaver's hack: drawing into a window made for them at
// its real size, following it when it is resized, ending with status 0 on
// SIGTERM or when the window goes, never ending at once; the demo's files
// for the user's that cannot be used; and the desktop's own size.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "hostwindow.h"
#include "program.h"
#include "scratch.h"

namespace {

// Builds a regular expression, not literal text, for the video mode log line. The size and the
// flags are pasted in unescaped, so they are read as regex text too, and any bpp digits match. For
// example, videoModeLine("320x200", "2") matches "[INFO] set video mode size = 320x200, bpp = 32,
// flags = 2".
std::string videoModeLine(const std::string& size, const char* flags) {
    return "\\[INFO\\] set video mode size = " + size + ", bpp = [0-9]+, flags = " + flags;
}

// Searches the whole log, so the line may sit anywhere in it unless the pattern anchors itself
// with $, as the ending check does.
bool logMatches(const std::string& log, const std::string& pattern) {
    return std::regex_search(log, std::regex(pattern));
}

// Says how the test ends the run. sigtermAfterTheWindowWent does both steps: it destroys the
// window first, then sends the signal.
enum class Ending { windowDestroyed, sigterm, sigtermAfterTheWindowWent };

struct HackCase {
    const char* name;
    const char* program;
    Ending ending;
    // The log's last line, which says why the program ended.
    const char* endingLine;
};

// Lets gtest print a case by its name instead of dumping the struct's bytes.
void PrintTo(const HackCase& hack, std::ostream* out) {
    *out << hack.name;
}

class HackTest : public ::testing::TestWithParam<HackCase> {};

// The host window is 320x200 while the settings ask for full screen, so the video mode line must
// show the window's size. The resize comes only after start-up has reached the pictures, and the
// run then has to report the new size in the exact log line.
TEST_P(HackTest, FillsTheWindowFollowsItAndEndsNormally) {
    const HackCase& hack = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    // Full screen is the screensaver's business, not the settings'.
    dir.write("kelto.rc", demoSettingsWith({{"screenFull", "1"}}));
    HostWindow host(320, 200);
    // No arguments. The only addition to the environment is the host window's id, which is how the
    // program is told to draw into that window.
    ProgramRun run(hack.program, dir.path(), {}, {{"XSCREENSAVER_WINDOW", host.id()}});
    ASSERT_TRUE(run.waitForLog("loading texture"));
    host.resize(400, 300);
    ASSERT_TRUE(run.waitForLog("[INFO] the window is now 400x300\r\n", 5));

    // The two checks give each ending its steps. windowDestroyed only destroys the window, sigterm
    // only signals, and sigtermAfterTheWindowWent passes both checks, destroying the window before
    // signalling.
    if (hack.ending != Ending::sigterm) {
        host.destroy();
    }
    if (hack.ending != Ending::windowDestroyed) {
        run.signal(SIGTERM);
    }
    const RunResult result = run.wait(5);
    // exited must hold with status 0: the program has to catch SIGTERM, or notice the lost window,
    // and return rather than be killed.
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.out << dir.read("stderr.txt");
    // regex_match takes the whole of standard output, so the FPS line, such as "58 FPS.\n", must
    // be all there is.
    EXPECT_TRUE(std::regex_match(result.out, std::regex("[0-9]+ FPS\\.\n"))) << result.out;
    // Losing the window mid-run must not make the X server report an error on standard error.
    EXPECT_EQ(dir.read("stderr.txt").find("X Error"), std::string::npos) << dir.read("stderr.txt");
    // The size is the window's size at start, not the 400x300 it was resized to.
    EXPECT_TRUE(logMatches(result.log, videoModeLine("320x200", "2"))) << result.log;
    // "\r\n$" makes the ending line the log's last. The third case accepts either reason through
    // the alternation.
    EXPECT_TRUE(logMatches(result.log, std::string("\\[INFO\\] ") + hack.endingLine + "\r\n$"))
        << result.log;
}

// Test names come from each case's name, for example Endings/HackTest.Sigterm/Sigterm. The Sigterm
// case runs kelto-swirl, so both programs are covered.
INSTANTIATE_TEST_SUITE_P(
    Endings, HackTest,
    ::testing::Values(
        HackCase{"WindowDestroyed", "kelto", Ending::windowDestroyed,
                 "the window has gone: ending"},
        HackCase{"Sigterm", "kelto-swirl", Ending::sigterm, "SIGTERM received: ending"},
        // Whichever the program meets first.
        HackCase{"SigtermAfterTheWindowWent", "kelto", Ending::sigtermAfterTheWindowWent,
                 "(SIGTERM received|the window has gone): ending"}),
    [](const auto& info) { return std::string(info.param.name); });

// kelto.rc is removed, so start-up fails. As a hack the program must still stay alive until
// SIGTERM, not end at once.
TEST(Hack, ThatCannotStartWaitsForSigterm) {
    ScratchDir dir;
    installDemo(dir.path());
    std::filesystem::remove(dir.path() + "/kelto.rc");
    HostWindow host(320, 200);
    ProgramRun run("kelto", dir.path(), {}, {{"XSCREENSAVER_WINDOW", host.id()}});
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    // kill with signal 0 sends nothing; it succeeds only while the process still exists.
    ASSERT_EQ(kill(run.pid(), 0), 0) << "ended before it was asked to";
    run.signal(SIGTERM);
    const RunResult result = run.wait(2);
    ASSERT_TRUE(result.exited);
    // Standard output holds just the error line. The status is not checked here.
    EXPECT_EQ(result.out, "Error: Cannot open or create file 'kelto.rc'\n");
}

// There is no host window. SIGTERM arrives as soon as SDL start-up is logged, and the program must
// still end with status 0.
TEST(Hack, EndsNormallyOnSigtermBeforeSdlStarts) {
    ScratchDir dir;
    installDemo(dir.path());
    ProgramRun run("kelto", dir.path());
    ASSERT_TRUE(run.waitForLog("[INFO] init SDL"));
    run.signal(SIGTERM);
    const RunResult result = run.wait(5);
    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.out;
}

// With the demo folder named, start-up files of the user's that cannot be
// used give way to the demo's, saying why.
struct Fallback {
    const char* name;
    std::optional<std::string> settings;  // std::nullopt: no kelto.rc
    const char* removed;                  // a file taken away, or ""
    const char* warning;                  // after "[WARN] "; DEMO stands for the folder
};

void PrintTo(const Fallback& fallback, std::ostream* out) {
    *out << fallback.name;
}

class FallbackTest : public ::testing::TestWithParam<Fallback> {};

TEST_P(FallbackTest, ShowsTheDemoWithTheReasonInTheLog) {
    const Fallback& fallback = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    // std::nullopt removes the file, while "" writes an empty one. The two cases give different
    // reasons in the warning.
    if (fallback.settings) {
        dir.write("kelto.rc", *fallback.settings);
    } else {
        std::filesystem::remove(dir.path() + "/kelto.rc");
    }
    // An empty removed string means no extra file is taken away.
    if (*fallback.removed != '\0') {
        std::filesystem::remove(dir.path() + "/" + fallback.removed);
    }
    // The demo folder is the directory that holds the demo's kelto.rc.
    const std::string demo = std::filesystem::path(demoPath("kelto.rc")).parent_path();
    // Only the demo folder is set, with no host window, so the run uses the settings' own sizes.
    ProgramRun run("kelto", dir.path(), {}, {{"KELTO_DEMO_FOLDER", demo}});
    ASSERT_TRUE(run.waitForLog("loading texture"));
    run.signal(SIGTERM);
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 0) << result.out;
    // DEMO becomes the folder's path. For example, "DEMO/kelto.rc" becomes "<demo
    // folder>/kelto.rc", which is the text the warning must contain exactly.
    const std::string warning = std::regex_replace(fallback.warning, std::regex("DEMO"), demo);
    EXPECT_NE(result.log.find("[WARN] " + warning + "\r\n"), std::string::npos) << result.log;
    // Falling back is a warning: no line may be logged as an error.
    EXPECT_EQ(countOf(result.log, "[ERROR]"), 0u) << result.log;
}

// NoFont keeps the demo's settings unchanged; only moji.txt is removed, and it alone is read from
// the demo folder.
INSTANTIATE_TEST_SUITE_P(
    DemoFolder, FallbackTest,
    ::testing::Values(
        Fallback{"NoSettings", std::nullopt, "",
                 "kelto.rc cannot be used (Cannot open or create file 'kelto.rc'), so the demo "
                 "settings are: DEMO/kelto.rc"},
        Fallback{"EmptySettings", "", "",
                 "kelto.rc cannot be used (the file is empty), so the demo settings are: "
                 "DEMO/kelto.rc"},
        Fallback{"NotAWholeNumber", demoSettingsWith({{"bgLineWidth", "1.5"}}), "",
                 "kelto.rc cannot be used (Error: conversion 1.5), so the demo settings are: "
                 "DEMO/kelto.rc"},
        Fallback{"RefusedRate", demoSettingsWith({{"fps", "0"}}), "",
                 "kelto.rc cannot be used (fps must be 1 to 1000 while frameSkip is on, not 0), "
                 "so the demo settings are: DEMO/kelto.rc"},
        Fallback{"RefusedCamera", demoSettingsWith({{"cameraId", "7"}}), "",
                 "kelto.rc cannot be used (cameraId must be -1 (a random choice) or 0 to 6 (a "
                 "fixed kind), not 7), so the demo "
                 "settings are: DEMO/kelto.rc"},
        Fallback{"NoFont", demoSettingsWith({}), "moji.txt",
                 "moji.txt is missing here, so the demo's is read: DEMO/moji.txt"}),
    [](const auto& info) { return std::string(info.param.name); });

// The size with the desktop's width and height, as the display reports
// them, in place of WIDTH and HEIGHT.
std::string withDesktopSize(const std::string& size) {
    // WIDTH is replaced first, then HEIGHT. On a 1920x1080 desktop, "WIDTHx480" becomes
    // "1920x480".
    const auto [width, height] = desktopSize();
    return std::regex_replace(std::regex_replace(size, std::regex("WIDTH"), std::to_string(width)),
                              std::regex("HEIGHT"), std::to_string(height));
}

struct SizeCase {
    const char* name;
    // Keys written into kelto.rc, separate from the variables set in the program's environment.
    Settings settings;
    Settings environment;
    std::string size;  // WIDTH, HEIGHT: the desktop's
    const char* flags;
};

void PrintTo(const SizeCase& size, std::ostream* out) {
    *out << size.name;
}

class DesktopSizeTest : public ::testing::TestWithParam<SizeCase> {};

TEST_P(DesktopSizeTest, TheVideoModeLineShowsTheSizeGot) {
    const SizeCase& size = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith(size.settings));
    // No host window, so the size comes from the settings, the environment and the desktop.
    ProgramRun run("kelto", dir.path(), {}, size.environment);
    ASSERT_TRUE(run.waitForLog("loading texture"));
    run.signal(SIGTERM);
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 0) << result.out;
    EXPECT_TRUE(logMatches(result.log, videoModeLine(withDesktopSize(size.size), size.flags)))
        << result.log;
}

// A width or height of 0 takes the desktop's value, and WidthOnly keeps the demo's height of 480.
// The launcher's KELTO_FULL_SCREEN=1, with the settings untouched, must give the same size and
// flags as screenFull.
INSTANTIATE_TEST_SUITE_P(
    Sizes, DesktopSizeTest,
    ::testing::Values(
        SizeCase{"Window", {{"screenWidth", "0"}, {"screenHeight", "0"}}, {}, "WIDTHxHEIGHT", "2"},
        SizeCase{"FullScreen",
                 {{"screenWidth", "0"}, {"screenHeight", "0"}, {"screenFull", "1"}},
                 {},
                 "WIDTHxHEIGHT",
                 "-2147483646"},
        SizeCase{"WidthOnly", {{"screenWidth", "0"}}, {}, "WIDTHx480", "2"},
        SizeCase{"FullScreenAskedByTheLauncher",
                 {},
                 {{"KELTO_FULL_SCREEN", "1"}},
                 "WIDTHxHEIGHT",
                 "-2147483646"}),
    [](const auto& info) { return std::string(info.param.name); });

}  // namespace
