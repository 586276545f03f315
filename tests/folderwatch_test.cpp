/*
 * Tests a folder watch that, on each poll, reports the names that arrived in or went from a
 * watched folder as a list of FolderEvents. The fixture makes a scratch folder "img" and watches
 * it from construction on. Each test changes the folder with ordinary filesystem calls and then
 * compares one or more poll() results with the events it expects, so every poll returns only what
 * changed since the one before. Subfolders report only after watchSubfolder, and by their path
 * under "img". Losing the folder ends the watch with one folderGone, while a folder that cannot be
 * watched gives watching() false and a reason in failure().
 */
#include "folderwatch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "scratch.h"

// Failed comparisons show the events by name.
std::ostream& operator<<(std::ostream& out, const FolderEvent& event) {
    // Indexed by the kind's integer value, so these names must stay in the order of Kind's
    // enumerators.
    const char* kinds[] = {"arrived", "went", "folderGone"};
    return out << kinds[static_cast<int>(event.kind)] << "(" << event.name << ")";
}

namespace {

using Kind = FolderEvent::Kind;
using Events = std::vector<FolderEvent>;

FolderEvent arrived(const std::string& name) {
    return {Kind::arrived, name};
}
FolderEvent went(const std::string& name) {
    return {Kind::went, name};
}
// The folder-gone event names no entry, and the tests compare it field by field like any other
// event.
const FolderEvent folderGone = {Kind::folderGone, ""};

// Returns the path it was given so that it can initialise a fixture member, which makes the folder
// before the watch member is built.
std::string madeFolder(const std::string& path) {
    std::filesystem::create_directory(path);
    return path;
}

// A folder "img" in a scratch directory, watched from the start.
class FolderWatchTest : public ::testing::Test {
protected:
    // Names are relative to the watched folder, and a name with a slash writes into a subfolder.
    void write(const std::string& name, const std::string& bytes = "picture") const {
        scratch.write("img/" + name, bytes);
    }

    ScratchDir scratch;
    // Members start in order: the folder exists before it is watched.
    const std::string folder = madeFolder(scratch.path() + "/img");
    // Declared after folder, so it is built only once the folder exists.
    FolderWatch watch{folder};
};

// The file stays open while its pieces are written, and no poll reports it; the arrival comes only
// after close, and the empty poll that follows shows it is reported once.
TEST_F(FolderWatchTest, AFileWrittenInPiecesArrivesOnceWhenItsWriterClosesIt) {
    const int file = open((folder + "/slow.png").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ASSERT_GE(file, 0);
    for (const char* piece : {"first ", "second ", "third"}) {
        ASSERT_GT(::write(file, piece, std::strlen(piece)), 0);
        EXPECT_EQ(watch.poll(), Events{}) << "after writing " << piece;
    }
    close(file);
    EXPECT_EQ(watch.poll(), Events{arrived("slow.png")});
    EXPECT_EQ(watch.poll(), Events{});
    EXPECT_TRUE(watch.watching());
}

// Overwriting a name that already arrived reports it as arrived again. Events within one poll keep
// the order of the changes: kept.png is written before moved.png leaves.
TEST_F(FolderWatchTest, FilesMovedInOrOverwrittenArriveAndFilesRemovedOrMovedOutGo) {
    scratch.write("outside.png", "picture");
    std::filesystem::rename(scratch.path() + "/outside.png", folder + "/moved.png");
    EXPECT_EQ(watch.poll(), Events{arrived("moved.png")});

    write("moved.png", "another picture");
    EXPECT_EQ(watch.poll(), Events{arrived("moved.png")});

    write("kept.png");
    std::filesystem::rename(folder + "/moved.png", scratch.path() + "/outside.png");
    EXPECT_EQ(watch.poll(), (Events{arrived("kept.png"), went("moved.png")}));

    std::filesystem::remove(folder + "/kept.png");
    EXPECT_EQ(watch.poll(), Events{went("kept.png")});
}

// The first poll takes a.png's own arrival, so the second holds only what the rename gives.
TEST_F(FolderWatchTest, RenamingWithinTheFolderIsOneGoingAndOneArriving) {
    write("a.png");
    watch.poll();
    std::filesystem::rename(folder + "/a.png", folder + "/b.png");
    EXPECT_EQ(watch.poll(), (Events{went("a.png"), arrived("b.png")}));
}

// None of these is ever closed after writing, so they arrive as they are
// made; whoever reads them must refuse the ones that are not files without
// opening them.
TEST_F(FolderWatchTest, EntriesThatAreNotWrittenArriveAsSoonAsTheyAreMade) {
    // The link targets sit outside "img", so writing them gives no event of their own.
    scratch.write("elsewhere.png", "picture");
    std::filesystem::create_directory(folder + "/folder");
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0644), 0);
    std::filesystem::create_symlink(scratch.path() + "/elsewhere.png", folder + "/link.png");
    std::filesystem::create_hard_link(scratch.path() + "/elsewhere.png", folder + "/hard.png");
    EXPECT_EQ(watch.poll(), (Events{arrived("folder"), arrived("fifo"), arrived("link.png"),
                                    arrived("hard.png")}));
}

