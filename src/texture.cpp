#include "texture.h"

#include <GL/gl.h>
#include <SDL_image.h>
#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <vector>

#include "log.h"
#include "myio.h"
#include "mymath.h"

namespace {

const char* const pictureDirectory = "img";
// SDL 1.2 makes no surface 16384 or more pixels wide (its row length is
// 16 bits), and computes a surface's size in an int: with both sides at most
// 16383, an RGBA copy of a picture stays within both.
const int largestPictureSide = 16383;
// The largest power of two within that, for the widened texture surface.
const int largestSurfaceSide = 8192;

// Red, green, blue and alpha in bytes 0 to 3 of each pixel, as GL_RGBA with
// GL_UNSIGNED_BYTE reads them (the masks are of the pixel as a 32-bit word,
// so they depend on the byte order); SDL clears it to zero.
OwnedSurface makeRgbaSurface(int width, int height) {
    constexpr bool bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
    SDL_Surface* surface = SDL_CreateRGBSurface(
        SDL_SWSURFACE, width, height, 32, bigEndian ? 0xFF000000 : 0x000000FF,
        bigEndian ? 0x00FF0000 : 0x0000FF00, bigEndian ? 0x0000FF00 : 0x00FF0000,
        bigEndian ? 0x000000FF : 0xFF000000);
    if (surface == nullptr) {
        Log::error("cannot load texture");
    }
    return OwnedSurface(surface);
}

// Copies the whole picture into the corner of target. Colour-keyed pixels are
// skipped and stay zero there. Per-surface alpha is switched off for the copy
// so the alpha channel is copied rather than blended onto the zeroed target,
// and switched back on afterwards: the picture is the caller's.
void copyPicture(SDL_Surface* picture, SDL_Surface* target) {
    const Uint32 savedFlags = picture->flags & (SDL_SRCALPHA | SDL_RLEACCELOK);
    const Uint8 savedAlpha = picture->format->alpha;
    if ((savedFlags & SDL_SRCALPHA) != 0) {
        SDL_SetAlpha(picture, 0, 0);
    }
    SDL_Rect from = {0, 0, static_cast<Uint16>(picture->w), static_cast<Uint16>(picture->h)};
    SDL_Rect to = {0, 0, 0, 0};
    const int copied = SDL_BlitSurface(picture, &from, target, &to);
    if ((savedFlags & SDL_SRCALPHA) != 0) {
        SDL_SetAlpha(picture, savedFlags, savedAlpha);
    }
    if (copied < 0) {
        Log::sdlError("cannot load texture");
    }
}

// Box-averages an RGBA picture into the width x height corner of an RGBA
// target, each target pixel from a factor x factor block (cut at the
// picture's edges, for a side already down to one pixel).
void shrinkPicture(const SDL_Surface* picture, SDL_Surface* target, int width, int height,
                   int factor) {
    const auto* from = static_cast<const uint8_t*>(picture->pixels);
    auto* to = static_cast<uint8_t*>(target->pixels);
    for (int y = 0; y < height; ++y) {
        const int rowEnd = std::min((y + 1) * factor, picture->h);
        for (int x = 0; x < width; ++x) {
            const int columnEnd = std::min((x + 1) * factor, picture->w);
            uint64_t sums[4] = {0, 0, 0, 0};
            uint64_t count = 0;
            for (int row = y * factor; row < rowEnd; ++row) {
                const uint8_t* pixel = from + static_cast<size_t>(row) * picture->pitch +
                                       static_cast<size_t>(x) * factor * 4;
                for (int column = x * factor; column < columnEnd; ++column, pixel += 4) {
                    for (int channel = 0; channel < 4; ++channel) {
                        sums[channel] += pixel[channel];
                    }
                    ++count;
                }
            }
            uint8_t* out = to + static_cast<size_t>(y) * target->pitch + static_cast<size_t>(x) * 4;
            for (int channel = 0; channel < 4; ++channel) {
                out[channel] = static_cast<uint8_t>(sums[channel] / count);
            }
        }
    }
}

// Empty when the path names a regular file (links followed); else why not.
// Anything else is refused before it is opened: a FIFO would block the
// loader for ever.
std::string whyNotAPictureFile(const std::string& path) {
    struct stat info;
    if (stat(path.c_str(), &info) != 0) {
        return std::strerror(errno);
    }
    if (!S_ISREG(info.st_mode)) {
        return "not a regular file";
    }
    return "";
}

// Entry names in the order the file system gives them, "." and ".."
// included; nothing for a directory that cannot be read.
std::vector<std::string> listDirectory(const std::string& directory) {
    std::vector<std::string> names;
    DIR* listing = opendir(directory.c_str());
    if (listing == nullptr) {
        return names;
    }
    while (const dirent* entry = readdir(listing)) {
        names.emplace_back(entry->d_name);
    }
    closedir(listing);
    return names;
}

std::string sizeText(int width, int height) {
    return intToString(width) + "x" + intToString(height);
}

// A picture file's bytes as SDL_image reads them. Some of its loaders (PNG's
// among them) never look at how much a read gave: at the end of the data
// they would go on with whatever their buffer held, and a file cut short
// could keep one reading for ever. So a read past the end still reports
// what it really read, but fills the rest of the buffer with 0xFF bytes,
// which no loader takes for more picture: libpng, for one, stops at once on
// a chunk length of 0xFFFFFFFF.
struct PictureBytes {
    const std::string& bytes;
    size_t position = 0;
};

PictureBytes& pictureBytesOf(SDL_RWops* source) {
    return *static_cast<PictureBytes*>(source->hidden.unknown.data1);
}

int seekPictureBytes(SDL_RWops* source, int offset, int whence) {
    PictureBytes& picture = pictureBytesOf(source);
    const int64_t size = static_cast<int64_t>(picture.bytes.size());
    int64_t base = 0;
    if (whence == RW_SEEK_CUR) {
        base = static_cast<int64_t>(picture.position);
    } else if (whence == RW_SEEK_END) {
        base = size;
    }
    picture.position = static_cast<size_t>(std::clamp(base + offset, int64_t{0}, size));
    return static_cast<int>(picture.position);
}

int readPictureBytes(SDL_RWops* source, void* buffer, int size, int count) {
    if (size <= 0 || count <= 0) {
        return 0;
    }
    PictureBytes& picture = pictureBytesOf(source);
    const size_t wanted = static_cast<size_t>(size) * static_cast<size_t>(count);
    const size_t available = std::min(wanted, picture.bytes.size() - picture.position);
    const size_t whole = available / static_cast<size_t>(size) * static_cast<size_t>(size);
    auto* out = static_cast<char*>(buffer);
    std::memcpy(out, picture.bytes.data() + picture.position, whole);
    std::memset(out + whole, 0xFF, wanted - whole);
    picture.position += whole;
    return static_cast<int>(whole / static_cast<size_t>(size));
}

int writeNoPictureBytes(SDL_RWops*, const void*, int, int) {
    return -1;
}

int closePictureBytes(SDL_RWops* source) {
    SDL_FreeRW(source);
    return 0;
}

// Whether SDL can copy from a surface that a loader made. A damaged BMP can
// give one of 4 bits a pixel without a palette, which SDL's copy would read
// through a null pointer.
bool isCopyable(const SDL_Surface& surface) {
    const SDL_PixelFormat& format = *surface.format;
    const bool paletted = format.BytesPerPixel == 1 && format.BitsPerPixel == 8 &&
                          format.palette != nullptr && format.palette->colors != nullptr;
    const bool direct = format.BytesPerPixel >= 2 && format.BytesPerPixel <= 4 &&
                        format.BitsPerPixel > 8 && format.palette == nullptr;
    const bool pixelsThere =
        surface.pixels != nullptr && surface.pitch >= surface.w * format.BytesPerPixel;
    return (paletted || direct) && pixelsThere;
}

// GL_RGB or GL_RGBA when the picture's bytes are red, green, blue (and
// alpha) in GL's order with rows padded as GL reads them, so they can go up
// without a copy; 0 otherwise (a palette, other masks, other padding).
GLenum glFormatOf(const SDL_Surface& picture) {
    const SDL_PixelFormat& format = *picture.format;
    if (format.palette != nullptr || picture.pixels == nullptr) {
        return 0;
    }
    const bool bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
    const int bytes = format.BytesPerPixel;
    const bool paddedAsGlReads = picture.pitch == (picture.w * bytes + 3) / 4 * 4;
    if (bytes == 3 && format.BitsPerPixel == 24 && paddedAsGlReads &&
        format.Rmask == (bigEndian ? 0xFF0000u : 0x0000FFu) && format.Gmask == 0x00FF00u &&
        format.Bmask == (bigEndian ? 0x0000FFu : 0xFF0000u)) {
        return GL_RGB;
    }
    if (bytes == 4 && format.BitsPerPixel == 32 && paddedAsGlReads &&
        format.Rmask == (bigEndian ? 0xFF000000u : 0x000000FFu) &&
        format.Gmask == (bigEndian ? 0x00FF0000u : 0x0000FF00u) &&
        format.Bmask == (bigEndian ? 0x0000FF00u : 0x00FF0000u)) {
        return GL_RGBA;
    }
    return 0;
}

}  // namespace

