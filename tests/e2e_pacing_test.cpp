// The real program's frame pacing, timed from outside: the presenttimes
// library is preloaded and notes the time of every swap. The bounds are loose
// on purpose, as the machines running the tests are shared and noisy; the
// precise figures come from scripts/bench.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <thread>

#include "program.h"
#include "scratch.h"

namespace {

#ifdef KELTO_PRESENT_TIMES_LIBRARY
const char* const presentTimesLibrary = KELTO_PRESENT_TIMES_LIBRARY;
#else
const char* const presentTimesLibrary = nullptr;
#endif

using Nanoseconds = int64_t;
constexpr Nanoseconds second = 1000000000;

std::vector<Nanoseconds> readTimes(const std::string& path) {
    std::vector<Nanoseconds> times;
    std::ifstream in(path);
    long long time;
    while (in >> time) {
        times.push_back(time);
    }
    return times;
}

bool hasContent(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 && info.st_size > 0;
}

Settings presentTimesEnvironment(const std::string& timesFile) {
    std::string sanitizerOptions = "verify_asan_link_order=0";
    if (const char* earlier = std::getenv("ASAN_OPTIONS"); earlier != nullptr && *earlier) {
        sanitizerOptions = std::string(earlier) + ":" + sanitizerOptions;
    }
    // Keeps what the caller preloads already (the sanitized runs preload a library of their own).
    std::string preload = presentTimesLibrary;
    if (const char* earlier = std::getenv("LD_PRELOAD"); earlier != nullptr && *earlier) {
        preload += std::string(":") + earlier;
    }
    return {{"LD_PRELOAD", preload},
            {"PRESENT_TIMES_FILE", timesFile},
            // A sanitized build wants its runtime first of all libraries.
            {"ASAN_OPTIONS", sanitizerOptions}};
}

struct PacingCase {
    const char* name;
    std::vector<std::string> args;
    const char* fps;
    double lowestRate;  // presented frames a second
    double highestRate;
};

void PrintTo(const PacingCase& pacing, std::ostream* out) {
    *out << pacing.name;
}

class PacingTest : public ::testing::TestWithParam<PacingCase> {};

TEST_P(PacingTest, PresentsAtTheRateTheSettingsAndArgumentsAskFor) {
    if (presentTimesLibrary == nullptr) {
        GTEST_SKIP() << "presenttimes is built with the benchmarks (KELTO_BENCH=ON)";
    }
    const PacingCase& pacing = GetParam();
    ScratchDir dir;
    installDemo(dir.path());
    dir.write("kelto.rc", demoSettingsWith({{"frameSkip", "1"}, {"fps", pacing.fps}}));
    const std::string timesFile = dir.path() + "/present-times.txt";

    ProgramRun run("kelto", dir.path(), pacing.args, presentTimesEnvironment(timesFile));
    const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    while (!hasContent(timesFile) && std::chrono::steady_clock::now() < giveUp) {
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_TRUE(hasContent(timesFile)) << "no frame presented";
    // Half a second to settle, three to count. (The schedule starts with the
    // loop: there is no catch-up of the start-up's time to wait out.)
    std::this_thread::sleep_for(std::chrono::milliseconds(4000));
    run.signal(SIGTERM);
    const RunResult result = run.wait();
    ASSERT_TRUE(result.exited);
    ASSERT_EQ(result.status, 0) << result.out;

    const std::vector<Nanoseconds> times = readTimes(timesFile);
    ASSERT_GE(times.size(), 2u);
    const Nanoseconds from = times[1] + second / 2;
    const Nanoseconds to = from + 3 * second;
    ASSERT_GE(times.back(), to) << "the run ended too early to count three seconds";
    const auto counted = std::count_if(times.begin(), times.end(),
                                       [&](Nanoseconds time) { return time >= from && time < to; });
    const double rate = static_cast<double>(counted) / 3;
    EXPECT_GE(rate, pacing.lowestRate);
    EXPECT_LE(rate, pacing.highestRate);
}

INSTANTIATE_TEST_SUITE_P(Kelto, PacingTest,
                         ::testing::Values(
                             // 16 ms a frame: 62.5 frames a second.
                             PacingCase{"PacedAtFps60", {}, "60", 40, 70},
                             // Any argument switches pacing off: far above the 10 a second that
                             // pacing would hold, on any machine that draws the mesh at all.
                             PacingCase{"UnpacedByAnArgumentDespiteFps10", {"-w"}, "10", 25, 1e9}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
