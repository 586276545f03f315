#include "picturetiff.h"

#include <tiffio.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <limits>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "picturecanvas.h"
#include "picturevalues.h"

namespace {

// Rows converted at a time, at least: whole strips or tile rows are read,
// each once, so a band is a whole number of them.
const uint32_t bandRowsWanted = 64;

using Matrix = std::array<std::array<double, 3>, 3>;

// The file's bytes as libtiff reads them, what it last complained of, and
// what the conversions of the picture need.
struct TiffSource {
    std::string_view bytes;
    uint64_t position = 0;
    std::string lastError;
    // CIE XYZ, relative to the picture's white, to linear sRGB.
    Matrix labToSrgb{};
};

TiffSource& sourceOf(thandle_t handle) {
    return *static_cast<TiffSource*>(handle);
}

tmsize_t readSource(thandle_t handle, void* buffer, tmsize_t size) {
    TiffSource& source = sourceOf(handle);
    if (size <= 0 || source.position >= source.bytes.size()) {
        return 0;
    }
    const size_t count = std::min(static_cast<size_t>(size),
                                  static_cast<size_t>(source.bytes.size() - source.position));
    std::memcpy(buffer, source.bytes.data() + source.position, count);
    source.position += count;
    return static_cast<tmsize_t>(count);
}

tmsize_t writeNothing(thandle_t, void*, tmsize_t) {
    return -1;
}

// A seek past the end stays there, where reads give nothing; offsets are
// unsigned, so "before the start" arrives as a huge one and fails.
toff_t seekSource(thandle_t handle, toff_t offset, int whence) {
    TiffSource& source = sourceOf(handle);
    const uint64_t base = whence == SEEK_CUR   ? source.position
                          : whence == SEEK_END ? source.bytes.size()
                                               : 0;
    if (offset > std::numeric_limits<uint64_t>::max() / 2 ||
        base + offset > std::numeric_limits<uint64_t>::max() / 2) {
        return static_cast<toff_t>(-1);
    }
    source.position = base + offset;
    return source.position;
}

int closeNothing(thandle_t) {
    return 0;
}

toff_t sourceSize(thandle_t handle) {
    return sourceOf(handle).bytes.size();
}

// Not mapped: libtiff would read strips in place, and the bytes are not
// ours to change.
int mapNothing(thandle_t, void**, toff_t*) {
    return 0;
}

void unmapNothing(thandle_t, void*, toff_t) {}

// libtiff goes on after some errors; the last one is what made it stop.
int keepLastError(TIFF*, void* user, const char*, const char* format, va_list arguments) {
    char text[512];
    std::vsnprintf(text, sizeof text, format, arguments);
    static_cast<TiffSource*>(user)->lastError = text;
    return 1;
}

int ignoreWarning(TIFF*, void*, const char*, const char*, va_list) {
    return 1;
}

// libtiff's process-wide handlers print to the terminal; they serve only
// complaints made before a file has its own handlers, silenced once before
// any file is opened.
void silenceLibtiff() {
    static std::once_flag silenced;
    std::call_once(silenced, [] {
        TIFFSetErrorHandler(nullptr);
        TIFFSetWarningHandler(nullptr);
    });
}

[[noreturn]] void refuse(const std::string& reason) {
    throw PictureRefused(reason.empty() ? "damaged TIFF picture" : "TIFF: " + reason);
}

// The RGBA reader's own message when it gave one, else libtiff's last error.
[[noreturn]] void refuse(const TiffSource& source, const char* message) {
    refuse(message[0] != '\0' ? std::string(message) : source.lastError);
}

struct TiffCloser {
    void operator()(TIFF* tiff) const { TIFFClose(tiff); }
};
using OwnedTiff = std::unique_ptr<TIFF, TiffCloser>;

OwnedTiff openTiff(TiffSource& source, int64_t pixelBudget) {
    silenceLibtiff();
    const std::unique_ptr<TIFFOpenOptions, decltype(&TIFFOpenOptionsFree)> options(
        TIFFOpenOptionsAlloc(), TIFFOpenOptionsFree);
    if (options == nullptr) {
        throw std::bad_alloc();
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options.get(), keepLastError, &source);
    TIFFOpenOptionsSetWarningHandlerExtR(options.get(), ignoreWarning, nullptr);
    // A lying header may not make libtiff hold more than a band of the
    // budget's pixels could need: five samples of 16 bits, and as much again.
    TIFFOpenOptionsSetMaxSingleMemAlloc(
        options.get(),
        static_cast<tmsize_t>(std::min<int64_t>(pixelBudget, int64_t{1} << 40)) * 20);
    TIFF* tiff =
        TIFFClientOpenExt("TIFF", "rm", &source, readSource, writeNothing, seekSource, closeNothing,
                          sourceSize, mapNothing, unmapNothing, options.get());
    if (tiff == nullptr) {
        refuse(source.lastError);
    }
    return OwnedTiff(tiff);
}

// The white of a chromaticity (x, y), as CIE XYZ with Y = 1.
std::array<double, 3> whiteOf(double x, double y) {
    return {x / y, 1.0, (1 - x - y) / y};
}

Matrix times(const Matrix& a, const Matrix& b) {
    Matrix product{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) {
            for (int k = 0; k < 3; ++k) {
                product[i][j] += a[i][k] * b[k][j];
            }
        }
    }
    return product;
}

