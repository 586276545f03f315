/*
 * Gives each fuzz process one temporary working directory, removed at exit, and two helpers the
 * targets use: writing the fuzz bytes to a file there, and stopping the run with a message when a
 * check fails.
 */
#include "scratch.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace {

std::string scratchPath;

void removeScratchDirectory() {
    std::error_code ignored;
    std::filesystem::remove_all(scratchPath, ignored);
}

}  // namespace

void enterScratchDirectory() {
    // Set only after the directory is made and entered, so every later call, one per input,
    // returns at once.
    static bool entered = false;
    if (entered) {
        return;
    }
    // mkdtemp replaces the six X's in place, so the template must be a writable array, not a
    // literal.
    char path[] = "/tmp/kelto-fuzz-XXXXXX";
    if (mkdtemp(path) == nullptr || chdir(path) != 0) {
        std::perror("kelto fuzz: scratch directory");
        std::abort();
    }
    entered = true;
    scratchPath = path;
    std::atexit(removeScratchDirectory);
}

void writeFile(const std::string& name, const uint8_t* data, size_t size) {
    FILE* file = std::fopen(name.c_str(), "wb");
    // fclose still runs when fwrite falls short, and a failed close counts as a failed write.
    const bool written = file != nullptr && std::fwrite(data, 1, size, file) == size;
    if (file == nullptr || std::fclose(file) != 0 || !written) {
        std::perror(("kelto fuzz: " + name).c_str());
        std::abort();
    }
}

void require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "kelto fuzz: broken: %s\n", what);
        std::abort();
    }
}