OwnedSurface decodePicture(const std::string& bytes) {
    PictureBytes picture{bytes};
    SDL_RWops* source = SDL_AllocRW();
    if (source == nullptr) {
        throw UnreadablePicture(SDL_GetError());
    }
    source->seek = seekPictureBytes;
    source->read = readPictureBytes;
    source->write = writeNoPictureBytes;
    source->close = closePictureBytes;
    source->hidden.unknown.data1 = &picture;
    // SDL_image's loaders for the other kinds crash or hang on some damaged
    // files (XPM on an undefined pixel character, GIF on a broken LZW
    // stream); only kinds whose loaders stand up to damaged data are let
    // through to it.
    if (!IMG_isPNG(source) && !IMG_isJPG(source) && !IMG_isBMP(source)) {
        SDL_RWclose(source);
        throw UnreadablePicture("not a PNG, JPEG or BMP picture");
    }
    OwnedSurface surface(IMG_Load_RW(source, 1));
    if (surface == nullptr) {
        throw UnreadablePicture(IMG_GetError());
    }
    if (surface->w < 1 || surface->h < 1) {
        // It would draw as nothing for a whole ready-go object's life.
        throw UnreadablePicture("picture of " + sizeText(surface->w, surface->h) +
                                " pixels shows nothing");
    }
    if (!isCopyable(*surface)) {
        throw UnreadablePicture("picture of an unusable pixel format (" +
                                intToString(surface->format->BitsPerPixel) + " bits a pixel)");
    }
    return surface;
}

