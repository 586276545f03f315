// Started where there is no X display, a program stops with one clean
// "Error: " line and leaves the terminal alone.
#include <gtest/gtest.h>

#include "program.h"
#include "scratch.h"

namespace {

struct NoDisplay {
    const char* name;
    Settings environment;
};

void PrintTo(const NoDisplay& noDisplay, std::ostream* out) {
    *out << noDisplay.name;
}

class NoDisplayTest : public ::testing::TestWithParam<NoDisplay> {};

TEST_P(NoDisplayTest, StopsWithOneErrorLineAndTheSdlReasonInTheLog) {
    ScratchDir dir;
    installDemo(dir.path());
    ProgramRun run("kelto", dir.path(), {}, GetParam().environment);
    const RunResult result = run.wait();

    ASSERT_TRUE(result.exited);
    EXPECT_EQ(result.status, 1);
    ASSERT_TRUE(result.out.starts_with("Error: ")) << result.out;
    EXPECT_EQ(result.out.find('\n'), result.out.size() - 1) << "exactly one line: " << result.out;
    EXPECT_EQ(result.out.find('\x1b'), std::string::npos) << "no terminal escape codes";

    const std::vector<std::string> lines = logLines(result.log);
    ASSERT_FALSE(lines.empty());
    const std::string prefix = "[ERROR] [SDL] cannot init SDL: ";
    EXPECT_TRUE(lines.back().starts_with(prefix)) << lines.back();
    EXPECT_GT(lines.back().size(), prefix.size()) << "SDL's reason is missing";
}

INSTANTIATE_TEST_SUITE_P(
    Displays, NoDisplayTest,
    ::testing::Values(
        NoDisplay{"Unset", {{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", std::nullopt}}},
        NoDisplay{"Absent", {{"DISPLAY", ":97"}, {"SDL_VIDEODRIVER", std::nullopt}}},
        // An empty choice is no choice: SDL would pick a driver
        // of its own, which on sdl12-compat shows no window.
        NoDisplay{"UnsetWithAnEmptyDriver", {{"DISPLAY", std::nullopt}, {"SDL_VIDEODRIVER", ""}}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(VideoDriver, AChoiceMadeByTheCallerIsKept) {
    // SDL's dummy driver has no OpenGL: if the program kept the caller's
    // choice, the failure comes at the video mode, not at SDL_Init.
    ScratchDir dir;
    installDemo(dir.path());
    ProgramRun run("kelto", dir.path(), {}, {{"SDL_VIDEODRIVER", "dummy"}});
    const RunResult result = run.wait();

    EXPECT_EQ(result.status, 1);
    const std::vector<std::string> lines = logLines(result.log);
    ASSERT_FALSE(lines.empty());
    EXPECT_TRUE(lines.back().starts_with("[ERROR] [SDL] cannot create screen: ")) << result.log;
}

}  // namespace
