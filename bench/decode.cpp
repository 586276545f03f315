// decode: the bare cost of reading the pictures, as the yardstick for the
// programs' start-up. It decodes every entry of "img" with IMG_Load, in
// listing order as the programs read them, frees each surface, and prints
// "decode_ms=<milliseconds> pictures=<count> cpu_ms=<milliseconds>" on
// standard output: the wall time of the decoding, and the CPU time of the
// whole process (its start included), which other load disturbs less. An entry
// the loader cannot read is a failure: a message on standard error and
// status 1, since the yardstick would then leave out work the programs do.
#include <SDL.h>
#include <SDL_image.h>
#include <dirent.h>
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <string>

int main() {
    const auto start = std::chrono::steady_clock::now();
    DIR* listing = opendir("img");
    if (listing == nullptr) {
        std::fprintf(stderr, "decode: cannot list img\n");
        return 1;
    }
    int pictures = 0;
    while (const dirent* entry = readdir(listing)) {
        const std::string name = entry->d_name;
        if (name == "." || name == "..") {
            continue;
        }
        const std::string path = "img/" + name;
        SDL_Surface* picture = IMG_Load(path.c_str());
        if (picture == nullptr) {
            std::fprintf(stderr, "decode: %s: %s\n", path.c_str(), IMG_GetError());
            return 1;
        }
        SDL_FreeSurface(picture);
        ++pictures;
    }
    closedir(listing);
    const std::chrono::duration<double, std::milli> elapsed =
        std::chrono::steady_clock::now() - start;
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("decode_ms=%.1f pictures=%d cpu_ms=%.0f\n", elapsed.count(), pictures, cpuMs);
    return 0;
}
