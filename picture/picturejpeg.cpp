#include "picturejpeg.h"

#include <turbojpeg.h>

#include <memory>
#include <string>
#include <vector>

#include "picturecanvas.h"

namespace {

// The largest side a JPEG header can give.
const int largestSide = 65535;

struct DecompressorDeleter {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Decompressor = std::unique_ptr<void, DecompressorDeleter>;

// Whether the first frame header is one of progressive coding (SOF2, SOF6,
// SOF10, SOF14), found by walking the marker segments.
bool isProgressive(std::string_view bytes) {
    size_t at = 2;
    while (at + 4 <= bytes.size()) {
        if (static_cast<uint8_t>(bytes[at]) != 0xFF) {
            return false;
        }
        const uint8_t marker = static_cast<uint8_t>(bytes[at + 1]);
        if (marker == 0xFF) {
            ++at;
            continue;
        }
        const bool frameHeader =
            marker >= 0xC0 && marker <= 0xCF && marker != 0xC4 && marker != 0xC8 && marker != 0xCC;
        if (frameHeader) {
            return marker == 0xC2 || marker == 0xC6 || marker == 0xCA || marker == 0xCE;
        }
        const size_t length =
            static_cast<uint8_t>(bytes[at + 2]) << 8 | static_cast<uint8_t>(bytes[at + 3]);
        at += 2 + length;
    }
    return false;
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

// A picture decoded whole (CMYK ones with their yellow, magenta and cyan
// bytes as red, green and blue), then reduced to the size shown.
TextureImage decodeAndReduce(const Source& source, PictureSize file, PictureSize decoded,
                             PictureSize used, bool cmyk) {
    const int pixelBytes = cmyk ? 4 : 3;
    // Left unset: the decoder writes every row, even of a picture cut short.
    const std::unique_ptr<uint8_t[]> pixels = std::make_unique_for_overwrite<uint8_t[]>(
        static_cast<size_t>(decoded.width) * decoded.height * pixelBytes);
    decompress(source, pixels.get(), decoded, 0, cmyk ? TJPF_CMYK : TJPF_RGB);
    TextureImageBuilder builder(file, decoded, used);
    std::vector<uint8_t> row(static_cast<size_t>(decoded.width) * 3);
    for (int y = 0; y < decoded.height; ++y) {
        const uint8_t* from = pixels.get() + static_cast<size_t>(y) * decoded.width * pixelBytes;
        if (!cmyk) {
            builder.addRow(y, from);
            continue;
        }
        for (int x = 0; x < decoded.width; ++x) {
            const uint8_t* pixel = from + static_cast<size_t>(x) * 4;
            row[static_cast<size_t>(x) * 3] = pixel[2];
            row[static_cast<size_t>(x) * 3 + 1] = pixel[1];
            row[static_cast<size_t>(x) * 3 + 2] = pixel[0];
        }
        builder.addRow(y, row.data());
    }
    return builder.finish();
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
    if (tjDecompressHeader3(decompressor.get(), data, size, &file.width, &file.height, &subsampling,
                            &colourSpace) != 0) {
        throw PictureRefused(tjGetErrorStr2(decompressor.get()));
    }
    // A header cut short can pass with sides the data never gave.
    if (file.width < 1 || file.height < 1 || file.width > largestSide ||
        file.height > largestSide) {
        throw PictureRefused("JPEG picture whose header gives no size (" +
                             std::string(tjGetErrorStr2(decompressor.get())) + ")");
    }
    if (isProgressive(bytes)) {
        refuseAboveBudget(limits.pixelBudget, "progressive JPEG picture", file.width, file.height);
    }
    const PictureSize used = fittedSize(file, limits.largestSide);
    const tjscalingfactor scale = coveringScale(file, used);
    const PictureSize decoded{TJSCALED(file.width, scale), TJSCALED(file.height, scale)};
    if (int64_t{decoded.width} * decoded.height > limits.pixelBudget) {
        throw PictureRefused("JPEG picture of " + sizeText(file.width, file.height) +
                             " exceeds the pixel budget (" + std::to_string(limits.pixelBudget) +
                             " pixels) decoded at 1/" + std::to_string(scale.denom));
    }
    const bool cmyk = colourSpace == TJCS_CMYK || colourSpace == TJCS_YCCK;
    const Source source{decompressor.get(), data, size};
    if (!cmyk && decoded.width == used.width && decoded.height == used.height) {
        return decodeInPlace(source, file, decoded);
    }
    return decodeAndReduce(source, file, decoded, used, cmyk);
}