// CIE XYZ relative to `white` (its white at 1, 1, 1) to linear sRGB: scaled
// to that white, adapted from it to D65 (Bradford), then sRGB's own matrix.
Matrix xyzToSrgbFrom(const std::array<double, 3>& white) {
    const Matrix bradford = {
        {{0.8951, 0.2664, -0.1614}, {-0.7502, 1.7135, 0.0367}, {0.0389, -0.0685, 1.0296}}};
    const Matrix bradfordInverse = {{{0.9869929, -0.1470543, 0.1599627},
                                     {0.4323053, 0.5183603, 0.0492912},
                                     {-0.0085287, 0.0400428, 0.9684867}}};
    const Matrix srgb = {{{3.2404542, -1.5371385, -0.4985314},
                          {-0.9692660, 1.8760108, 0.0415560},
                          {0.0556434, -0.2040259, 1.0572252}}};
    const std::array<double, 3> d65 = whiteOf(0.3127, 0.3290);
    Matrix scale{};
    for (int i = 0; i < 3; ++i) {
        double from = 0, to = 0;
        for (int k = 0; k < 3; ++k) {
            from += bradford[i][k] * white[k];
            to += bradford[i][k] * d65[k];
        }
        scale[i][i] = to / from;
    }
    Matrix relative{};
    for (int i = 0; i < 3; ++i) {
        relative[i][i] = white[i];
    }
    return times(srgb, times(bradfordInverse, times(scale, times(bradford, relative))));
}

double labInverse(double t) {
    const double delta = 6.0 / 29;
    return t > delta ? t * t * t : 3 * delta * delta * (t - 4.0 / 29);
}

uint8_t srgbByte(double linear) {
    const double encoded =
        linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
    return static_cast<uint8_t>(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
}

uint32_t srgbOfLab(const Matrix& toSrgb, double lightness, double a, double b) {
    const double fy = (lightness + 16) / 116;
    const std::array<double, 3> xyz = {labInverse(fy + a / 500), labInverse(fy),
                                       labInverse(fy - b / 200)};
    uint32_t packed = 0xFF000000u;
    for (int channel = 0; channel < 3; ++channel) {
        const double linear =
            toSrgb[channel][0] * xyz[0] + toSrgb[channel][1] * xyz[1] + toSrgb[channel][2] * xyz[2];
        packed |= static_cast<uint32_t>(srgbByte(linear)) << (8 * channel);
    }
    return packed;
}

// libtiff's put routine for CIELab pixels of 8 or 16 bits a sample: L* over
// 0 to 100, a* and b* signed (in 1/256 steps at 16 bits), into packed ABGR.
void putLab(TIFFRGBAImage* image, uint32_t* out, uint32_t, uint32_t, uint32_t width,
            uint32_t height, int32_t fromSkew, int32_t toSkew, unsigned char* in) {
    const Matrix& toSrgb = sourceOf(TIFFClientdata(image->tif)).labToSrgb;
    const int samples = image->samplesperpixel;
    const bool wide = image->bitspersample == 16;
    for (; height > 0; --height) {
        for (uint32_t x = 0; x < width; ++x) {
            if (wide) {
                uint16_t lab[3];
                std::memcpy(lab, in, sizeof lab);
                *out++ =
                    srgbOfLab(toSrgb, lab[0] * 100.0 / 65535, static_cast<int16_t>(lab[1]) / 256.0,
                              static_cast<int16_t>(lab[2]) / 256.0);
            } else {
                *out++ = srgbOfLab(toSrgb, in[0] * 100.0 / 255, static_cast<int8_t>(in[1]),
                                   static_cast<int8_t>(in[2]));
            }
            in += samples * (wide ? 2 : 1);
        }
        out += toSkew;
        in += static_cast<ptrdiff_t>(fromSkew) * samples * (wide ? 2 : 1);
    }
}

// Palette index 0 black, as in every paletted kind.
void blackenFirstPaletteEntry(TIFF* tiff, uint16_t bitsPerSample) {
    uint16_t *red = nullptr, *green = nullptr, *blue = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_COLORMAP, &red, &green, &blue) || bitsPerSample > 16) {
        return;
    }
    const size_t entries = size_t{1} << bitsPerSample;
    std::vector<uint16_t> reds(red, red + entries), greens(green, green + entries),
        blues(blue, blue + entries);
    reds[0] = greens[0] = blues[0] = 0;
    TIFFSetField(tiff, TIFFTAG_COLORMAP, reds.data(), greens.data(), blues.data());
}

