// ProgramRun: one run of a real program (kelto or kelto-swirl) in a scratch
// directory, on the display the tests run on, for end-to-end tests. Standard
// output goes to "stdout.txt" beside the program's own files.
//
// installDemo copies the demo's settings, font, padrc and pictures into a
// directory; withSetting rewrites one key of a settings text.
#pragma once

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

// Names with values; a value of std::nullopt stands for "remove it".
using Settings = std::map<std::string, std::optional<std::string>>;

struct RunResult {
    bool exited = false;  // false: killed by a signal or by the time-out
    int status = -1;
    std::string out;  // standard output
    std::string log;  // "out.txt"
};

class ProgramRun {
public:
    // environment: variables to set (a value of std::nullopt unsets one).
    ProgramRun(const std::string& program, const std::string& directory,
               const std::vector<std::string>& args = {}, const Settings& environment = {});
    ~ProgramRun();
    ProgramRun(const ProgramRun&) = delete;
    ProgramRun& operator=(const ProgramRun&) = delete;

    pid_t pid() const { return pid_; }
    void signal(int number) const;
    // Waits until "out.txt" holds the text; false after the time-out.
    bool waitForLog(const std::string& text, double seconds = 20) const;
    // Waits until "out.txt" holds the text at least count times.
    bool waitForLogCount(const std::string& text, size_t count, double seconds = 20) const;
    // The X id of the program's window, once it is shown.
    std::string windowId() const;
    // Presses a key in the program's window (an xdotool key name).
    void pressKey(const std::string& key) const;
    // Waits for the end, killing the program after the time-out.
    RunResult wait(double seconds = 20);

private:
    bool onWindow(const std::string& command, const std::string& output) const;

    std::string directory_;
    std::string windowClass_;
    pid_t pid_ = -1;
    bool reaped_ = false;
};

std::string programPath(const std::string& name);

// Runs to the end with no interaction: for start-up failures.
RunResult runToEnd(const std::string& program, const std::string& directory,
                   const std::vector<std::string>& args = {}, double seconds = 20);

void installDemo(const std::string& directory);

// The settings text with key set to value (appended when absent); a value of
// std::nullopt removes the key.
std::string withSetting(const std::string& settings, const std::string& key,
                        const std::optional<std::string>& value);

// The demo's settings with some keys changed, added or (std::nullopt) removed.
std::string demoSettingsWith(const Settings& changes);

// How many times needle occurs in haystack, without overlaps.
size_t countOf(const std::string& haystack, const std::string& needle);

// The log's lines without their CR LF.
std::vector<std::string> logLines(const std::string& log);
