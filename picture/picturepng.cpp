#include "picturepng.h"

#include <spng.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picturecanvas.h"
#include "pictureorientation.h"

namespace {

// The most a side may claim: enough for any picture worth showing, and a
// bound on the row a lying header makes the reader hold.
const uint32_t largestSide = 1 << 16;
// Ancillary chunks (text, profiles) are read and dropped; they may not make
// the reader hold more than this.
const size_t largestChunk = 16 << 20;
const size_t largestChunkCache = 64 << 20;

enum ColourType { grey = 0, rgb = 2, palette = 3, greyAlpha = 4, rgba = 6 };

struct ContextDeleter {
    void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

void check(int status) {
    if (status != 0) {
        throw PictureRefused(std::string("PNG: ") + spng_strerror(status));
    }
}

// Turns rows as the file stores them (SPNG_FMT_PNG: samples packed below
// 8 bits, 16-bit ones in host order) into red, green and blue.
class RowConverter {
public:
    RowConverter(spng_ctx* context, const spng_ihdr& header) : header(header) {
        spng_trns trns{};
        greyKeyed = header.color_type == grey && spng_get_trns(context, &trns) == 0;
        greyKey = trns.gray;
        if (header.color_type == palette) {
            spng_plte plte{};
            check(spng_get_plte(context, &plte));
            // Indices past the palette are black.
            colourOf.assign(256 * 3, 0);
            for (uint32_t i = 0; i < plte.n_entries && i < 256; ++i) {
                colourOf[i * 3] = plte.entries[i].red;
                colourOf[i * 3 + 1] = plte.entries[i].green;
                colourOf[i * 3 + 2] = plte.entries[i].blue;
            }
            if (!paletteIsExpanded(context)) {
                std::fill_n(colourOf.begin(), 3, 0);
            }
        } else if (header.color_type == grey && header.bit_depth <= 8) {
            const unsigned levels = 1u << header.bit_depth;
            colourOf.resize(levels * 3);
            for (unsigned level = 0; level < levels; ++level) {
                uint8_t* colour = &colourOf[level * 3];
                // Levels below 8 bits are spread over 0 to 255.
                colour[0] = colour[1] = colour[2] =
                    static_cast<uint8_t>(level * 255 / (levels - 1));
                if (greyKeyed) {
                    keyGrey(colour, level);
                }
            }
        }
    }

    // Whether rows are stored as red, green and blue already, to be used as
    // they are.
    bool storesRgb() const { return header.color_type == rgb && header.bit_depth == 8; }

    void convert(const uint8_t* stored, uint8_t* out, uint32_t width) const {
        const int depth = header.bit_depth;
        if (!colourOf.empty()) {
            for (uint32_t x = 0; x < width; ++x) {
                std::memcpy(out + static_cast<size_t>(x) * 3,
                            &colourOf[static_cast<size_t>(sample(stored, x, depth)) * 3], 3);
            }
            return;
        }
        const unsigned channels = header.color_type == rgb    ? 3
                                  : header.color_type == rgba ? 4
                                  : header.color_type == grey ? 1
                                                              : 2;
        for (uint32_t x = 0; x < width; ++x) {
            uint8_t* pixel = out + static_cast<size_t>(x) * 3;
            for (unsigned c = 0; c < 3; ++c) {
                // Grey, with or without alpha: the grey level thrice.
                const unsigned channel = channels < 3 ? 0 : c;
                pixel[c] = eightBits(sample(stored, x * channels + channel, depth), depth);
            }
            if (greyKeyed) {
                keyGrey(pixel, sample(stored, x, depth));
            }
        }
    }

private:
    // SDL_image keeps the palette, and so the colour key on index 0, only
    // when the transparency chunk has at most one fully transparent entry
    // and no translucent one.
    static bool paletteIsExpanded(spng_ctx* context) {
        spng_trns trns{};
        if (spng_get_trns(context, &trns) != 0) {
            return false;
        }
        int transparent = 0;
        for (uint32_t i = 0; i < trns.n_type3_entries; ++i) {
            const uint8_t alpha = trns.type3_alpha[i];
            if ((alpha == 0 && ++transparent > 1) || (alpha != 0 && alpha != 255)) {
                return true;
            }
        }
        return false;
    }