// Whether the first extra sample is associated alpha. Alpha of either kind
// is then declared associated, so that libtiff hands the stored colour on
// as it is rather than multiplying unassociated colour by its alpha.
bool alphaIsAssociated(TIFF* tiff) {
    uint16_t count = 0;
    uint16_t* kinds = nullptr;
    if (!TIFFGetField(tiff, TIFFTAG_EXTRASAMPLES, &count, &kinds) || count == 0) {
        return false;
    }
    const bool associated = kinds[0] == EXTRASAMPLE_ASSOCALPHA;
    if (kinds[0] == EXTRASAMPLE_UNASSALPHA) {
        std::vector<uint16_t> declared(kinds, kinds + count);
        declared[0] = EXTRASAMPLE_ASSOCALPHA;
        TIFFSetField(tiff, TIFFTAG_EXTRASAMPLES, count, declared.data());
    }
    return associated;
}

Matrix labConversion(TIFF* tiff) {
    float* white = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_WHITEPOINT, &white) && white != nullptr && white[1] > 0.01f &&
        white[0] > 0 && white[0] + white[1] < 1) {
        return xyzToSrgbFrom(whiteOf(white[0], white[1]));
    }
    return xyzToSrgbFrom(whiteOf(0.3127, 0.3290));
}

// The rows of a band: whole strips or rows of tiles, as many as make about
// bandRowsWanted rows within the budget. Refused when a single strip or row
// of tiles is over the budget: it cannot be read in parts.
uint32_t bandRowsOf(TIFF* tiff, uint32_t width, uint32_t height, int64_t budget) {
    uint32_t stored = 0;
    const bool found = TIFFIsTiled(tiff)
                           ? TIFFGetField(tiff, TIFFTAG_TILELENGTH, &stored)
                           : TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &stored);
    stored = found ? std::clamp<uint32_t>(stored, 1, height) : height;
    const std::string what = stored == height
                                 ? "TIFF picture"
                                 : "TIFF picture of " + sizeText(width, height) + " read in bands";
    refuseAboveBudget(budget, what, width, stored);
    const int64_t fit = budget / (static_cast<int64_t>(width) * stored);
    const int64_t group =
        std::clamp<int64_t>(bandRowsWanted / stored, 1, std::max<int64_t>(fit, 1));
    return static_cast<uint32_t>(std::min<int64_t>(group * stored, height));
}

// The rows of strip or tile `index`: a tile is always whole, a picture's
// last strip may be short.
uint32_t rowsOfStrile(TIFF* tiff, uint32_t index, uint32_t height, uint32_t rowsPerStrip) {
    uint32_t tileLength = 0;
    if (TIFFIsTiled(tiff)) {
        TIFFGetField(tiff, TIFFTAG_TILELENGTH, &tileLength);
        return tileLength;
    }
    const uint32_t stripsPerPlane = (height - 1) / rowsPerStrip + 1;
    const uint32_t first = index % stripsPerPlane * rowsPerStrip;
    return std::min(rowsPerStrip, height - first);
}

// Every fax row takes at least one bit, so a strip or tile of fewer bytes
// than an eighth of its rows cannot hold them. libtiff's fax decoder would
// stop early without failing and leave the rest of the picture to whatever
// its buffer held, after a header of a few bytes had made it convert a
// picture of any size within the budget.
void refuseFaxCutShort(TIFF* tiff, uint32_t height) {
    uint16_t compression = COMPRESSION_NONE;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_COMPRESSION, &compression);
    if (compression != COMPRESSION_CCITTRLE && compression != COMPRESSION_CCITTRLEW &&
        compression != COMPRESSION_CCITTFAX3 && compression != COMPRESSION_CCITTFAX4) {
        return;
    }
    uint32_t rowsPerStrip = height;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
    rowsPerStrip = std::clamp<uint32_t>(rowsPerStrip, 1, height);
    const uint32_t striles = TIFFIsTiled(tiff) ? TIFFNumberOfTiles(tiff) : TIFFNumberOfStrips(tiff);
    for (uint32_t index = 0; index < striles; ++index) {
        const uint64_t bytes = TIFFGetStrileByteCount(tiff, index);
        const uint32_t rows = rowsOfStrile(tiff, index, height, rowsPerStrip);
        if (bytes < (uint64_t{rows} + 7) / 8) {
            throw PictureRefused("TIFF picture cut short: " + std::to_string(rows) +
                                 " fax rows in " + std::to_string(bytes) + " bytes");
        }
    }
}

