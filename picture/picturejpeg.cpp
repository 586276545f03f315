#include "picturejpeg.h"

#include <turbojpeg.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "picturecanvas.h"
#include "pictureorientation.h"

namespace {

// The largest side a JPEG header can give.
const int largestSide = 65535;

struct DecompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, DecompressorDeleter>;

// What the marker segments before the first scan tell beyond the header
// TurboJPEG reads.
struct MarkerFacts {
    // The first frame header is one of progressive coding (SOF2, SOF6,
    // SOF10, SOF14).
    bool progressive = false;
    // The data of the first APP1 segment of EXIF data, as far as the file
    // holds it; empty when there is none.
    std::string_view exif;
};

const std::string_view exifSignature("Exif\0\0", 6);

// Walks the marker segments up to the first scan as libjpeg does: bytes
// between segments, fill bytes and stuffed zeros are passed over.
MarkerFacts readMarkers(std::string_view bytes) {
    const auto byteAt = [&](size_t at) { return static_cast<uint8_t>(bytes[at]); };
    MarkerFacts facts;
    bool sawFrame = false;
    size_t at = 2;
    while (at < bytes.size()) {
        while (at < bytes.size() && byteAt(at) != 0xFF) {
            ++at;
        }
        while (at < bytes.size() && byteAt(at) == 0xFF) {
            ++at;
        }
        if (at >= bytes.size()) {
            break;
        }
        const uint8_t marker = byteAt(at++);
        const bool standalone =
            marker == 0x00 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD8);
        if (standalone) {
            continue;
        }
        if (marker == 0xD9 || marker == 0xDA || at + 2 > bytes.size()) {
            break;
        }
        const size_t length = static_cast<size_t>(byteAt(at) << 8 | byteAt(at + 1));
        const std::string_view data = bytes.substr(at + 2, length < 2 ? 0 : length - 2);
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader && !sawFrame) {
            sawFrame = true;
            facts.progressive =
                marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        }
        if (marker == 0xE1 && facts.exif.empty() && data.starts_with(exifSignature)) {
            facts.exif = data;
        }
        at += std::max<size_t>(length, 2);
    }
    return facts;
}

// The smallest scale of 1/8, 1/4 and 1/2 whose decode still covers `used`;
// 1/1 when none does.
tjscalingfactor coveringScale(PictureSize file, PictureSize used) {
    for (const int denominator : {8, 4, 2}) {
        const tjscalingfactor scale{1, denominator};
        if (TJSCALED(file.width, scale) >= used.width &&
            TJSCALED(file.height, scale) >= used.height) {
            return scale;
        }
    }
    return {1, 1};
}

// The compressed picture and the decompressor that read its header.
struct Source {
    void* decompressor;
    const unsigned char* data;
    unsigned long size;
};

// Decodes the picture at the size `decoded` into rows `pitch` bytes apart.
void decompress(const Source& source, uint8_t* into, PictureSize decoded, int pitch,
                int pixelFormat) {
    // A warning (a picture cut short, say) leaves what SDL_image would
    // show; only errors refuse the picture.
    if (tjDecompress2(source.decompressor, source.data, source.size, into, decoded.width, pitch,
                      decoded.height, pixelFormat, TJFLAG_LIMITSCANS) != 0 &&
        tjGetErrorCode(source.decompressor) != TJERR_WARNING) {
        throw PictureRefused(tjGetErrorStr2(source.decompressor));
    }
}

// A picture whose decode is the size shown (at full scale, or at a scale
// that gives that size exactly), decoded straight into the rows of its
// power-of-two image.
TextureImage decodeInPlace(const Source& source, PictureSize file, PictureSize decoded) {
    TextureImage image = blackTextureImage(file, decoded);
    decompress(source, image.rgb.data(), decoded, image.width * 3, TJPF_RGB);
    return image;
}

