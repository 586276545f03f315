// SDL_image's reader of one kind of picture, called directly on the bytes
// in memory, then the picture copied into an RGBA surface as the program
// copies a picture it loads: a crash in the copy counts as the reader's.
//
// Input: one byte choosing the kind (its value modulo the number of kinds,
// in the order of `kinds` below), then the picture file.
//
// Only the kinds the program lets through to SDL_image are read; an input
// of another kind is passed over. KELTO_FUZZ_KINDS, a comma-separated list
// of kind names (or "all"), reads those instead: that is how the findings
// that keep the other kinds out are reproduced.
//
// The program reads a picture's size from its header and decodes only
// pictures within its pixel budget. The readers here are cut off at the
// same size where they make their surface, which they all do before
// decoding: a header claiming a huge picture would otherwise only measure
// how long a reader takes to fill it with nothing.
//
// SDL_image is not built for coverage, so libFuzzer would see nothing of
// the paths a reader takes. What the reader asks of its data (how many
// bytes each read wants, its seeks, reads past the end) and what it gives
// (its error message, the picture's format and size) are counted instead
// as coverage of their own, which is enough to tell the paths apart.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "scratch.h"

namespace {

struct Kind {
    const char* name;
    SDL_Surface* (*read)(SDL_RWops*);
    bool loads;
};

// The kinds whose readers stood up to fuzzing load. PNM, ICO and CUR
// pictures go to readers of the picture library's own instead. The others
// stay out of the program, each for a finding kept in fuzz/corpus/kinds/:
// PCX's reader reads past its row buffer, XPM's crashes on an undefined
// pixel, LBM's and XCF's loop for ever.
const std::array<Kind, 9> kinds = {{
    {"pnm", IMG_LoadPNM_RW, false},
    {"pcx", IMG_LoadPCX_RW, false},
    {"tga", IMG_LoadTGA_RW, true},
    {"xpm", IMG_LoadXPM_RW, false},
    {"lbm", IMG_LoadLBM_RW, false},
    {"xcf", IMG_LoadXCF_RW, false},
    {"ico", IMG_LoadICO_RW, false},
    {"cur", IMG_LoadCUR_RW, false},
    {"tif", IMG_LoadTIF_RW, true},
}};

std::array<bool, kinds.size()> kindsRead;

// The program's pixel budget: no picture larger is decoded.
constexpr int64_t pixelBudget = 64 * 1024 * 1024;

// Coverage counters libFuzzer reads beside its own.
__attribute__((used, section("__libfuzzer_extra_counters"))) uint8_t pathCounters[1 << 12];

void countPath(uint32_t feature) {
    uint8_t& counter = pathCounters[(feature * 2654435761u) >> 20];
    counter = static_cast<uint8_t>(counter + 1);
}

enum Feature : uint32_t {
    readOf = 1u << 24,
    readPastEnd = 2u << 24,
    seekFrom = 3u << 24,
    failedWith = 4u << 24,
    pictureOf = 5u << 24,
};

struct Data {
    const uint8_t* bytes;
    size_t size;
    size_t position;
};

Data& dataOf(SDL_RWops* source) {
    return *static_cast<Data*>(source->hidden.unknown.data1);
}

// A seek before the start fails and goes nowhere, as a file's does: the
// readers take sizes from the file as signed ints, and a lying one that
// seeks back to the start would have them read the file again for ever.
// A seek past the end stops at the end.
int seekData(SDL_RWops* source, int offset, int whence) {
    Data& data = dataOf(source);
    const int64_t base = whence == RW_SEEK_SET   ? 0
                         : whence == RW_SEEK_CUR ? static_cast<int64_t>(data.position)
                                                 : static_cast<int64_t>(data.size);
    const bool beforeStart = base + offset < 0;
    countPath(seekFrom | static_cast<uint32_t>(whence) << 1 | (beforeStart ? 1u : 0u));
    if (beforeStart) {
        return -1;
    }
    data.position = static_cast<size_t>(std::min(base + offset, static_cast<int64_t>(data.size)));
    return static_cast<int>(data.position);
}

// As the program reads a picture: a read past the end reports what it
// really read and fills the rest with 0xFF, so a reader that ignores the
// count cannot go on reading for ever.
int readData(SDL_RWops* source, void* buffer, int size, int count) {
    if (size <= 0 || count <= 0) {
        return 0;
    }
    Data& data = dataOf(source);
    const size_t wanted = static_cast<size_t>(size) * static_cast<size_t>(count);
    const size_t left = data.size - data.position;
    const size_t given = std::min(wanted, left) / static_cast<size_t>(size) * size;
    std::memcpy(buffer, data.bytes + data.position, given);
    std::memset(static_cast<uint8_t*>(buffer) + given, 0xFF, wanted - given);
    data.position += given;
    countPath(readOf | static_cast<uint32_t>(std::bit_width(wanted)));
    if (given < wanted) {
        countPath(readPastEnd | static_cast<uint32_t>(std::bit_width(wanted)));
    }
    return static_cast<int>(given / static_cast<size_t>(size));
}

int writeNothing(SDL_RWops*, const void*, int, int) {
    return -1;
}

int closeData(SDL_RWops* source) {
    SDL_FreeRW(source);
    return 0;
}

uint32_t textFeature(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return hash & 0xFFFFFFu;
}

// SDL 1.2 copies from 8-bit paletted surfaces and from 16- to 32-bit
// direct ones; the program refuses any other surface before copying it.
bool copyable(const SDL_Surface& picture) {
    const SDL_PixelFormat& format = *picture.format;
    const bool paletted = format.BitsPerPixel == 8 && format.BytesPerPixel == 1 &&
                          format.palette != nullptr && format.palette->colors != nullptr;
    const bool direct = format.BitsPerPixel > 8 && format.BytesPerPixel >= 2 &&
                        format.BytesPerPixel <= 4 && format.palette == nullptr;
    return (paletted || direct) && picture.pixels != nullptr &&
           picture.pitch >= picture.w * format.BytesPerPixel;
}

// The colour key and plain copy of the program's loading, into an RGBA
// surface of the picture's size.
void copyToRgba(SDL_Surface* picture) {
    SDL_SetColorKey(picture, SDL_SRCCOLORKEY, 0);
    SDL_SetAlpha(picture, 0, 0);
    SDL_Surface* rgba = SDL_CreateRGBSurface(SDL_SWSURFACE, picture->w, picture->h, 32, 0x000000FF,
                                             0x0000FF00, 0x00FF0000, 0xFF000000);
    if (rgba == nullptr) {
        return;
    }
    SDL_Rect from = {0, 0, static_cast<Uint16>(picture->w), static_cast<Uint16>(picture->h)};
    SDL_Rect to = {0, 0, 0, 0};
    SDL_BlitSurface(picture, &from, rgba, &to);
    SDL_FreeSurface(rgba);
}

void chooseKinds() {
    const char* names = std::getenv("KELTO_FUZZ_KINDS");
    for (size_t i = 0; i < kinds.size(); ++i) {
        if (names == nullptr) {
            kindsRead[i] = kinds[i].loads;
        } else {
            const std::string list = std::string(",") + names + ",";
            kindsRead[i] = list == ",all," ||
                           list.find(std::string(",") + kinds[i].name + ",") != std::string::npos;
        }
    }
}

}  // namespace

