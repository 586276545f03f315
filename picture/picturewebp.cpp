/*
 * Decodes the first frame of a WebP file. The demuxer is opened over the caller's bytes and the
 * EXIF orientation is read, then decodeCanvas takes one of two paths. A lossy frame covering the
 * whole canvas is decoded already scaled to the fitted size. Any other frame is decoded at full
 * size within the pixel budget and placed on a canvas-wide row buffer, with zero bytes around it.
 * Either way the rows go to TextureImageBuilder, which also takes the orientation.
 */
#include "picturewebp.h"

#include <webp/decode.h>
#include <webp/demux.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picturecanvas.h"
#include "pictureorientation.h"

namespace {

// Lets unique_ptr free the demuxer on every exit, including throws.
struct DemuxerDeleter {
    void operator()(WebPDemuxer* demuxer) const { WebPDemuxDelete(demuxer); }
};

std::string whyNotDecoded(VP8StatusCode status) {
    switch (status) {
        case VP8_STATUS_OUT_OF_MEMORY:
            return "not enough memory";
        case VP8_STATUS_UNSUPPORTED_FEATURE:
            return "a feature this decoder does not know";
        case VP8_STATUS_NOT_ENOUGH_DATA:
            return "the data ends too early";
        default:
            return "damaged data (status " + std::to_string(status) + ")";
    }
}

// A frame decoded to red, green and blue; libwebp owns the pixels.
class DecodedFrame {
public:
    // config is held by reference, so the decoded buffer lives in the caller's config; that config
    // must outlive this object, which frees its output. MODE_RGB gives 3 bytes a pixel, which the
    // row copies below rely on.
    DecodedFrame(const WebPData& frame, WebPDecoderConfig& config) : config(config) {
        config.output.colorspace = MODE_RGB;
        const VP8StatusCode status = WebPDecode(frame.bytes, frame.size, &config);
        if (status != VP8_STATUS_OK) {
            throw PictureRefused("WebP: " + whyNotDecoded(status));
        }
    }
    DecodedFrame(const DecodedFrame&) = delete;
    DecodedFrame& operator=(const DecodedFrame&) = delete;
    ~DecodedFrame() { WebPFreeDecBuffer(&config.output); }

    const uint8_t* row(int y) const {
        const WebPRGBABuffer& pixels = config.output.u.RGBA;
        // Both factors are widened to size_t before multiplying, so a large row index times the
        // stride cannot overflow int.
        return pixels.rgba + static_cast<size_t>(y) * static_cast<size_t>(pixels.stride);
    }

private:
    WebPDecoderConfig& config;
};

// The orientation of the file's EXIF chunk; 1 without one.
int orientationOf(const WebPDemuxer* demuxer) {
    WebPChunkIterator chunk{};
    int orientation = 1;
    // Index 1 asks for the first EXIF chunk; the iterator is released whether or not one was
    // found.
    if (WebPDemuxGetChunk(demuxer, "EXIF", 1, &chunk)) {
        orientation = exifOrientation(
            std::string_view(reinterpret_cast<const char*>(chunk.chunk.bytes), chunk.chunk.size));
    }
    WebPDemuxReleaseChunkIterator(&chunk);
    return orientation;
}

// The first frame on its canvas, reduced to the size shown as stored (the
// fitted size is the same either way up) and placed upright.
TextureImage decodeCanvas(const WebPDemuxer* demuxer, int orientation,
                          const PictureLimits& limits) {
    const PictureSize canvas{static_cast<int>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_WIDTH)),
                             static_cast<int>(WebPDemuxGetI(demuxer, WEBP_FF_CANVAS_HEIGHT))};
    // Refused before any frame is fetched or decoded, so an oversized header allocates nothing.
    refuseAboveLargest("WebP picture", canvas.width, canvas.height);
    WebPIterator frame{};
    if (!WebPDemuxGetFrame(demuxer, 1, &frame)) {
        throw PictureRefused("WebP picture without a frame");
    }
    // Releases the frame iterator on every exit, including the throws below.
    const std::unique_ptr<WebPIterator, void (*)(WebPIterator*)> release(&frame,
                                                                         WebPDemuxReleaseIterator);
    WebPDecoderConfig config;
    if (!WebPInitDecoderConfig(&config) ||
        WebPGetFeatures(frame.fragment.bytes, frame.fragment.size, &config.input) !=
            VP8_STATUS_OK) {
        throw PictureRefused("WebP: damaged frame");
    }
    // The frame's pixels are copied into the canvas by its own size.
    const bool frameFits = config.input.width == frame.width &&
                           config.input.height == frame.height &&
                           frame.x_offset + frame.width <= canvas.width &&
                           frame.y_offset + frame.height <= canvas.height;
    if (!frameFits) {
        throw PictureRefused("WebP: frame outside its canvas");
    }
    const PictureSize used = fittedSize(canvas, limits.largestSide);
    const bool wholeCanvas = frame.x_offset == 0 && frame.y_offset == 0 &&
                             frame.width == canvas.width && frame.height == canvas.height;
    // Format 1 is lossy; lossless and mixed frames take the full-size path.
    const bool lossy = config.input.format == 1;
    // Only here does libwebp scale while decoding, so the buffer is at most the used size and no
    // budget check is needed.
    if (wholeCanvas && lossy) {
        if (used.width != canvas.width || used.height != canvas.height) {
            config.options.use_scaling = 1;
            config.options.scaled_width = used.width;
            config.options.scaled_height = used.height;
        }
        const DecodedFrame decoded(frame.fragment, config);
        TextureImageBuilder builder(canvas, used, used, orientation);
        for (int y = 0; y < used.height; ++y) {
            builder.addRow(y, decoded.row(y));
        }
        return builder.finish();
    }
    // This path decodes the frame at full size, so its own sides are checked against the budget;
    // the canvas may be larger.
    refuseAboveBudget(limits.pixelBudget, lossy ? "WebP frame" : "lossless WebP picture",
                      frame.width, frame.height);
    const DecodedFrame decoded(frame.fragment, config);
    TextureImageBuilder builder(canvas, canvas, used, orientation);
    // Only the frame's columns are overwritten on each row, so the bytes outside them stay 0 for
    // every row.
    std::vector<uint8_t> row(static_cast<size_t>(canvas.width) * 3, 0);
    builder.addBlackRows(0, frame.y_offset);
    for (int y = 0; y < frame.height; ++y) {
        // The fit check above keeps this copy inside the row: with a canvas 100 wide, a frame at x
        // 60 and 50 wide would end at 110 and was refused.
        std::memcpy(row.data() + static_cast<size_t>(frame.x_offset) * 3, decoded.row(y),
                    static_cast<size_t>(frame.width) * 3);
        builder.addRowPart(frame.y_offset + y, row.data(), frame.x_offset,
                           frame.x_offset + frame.width);
    }
    builder.addBlackRows(frame.y_offset + frame.height, canvas.height);
    return builder.finish();
}

}  // namespace

TextureImage decodeWebp(std::string_view bytes, const PictureLimits& limits) {
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()};
    // WebPData points into the caller's bytes without copying; the demuxer is destroyed on return,
    // before those bytes can go away.
    const std::unique_ptr<WebPDemuxer, DemuxerDeleter> demuxer(WebPDemux(&data));
    if (!demuxer) {
        throw PictureRefused("WebP: damaged file");
    }
    return decodeCanvas(demuxer.get(), orientationOf(demuxer.get()), limits);
}
