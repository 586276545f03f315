/*
 * A static log over one file handle. open truncates "out.txt" and makes it unbuffered; write
 * formats a line and throws on a short write; error throws after writing. The SDL variants append
 * SDL_GetError to the message.
 */
#include "log.h"

#include <SDL.h>

#include "myio.h"

namespace {
const char* const logFileName = "out.txt";
}

FILE* Log::logFile = nullptr;

void Log::open() {
    // Calling open again closes the earlier handle before truncating the file anew.
    if (logFile != nullptr) {
        std::fclose(logFile);
    }
    logFile = std::fopen(logFileName, "wb");
    if (logFile == nullptr) {
        failToOpen(logFileName);
    }
    // Unbuffered: each line reaches the file the moment it is written.
    std::setvbuf(logFile, nullptr, _IONBF, 0);
}

void Log::write(const std::string& level, const std::string& message) {
    if (logFile == nullptr) {
        return;
    }
    const std::string line = "[" + level + "] " + message + "\r\n";
    // A partial write counts as a failure, as does a failed one.
    if (std::fwrite(line.data(), 1, line.size(), logFile) != line.size()) {
        throw FatalError(std::string("cannot write to '") + logFileName + "'");
    }
}

void Log::info(const std::string& message) {
    write("INFO", message);
}

void Log::warn(const std::string& message) {
    write("WARN", message);
}

void Log::error(const std::string& message) {
    write("ERROR", message);
    // The line is written before the throw, so the log holds the message that stopped the program.
    throw FatalError(message);
}

std::string Log::withSdlReason(const std::string& message) {
    return "[SDL] " + message + ": " + SDL_GetError();
}

void Log::sdlWarn(const std::string& message) {
    warn(withSdlReason(message));
}

void Log::sdlError(const std::string& message) {
    error(withSdlReason(message));
}
