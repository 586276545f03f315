#include "myio.h"

#include <cstdio>
#include <memory>

std::string intToString(int32_t n) {
    // Work on the magnitude as unsigned so that the smallest integer has one.
    uint32_t magnitude = n < 0 ? 0u - static_cast<uint32_t>(n) : static_cast<uint32_t>(n);
    std::string digits;
    do {
        digits.insert(digits.begin(), static_cast<char>('0' + magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    return n < 0 ? "-" + digits : digits;
}

void failToOpen(const std::string& path) {
    throw FatalError("Cannot open or create file '" + path + "'");
}

std::string readWholeFile(const std::string& path) {
    std::unique_ptr<FILE, int (*)(FILE*)> file(std::fopen(path.c_str(), "rb"), std::fclose);
    if (!file) {
        failToOpen(path);
    }
    std::string bytes;
    char buffer[65536];
    size_t got;
    while ((got = std::fread(buffer, 1, sizeof buffer, file.get())) > 0) {
        bytes.append(buffer, got);
    }
    if (std::ferror(file.get())) {
        // A directory opens fine on Linux but cannot be read.
        failToOpen(path);
    }
    return bytes;
}
