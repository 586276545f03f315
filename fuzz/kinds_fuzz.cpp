// SDL_image's readers of the kinds of picture the picture library reads
// whole, driven through the library's own bounded reading and copy, as the
// program reads a picture: a crash in the copy counts as the reader's.
//
// Input: a picture file. The library's table of kinds takes the kind from
// the bytes, as it does for the program; a file of a kind SDL_image does not
// read for it, or of a kind the program refuses, is passed over.
// KELTO_FUZZ_KINDS, a comma-separated list of kind names as the table gives
// them (case ignored), or "all", reads those instead, the refused kinds
// included: that is how the findings that keep them out are reproduced.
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
// (the picture's format and size, or the reason it is refused) are counted
// instead as coverage of their own, which is enough to tell the paths apart.
#include <SDL.h>
#include <SDL_image.h>
#include <dlfcn.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "picturekinds.h"
#include "picturesdl.h"
#include "scratch.h"

namespace {

// The program's pixel budget: no picture larger is decoded.
constexpr int64_t pixelBudget = PictureLimits{}.pixelBudget;
// The largest side of a 640 x 480 window's pictures.
constexpr int largestSide = 1024;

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

uint32_t textFeature(std::string_view text) {
    uint32_t hash = 2166136261u;
    for (const char c : text) {
        hash = (hash ^ static_cast<uint8_t>(c)) * 16777619u;
    }
    return hash & 0xFFFFFFu;
}

// The kind of the input being read, and the library's own reading of its
// bytes, which the counting below passes every call on to.
const PictureKind* kindRead = nullptr;
int (*libraryRead)(SDL_RWops*, void*, int, int) = nullptr;
int (*librarySeek)(SDL_RWops*, int, int) = nullptr;

int countedRead(SDL_RWops* source, void* buffer, int size, int count) {
    const int given = libraryRead(source, buffer, size, count);
    if (size > 0 && count > 0) {
        const auto wanted = static_cast<uint64_t>(size) * static_cast<uint64_t>(count);
        countPath(readOf | static_cast<uint32_t>(std::bit_width(wanted)));
        if (given < count) {
            countPath(readPastEnd | static_cast<uint32_t>(std::bit_width(wanted)));
        }
    }
    return given;
}

int countedSeek(SDL_RWops* source, int offset, int whence) {
    const int position = librarySeek(source, offset, whence);
    countPath(seekFrom | static_cast<uint32_t>(whence) << 1 | (position < 0 ? 1u : 0u));
    return position;
}

// The kind's reader, on the library's data source with its reads and
// seeks counted, and the picture it gives counted by its format and size.
SDL_Surface* countedReader(SDL_RWops* source) {
    libraryRead = source->read;
    librarySeek = source->seek;
    source->read = countedRead;
    source->seek = countedSeek;
    SDL_Surface* picture = kindRead->sdlReader(source);
    if (picture != nullptr) {
        countPath(pictureOf | static_cast<uint32_t>(picture->format->BitsPerPixel) << 12 |
                  static_cast<uint32_t>(std::bit_width(static_cast<unsigned>(picture->w))) << 6 |
                  static_cast<uint32_t>(std::bit_width(static_cast<unsigned>(picture->h))) << 1);
    }
    return picture;
}

std::string lowerCase(std::string text) {
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// Whether inputs of the kind are read: by default those the program reads.
bool isRead(const PictureKind& kind) {
    static const char* const chosen = std::getenv("KELTO_FUZZ_KINDS");
    if (kind.sdlReader == nullptr) {
        return false;
    }
    if (chosen == nullptr) {
        return kind.refusal == nullptr;
    }
    const std::string list = "," + lowerCase(chosen) + ",";
    return list == ",all," || list.find("," + lowerCase(kind.name) + ",") != std::string::npos;
}

}  // namespace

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
    // Loads SDL_image's libraries once, not at each input.
    IMG_Init(IMG_INIT_JPG | IMG_INIT_PNG);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    kindRead = probePicture(bytes);
    if (kindRead == nullptr || !isRead(*kindRead)) {
        return 0;
    }
    try {
        const TextureImage image =
            decodeWithSdlReader(bytes, countedReader, kindRead->name, largestSide);
        require(image.usedWidth >= 1 && image.usedHeight >= 1, "a picture with pixels");
    } catch (const PictureRefused& refusal) {
        countPath(failedWith | textFeature(refusal.what()));
    }
    return 0;
}
