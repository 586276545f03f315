// The files of a library tree, listed without opening them: each real folder
// read once however many links lead to it, hidden entries passed over,
// folders that cannot be read logged and passed over, and entries that
// change kind while the walk goes on.
#include "folderwalk.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "log.h"
#include "myio.h"
#include "program.h"
#include "scratch.h"

namespace {

namespace fs = std::filesystem;

void makeFile(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    std::ofstream(path) << "not opened by the walk";
}

void link(const std::string& target, const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    fs::create_symlink(target, path);
}

// The files the walk lists, sorted, with "lib/" left off; a slice of two
// entries a step, so that the walk resumes in the middle of folders.
std::vector<std::string> walkAll(FolderWalk& walk) {
    std::vector<std::string> files;
    while (!walk.done()) {
        for (const std::string& path : walk.step(2)) {
            files.push_back(path.substr(std::string("lib/").size()));
        }
    }
    std::sort(files.begin(), files.end());
    return files;
}

std::vector<std::string> sortedLog() {
    std::vector<std::string> lines = logLines(readWholeFile("out.txt"));
    std::sort(lines.begin(), lines.end());
    return lines;
}

struct TreeCase {
    const char* name;
    std::function<void()> make;
    // Made after the walk has read the top folder (of one entry), with the
    // paths then visited.
    std::function<void()> change;
    std::vector<std::string> visits;
    std::vector<std::string> files;
    std::vector<std::string> log;
};

void PrintTo(const TreeCase& tree, std::ostream* out) {
    *out << tree.name;
}

const TreeCase treeCases[] = {
    {"nested folders at any depth",
     [] {
         makeFile("lib/top.jpg");
         makeFile("lib/2019/05/party/a.jpg");
         makeFile("lib/2019/b.png");
     },
     nullptr,
     {},
     {"2019/05/party/a.jpg", "2019/b.png", "top.jpg"},
     {}},
    {"a loop of links: each folder read once, each link logged",
     [] {
         makeFile("lib/a/x.jpg");
         makeFile("lib/b/y.jpg");
         link("../b", "lib/a/to-b");
         link("../a", "lib/b/to-a");
     },
     nullptr,
     {},
     {"a/x.jpg", "b/y.jpg"},
     {"[WARN] lib/a/to-b: skipped: the same folder as lib/b",
      "[WARN] lib/b/to-a: skipped: the same folder as lib/a"}},
    {"a link to a parent",
     [] {
         makeFile("lib/a/x.jpg");
         link("..", "lib/a/up");
     },
     nullptr,
     {},
     {"a/x.jpg"},
     {"[WARN] lib/a/up: skipped: the same folder as lib"}},
    {"links to a file and to a folder elsewhere are followed",
     [] {
         makeFile("elsewhere/photos/x.jpg");
         makeFile("elsewhere/y.jpg");
         link("../elsewhere/photos", "lib/photos");
         link("../elsewhere/y.jpg", "lib/y.jpg");
         link("nowhere", "lib/broken.jpg");
     },
     nullptr,
     {},
     {"photos/x.jpg", "y.jpg"},
     {"[WARN] lib/broken.jpg: skipped: No such file or directory"}},
    {"hidden files and folders",
     [] {
         makeFile("lib/shown.jpg");
         makeFile("lib/.hidden.jpg");
         makeFile("lib/.thumbnails/large/t.png");
         makeFile("lib/.git/objects/o");
     },
     nullptr,
     {},
     {"shown.jpg"},
     {}},
    {"a folder replaced by a file before it is read",
     [] { makeFile("lib/sub/a.jpg"); },
     [] {
         fs::remove_all("lib/sub");
         makeFile("lib/sub");
     },
     {},
     {"sub"},
     {}},
    {"a file replaced by a folder, visited again",
     [] { makeFile("lib/x"); },
     [] {
         fs::remove("lib/x");
         makeFile("lib/x/inside.jpg");
     },
     {"lib/x"},
     {"x", "x/inside.jpg"},
     {}},
};

class FolderWalkTest : public ::testing::TestWithParam<TreeCase> {
protected:
    void SetUp() override { Log::open(); }