Texture::Texture(const std::string& path) {
    const std::string refusal = whyNotAPictureFile(path);
    if (!refusal.empty()) {
        throw UnreadablePicture(refusal);
    }
    Log::info(path + ": loading texture");
    std::string bytes;
    try {
        bytes = readWholeFile(path);
    } catch (const FatalError& error) {
        // One picture that cannot be read is skipped like one that cannot
        // be decoded.
        throw UnreadablePicture(error.what());
    }
    const OwnedSurface picture = decodePicture(bytes);
    SDL_SetColorKey(picture.get(), SDL_SRCCOLORKEY, 0);
    createFromSurface(picture.get(), path);
}

int32_t Texture::powerOfTwo(int32_t n) {
    const int32_t largest = int32_t{1} << 30;
    int32_t power = 1;
    while (power < n && power < largest) {
        power *= 2;
    }
    return power;
}

Texture::~Texture() {
    release();
}

void Texture::bind() {
    glBindTexture(GL_TEXTURE_2D, id);
}

std::span<const float, 4> Texture::texCoords() const {
    return coords;
}

void Texture::release() {
    if (id != 0) {
        glDeleteTextures(1, &id);
        id = 0;
    }
}

void Texture::createFromSurface(SDL_Surface* surface, const std::string& name) {
    GLint largestGlSide = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &largestGlSide);
    // Without a GL context the query leaves 0: one pixel always fits.
    const int largestSide = std::clamp(largestGlSide, 1, largestSurfaceSide);
    const GLenum directFormat = glFormatOf(*surface);
    const bool fits =
        powerOfTwo(surface->w) <= largestSide && powerOfTwo(surface->h) <= largestSide;

    release();
    glGenTextures(1, &id);
    glBindTexture(GL_TEXTURE_2D, id);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    if (directFormat != 0 && fits) {
        uploadDirectly(surface, directFormat);
        return;
    }
    const OwnedSurface target = powerOfTwoSurface(surface, largestSide, name);
    // Internal format 3: red, green and blue only; the pictures draw opaque.
    glTexImage2D(GL_TEXTURE_2D, 0, 3, target->w, target->h, 0, GL_RGBA, GL_UNSIGNED_BYTE,
                 target->pixels);
}

// The picture goes up as it is, beside black: what the copy into an RGBA
// surface would give, since in a picture without a palette the colour key's
// raw value 0 is black anyway, and the texture keeps no alpha. Skipping the
// copy halves the cost of loading a large picture.
void Texture::uploadDirectly(SDL_Surface* picture, unsigned int format) {
    const int width = picture->w;
    const int height = picture->h;
    const int32_t textureWidth = powerOfTwo(width);
    const int32_t textureHeight = powerOfTwo(height);
    coords = {0, 0, static_cast<float>(static_cast<double>(width) / textureWidth),
              static_cast<float>(static_cast<double>(height) / textureHeight)};
    glTexImage2D(GL_TEXTURE_2D, 0, 3, textureWidth, textureHeight, 0, GL_RGB, GL_UNSIGNED_BYTE,
                 nullptr);
    // SDL pads every row to four bytes, as GL reads them by default.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
    SDL_LockSurface(picture);
    glTexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, width, height, format, GL_UNSIGNED_BYTE,
                    picture->pixels);
    SDL_UnlockSurface(picture);
    // A texture made without data holds anything: black the rest of it.
    const std::vector<uint8_t> black(
        3 * static_cast<size_t>(std::max((textureWidth - width) * height,
                                         textureWidth * (textureHeight - height))));
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    if (textureWidth > width) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, width, 0, textureWidth - width, height, GL_RGB,
                        GL_UNSIGNED_BYTE, black.data());
    }
    if (textureHeight > height) {
        glTexSubImage2D(GL_TEXTURE_2D, 0, 0, height, textureWidth, textureHeight - height, GL_RGB,
                        GL_UNSIGNED_BYTE, black.data());
    }
    glPixelStorei(GL_UNPACK_ALIGNMENT, 4);
}

