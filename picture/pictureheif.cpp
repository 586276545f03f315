/*
 * Recognises HEIF and AVIF files by the brands in their leading ftyp box and decodes either one
 * through libheif. decode runs fixed steps: it starts libheif, reads the bytes into a context
 * without copying them, takes the primary image after checking both of its sizes against the pixel
 * budget, decodes it to interleaved 8-bit RGB, and feeds each row to a TextureImageBuilder. Each
 * libheif object is held by a unique_ptr with its matching release call, so an early throw frees
 * whatever was allocated. isHeif defers to isAvif, so a file naming brands of both kinds counts as
 * AVIF.
 */
#include "pictureheif.h"

#include <libheif/heif.h>

#include <algorithm>
#include <array>
#include <memory>
#include <string>

#include "picturecanvas.h"

namespace {

using namespace std::string_view_literals;

// isHeif rejects any file that also names one of these.
const std::array avifBrands = {"avif"sv, "avis"sv};
const std::array heifBrands = {"heic"sv, "heix"sv, "hevc"sv, "hevx"sv, "heim"sv, "heis"sv,
                               "hevm"sv, "hevs"sv, "mif1"sv, "msf1"sv, "mif2"sv};

// Whether the file starts with an ftyp box whose major or compatible
// brands include one of `brands`.
template <size_t count>
bool hasBrand(std::string_view bytes, const std::array<std::string_view, count>& brands) {
    // The first 16 bytes hold the box size, "ftyp", the major brand and the minor version.
    if (bytes.size() < 16 || bytes.substr(4, 4) != "ftyp") {
        return false;
    }
    // The box size is the big-endian word at 0. Brands are looked for only within both the box and
    // the file: a box size of 24 in a 100-byte file allows the major brand at 8 and compatible
    // brands at 16 and 20. A size below 12 leaves no brand in range.
    size_t boxSize = 0;
    for (size_t i = 0; i < 4; ++i) {
        boxSize = boxSize << 8 | static_cast<uint8_t>(bytes[i]);
    }
    const size_t end = std::min(boxSize, bytes.size());
    const auto brandAt = [&](size_t at) {
        return at + 4 <= end &&
               std::find(brands.begin(), brands.end(), bytes.substr(at, 4)) != brands.end();
    };
    // The major brand at 8, the minor version at 12, compatible brands from 16.
    if (brandAt(8)) {
        return true;
    }
    for (size_t at = 16; at + 4 <= end; at += 4) {
        if (brandAt(at)) {
            return true;
        }
    }
    return false;
}

// libheif's decoders are plugins in its later versions, found and loaded
// once for the whole program.
void startLibheif() {
    // The local static's initializer runs exactly once, even when several threads arrive here
    // first together, so heif_init is called once.
    static const bool started = [] {
        heif_init(nullptr);
        return true;
    }();
    (void)started;
}

struct ContextDeleter {
    void operator()(heif_context* context) const { heif_context_free(context); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* handle) const { heif_image_handle_release(handle); }
};
struct ImageDeleter {
    void operator()(heif_image* image) const { heif_image_release(image); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* options) const { heif_decoding_options_free(options); }
};

// A refusal reads, for example, "HEIF: " followed by libheif's message.
void refuseOnError(const heif_error& error, const std::string& kind) {
    if (error.code != heif_error_Ok) {
        throw PictureRefused(kind + ": " + error.message);
    }
}

// The primary image, within the budget both as shown and as stored. The
// size shown is checked first, so a refusal names the picture's own size
// whatever padding an encoder gave the stored one.
std::unique_ptr<heif_image_handle, HandleDeleter> primaryImage(heif_context* context,
                                                               const PictureLimits& limits,
                                                               const std::string& kind) {
    heif_image_handle* handle = nullptr;
    refuseOnError(heif_context_get_primary_image_handle(context, &handle), kind);
    // Owned before the checks, so a refusal still releases the handle.
    std::unique_ptr<heif_image_handle, HandleDeleter> primary(handle);
    const std::string what = kind + " picture";
    refuseAboveBudget(limits.pixelBudget, what, heif_image_handle_get_width(handle),
                      heif_image_handle_get_height(handle));
    refuseAboveBudget(limits.pixelBudget, what, heif_image_handle_get_ispe_width(handle),
                      heif_image_handle_get_ispe_height(handle));
    return primary;
}

TextureImage decode(std::string_view bytes, const PictureLimits& limits, const std::string& kind) {
    startLibheif();
    // Declared before the handle and the image, so it is freed after them.
    const std::unique_ptr<heif_context, ContextDeleter> context(heif_context_alloc());
    if (!context) {
        throw PictureRefused(kind + ": not enough memory");
    }
    // Pictures are decoded side by side on the program's own workers.
    heif_context_set_max_decoding_threads(context.get(), 0);
    // Without a copy, libheif reads from bytes directly, so bytes must outlive the context. The
    // context is freed before this function returns.
    refuseOnError(heif_context_read_from_memory_without_copy(context.get(), bytes.data(),
                                                             bytes.size(), nullptr),
                  kind);
    const auto handle = primaryImage(context.get(), limits, kind);
    const std::unique_ptr<heif_decoding_options, OptionsDeleter> options(
        heif_decoding_options_alloc());
    // High bit depths come out as 8 bits a channel, which matches the 3 bytes a pixel the rows are
    // read with below.
    options->convert_hdr_to_8bit = 1;
    heif_image* decoded = nullptr;
    refuseOnError(heif_decode_image(handle.get(), &decoded, heif_colorspace_RGB,
                                    heif_chroma_interleaved_RGB, options.get()),
                  kind);
    const std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    const PictureSize size{heif_image_get_width(decoded, heif_channel_interleaved),
                           heif_image_get_height(decoded, heif_channel_interleaved)};
    int stride = 0;
    const uint8_t* pixels =
        heif_image_get_plane_readonly(decoded, heif_channel_interleaved, &stride);
    // Rows are read stride bytes apart, each with width pixels of 3 bytes, so a 100-pixel-wide
    // image needs a stride of at least 300.
    if (pixels == nullptr || size.width < 1 || size.height < 1 || stride < size.width * 3) {
        throw PictureRefused(kind + " picture without pixels");
    }
    TextureImageBuilder builder(size, size, fittedSize(size, limits.largestSide));
    for (int y = 0; y < size.height; ++y) {
        // Each row is taken at y times stride. The builder reduces rows as they arrive, from the
        // decoded size to the fitted one.
        builder.addRow(y, pixels + static_cast<size_t>(y) * static_cast<size_t>(stride));
    }
    return builder.finish();
}

}  // namespace

bool isHeif(std::string_view bytes) {
    return hasBrand(bytes, heifBrands) && !isAvif(bytes);
}

bool isAvif(std::string_view bytes) {
    return hasBrand(bytes, avifBrands);
}

TextureImage decodeHeif(std::string_view bytes, const PictureLimits& limits) {
    return decode(bytes, limits, "HEIF");
}

TextureImage decodeAvif(std::string_view bytes, const PictureLimits& limits) {
    return decode(bytes, limits, "AVIF");
}
