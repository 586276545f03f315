// presenttimes: a library preloaded (LD_PRELOAD) into a program to time its
// presented frames from outside, with nothing added to the program itself.
//
// It stands in for SDL_GL_SwapBuffers: each call forwards to SDL's own
// function, found with dlsym(RTLD_NEXT), and then notes the monotonic clock
// (CLOCK_MONOTONIC, nanoseconds). The times go to the file named by the
// environment variable PRESENT_TIMES_FILE, one decimal number a line.
//
// The file is written in blocks from a fixed buffer, so recording allocates
// nothing and costs the program a clock read per frame. The first time is
// written at once, so a watcher learns of the first presented frame without
// waiting for the end; the rest follow when the buffer fills and at a normal
// exit. A program killed by a signal loses its unwritten times.
//
// Without PRESENT_TIMES_FILE (or when the file cannot be made) the calls
// are only forwarded.
#include <dlfcn.h>
#include <fcntl.h>
#include <time.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

using SwapFunction = void (*)();

// Room for 4096 times of up to 20 digits and a line end.
constexpr size_t bufferSize = 4096 * 21;
char buffer[bufferSize];
size_t used = 0;
int file = -1;
bool triedToOpen = false;
SwapFunction realSwap = nullptr;

int64_t monotonicNanoseconds() {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
}

void openOnce() {
    if (triedToOpen) {
        return;
    }
    triedToOpen = true;
    const char* path = std::getenv("PRESENT_TIMES_FILE");
    if (path != nullptr && *path != '\0') {
        file = open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    }
}

void flush() {
    size_t written = 0;
    while (file >= 0 && written < used) {
        const ssize_t n = write(file, buffer + written, used - written);
        if (n <= 0) {
            break;
        }
        written += static_cast<size_t>(n);
    }
    used = 0;
}

void record(int64_t nanoseconds) {
    openOnce();
    if (file < 0) {
        return;
    }
    if (bufferSize - used < 22) {
        flush();
    }
    const int n = std::snprintf(buffer + used, bufferSize - used, "%lld\n",
                                static_cast<long long>(nanoseconds));
    used += static_cast<size_t>(n);
    static bool firstWritten = false;
    if (!firstWritten) {
        firstWritten = true;
        flush();
    }
}

__attribute__((destructor)) void flushAtExit() {
    flush();
}

}  // namespace

extern "C" __attribute__((visibility("default"))) void SDL_GL_SwapBuffers() {
    if (realSwap == nullptr) {
        realSwap = reinterpret_cast<SwapFunction>(dlsym(RTLD_NEXT, "SDL_GL_SwapBuffers"));
        if (realSwap == nullptr) {
            std::fprintf(stderr, "presenttimes: SDL_GL_SwapBuffers not found: %s\n", dlerror());
            std::abort();
        }
    }
    realSwap();
    // Taken once the swap has returned: the frame is out, not merely asked for.
    record(monotonicNanoseconds());
}