    // Sample number n of a row, of `depth` bits.
    static unsigned sample(const uint8_t* stored, size_t n, int depth) {
        if (depth == 16) {
            uint16_t value;
            std::memcpy(&value, stored + n * 2, 2);
            return value;
        }
        if (depth == 8) {
            return stored[n];
        }
        const size_t bit = n * static_cast<size_t>(depth);
        const unsigned shift = 8 - static_cast<unsigned>(depth) - static_cast<unsigned>(bit % 8);
        return (stored[bit / 8] >> shift) & ((1u << depth) - 1);
    }

    static uint8_t eightBits(unsigned value, int depth) {
        return static_cast<uint8_t>(depth == 16 ? value >> 8 : value);
    }

    // SDL_image makes grey and alpha of a grey picture with a transparent
    // level, which SDL then reads as red and green.
    void keyGrey(uint8_t* colour, unsigned level) const {
        colour[1] = level == greyKey ? 0 : 255;
        colour[2] = 0;
    }

    spng_ihdr header;
    // For pictures of at most 8 bits a pixel: the colour of each value.
    std::vector<uint8_t> colourOf;
    bool greyKeyed = false;
    unsigned greyKey = 0;
};

// Where the pixels of an interlace pass start in a row, and their spacing
// (Adam7); pass 0 of a picture without interlacing is every pixel.
void passColumns(const spng_ihdr& header, int pass, int& first, int& step) {
    static const int firsts[7] = {0, 4, 0, 2, 0, 1, 0};
    static const int steps[7] = {8, 8, 4, 4, 2, 2, 1};
    if (header.interlace_method == 0 || pass < 0 || pass > 6) {
        first = 0;
        step = 1;
        return;
    }
    first = firsts[pass];
    step = steps[pass];
}

// The orientation of the picture's EXIF chunk (eXIf, read with the chunks
// before the pixels); 1 without one.
int orientationOf(spng_ctx* context) {
    spng_exif exif{};
    if (spng_get_exif(context, &exif) != 0) {
        return 1;
    }
    return exifOrientation(std::string_view(exif.data, exif.length));
}

}  // namespace

TextureImage decodePng(std::string_view bytes, const PictureLimits& limits) {
    const Context context(spng_ctx_new(0));
    if (!context) {
        throw PictureRefused("PNG: cannot make a decoder");
    }
    check(spng_set_image_limits(context.get(), largestSide, largestSide));
    check(spng_set_chunk_limits(context.get(), largestChunk, largestChunkCache));
    // As libpng by default: an ancillary chunk with a bad checksum is
    // dropped, a critical one refuses the picture.
    check(spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD));
    check(spng_set_png_buffer(context.get(), bytes.data(), bytes.size()));
    spng_ihdr header{};
    check(spng_get_ihdr(context.get(), &header));
    const PictureSize file{static_cast<int>(header.width), static_cast<int>(header.height)};
    refuseAboveLargest("PNG picture", file.width, file.height);
    const RowConverter converter(context.get(), header);
    check(spng_decode_image(context.get(), nullptr, 0, SPNG_FMT_PNG, SPNG_DECODE_PROGRESSIVE));
    const int orientation = orientationOf(context.get());
    size_t imageBytes = 0;
    check(spng_decoded_image_size(context.get(), SPNG_FMT_PNG, &imageBytes));
    std::vector<uint8_t> stored(imageBytes / header.height);
    std::vector<uint8_t> row(static_cast<size_t>(file.width) * 3);
    // Reduced as stored and placed upright: the fitted size is the same
    // either way up.
    TextureImageBuilder builder(file, file, fittedSize(file, limits.largestSide), orientation);
    const bool interlaced = header.interlace_method != 0;
    const uint8_t* pixels = converter.storesRgb() ? stored.data() : row.data();
    int status = 0;
    do {
        spng_row_info info{};
        check(spng_get_row_info(context.get(), &info));
        if (interlaced) {
            // The reader sets the bits of an interlaced row's packed samples
            // without clearing the others.
            std::fill(stored.begin(), stored.end(), 0);
        }
        status = spng_decode_row(context.get(), stored.data(), stored.size());
        if (status != 0 && status != SPNG_EOI) {
            check(status);
        }
        if (!converter.storesRgb()) {
            converter.convert(stored.data(), row.data(), header.width);
        }
        int first = 0;
        int step = 1;
        passColumns(header, info.pass, first, step);
        builder.addPixels(static_cast<int>(info.row_num), pixels, first, step);
    } while (status != SPNG_EOI);
    return builder.finish();
}
