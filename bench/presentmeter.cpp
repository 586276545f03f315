// presentmeter: runs one program with presenttimes preloaded and reports,
// from outside the program, how it presents its frames.
//
//   presentmeter [--seconds S] [--warmup W] [--interval-ms M] [--first-present]
//                [--timeout T] [--preload LIBRARY] -- PROGRAM [ARGUMENT...]
//
// The program runs in the current directory; its standard output and error
// go to presentmeter's standard error. Once it has presented its first frame
// it runs S more seconds (default 6), or, with --first-present, stops right
// then. Just before stopping, its peak memory (VmHWM) is read; it is stopped
// with SIGTERM, which the programs take as a normal end.
//
// Printed on standard output, one line of key=value fields:
//   startup_ms  from just before the program was started to its first present
//   presents    presented frames counted (see the window below)
//   fps         presented frames a second over the window
//   mean_ms, median_ms, p95_ms, max_ms   intervals between those presents
//   drops       frames missing from those intervals at the nominal interval M
//               (an interval of n x M, rounded, hides n - 1 frames); 0 without M
//   cpu_ms_per_present  the program's CPU time (all its threads) from the end
//               of the warm-up to the stop, per frame presented meanwhile:
//               other load on the machine disturbs it less than fps
//   hwm_kib     peak resident memory, exit  the program's exit status
//   cpu_s       the program's user and system time over its whole life
// The counting window starts at the second present (the first is drawn before
// a paced program catches up with its schedule) and not before W seconds
// (default 1) after the first, and ends at the last present.
//
// Status 1 when the program cannot start, ends before its first present or
// within the run, does not end on SIGTERM, or presents too few frames.
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

struct Options {
    double seconds = 6;
    double warmup = 1;
    double intervalMs = 0;
    bool firstPresentOnly = false;
    double timeout = 60;
    std::string preload;
    std::vector<std::string> command;
};

struct Stats {
    size_t presents = 0;
    double fps = 0;
    double meanMs = 0;
    double medianMs = 0;
    double p95Ms = 0;
    double maxMs = 0;
    int64_t drops = 0;
};

[[noreturn]] void fail(const std::string& message) {
    throw std::runtime_error(message);
}

int64_t nowNs() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void sleepMs(double ms) {
    usleep(static_cast<useconds_t>(ms * 1000));
}

std::string besideThisProgram(const std::string& name) {
    return (std::filesystem::read_symlink("/proc/self/exe").parent_path() / name).string();
}

Options parseOptions(int argc, char** argv) {
    Options options;
    options.preload = besideThisProgram("libpresenttimes.so");
    int i = 1;
    auto value = [&](const std::string& flag) -> std::string {
        if (i + 1 >= argc) {
            fail(flag + " needs a value");
        }
        return argv[++i];
    };
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--") {
            options.command.assign(argv + i + 1, argv + argc);
            break;
        }
        if (arg == "--seconds") {
            options.seconds = std::stod(value(arg));
        } else if (arg == "--warmup") {
            options.warmup = std::stod(value(arg));
        } else if (arg == "--interval-ms") {
            options.intervalMs = std::stod(value(arg));
        } else if (arg == "--first-present") {
            options.firstPresentOnly = true;
        } else if (arg == "--timeout") {
            options.timeout = std::stod(value(arg));
        } else if (arg == "--preload") {
            options.preload = value(arg);
        } else {
            fail("unknown option " + arg);
        }
    }
    if (options.command.empty()) {
        fail("no program given (after --)");
    }
    return options;
}

[[noreturn]] void execProgram(const Options& options, const std::string& timesFile) {
    dup2(STDERR_FILENO, STDOUT_FILENO);
    std::string preload = options.preload;
    if (const char* earlier = std::getenv("LD_PRELOAD"); earlier != nullptr && *earlier) {
        preload += std::string(":") + earlier;
    }
    setenv("LD_PRELOAD", preload.c_str(), 1);
    setenv("PRESENT_TIMES_FILE", timesFile.c_str(), 1);
    std::vector<char*> argv;
    for (const std::string& arg : options.command) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execvp(argv[0], argv.data());
    std::perror(argv[0]);
    _exit(127);
}

std::vector<int64_t> readTimes(const std::string& path) {
    std::vector<int64_t> times;
    std::ifstream in(path);
    long long time;
    while (in >> time) {
        times.push_back(time);
    }
    return times;
}

// User and system time of all the process's threads so far.
double processCpuMs(pid_t pid) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
    std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // The fields after the command name, which may itself hold spaces.
    std::istringstream fields(stat.substr(stat.rfind(')') + 2));
    std::string field;
    long long userTicks = 0;
    long long systemTicks = 0;
    for (int number = 3; fields >> field; ++number) {
        if (number == 14) {
            userTicks = std::stoll(field);
        } else if (number == 15) {
            systemTicks = std::stoll(field);
            break;
        }
    }
    return static_cast<double>(userTicks + systemTicks) * 1000.0 /
           static_cast<double>(sysconf(_SC_CLK_TCK));
}

off_t fileSize(const std::string& path) {
    struct stat info;
    return stat(path.c_str(), &info) == 0 ? info.st_size : 0;
}

long peakMemoryKib(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.starts_with("VmHWM:")) {
            return std::stol(line.substr(6));
        }
    }
    return -1;
}

double nearestRank(const std::vector<double>& sorted, double fraction) {
    const size_t rank =
        static_cast<size_t>(std::ceil(fraction * static_cast<double>(sorted.size())));
    return sorted[std::clamp<size_t>(rank, 1, sorted.size()) - 1];
}

