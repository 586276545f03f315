// log: the program's log, the text file "out.txt" in the current directory.
//
// Every message is one line "[" + level + "] " + message + CR LF, levels
// "ERROR", "WARN" and "INFO", written through to the file at once so the log
// is complete even when the program stops on a fatal error. Nothing goes to
// the console.
//
// Edge cases:
// - open() empties an existing "out.txt", so one run's lines never mix with
//   the tail of an earlier, longer run.
// - "out.txt" that cannot be created is a FatalError
//   "Cannot open or create file 'out.txt'"; so is a write that fails (a full
//   disk): a lost log line is never passed over in silence.
// - error() and sdlError() write their line, then throw FatalError.
// - Before open() nothing is written (the program opens the log first of all).
#pragma once

#include <cstdio>
#include <string>

class Log {
public:
    static void open();
    static void write(const std::string& level, const std::string& message);
    static void info(const std::string& message);
    static void warn(const std::string& message);
    [[noreturn]] static void error(const std::string& message);
    static void sdlWarn(const std::string& message);
    [[noreturn]] static void sdlError(const std::string& message);

private:
    static std::string withSdlReason(const std::string& message);

    static FILE* logFile;
};
