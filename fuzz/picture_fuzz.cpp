// Picture loading as the program does it: decodePicture (SDL_image) turns
// the bytes into a surface, then the picture is copied (and halved when too
// large) into the power-of-two RGBA surface that becomes a texture, without
// GL.
//
// Input: one control byte, then the picture file. The control byte's low
// four bits choose the largest texture side (1 << (bits % 14): 1 to 8192, so
// small limits exercise the halving).
// UnreadablePicture and FatalError are the expected ways out.
#include <SDL.h>

#include <cstdint>
#include <string>

#include "log.h"
#include "myio.h"
#include "scratch.h"
#include "texture.h"

namespace {

// A texture that never reaches GL.
class SurfaceOnlyTexture : public Texture {
public:
    SurfaceOnlyTexture() = default;
};

bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    enterScratchDirectory();
    Log::open();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    const int largestSide = 1 << ((data[0] & 0x0F) % 14);
    OwnedSurface picture;
    try {
        picture = decodePicture(std::string(reinterpret_cast<const char*>(data) + 1, size - 1));
    } catch (const UnreadablePicture&) {
        return 0;
    }
    SDL_SetColorKey(picture.get(), SDL_SRCCOLORKEY, 0);
    SurfaceOnlyTexture texture;
    try {
        const OwnedSurface widened = texture.powerOfTwoSurface(picture.get(), largestSide, "fuzz");
        require(isPowerOfTwo(widened->w) && isPowerOfTwo(widened->h), "power-of-two sides");
        require(widened->w <= largestSide && widened->h <= largestSide, "within the largest side");
        require(widened->format->BytesPerPixel == 4, "RGBA pixels");
        const auto coords = texture.texCoords();
        require(coords[0] == 0 && coords[1] == 0 && coords[2] > 0 && coords[2] <= 1 &&
                    coords[3] > 0 && coords[3] <= 1,
                "the picture covers a corner of the texture");
    } catch (const UnreadablePicture&) {
        require(picture->w > 16383 || picture->h > 16383, "only too large a picture is refused");
    } catch (const FatalError&) {
    }
    return 0;
}