Stats windowStats(const std::vector<int64_t>& times, const Options& options) {
    if (times.size() < 2) {
        fail("fewer than two presents");
    }
    const int64_t from = std::max(times[1], times[0] + static_cast<int64_t>(options.warmup * 1e9));
    const auto first = std::lower_bound(times.begin(), times.end(), from);
    const std::vector<int64_t> window(first, times.end());
    if (window.size() < 2) {
        fail("fewer than two presents after the warm-up");
    }
    std::vector<double> intervals;
    for (size_t i = 1; i < window.size(); ++i) {
        intervals.push_back(static_cast<double>(window[i] - window[i - 1]) / 1e6);
    }
    Stats stats;
    stats.presents = window.size();
    const double spanMs = static_cast<double>(window.back() - window.front()) / 1e6;
    stats.fps = static_cast<double>(intervals.size()) * 1000 / spanMs;
    stats.meanMs = spanMs / static_cast<double>(intervals.size());
    if (options.intervalMs > 0) {
        for (double interval : intervals) {
            stats.drops += std::max<int64_t>(0, std::llround(interval / options.intervalMs) - 1);
        }
    }
    std::sort(intervals.begin(), intervals.end());
    stats.medianMs = nearestRank(intervals, 0.5);
    stats.p95Ms = nearestRank(intervals, 0.95);
    stats.maxMs = intervals.back();
    return stats;
}

// Waits for the program's end, at most `seconds`; false when it is still running.
bool reap(pid_t pid, double seconds, int& status, rusage& usage) {
    const int64_t deadline = nowNs() + static_cast<int64_t>(seconds * 1e9);
    while (wait4(pid, &status, WNOHANG, &usage) != pid) {
        if (nowNs() > deadline) {
            return false;
        }
        sleepMs(5);
    }
    return true;
}

int measure(const Options& options) {
    char pattern[] = "/tmp/presenttimes-XXXXXX";
    const int descriptor = mkstemp(pattern);
    if (descriptor < 0) {
        fail("cannot make a file for the present times");
    }
    close(descriptor);
    const std::string timesFile = pattern;

    const int64_t started = nowNs();
    const pid_t pid = fork();
    if (pid < 0) {
        fail("cannot fork");
    }
    if (pid == 0) {
        execProgram(options, timesFile);
    }

    int status = 0;
    rusage usage{};
    auto endedEarly = [&] { return wait4(pid, &status, WNOHANG, &usage) == pid; };
    const int64_t giveUp = started + static_cast<int64_t>(options.timeout * 1e9);
    while (fileSize(timesFile) == 0) {
        if (endedEarly()) {
            std::filesystem::remove(timesFile);
            fail("the program ended before its first present");
        }
        if (nowNs() > giveUp) {
            kill(pid, SIGKILL);
            waitpid(pid, nullptr, 0);
            std::filesystem::remove(timesFile);
            fail("no present within the time-out");
        }
        sleepMs(1);
    }
    // CPU time is read from the end of the warm-up to the stop.
    int64_t cpuFrom = 0;
    int64_t cpuTo = 0;
    double cpuFromMs = 0;
    double cpuToMs = 0;
    if (!options.firstPresentOnly) {
        const int64_t firstPresent = readTimes(timesFile).front();
        auto runUntil = [&](int64_t until) {
            while (nowNs() < until) {
                if (endedEarly()) {
                    std::filesystem::remove(timesFile);
                    fail("the program ended during the run");
                }
                sleepMs(20);
            }
        };
        runUntil(firstPresent + static_cast<int64_t>(options.warmup * 1e9));
        cpuFromMs = processCpuMs(pid);
        cpuFrom = nowNs();
        runUntil(firstPresent + static_cast<int64_t>(options.seconds * 1e9));
        cpuToMs = processCpuMs(pid);
        cpuTo = nowNs();
    }
    const long peakKib = peakMemoryKib(pid);
    kill(pid, SIGTERM);
    if (!reap(pid, 20, status, usage)) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        std::filesystem::remove(timesFile);
        fail("the program did not end on SIGTERM");
    }
    const std::vector<int64_t> times = readTimes(timesFile);
    std::filesystem::remove(timesFile);

    const int exitStatus = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    const double cpuSeconds =
        static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
        static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
    std::printf("startup_ms=%.1f", static_cast<double>(times.front() - started) / 1e6);
    if (!options.firstPresentOnly) {
        const Stats stats = windowStats(times, options);
        std::printf(
            " presents=%zu fps=%.1f mean_ms=%.3f median_ms=%.3f p95_ms=%.3f max_ms=%.3f"
            " drops=%lld",
            stats.presents, stats.fps, stats.meanMs, stats.medianMs, stats.p95Ms, stats.maxMs,
            static_cast<long long>(stats.drops));
        const auto presentsMeanwhile = std::count_if(times.begin(), times.end(), [&](int64_t time) {
            return time >= cpuFrom && time < cpuTo;
        });
        std::printf(" cpu_ms_per_present=%.3f",
                    presentsMeanwhile == 0
                        ? 0.0
                        : (cpuToMs - cpuFromMs) / static_cast<double>(presentsMeanwhile));
    }
    std::printf(" hwm_kib=%ld cpu_s=%.2f exit=%d\n", peakKib, cpuSeconds, exitStatus);
    return exitStatus == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    try {
        return measure(parseOptions(argc, argv));
    } catch (const std::exception& error) {
        std::fprintf(stderr, "presentmeter: %s\n", error.what());
        return 1;
    }
}
