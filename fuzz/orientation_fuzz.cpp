// The orientation tag read from an EXIF block, as JPEG, PNG, WebP and TIFF
// files hand it over.
//
// Input: the EXIF block. Whatever it holds, the reader stays within it (the
// sanitizers see any read beyond) and gives an orientation from 1 to 8.
#include <cstdint>
#include <string_view>

#include "pictureorientation.h"
#include "scratch.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const int orientation =
        exifOrientation(std::string_view(reinterpret_cast<const char*>(data), size));
    require(orientation >= 1 && orientation <= 8, "an orientation from 1 to 8");
    return 0;
}
