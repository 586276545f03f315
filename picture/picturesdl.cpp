#include "picturesdl.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "picturecanvas.h"

namespace {

// SDL 1.2 makes no surface 16384 or more pixels wide (its row length is
// 16 bits), and computes a surface's size in an int.
const int largestSurfaceSide = 16383;
// Rows copied at a time: the RGBA copy of a whole picture is never made.
const int bandRows = 32;

struct SurfaceDeleter {
    void operator()(SDL_Surface* surface) const { SDL_FreeSurface(surface); }
};
using OwnedSurface = std::unique_ptr<SDL_Surface, SurfaceDeleter>;

// A picture file's bytes as SDL_image reads them. Some of its loaders (PNG's
// among them) never look at how much a read gave: at the end of the data
// they would go on with whatever their buffer held, and a file cut short
// could keep one reading for ever. So a read past the end still reports
// what it really read, but fills the rest of the buffer with 0xFF bytes,
// which no loader takes for more picture: libpng, for one, stops at once on
// a chunk length of 0xFFFFFFFF.
struct PictureBytes {
    std::string_view bytes;
    size_t position = 0;
};

PictureBytes& pictureBytesOf(SDL_RWops* source) {
    return *static_cast<PictureBytes*>(source->hidden.unknown.data1);
}

// A seek before the start fails and leaves the position, as a file's does:
// readers take sizes from the file as signed numbers, and a lying one sent
// back to the start would read the same data for ever. A seek past the end
// stays at the end, where reads give nothing.
int seekPictureBytes(SDL_RWops* source, int offset, int whence) {
    PictureBytes& picture = pictureBytesOf(source);
    const int64_t size = static_cast<int64_t>(picture.bytes.size());
    int64_t base = 0;
    if (whence == RW_SEEK_CUR) {
        base = static_cast<int64_t>(picture.position);
    } else if (whence == RW_SEEK_END) {
        base = size;
    }
    if (base + offset < 0) {
        SDL_SetError("seek before the start of the picture");
        return -1;
    }
    picture.position = static_cast<size_t>(std::min(base + offset, size));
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

void refuseWiderThanSurfaces(int64_t width, int64_t height) {
    if (width > largestSurfaceSide || height > largestSurfaceSide) {
        throw PictureRefused("picture of " + sizeText(width, height) + " is wider or taller than " +
                             std::to_string(largestSurfaceSide) + " pixels");
    }
}

OwnedSurface decodeSurface(std::string_view bytes, SdlImageReader read,
                           const std::string& kindName) {
    PictureBytes picture{bytes};
    SDL_RWops* source = SDL_AllocRW();
    if (source == nullptr) {
        throw PictureRefused(SDL_GetError());
    }
    source->seek = seekPictureBytes;
    source->read = readPictureBytes;
    source->write = writeNoPictureBytes;
    source->close = closePictureBytes;
    source->hidden.unknown.data1 = &picture;
    // SDL keeps its last error text, which calls that succeeded may leave
    // behind; a reader that fails without a text of its own must not be
    // taken to give that one.
    SDL_ClearError();
    OwnedSurface surface(read(source));
    SDL_RWclose(source);
    if (surface == nullptr) {
        const std::string error = IMG_GetError();
        throw PictureRefused(error.empty() ? "damaged " + kindName + " picture" : error);
    }
    if (surface->w < 1 || surface->h < 1) {
        // It would draw as nothing for a whole ready-go object's life.
        throw PictureRefused("picture of " + sizeText(surface->w, surface->h) +
                             " pixels shows nothing");
    }
    if (!isCopyable(*surface)) {
        throw PictureRefused("picture of an unusable pixel format (" +
                             std::to_string(surface->format->BitsPerPixel) + " bits a pixel)");
    }
    refuseWiderThanSurfaces(surface->w, surface->h);
    return surface;
}

// Red, green, blue and alpha in bytes 0 to 3 of each pixel; SDL clears it
// to zero.
OwnedSurface makeRgbaSurface(int width, int height) {
    constexpr bool bigEndian = SDL_BYTEORDER == SDL_BIG_ENDIAN;
    SDL_Surface* surface = SDL_CreateRGBSurface(
        SDL_SWSURFACE, width, height, 32, bigEndian ? 0xFF000000 : 0x000000FF,
        bigEndian ? 0x00FF0000 : 0x0000FF00, bigEndian ? 0x0000FF00 : 0x00FF0000,
        bigEndian ? 0x000000FF : 0xFF000000);
    if (surface == nullptr) {
        throw PictureRefused("cannot make a picture surface: " + std::string(SDL_GetError()));
    }
    return OwnedSurface(surface);
}

// Copies rows first to first + band's height of the picture onto the
// cleared band: colour-keyed pixels are skipped and stay zero.
void copyBand(SDL_Surface* picture, SDL_Surface* band, int first) {
    SDL_FillRect(band, nullptr, 0);
    const int rows = std::min(band->h, picture->h - first);
    SDL_Rect from = {0, static_cast<Sint16>(first), static_cast<Uint16>(picture->w),
                     static_cast<Uint16>(rows)};
    SDL_Rect to = {0, 0, 0, 0};
    if (SDL_BlitSurface(picture, &from, band, &to) < 0) {
        throw PictureRefused("cannot copy the picture: " + std::string(SDL_GetError()));
    }
}

}  // namespace

TextureImage decodeWithSdlImage(std::string_view bytes, const PictureKind& kind,
                                const PictureLimits& limits) {
    const std::string name = kind.name;
    if (kind.sdlReader == nullptr || kind.header == nullptr) {
        throw PictureRefused(name + " pictures are not read by SDL_image");
    }
    const PictureHeader header = kind.header(bytes);
    if (!header.sized) {
        throw PictureRefused(name + " picture whose header gives no size");
    }
    refuseAboveBudget(limits.pixelBudget, name + " picture", header.width, header.height);
    // Before the reader sees a header claiming more: SDL 1.2 would wrap
    // the row length of such a surface.
    refuseWiderThanSurfaces(header.width, header.height);
    if (kind.refuseCutShort != nullptr) {
        kind.refuseCutShort(bytes);
    }
    return decodeWithSdlReader(bytes, kind.sdlReader, name, limits.largestSide);
}

TextureImage decodeWithSdlReader(std::string_view bytes, SdlImageReader read,
                                 const std::string& kindName, int largestSide) {
    // SDL 1.2 keeps one error text for all threads it did not start, and
    // its readers and copies are not made for use by several threads at
    // once: one picture at a time goes through them.
    static std::mutex sdlInUse;
    const std::lock_guard lock(sdlInUse);
    const OwnedSurface picture = decodeSurface(bytes, read, kindName);
    SDL_SetColorKey(picture.get(), SDL_SRCCOLORKEY, 0);
    // The alpha channel is copied rather than blended onto the black band.
    if ((picture->flags & SDL_SRCALPHA) != 0) {
        SDL_SetAlpha(picture.get(), 0, 0);
    }
    const PictureSize size{picture->w, picture->h};
    TextureImageBuilder builder(size, size, fittedSize(size, largestSide));
    const OwnedSurface band = makeRgbaSurface(size.width, std::min(bandRows, size.height));
    std::vector<uint8_t> row(static_cast<size_t>(size.width) * 3);
    for (int first = 0; first < size.height; first += band->h) {
        copyBand(picture.get(), band.get(), first);
        for (int y = first; y < std::min(first + band->h, size.height); ++y) {
            const auto* rgba = static_cast<const uint8_t*>(band->pixels) +
                               static_cast<size_t>(y - first) * band->pitch;
            for (int x = 0; x < size.width; ++x) {
                std::memcpy(&row[static_cast<size_t>(x) * 3], rgba + static_cast<size_t>(x) * 4, 3);
            }
            builder.addRow(y, row.data());
        }
    }
    return builder.finish();
}