// In one poll a name made and then removed shows only as went. twice.png, written twice, shows
// once and after first.png, at the place of its last write.
TEST_F(FolderWatchTest, OnlyTheLastEventOfANameInOnePollCounts) {
    write("came-and-went.png");
    std::filesystem::remove(folder + "/came-and-went.png");
    write("twice.png");
    write("first.png");
    write("twice.png", "again");
    EXPECT_EQ(watch.poll(),
              (Events{went("came-and-went.png"), arrived("first.png"), arrived("twice.png")}));

    std::filesystem::remove(folder + "/first.png");
    write("first.png", "back");
    EXPECT_EQ(watch.poll(), Events{arrived("first.png")});
}

// Once the folder is gone, later polls are empty and failure() stays empty, since losing the
// folder is not a failure.
TEST_F(FolderWatchTest, TheWatchEndsOnceWhenTheFolderIsRemovedAndItsEntriesStay) {
    write("a.png");
    write("b.png");
    watch.poll();
    std::filesystem::remove_all(folder);
    EXPECT_EQ(watch.poll(), Events{folderGone});
    EXPECT_FALSE(watch.watching());
    EXPECT_EQ(watch.poll(), Events{});
    EXPECT_EQ(watch.failure(), "");
}

// Each subfolder must already exist and be watched by its path under "img" before its files
// report.
TEST_F(FolderWatchTest, SubfoldersReportByTheirPathsAndOneRemovedIsOneGoing) {
    madeFolder(folder + "/2024");
    madeFolder(folder + "/2024/05");
    watch.poll();
    ASSERT_TRUE(watch.watchSubfolder("2024"));
    ASSERT_TRUE(watch.watchSubfolder("2024/05"));
    write("2024/05/a.png");
    write("2024/b.png");
    EXPECT_EQ(watch.poll(), (Events{arrived("2024/05/a.png"), arrived("2024/b.png")}));
    std::filesystem::remove_all(folder + "/2024");
    // In the order the removal took them.
    Events gone = watch.poll();
    // The removal's order is not fixed, so the events are sorted by name before they are compared.
    std::sort(gone.begin(), gone.end(),
              [](const FolderEvent& a, const FolderEvent& b) { return a.name < b.name; });
    EXPECT_EQ(gone,
              (Events{went("2024"), went("2024/05"), went("2024/05/a.png"), went("2024/b.png")}));
    // Removing a watched subtree leaves the watch on "img" itself running.
    EXPECT_TRUE(watch.watching());
    write("c.png");
    EXPECT_EQ(watch.poll(), Events{arrived("c.png")});
}

// A file written into the folder under its new name gives no arrival: the only event is
// folderGone.
TEST_F(FolderWatchTest, TheWatchEndsWhenTheFolderIsRenamed) {
    std::filesystem::rename(folder, scratch.path() + "/old-img");
    scratch.write("old-img/a.png", "picture");
    EXPECT_EQ(watch.poll(), Events{folderGone});
    EXPECT_EQ(watch.poll(), Events{});
}

// Each path fails when the watch is built, and the reason is the system's error text for that
// failure.
TEST(FolderWatchStartTest, AFolderThatCannotBeWatchedReportsNothingAndSaysWhy) {
    ScratchDir scratch;
    scratch.write("file", "not a folder");
    const struct {
        const char* path;
        const char* reason;
    } cases[] = {
        {"missing", "No such file or directory"},
        {"file", "Not a directory"},
    };
    for (const auto& c : cases) {
        FolderWatch watch(scratch.path() + "/" + c.path);
        EXPECT_FALSE(watch.watching()) << c.path;
        EXPECT_EQ(watch.failure(), c.reason) << c.path;
        EXPECT_EQ(watch.poll(), Events{}) << c.path;
    }
}

}  // namespace