// libtiff's handle is not closed when IMG_LoadTIF_RW gives up on a damaged
// file: a few kilobytes each, once per picture, which is no fault to stop
// the run for.
extern "C" const char* __lsan_default_suppressions() {
    return "leak:libtiff.so\n";
}

// Every surface SDL_image makes comes through here rather than from SDL.
extern "C" SDL_Surface* SDL_CreateRGBSurface(Uint32 flags, int width, int height, int depth,
                                             Uint32 red, Uint32 green, Uint32 blue, Uint32 alpha) {
    using Create = SDL_Surface* (*)(Uint32, int, int, int, Uint32, Uint32, Uint32, Uint32);
    static const auto create = reinterpret_cast<Create>(dlsym(RTLD_NEXT, "SDL_CreateRGBSurface"));
    if (int64_t{width} * height > pixelBudget) {
        SDL_SetError("picture over the pixel budget");
        return nullptr;
    }
    return create(flags, width, height, depth, red, green, blue, alpha);
}

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchDirectory();
    chooseKinds();
    // Loads libtiff (and the others) once, not at each input.
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG | IMG_INIT_TIF);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* bytes, size_t size) {
    if (size < 1 || !kindsRead[bytes[0] % kinds.size()]) {
        return 0;
    }
    const Kind& kind = kinds[bytes[0] % kinds.size()];
    Data data{bytes + 1, size - 1, 0};
    SDL_RWops* source = SDL_AllocRW();
    require(source != nullptr, "a data source");
    source->seek = seekData;
    source->read = readData;
    source->write = writeNothing;
    source->close = closeData;
    source->hidden.unknown.data1 = &data;
    SDL_Surface* picture = kind.read(source);
    SDL_RWclose(source);
    if (picture == nullptr) {
        countPath(failedWith | textFeature(IMG_GetError()));
        return 0;
    }
    const bool copied = copyable(*picture) && picture->w > 0 && picture->h > 0 &&
                        picture->w <= 16383 && picture->h <= 16383;
    countPath(pictureOf | static_cast<uint32_t>(picture->format->BitsPerPixel) << 12 |
              static_cast<uint32_t>(std::bit_width(static_cast<unsigned>(picture->w))) << 6 |
              static_cast<uint32_t>(std::bit_width(static_cast<unsigned>(picture->h))) << 1 |
              (copied ? 1u : 0u));
    if (copied) {
        copyToRgba(picture);
    }
    SDL_FreeSurface(picture);
    return 0;
}
