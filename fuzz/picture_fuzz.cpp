// Picture loading as the program does it: the picture library probes the
// bytes, decodes them with the decoder of their kind, reduces the picture to
// the largest texture side and places it in a power-of-two image.
//
// Input: one control byte, then the picture file. The control byte's low
// four bits choose the largest texture side (1 << (bits % 14): 1 to 8192, so
// small sides exercise the reduction), its high four bits the pixel budget
// (1 << (8 + 2 * bits) pixels: 256 to 2^26, the program's own, which the
// bits 9 to 15 give too). A larger budget would only measure how long a
// header claiming a picture the program never decodes takes to fill.
// A refusal with its reason is the expected way out of a bad file.
//
// Built four times: picture takes every file; heif (HEIF and AVIF), jxl
// (JPEG XL) and tiff (TIFF) take only files of their kinds and pass over the
// rest, so that their whole run goes to those decoders.
#include <algorithm>
#include <cstdint>
#include <string_view>
#include <variant>

#include "picture.h"
#include "pictureheif.h"
#include "picturejxl.h"
#include "picturekinds.h"
#include "scratch.h"

namespace {

bool taken([[maybe_unused]] std::string_view file) {
#if defined(KELTO_FUZZ_HEIF)
    return isHeif(file) || isAvif(file);
#elif defined(KELTO_FUZZ_JXL)
    return isJxl(file);
#elif defined(KELTO_FUZZ_TIFF)
    const PictureKind* kind = probePicture(file);
    return kind != nullptr && std::string_view(kind->name) == "TIFF";
#else
    return true;
#endif
}

bool isPowerOfTwo(int n) {
    return n > 0 && (n & (n - 1)) == 0;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    PictureLimits limits;
    limits.largestSide = 1 << ((data[0] & 0x0F) % 14);
    limits.pixelBudget =
        std::min(int64_t{1} << (8 + 2 * (data[0] >> 4)), PictureLimits{}.pixelBudget);
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    if (!taken(file)) {
        return 0;
    }
    const PictureResult result = pictureFromBytes(file, limits);
    if (const auto* refusal = std::get_if<std::string>(&result)) {
        require(!refusal->empty(), "a refusal gives its reason");
        return 0;
    }
    const TextureImage& image = std::get<TextureImage>(result);
    require(isPowerOfTwo(image.width) && isPowerOfTwo(image.height), "power-of-two sides");
    require(image.width <= limits.largestSide && image.height <= limits.largestSide,
            "within the largest side");
    require(image.usedWidth >= 1 && image.usedHeight >= 1 && image.usedWidth <= image.width &&
                image.usedHeight <= image.height,
            "the picture covers a corner of the image");
    require(image.usedWidth <= image.fileWidth && image.usedHeight <= image.fileHeight,
            "never enlarged");
    require(image.rgb.size() == static_cast<size_t>(image.width) * image.height * 3,
            "three bytes a pixel");
    return 0;
}