OwnedSurface Texture::powerOfTwoSurface(SDL_Surface* surface, int largestSide,
                                        const std::string& name) {
    // An RGBA surface of SDL 1.2 is at most 8192 power-of-two pixels wide.
    largestSide = std::clamp(largestSide, 1, largestSurfaceSide);
    const int width = surface->w;
    const int height = surface->h;
    if (width > largestPictureSide || height > largestPictureSide) {
        throw UnreadablePicture("picture of " + sizeText(width, height) +
                                " is wider or taller than " + intToString(largestPictureSide) +
                                " pixels");
    }
    int factor = 1;
    int usedWidth = width;
    int usedHeight = height;
    while (powerOfTwo(usedWidth) > largestSide || powerOfTwo(usedHeight) > largestSide) {
        factor *= 2;
        usedWidth = std::max(1, width / factor);
        usedHeight = std::max(1, height / factor);
    }
    const int32_t textureWidth = powerOfTwo(usedWidth);
    const int32_t textureHeight = powerOfTwo(usedHeight);
    coords = {0, 0, static_cast<float>(static_cast<double>(usedWidth) / textureWidth),
              static_cast<float>(static_cast<double>(usedHeight) / textureHeight)};

    OwnedSurface target = makeRgbaSurface(textureWidth, textureHeight);
    if (factor == 1) {
        copyPicture(surface, target.get());
    } else {
        Log::warn(name + ": picture of " + sizeText(width, height) +
                  " exceeds the largest texture side " + intToString(largestSide) +
                  ", scaled down to " + sizeText(usedWidth, usedHeight));
        OwnedSurface whole = makeRgbaSurface(width, height);
        copyPicture(surface, whole.get());
        shrinkPicture(whole.get(), target.get(), usedWidth, usedHeight, factor);
    }
    return target;
}

void TextureRegistry::loadDirectory(const std::string& directory) {
    for (const std::string& name : listDirectory(directory)) {
        if (name == "." || name == "..") {
            continue;
        }
        get(directory + "/" + name);
    }
    if (byPath.empty()) {
        Log::error(directory + ": no picture could be loaded");
    }
}

Texture* TextureRegistry::get(const std::string& path) {
    if (const auto found = byPath.find(path); found != byPath.end()) {
        return found->second.get();
    }
    try {
        auto texture = std::make_shared<Texture>(path);
        return byPath.emplace(path, std::move(texture)).first->second.get();
    } catch (const UnreadablePicture& refusal) {
        Log::warn(path + ": skipped: " + refusal.what());
        return nullptr;
    }
}

void TextureRegistry::put(const std::string& path, std::shared_ptr<Texture> texture) {
    if (lastKeptAfterRemoval) {
        byPath.clear();
        lastKeptAfterRemoval = false;
    }
    byPath.insert_or_assign(path, std::move(texture));
}

bool TextureRegistry::remove(const std::string& path) {
    const auto found = byPath.find(path);
    if (found == byPath.end() || lastKeptAfterRemoval) {
        return false;
    }
    if (byPath.size() == 1) {
        lastKeptAfterRemoval = true;
    } else {
        byPath.erase(found);
    }
    return true;
}

std::shared_ptr<Texture> TextureRegistry::random() {
    if (byPath.empty()) {
        Log::error("no texture to draw: no picture was loaded");
    }
    const int32_t index = randInt(static_cast<int32_t>(byPath.size()));
    return std::next(byPath.begin(), index)->second;
}

// Never destroyed: the textures outlive SDL_Quit at process exit, when
// deleting them would call GL without a context.
TextureRegistry& textures = *new TextureRegistry;

void loadTextures() {
    textures.loadDirectory(pictureDirectory);
}

Texture* getTexture(const std::string& path) {
    return textures.get(path);
}

std::shared_ptr<Texture> randomTexture() {
    return textures.random();
}