    ScratchDir scratch;
};

TEST_P(FolderWalkTest, ListsEveryFileOnceAndLogsWhatItPassesOver) {
    const TreeCase& tree = GetParam();
    tree.make();
    FolderWalk walk("lib");
    std::vector<std::string> files;
    if (tree.change) {
        // ".", ".." and the one entry: the top folder is read, its
        // subfolder not yet opened.
        for (const std::string& path : walk.step(3)) {
            files.push_back(path.substr(std::string("lib/").size()));
        }
        tree.change();
        for (const std::string& path : tree.visits) {
            walk.visit(path);
        }
    }
    for (const std::string& path : walkAll(walk)) {
        files.push_back(path);
    }
    std::sort(files.begin(), files.end());
    EXPECT_EQ(files, tree.files);
    EXPECT_EQ(sortedLog(), tree.log);
    EXPECT_EQ(walk.failure(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Trees, FolderWalkTest, ::testing::ValuesIn(treeCases), [](const auto& info) {
        std::string name = info.param.name;
        std::replace_if(
            name.begin(), name.end(),
            [](char c) { return !std::isalnum(static_cast<unsigned char>(c)); }, '_');
        return name;
    });

TEST(FolderWalkTopTest, AMissingTopFolderIsToldNotLogged) {
    ScratchDir scratch;
    Log::open();
    FolderWalk walk("lib");
    EXPECT_EQ(walkAll(walk), std::vector<std::string>{});
    EXPECT_EQ(walk.failure(), "No such file or directory");
    EXPECT_EQ(readWholeFile("out.txt"), "");
}

// A user of its own, made for the test and removed after: root reads any
// folder, so a folder it cannot read needs someone else.
class ThrowAwayUser {
public:
    ThrowAwayUser() : name("keltowalk" + std::to_string(getpid())) {
        const std::string add =
            "useradd --no-create-home --shell /usr/sbin/nologin " + name + " >/dev/null 2>&1";
        if (std::system(add.c_str()) == 0) {
            if (const passwd* entry = getpwnam(name.c_str())) {
                uid = entry->pw_uid;
                gid = entry->pw_gid;
            }
        }
    }
    ~ThrowAwayUser() {
        if (uid != 0) {
            std::system(("userdel " + name + " >/dev/null 2>&1").c_str());
        }
    }

    std::string name;
    uid_t uid = 0;
    gid_t gid = 0;
};

// Runs the test's body as the user in a child process (the log, open
// already, is shared); the child's exit status tells whether it passed.
bool runAs(const ThrowAwayUser& user, const std::function<bool()>& body) {
    const pid_t child = fork();
    if (child == 0) {
        const bool passed =
            setgroups(0, nullptr) == 0 && setgid(user.gid) == 0 && setuid(user.uid) == 0 && body();
        _exit(passed ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

TEST(FolderWalkUnreadableTest, AFolderThatCannotBeReadIsLoggedAndPassedOver) {
    ScratchDir scratch;
    Log::open();
    makeFile("lib/open/a.jpg");
    makeFile("lib/locked/b.jpg");
    chmod("lib/locked", 0);
    const auto walkSeesOnlyTheOpenFolder = [] {
        FolderWalk walk("lib");
        return walkAll(walk) == std::vector<std::string>{"open/a.jpg"};
    };
    if (geteuid() != 0) {
        EXPECT_TRUE(walkSeesOnlyTheOpenFolder());
    } else {
        ThrowAwayUser user;
        if (user.uid == 0) {
            GTEST_SKIP() << "running as root, and useradd could not make a normal user to run as";
        }
        // The user must reach the scratch folder: every folder above it is
        // open to all, as temporary folders are.
        chmod(scratch.path().c_str(), 0755);
        EXPECT_TRUE(runAs(user, walkSeesOnlyTheOpenFolder));
    }
    chmod("lib/locked", 0755);
    EXPECT_EQ(logLines(readWholeFile("out.txt")),
              std::vector<std::string>{
                  "[WARN] lib/locked: skipped: cannot read the folder: Permission denied"});
}

}  // namespace
