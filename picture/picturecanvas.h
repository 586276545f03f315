// picturecanvas: the rows of a decoded picture made into a TextureImage,
// reduced to the used size by a box filter as they come, and placed in the
// top-left corner of a black power-of-two image.
//
// Each used pixel is the rounded mean of the block of decoded pixels that
// maps onto it (block edges at whole pixels, so blocks of a non-integer
// ratio differ by one pixel). Rows may come in any order (interlaced
// pictures send theirs in passes); a used row is written out, and its sums
// freed, as soon as every pixel of its block has come, so a picture whose
// rows come in order holds the sums of one or two used rows at a time.
// A used row whose pixels never all came is written as if the missing ones
// were black.
#pragma once

#include <cstdint>
#include <vector>

#include "picturevalues.h"

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The size the picture is shown at: its own when its power-of-two sides are
// within largestSide, else the largest size, aspect kept (rounded, at least
// one pixel), whose power-of-two sides are.
PictureSize fittedSize(PictureSize picture, int largestSide);

// The power-of-two image of a picture of size `file` shown at `used`, all
// black: for a decoder that writes the used part's rows in place.
TextureImage blackTextureImage(PictureSize file, PictureSize used);

class TextureImageBuilder {
public:
    // file: the picture's size in its file; decoded: the size of the rows
    // that come (smaller than file for a decoder that scales), at least
    // used on both sides; used: the size shown.
    TextureImageBuilder(PictureSize file, PictureSize decoded, PictureSize used);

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
    // Adds the pixels first to end - 1 of a row, all to the same used row.
    void sumRun(uint64_t* rowSums, const uint8_t* rgb, int first, int end);
    int usedRowOf(int decodedRow) const;
    // The sums of a used row, made (zero) when its first pixel comes.
    uint64_t* sumsOf(int usedRow);
    // Counts pixels of a used row as come; writes the row out once all have.
    void count(int usedRow, int64_t pixels);
    void writeUsedRow(int usedRow);

    PictureSize decoded;
    PictureSize used;
    TextureImage image;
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
};
