/*
 * Screenshots a run's window by its X id with ImageMagick's import, writing a binary PPM under the
 * given directory. The file is then read back as packed Rgb pixels of the fixed 640 x 480 size. A
 * failing import, a wrong header or too few pixel bytes all throw.
 */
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
    // Skips the one whitespace byte that ends the header after the maximum value, so reading
    // starts at the first pixel byte.
    in.get();
    if (!in || magic != "P6" || fileWidth != width || fileHeight != height || maxValue != 255) {
        throw std::runtime_error("cannot read the screenshot " + path);
    }
    std::vector<Rgb> pixels(static_cast<size_t>(width) * height);
    // Rgb is packed into 3 bytes, so the file's RGB bytes fill the vector directly.
    in.read(reinterpret_cast<char*>(pixels.data()),
            static_cast<std::streamsize>(pixels.size() * 3));
    if (!in) {
        throw std::runtime_error("the screenshot " + path + " is cut short");
    }
    return pixels;
}

}  // namespace

Screenshot::Screenshot(const ProgramRun& run, const std::string& directory) {
    const std::string path = directory + "/screen.ppm";
    const std::string command =
        "import -window " + run.windowId() + " -depth 8 ppm:" + path + " >/dev/null 2>&1";
    if (std::system(command.c_str()) != 0) {
        throw std::runtime_error("import could not take a screenshot");
    }
    pixels_ = readPpm(path, width, height);
}