// Red, green and blue of a row of packed ABGR pixels; associated alpha
// divided out.
void colourRow(const uint32_t* pixels, uint32_t width, bool associated, uint8_t* rgb) {
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t alpha = TIFFGetA(pixels[x]);
        const uint32_t channels[3] = {TIFFGetR(pixels[x]), TIFFGetG(pixels[x]),
                                      TIFFGetB(pixels[x])};
        for (uint32_t value : channels) {
            if (associated) {
                value = alpha == 0 ? 0 : std::min<uint32_t>(255, (value * 255 + alpha / 2) / alpha);
            }
            *rgb++ = static_cast<uint8_t>(value);
        }
    }
}

struct RgbaImageEnder {
    void operator()(TIFFRGBAImage* image) const { TIFFRGBAImageEnd(image); }
};

// The picture reduced to `used` (as stored) band by band, each pixel placed
// upright by the orientation as it is written.
TextureImage readUpright(TIFF* tiff, TiffSource& source, PictureSize file, PictureSize used,
                         int orientation, int64_t budget) {
    char message[1024] = "";
    if (!TIFFRGBAImageOK(tiff, message)) {
        refuse(source, message);
    }
    uint16_t photometric = 0, bitsPerSample = 1;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFGetFieldDefaulted(tiff, TIFFTAG_BITSPERSAMPLE, &bitsPerSample);
    if (photometric == PHOTOMETRIC_PALETTE) {
        blackenFirstPaletteEntry(tiff, bitsPerSample);
    }
    const bool associated = alphaIsAssociated(tiff);
    TIFFRGBAImage image{};
    if (!TIFFRGBAImageBegin(&image, tiff, 1, message)) {
        refuse(source, message);
    }
    const std::unique_ptr<TIFFRGBAImage, RgbaImageEnder> ender(&image);
    // Rows as stored, top first; the builder places them upright.
    image.orientation = image.req_orientation = ORIENTATION_TOPLEFT;
    if (photometric == PHOTOMETRIC_CIELAB && image.isContig) {
        source.labToSrgb = labConversion(tiff);
        image.put.contig = putLab;
    }
    const uint32_t width = static_cast<uint32_t>(file.width);
    const uint32_t height = static_cast<uint32_t>(file.height);
    const uint32_t band = bandRowsOf(tiff, width, height, budget);
    refuseFaxCutShort(tiff, height);
    // Not cleared first: libtiff writes every pixel of the rows it is asked
    // for, or fails.
    const auto raster =
        std::make_unique_for_overwrite<uint32_t[]>(static_cast<size_t>(width) * band);
    std::vector<uint8_t> row(static_cast<size_t>(width) * 3);
    TextureImageBuilder builder(file, file, used, orientation);
    for (uint32_t first = 0; first < height; first += band) {
        const uint32_t rows = std::min(band, height - first);
        image.row_offset = static_cast<int>(first);
        image.col_offset = 0;
        source.lastError.clear();
        if (!TIFFRGBAImageGet(&image, raster.get(), width, rows)) {
            refuse(source.lastError);
        }
        for (uint32_t y = 0; y < rows; ++y) {
            colourRow(&raster[static_cast<size_t>(y) * width], width, associated, row.data());
            builder.addRow(static_cast<int>(first + y), row.data());
        }
    }
    return builder.finish();
}

}  // namespace

TextureImage decodeTiff(std::string_view bytes, const PictureLimits& limits) {
    TiffSource source;
    source.bytes = bytes;
    const OwnedTiff tiff = openTiff(source, limits.pixelBudget);
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(tiff.get(), TIFFTAG_IMAGEWIDTH, &width) ||
        !TIFFGetField(tiff.get(), TIFFTAG_IMAGELENGTH, &height)) {
        throw PictureRefused("TIFF picture whose header gives no size");
    }
    if (width < 1 || height < 1) {
        throw PictureRefused("picture of " + sizeText(width, height) + " pixels shows nothing");
    }
    refuseAboveLargest("TIFF picture", width, height);
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff.get(), TIFFTAG_ORIENTATION, &orientation);
    // Reduced as stored and placed upright: the fitted size is the same
    // either way round.
    const PictureSize file{static_cast<int>(width), static_cast<int>(height)};
    return readUpright(tiff.get(), source, file, fittedSize(file, limits.largestSide), orientation,
                       limits.pixelBudget);
}