// libjpeg hands CMYK (and YCCK, which it converts to CMYK) over as Adobe's
// tools store it, inverted: 255 is no ink. Each of red, green and blue is
// then the product of its ink's value and black's, rounded, as libjpeg's
// own tools convert it.
void cmykToRgb(const uint8_t* cmyk, uint8_t* rgb, int width) {
    for (int x = 0; x < width; ++x, cmyk += 4, rgb += 3) {
        const unsigned black = cmyk[3];
        for (int channel = 0; channel < 3; ++channel) {
            rgb[channel] = static_cast<uint8_t>((2 * cmyk[channel] * black + 255) / 510);
        }
    }
}

// A picture decoded whole, then reduced to the size shown and placed
// upright.
TextureImage decodeAndReduce(const Source& source, PictureSize file, PictureSize decoded,
                             PictureSize used, bool cmyk, int orientation) {
    const int pixelBytes = cmyk ? 4 : 3;
    // Left unset: the decoder writes every row, even of a picture cut short.
    const std::unique_ptr<uint8_t[]> pixels = std::make_unique_for_overwrite<uint8_t[]>(
        static_cast<size_t>(decoded.width) * decoded.height * pixelBytes);
    decompress(source, pixels.get(), decoded, 0, cmyk ? TJPF_CMYK : TJPF_RGB);
    TextureImageBuilder builder(file, decoded, used, orientation);
    std::vector<uint8_t> row(static_cast<size_t>(decoded.width) * 3);
    for (int y = 0; y < decoded.height; ++y) {
        const uint8_t* from = pixels.get() + static_cast<size_t>(y) * decoded.width * pixelBytes;
        if (!cmyk) {
            builder.addRow(y, from);
            continue;
        }
        cmykToRgb(from, row.data(), decoded.width);
        builder.addRow(y, row.data());
    }
    return builder.finish();
}

// The picture reduced to the size shown, upright.
TextureImage decodeUpright(const Source& source, PictureSize file, bool cmyk, int orientation,
                           const PictureLimits& limits) {
    // Reduced as stored: the fitted size is the same either way up.
    const PictureSize used = fittedSize(file, limits.largestSide);
    const tjscalingfactor scale = coveringScale(file, used);
    const PictureSize decoded{TJSCALED(file.width, scale), TJSCALED(file.height, scale)};
    if (int64_t{decoded.width} * decoded.height > limits.pixelBudget) {
        throw PictureRefused("JPEG picture of " + sizeText(file.width, file.height) +
                             " exceeds the pixel budget (" + std::to_string(limits.pixelBudget) +
                             " pixels) decoded at 1/" + std::to_string(scale.denom));
    }
    if (!cmyk && orientation == 1 && decoded.width == used.width && decoded.height == used.height) {
        return decodeInPlace(source, file, decoded);
    }
    return decodeAndReduce(source, file, decoded, used, cmyk, orientation);
}

}  // namespace

TextureImage decodeJpeg(std::string_view bytes, const PictureLimits& limits) {
    const Decompressor decompressor(tjInitDecompress());
    if (!decompressor) {
        throw PictureRefused(tjGetErrorStr2(nullptr));
    }
    const auto* data = reinterpret_cast<const unsigned char*>(bytes.data());
    const unsigned long size = bytes.size();
    PictureSize file;
    int subsampling = 0;
    int colourSpace = 0;
    // A warning (bytes between segments, say) leaves a header that libjpeg
    // goes on to decode.
    if (tjDecompressHeader3(decompressor.get(), data, size, &file.width, &file.height, &subsampling,
                            &colourSpace) != 0 &&
        tjGetErrorCode(decompressor.get()) != TJERR_WARNING) {
        throw PictureRefused(tjGetErrorStr2(decompressor.get()));
    }
    // A header cut short can pass with sides the data never gave.
    if (file.width < 1 || file.height < 1 || file.width > largestSide ||
        file.height > largestSide) {
        throw PictureRefused("JPEG picture whose header gives no size (" +
                             std::string(tjGetErrorStr2(decompressor.get())) + ")");
    }
    const MarkerFacts facts = readMarkers(bytes);
    if (facts.progressive) {
        refuseAboveBudget(limits.pixelBudget, "progressive JPEG picture", file.width, file.height);
    }
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    const Source source{decompressor.get(), data, size};
    return decodeUpright(source, file, cmyk, exifOrientation(facts.exif), limits);
}
