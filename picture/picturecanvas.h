// picturecanvas: the rows of a decoded picture made into a TextureImage,
// reduced to the used size by a box filter as they come, and placed in the
// top-left corner of a black power-of-two image.
//
// Each used pixel is the rounded mean of the block of decoded pixels that
// maps onto it (block edges at whole pixels, so blocks of a non-integer
// ratio differ by one pixel). Rows may come in any order (interlaced
// pictures send theirs in passes); a used row is written out, and its sums
// freed, as soon as every pixel of its block has come, so a picture whose
// rows come in order holds the sums of one or two used rows at a time (and
// the column sums of one decoded row).
// A used row whose pixels never all came is written as if the missing ones
// were black. Given an EXIF orientation, the used pixels are written where
// they are seen upright (see pictureplacement), in an image of the
// upright sides.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "pictureplacement.h"
#include "picturevalues.h"

// The size the picture is shown at: its own when its power-of-two sides are
// within largestSide, else the largest size, aspect kept (rounded, at least
// one pixel), whose power-of-two sides are.
PictureSize fittedSize(PictureSize picture, int largestSide);

class TextureImageBuilder {
public:
    // file: the picture's size in its file; decoded: the size of the rows
    // that come (smaller than file for a decoder that scales), at least
    // used on both sides; used: the size shown; all three as stored.
    // orientation: the picture's EXIF orientation (1 to 8; other values
    // count as 1).
    TextureImageBuilder(PictureSize file, PictureSize decoded, PictureSize used,
                        int orientation = 1);

    // Row y of the decoded picture: decoded.width pixels of red, green, blue.
    void addRow(int y, const uint8_t* rgb);
    // Only the pixels firstColumn, firstColumn + columnStep, ... of row y,
    // read at those places of rgb (a whole row's width).
    void addPixels(int y, const uint8_t* rgb, int firstColumn, int columnStep);
    // Only the pixels firstColumn to endColumn - 1 of row y; the others of
    // the row are black.
    void addRowPart(int y, const uint8_t* rgb, int firstColumn, int endColumn);
    // Rows first to end - 1, all black, without going through their pixels.
    void addBlackRows(int first, int end);

    TextureImage finish();

private:
    struct Columns {
        int first, end, step;
    };
    // Adds the pixels of row y at the columns; wholeRow: the row's other
    // pixels are black.
    void add(int y, const uint8_t* rgb, Columns columns, bool wholeRow);
    // Adds the pixels first to end - 1 of a row of a used row to the column
    // sums, closing the open row first when it is another.
    void addRun(int usedRow, const uint8_t* rgb, int first, int end);
    // Adds the column sums, block by block, to the open row's sums and
    // clears them.
    void closeOpenRow();
    int usedRowOf(int decodedRow) const;
    // The sums of a used row, made (zero) when its first pixel comes.
    uint64_t* sumsOf(int usedRow);
    // Counts pixels of a used row as come; writes the row out once all have.
    void count(int usedRow, int64_t pixels);
    void writeUsedRow(int usedRow);
    // Copies the pixels of row y of a picture that comes at the size shown.
    void place(int y, const uint8_t* rgb, Columns columns, bool wholeRow);
    // How far apart the pixels of a used row are written.
    ptrdiff_t columnStep() const;
    // Counts pixels of a used row as written; writes its band out once all
    // of the band's have been.
    void countBand(int usedRow, int64_t pixels);
    // Where a used row's pixels are written: in place, or, when its pixels
    // turn onto a column of the image, in its band.
    uint8_t* usedRowOut(int usedRow);
    // Writes a band's rows into the image and frees it.
    void writeBand(int band);

    PictureSize decoded;
    PictureSize used;
    TextureImage image;
    PixelPlacement placement;
    // Per decoded column, the used column its pixels go to.
    std::vector<int> usedColumnOf;
    // Per used column, the first decoded column that goes to it; one more
    // entry, the decoded width, closes the last.
    std::vector<int> columnStart;
    // Per used row: the sums of its pixels (red, green, blue), empty until
    // its first pixel comes and again once it is written out; and how many
    // of its decoded pixels are still to come.
    std::vector<std::vector<uint64_t>> sums;
    std::vector<int64_t> pixelsToCome;
    // Rows given a run at a time (as most decoders give them) are first
    // summed column by column, per decoded column (red, green, blue), for
    // one used row at a time, the open one (-1 for none): adding rows so
    // takes a fraction of the work of adding each pixel to its block, the
    // more so in sums of 16 bits. At most mostRunsSummed runs before the
    // open row is closed, so that no column sum overflows.
    static constexpr int64_t mostRunsSummed = UINT16_MAX / 255;
    std::vector<uint16_t> columnSums;
    int openRow = -1;
    int64_t openRowRuns = 0;
    // A picture whose used rows turn onto the image's columns writes them a
    // band of bandRows rows at a time, so that each part of the image is
    // written once for the band, not once for each row: per band, its
    // rows' pixels (empty until its first pixel is written and again once
    // the band is written out), and how many of them are still to come.
    static constexpr int bandRows = 64;
    std::vector<std::vector<uint8_t>> bands;
    std::vector<int64_t> bandPixelsToCome;
};
