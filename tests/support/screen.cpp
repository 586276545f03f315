#include "screen.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>

namespace {

// A binary PPM ("P6", 8 bits a channel), as ImageMagick writes it.
std::vector<Rgb> readPpm(const std::string& path, int width, int height) {
    std::ifstream in(path, std::ios::binary);
    std::string magic;
    int fileWidth = 0;
    int fileHeight = 0;
    int maxValue = 0;
    in >> magic >> fileWidth >> fileHeight >> maxValue;
    in.get();
    if (!in || magic != "P6" || fileWidth != width || fileHeight != height || maxValue != 255) {
        throw std::runtime_error("cannot read the screenshot " + path);
    }
    std::vector<Rgb> pixels(static_cast<size_t>(width) * height);
    in.read(reinterpret_cast<char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size() * 3));
    if (!in) {
        throw std::runtime_error("the screenshot " + path + " is cut short");
    }
    return pixels;
}

// Grabs what import's arguments name into a PPM under directory.
std::vector<Rgb> grab(const std::string& directory, const std::string& what) {
    const std::string path = directory + "/screen.ppm";
    const std::string command = "import " + what + " -depth 8 ppm:" + path + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("import could not take a screenshot");
    }
    return readPpm(path, Screenshot::width, Screenshot::height);
}

}  // namespace

Screenshot::Screenshot(const std::string& directory)
    : pixels_(grab(directory, "-window root -crop " + std::to_string(width) + "x" +
                                  std::to_string(height) + "+0+0")) {}

Screenshot::Screenshot(const std::string& directory, const std::string& window)
    : pixels_(grab(directory, "-window " + window)) {}
