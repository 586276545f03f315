/*
 * Starts a built program as a child process in a given directory, with its standard output and
 * error sent to files there and its environment adjusted. A test can then signal it, poll
 * "out.txt" for text, find and drive its window through xdotool, and wait for it to end. The
 * window is found by a class unique to the run, passed through SDL_VIDEO_X11_WMCLASS. The
 * destructor kills and reaps a child that wait has not reaped. The free helpers rewrite settings
 * texts, copy the demo's files, and count or split log text.
 */
#include "program.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <thread>

#include "scratch.h"

namespace {

// Regular files only: a test may put a directory or a link to a device in
// the place of "out.txt", and /dev/full reads without end.
std::string readFile(const std::string& path) {
    if (!std::filesystem::is_regular_file(path)) {
        return "";
    }
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

// Creates or truncates the file and puts it on the descriptor; when open fails, the descriptor
// stays as the child inherited it.
void redirect(int descriptor, const std::string& path) {
    const int file = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (file >= 0) {
        dup2(file, descriptor);
        close(file);
    }
}

// Runs only in the forked child and never returns. Exit code 126 reports a directory it cannot
// enter and 127 an execv that failed; both go through _exit, so the child runs none of the
// parent's exit handlers.
[[noreturn]] void execInChild(const std::string& program, const std::string& directory,
                              const std::vector<std::string>& args, const Settings& environment) {
    if (chdir(directory.c_str()) != 0) {
        _exit(126);
    }
    // These relative names land in the run's directory because chdir came first.
    redirect(STDOUT_FILENO, "stdout.txt");
    redirect(STDERR_FILENO, "stderr.txt");
    for (const auto& [name, value] : environment) {
        if (value) {
            setenv(name.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name.c_str());
        }
    }
    std::vector<char*> argv;
    // argv[0] is the full path, and the list ends with the null pointer execv needs. The
    // const_cast is there only because execv's signature takes non-const pointers.
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);
    execv(program.c_str(), argv.data());
    _exit(127);
}

// Joins the process id with a per-process counter, e.g. kelto-test-4242-1 and then
// kelto-test-4242-2, so runs in this process and in other test processes running at the same time
// get different classes.
std::string uniqueWindowClass() {
    static int runs = 0;
    return "kelto-test-" + std::to_string(getpid()) + "-" + std::to_string(++runs);
}

// Polls done every 20 ms until it holds or the deadline has passed. done is checked before the
// deadline, so a condition that already holds succeeds even with a zero time-out.
bool waitUntil(double seconds, const auto& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

}  // namespace

ProgramRun::ProgramRun(const std::string& program, const std::string& directory,
                       const std::vector<std::string>& args, const Settings& environment)
    : directory_(directory), windowClass_(uniqueWindowClass()) {
    Settings fullEnvironment = environment;
    // SDL names the window's X class after this variable, which lets
    // pressKey find this run's window among others on the same display.
    fullEnvironment.emplace("SDL_VIDEO_X11_WMCLASS", windowClass_);
    const std::string path = programPath(program);
    // In the child (pid 0) the constructor never returns, because execInChild either replaces the
    // process or ends it.
    pid_ = fork();
    if (pid_ < 0) {
        // The constructor throws here, so the destructor does not run for this object.
        throw std::runtime_error("fork failed");
    }
    if (pid_ == 0) {
        execInChild(path, directory, args, fullEnvironment);
    }
}

ProgramRun::~ProgramRun() {
    // SIGKILL followed by a blocking waitpid, so a child that wait never collected does not
    // outlive the test as a zombie.
    if (!reaped_) {
        kill(pid_, SIGKILL);
        waitpid(pid_, nullptr, 0);
    }
}

void ProgramRun::signal(int number) const {
    kill(pid_, number);
}

bool ProgramRun::waitForLog(const std::string& text, double seconds) const {
    return waitForLogCount(text, 1, seconds);
}

bool ProgramRun::waitForLogCount(const std::string& text, size_t count, double seconds) const {
    // Rereads "out.txt" at each poll and counts occurrences that do not overlap; a missing file or
    // one that is not a regular file counts as zero.
    return waitUntil(seconds,
                     [&] { return countOf(readFile(directory_ + "/out.txt"), text) >= count; });
}

// xdotool's search for the run's window followed by a command on it, tried
// again when it fails: the search dies on a window that other tests close
// while it looks. True when it succeeded.
bool ProgramRun::onWindow(const std::string& command, const std::string& output) const {
    // The class is anchored with ^ and $ so that kelto-test-42-1 does not also match
    // kelto-test-42-10. The single > overwrites xdotool.txt on each attempt, so it keeps only the
    // last failure.
    const std::string run = "timeout 20 xdotool search --sync --onlyvisible --classname '^" +
                            windowClass_ + "$' " + command + " >" + output + " 2>" + directory_ +
                            "/xdotool.txt";
    // Up to 20 attempts, each one cut off by timeout after 20 seconds.
    for (int attempt = 0; attempt < 20; ++attempt) {
        if (std::system(run.c_str()) == 0) {
            return true;
        }
    }
    return false;
}

std::string ProgramRun::windowId() const {
    const std::string found = directory_ + "/window.txt";
    if (!onWindow("", found)) {
        throw std::runtime_error("xdotool found no window: " +
                                 readFile(directory_ + "/xdotool.txt"));
    }
    // With no command, xdotool only prints the matching ids; when several windows match, the first
    // word of the output is used.
    std::istringstream ids(readFile(found));
    std::string id;
    ids >> id;
    return id;
}

void ProgramRun::pressKey(const std::string& key) const {
    // Focus the program's window first: without a window manager the keys
    // would go wherever the pointer happens to be.
    const std::string errors = directory_ + "/xdotool.txt";
    const bool focused = onWindow("windowfocus --sync", "/dev/null");
    // The key goes through the X test extension to the focused window, so a
    // program that quits on the key press is no error when it is released.
    const std::string press = "xdotool key " + key + " >/dev/null 2>>" + errors;
    // Short-circuits: no key is pressed when focusing failed.
    if (!focused || std::system(press.c_str()) != 0) {
        throw std::runtime_error("xdotool could not press " + key + ": " + readFile(errors));
    }
}

RunResult ProgramRun::wait(double seconds) {
    RunResult result;
    int status = 0;
    const bool ended = waitUntil(seconds, [&] { return waitpid(pid_, &status, WNOHANG) == pid_; });
    // After a time-out, exited is false and status is -1, whatever the blocking waitpid reports.
    if (!ended) {
        kill(pid_, SIGKILL);
        waitpid(pid_, &status, 0);
    }
    // Set so the destructor does not signal a pid that is already reaped and may have been reused.
    reaped_ = true;
    result.exited = ended && WIFEXITED(status);
    result.status = result.exited ? WEXITSTATUS(status) : -1;
    result.out = readFile(directory_ + "/stdout.txt");
    result.log = readFile(directory_ + "/out.txt");
    return result;
}

std::string programPath(const std::string& name) {
    return std::string(KELTO_BUILD_DIR) + "/" + name;
}

RunResult runToEnd(const std::string& program, const std::string& directory,
                   const std::vector<std::string>& args, double seconds) {
    // wait reaps the child, so the destructor of run has nothing left to do.
    ProgramRun run(program, directory, args);
    return run.wait(seconds);
}

void installDemo(const std::string& directory) {
    namespace fs = std::filesystem;
    for (const char* name : {"kelto.rc", "moji.txt", "padrc"}) {
        fs::copy_file(demoPath(name), directory + "/" + name, fs::copy_options::overwrite_existing);
    }
    // overwrite_existing lets this run over a directory that already holds these files; "img" is
    // copied with its subfolders.
    fs::copy(demoPath("img"), directory + "/img",
             fs::copy_options::recursive | fs::copy_options::overwrite_existing);
}

// Works line by line: a line whose first whitespace-separated word is key becomes "key = value"
// the first time and is dropped after that, so duplicates collapse to one, and with std::nullopt
// every such line goes. For example, key speed with value 3 turns "speed = 1\nspeed = 2" into
// "speed = 3\n". "speed=1" does not match, because its first word is the whole token. Every output
// line ends in \n.
std::string withSetting(const std::string& settings, const std::string& key,
                        const std::optional<std::string>& value) {
    std::istringstream in(settings);
    std::string out;
    std::string line;
    bool replaced = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (line.empty() || line[0] == '#' || first != key) {
            out += line + "\n";
            continue;
        }
        if (value && !replaced) {
            out += key + " = " + *value + "\n";
        }
        replaced = true;
    }
    if (value && !replaced) {
        out += key + " = " + *value + "\n";
    }
    return out;
}

std::string demoSettingsWith(const Settings& changes) {
    std::string settings = readFile(demoPath("kelto.rc"));
    // Changes are applied in the map's key order, each one to the text the previous one left.
    for (const auto& [key, value] : changes) {
        settings = withSetting(settings, key, value);
    }
    return settings;
}

size_t countOf(const std::string& haystack, const std::string& needle) {
    size_t count = 0;
    // Searching resumes after each match, so "aa" in "aaaa" counts 2, not 3.
    for (size_t at = haystack.find(needle); at != std::string::npos;
         at = haystack.find(needle, at + needle.size())) {
        ++count;
    }
    return count;
}

// Splits on CR LF only, so a lone LF stays inside its line. A trailing CR LF adds no empty last
// line: "a\r\nb" and "a\r\nb\r\n" both give a and b.
std::vector<std::string> logLines(const std::string& log) {
    std::vector<std::string> lines;
    size_t start = 0;
    size_t end;
    while ((end = log.find("\r\n", start)) != std::string::npos) {
        lines.push_back(log.substr(start, end - start));
        start = end + 2;
    }
    if (start < log.size()) {
        lines.push_back(log.substr(start));
    }
    return lines;
}
