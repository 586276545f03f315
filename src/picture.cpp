/*
 * Turns a path or its bytes into a texture image, or a reason for refusing it. loadPicture checks
 * that the path is a regular file and reads all its bytes. pictureFromBytes matches the leading
 * bytes against the PNG, JPEG and BMP signatures and hands a match to the SDL decoder. Each
 * refusal or allocation failure comes back as text in the result, not as an exception.
 */
#include "picture.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fstream>
#include <new>

#include "picturerefusal.h"
#include "picturesdl.h"

namespace {

// The widest texture any picture gets, whatever GL allows.
const int widestTexture = 8192;

// Empty when the path names a regular file (links followed); else why not.
// Anything else is refused before it is opened: a FIFO would block the
// reader for ever.
std::string whyNotAPictureFile(const std::string& path) {
    struct stat info;
    // stat follows links, so a link to a regular file passes, and the errno text becomes the
    // refusal.
    if (stat(path.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    return "";
}

std::string cannotRead(const std::string& path) {
    return "Cannot open or create file '" + path + "'";
}

bool startsWith(std::string_view bytes, std::string_view prefix) {
    return bytes.substr(0, prefix.size()) == prefix;
}

TextureImage decode(std::string_view bytes, const PictureLimits& limits) {
    using namespace std::string_view_literals;
    if (startsWith(bytes, "\x89PNG\r\n\x1a\n"sv) || startsWith(bytes, "\xFF\xD8\xFF"sv) ||
        startsWith(bytes, "BM"sv)) {
        return decodeWithSdlImage(bytes, limits.largestSide);
    }
    throw PictureRefused("not a PNG, JPEG or BMP picture");
}

}  // namespace

// The fraction of the texture the picture fills, divided in double before narrowing: 600 used of
// 1024 gives 0.5859375.
std::array<float, 4> TextureImage::texCoords() const {
    return {0, 0, static_cast<float>(static_cast<double>(usedWidth) / width),
            static_cast<float>(static_cast<double>(usedHeight) / height)};
}

bool TextureImage::reduced() const {
    return usedWidth != fileWidth || usedHeight != fileHeight;
}

// Gives the largest power of two not above the clamped limit, grown only until it reaches the
// window's larger side. A 1920x1080 window with a GL maximum of 16384 has limit 8192 and gives
// 2048; a GL maximum of 1000 stops at 512.
int largestTextureSide(int windowWidth, int windowHeight, int glMaxTextureSize) {
    const int limit = std::clamp(glMaxTextureSize, 1, widestTexture);
    const int wanted = std::max({windowWidth, windowHeight, 1});
    int side = 1;
    while (side < wanted && side * 2 <= limit) {
        side *= 2;
    }
    return side;
}

PictureResult pictureFromBytes(std::string_view bytes, const PictureLimits& limits) {
    try {
        return decode(bytes, limits);
    } catch (const PictureRefused& refusal) {
        return std::string(refusal.what());
    } catch (const std::bad_alloc&) {
        return std::string("not enough memory to decode it");
    }
}

PictureResult loadPicture(const std::string& path, const PictureLimits& limits) {
    const std::string refusal = whyNotAPictureFile(path);
    if (!refusal.empty()) {
        return refusal;
    }
    // Opened at the end so that tellg gives the size; a failed open leaves tellg at -1, caught
    // below.
    std::ifstream file(path, std::ios::binary | std::ios::ate);
    const std::streamoff size = file.tellg();
    if (!file || size < 0) {
        return cannotRead(path);
    }
    std::string bytes;
    try {
        bytes.resize(static_cast<size_t>(size));
    } catch (const std::bad_alloc&) {
        return std::string("not enough memory to read it");
    }
    file.seekg(0);
    if (!file.read(bytes.data(), size)) {
        return cannotRead(path);
    }
    return pictureFromBytes(bytes, limits);
}
