/*
 * Decodes the first frame of a GIF held in memory. giflib pulls bytes through readGifBytes from a
 * GifBytes cursor, and findFirstFrame skips records up to the first image descriptor. decodeGif
 * then reads the frame's lines in their stored order, maps palette indices to RGB in a row buffer
 * as wide as the picture, and hands each row's frame span to a TextureImageBuilder. Rows above and
 * below the frame are added black. Every giflib failure becomes PictureRefused through refuse, and
 * the GifFile handle closes the file on every path, throws included.
 */
#include "picturegif.h"

#include <gif_lib.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "picturecanvas.h"

namespace {

// The cursor giflib's read callback advances: the whole file and how many bytes have been handed
// out so far. position never passes bytes.size().
struct GifBytes {
    std::string_view bytes;
    size_t position = 0;
};

// Copies up to size bytes, fewer at the end of the data; a negative size counts as 0. It returns
// the count copied, so asking for 10 bytes with 4 left copies 4 and returns 4.
int readGifBytes(GifFileType* gif, GifByteType* buffer, int size) {
    auto& source = *static_cast<GifBytes*>(gif->UserData);
    const size_t count =
        std::min(static_cast<size_t>(std::max(size, 0)), source.bytes.size() - source.position);
    std::memcpy(buffer, source.bytes.data() + source.position, count);
    source.position += count;
    return static_cast<int>(count);
}

// Deleter for GifFile. The close error is discarded because this runs during cleanup, possibly
// while a PictureRefused is already propagating.
struct GifCloser {
    void operator()(GifFileType* gif) const {
        int ignored = 0;
        DGifCloseFile(gif, &ignored);
    }
};
using GifFile = std::unique_ptr<GifFileType, GifCloser>;

// Uses giflib's text for the code, or "damaged file" when giflib has none.
[[noreturn]] void refuse(int error) {
    const char* text = GifErrorString(error);
    throw PictureRefused(std::string("GIF: ") + (text != nullptr ? text : "damaged file"));
}

// Skips extensions up to the first frame's descriptor.
void findFirstFrame(GifFileType* gif) {
    // Each pass reads one record type. An extension's blocks are read until giflib gives a null
    // block, so that the next record type is read after them.
    for (;;) {
        GifRecordType record = UNDEFINED_RECORD_TYPE;
        if (DGifGetRecordType(gif, &record) == GIF_ERROR) {
            refuse(gif->Error);
        }
        // DGifGetImageDesc fills gif->Image, which decodeGif reads next.
        if (record == IMAGE_DESC_RECORD_TYPE) {
            if (DGifGetImageDesc(gif) == GIF_ERROR) {
                refuse(gif->Error);
            }
            return;
        }
        if (record == TERMINATE_RECORD_TYPE) {
            throw PictureRefused("GIF picture without a frame");
        }
        if (record == EXTENSION_RECORD_TYPE) {
            int code = 0;
            GifByteType* block = nullptr;
            if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) {
                refuse(gif->Error);
            }
            while (block != nullptr) {
                if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) {
                    refuse(gif->Error);
                }
            }
        }
    }
}

// The frame's lines in the order they are stored: every line, or the four
// passes of an interlaced frame.
std::vector<int> storedLineOrder(int height, bool interlaced) {
    std::vector<int> order;
    order.reserve(static_cast<size_t>(height));
    if (!interlaced) {
        for (int y = 0; y < height; ++y) {
            order.push_back(y);
        }
        return order;
    }
    // For height 10 the order is 0, 8 (every 8th from 0), 4 (every 8th from 4), 2, 6 (every 4th
    // from 2), then 1, 3, 5, 7, 9 (every 2nd from 1).
    const int firsts[4] = {0, 4, 2, 1};
    const int steps[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4; ++pass) {
        for (int y = firsts[pass]; y < height; y += steps[pass]) {
            order.push_back(y);
        }
    }
    return order;
}

}  // namespace

TextureImage decodeGif(std::string_view bytes, const PictureLimits& limits) {
    GifBytes source{bytes};
    int error = 0;
    // When DGifOpen fails it returns null and sets error, so the reason is still available.
    const GifFile gif(DGifOpen(&source, readGifBytes, &error));
    if (!gif) {
        refuse(error);
    }
    findFirstFrame(gif.get());
    const GifImageDesc& frame = gif->Image;
    // The frame's local palette takes precedence over the global one.
    const ColorMapObject* colours = frame.ColorMap != nullptr ? frame.ColorMap : gif->SColorMap;
    if (colours == nullptr || colours->Colors == nullptr) {
        throw PictureRefused("GIF picture without a palette");
    }
    // A 100x50 screen with a 40-wide frame at Left 80 gives a width of 120.
    const PictureSize picture{std::max(gif->SWidth, frame.Left + frame.Width),
                              std::max(gif->SHeight, frame.Top + frame.Height)};
    if (frame.Width < 1 || frame.Height < 1) {
        throw PictureRefused("GIF picture whose first frame is empty");
    }
    // Checked before any buffer of the picture's size is allocated.
    refuseAboveLargest("GIF picture", picture.width, picture.height);
    TextureImageBuilder builder(picture, picture, fittedSize(picture, limits.largestSide));
    std::vector<uint8_t> row(static_cast<size_t>(picture.width) * 3, 0);
    builder.addBlackRows(0, frame.Top);
    std::vector<GifPixelType> line(static_cast<size_t>(frame.Width));
    // y is the frame row each stored line belongs to, so for an interlaced frame rows reach the
    // builder out of order.
    for (const int y : storedLineOrder(frame.Height, frame.Interlace)) {
        if (DGifGetLine(gif.get(), line.data(), frame.Width) == GIF_ERROR) {
            refuse(gif->Error);
        }
        for (int x = 0; x < frame.Width; ++x) {
            const int index = line[static_cast<size_t>(x)];
            uint8_t* pixel = row.data() + static_cast<size_t>(frame.Left + x) * 3;
            // An index at or past ColorCount would read past the palette, so it is drawn black, as
            // index 0 is.
            if (index == 0 || index >= colours->ColorCount) {
                pixel[0] = pixel[1] = pixel[2] = 0;
            } else {
                pixel[0] = colours->Colors[index].Red;
                pixel[1] = colours->Colors[index].Green;
                pixel[2] = colours->Colors[index].Blue;
            }
        }
        // Only columns Left to Left+Width of the row are passed, placed at picture row Top+y.
        builder.addRowPart(frame.Top + y, row.data(), frame.Left, frame.Left + frame.Width);
    }
    builder.addBlackRows(frame.Top + frame.Height, picture.height);
    return builder.finish();
}
