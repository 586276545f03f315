// A photo library as people keep it: a tree read only when asked for, its
// pictures decoded only when chosen to come next, and a demo folder to fall
// back on when the pictures are missing.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "picturefile.h"
#include "program.h"
#include "scratch.h"

namespace {

using namespace std::chrono_literals;

// Makes count solid BMPs named p0 to p(count-1); the red part is 6 x n, so each file differs, and
// 10 pictures reach only 54, well inside uint8_t. A count of 0 leaves just the created folder.
void savePictures(const std::string& folder, int count) {
    std::filesystem::create_directories(folder);
    for (int n = 0; n < count; ++n) {
        saveSolid(folder + "/p" + std::to_string(n) + ".bmp",
                  Rgb{static_cast<uint8_t>(6 * n), 90, 180});
    }
}

// Runs the program until its log holds `until`, then ends it.
RunResult runUntil(const std::string& directory, const Settings& environment,
                   const std::string& until) {
    // A failed wait only records a failure; the program is still sent SIGTERM and waited for, so
    // no run outlives the test.
    ProgramRun run("kelto", directory, {}, environment);
    EXPECT_TRUE(run.waitForLog(until)) << until;
    run.signal(SIGTERM);
    return run.wait();
}

TEST(LibraryTest, OnlyThePictureShownAndTheOneAheadAreDecoded) {
    ScratchDir dir;
    installDemo(dir.path());
    // Without the demo's own pictures, only the library's files can be counted or loaded.
    std::filesystem::remove_all(dir.path() + "/img");
    // Ten pictures in each of four folders make the 40 files. The listed folders are six because
    // lib, lib/2025 and lib/2025/02 are read as well: lib, 2024, 2025, 01, 02 and party.
    for (const char* folder : {"lib/2024", "lib/2025/01", "lib/2025/02", "lib/2025/02/party"}) {
        savePictures(dir.path() + "/" + folder, 10);
    }
    ProgramRun run("kelto", dir.path(), {}, {{"KELTO_PICTURES", "lib"}});
    // The two loads are the picture shown and the one chosen to come next.
    ASSERT_TRUE(run.waitForLogCount(": loading texture", 2));
    // Well within the first picture's life of 300 frames: no other
    // picture is due yet.
    std::this_thread::sleep_for(1s);
    run.signal(SIGTERM);
    const RunResult result = run.wait();

    // After the pause the count is still exactly 2, so no third picture was decoded ahead of time.
    EXPECT_EQ(countOf(result.log, ": loading texture"), 2u) << result.log;
    EXPECT_NE(result.log.find("[INFO] lib: 40 files listed in 6 folders"), std::string::npos)
        << result.log;
    // A tree made only of BMPs and folders gives the walk nothing to warn about.
    EXPECT_EQ(countOf(result.log, "[WARN] lib"), 0u) << result.log;
}

// The walk watches every folder it reads: a subfolder removed deep in the
// tree takes its pictures out of the choice.
TEST(LibraryTest, ASubfolderRemovedWhileRunningLeavesTheChoice) {
    ScratchDir dir;
    installDemo(dir.path());
    // Three pictures in 2024 and three in its party subfolder: 6 files in lib, lib/2024 and
    // lib/2024/party, which are 3 folders.
    savePictures(dir.path() + "/lib/2024", 3);
    savePictures(dir.path() + "/lib/2024/party", 3);
    ProgramRun run("kelto", dir.path(), {}, {{"KELTO_PICTURES", "lib"}});
    ASSERT_TRUE(run.waitForLog("lib: 6 files listed in 3 folders"));
    std::filesystem::remove_all(dir.path() + "/lib/2024/party");
    // One removal line is expected for each of the three pictures in the deleted subfolder.
    EXPECT_TRUE(run.waitForLogCount(": removed", 3, 10));
    run.signal(SIGTERM);
    const RunResult result = run.wait();
    EXPECT_EQ(result.status, 0);
    for (int n = 0; n < 3; ++n) {
        const std::string line = "[INFO] lib/2024/party/p" + std::to_string(n) + ".bmp: removed";
        EXPECT_NE(result.log.find(line), std::string::npos) << line << "\n" << result.log;
    }
}

// One case of where the pictures come from, checked only through the log of a short run.
struct Source {
    const char* name;
    // Entries written into kelto.rc on top of the demo's settings.
    Settings settings;
    // Variables set in the program's environment for this case.
    Settings environment;
    // Made in the scratch folder, beside the demo's settings and no "img".
    std::vector<std::pair<std::string, int>> pictures;
    // Lines that must each appear somewhere in the log.
    std::vector<std::string> logged;
    // Texts that must not appear anywhere in the log.
    std::vector<std::string> notLogged;
};

void PrintTo(const Source& source, std::ostream* out) {
    *out << source.name;
}

// In the third case photos/a/b holds the only picture, yet three folders are listed: photos,
// photos/a and photos/a/b. The trailing slash of "photos/" is absent from the logged name. In the
// fifth case a count of 0 leaves an empty img.
const Source sources[] = {
    {"img is read flat by default, a subfolder logged and skipped",
     {},
     {},
     {{"img", 2}, {"img/sub", 1}},
     {"[INFO] img/sub: loading texture", "[WARN] img/sub: skipped: not a regular file"},
     {"files listed in"}},
    {"imgSubfolders 1 reads the tree of img",
     {{"imgSubfolders", "1"}},
     {},
     {{"img", 2}, {"img/sub", 1}},
     {"[INFO] img: 3 files listed in 2 folders"},
     {"img/sub: skipped"}},
    {"KELTO_PICTURES reads its folder's tree, whatever the setting",
     {{"imgSubfolders", "0"}},
     {{"KELTO_PICTURES", "photos/"}},
     {{"img", 2}, {"photos/a/b", 1}},
     {"[INFO] photos: 1 files listed in 3 folders", "[INFO] photos/a/b/p0.bmp: loading texture"},
     {"img/"}},
    {"the demo folder stands in for a missing img",
     {},
     {{"KELTO_DEMO_FOLDER", "installed"}},
     {{"installed/img", 1}},
     {"[WARN] img: No such file or directory; showing the pictures of installed/img instead",
      "[INFO] installed/img/p0.bmp: loading texture"},
     {}},
    {"the demo folder stands in for an img without pictures",
     {},
     {{"KELTO_DEMO_FOLDER", "installed"}},
     {{"img", 0}, {"installed/img", 1}},
     {"[WARN] img: no picture could be loaded; showing the pictures of installed/img instead",
      "[INFO] installed/img/p0.bmp: loading texture"},
     {}},
};

class SourceTest : public ::testing::TestWithParam<Source> {};

TEST_P(SourceTest, ReadsThePicturesFromWhereItIsTold) {
    const Source& source = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    std::filesystem::remove_all(dir.path() + "/img");
    // Written after installDemo, so it replaces the demo's kelto.rc for this case.
    dir.write("kelto.rc", demoSettingsWith(source.settings));
    for (const auto& [folder, count] : source.pictures) {
        savePictures(dir.path() + "/" + folder, count);
    }
    // Each case must reach at least one texture load. Otherwise the wait fails, although the run
    // is still ended.
    const RunResult result = runUntil(dir.path(), source.environment, ": loading texture");
    EXPECT_TRUE(result.exited);
    EXPECT_EQ(result.status, 0) << result.out;
    for (const std::string& line : source.logged) {
        EXPECT_NE(result.log.find(line), std::string::npos) << line << "\n" << result.log;
    }
    for (const std::string& text : source.notLogged) {
        EXPECT_EQ(result.log.find(text), std::string::npos) << text << "\n" << result.log;
    }
}

INSTANTIATE_TEST_SUITE_P(Sources, SourceTest, ::testing::ValuesIn(sources));

// KELTO_DEMO_FOLDER is not set here, so there is no folder to fall back on and start-up ends with
// status 1 and one error line.
TEST(LibraryTest, WithoutADemoFolderMissingPicturesStayFatal) {
    ScratchDir dir;
    installDemo(dir.path());
    std::filesystem::remove_all(dir.path() + "/img");
    const RunResult result = runToEnd("kelto", dir.path());
    EXPECT_EQ(result.status, 1);
    EXPECT_EQ(result.out, "Error: img: no picture could be loaded\n");
}

}  // namespace
