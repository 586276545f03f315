/*
 * Turns decoded rows into a TextureImage. When the decoded and used sizes match, place copies each
 * pixel straight to its upright spot. Otherwise add sends rows to per-used-row sums: runs go
 * through the open row's 16-bit column sums, and stepped pixels go directly. count tracks what is
 * still to come, and writeUsedRow turns the sums into rounded means. When used rows land on image
 * columns, pixels are held column by column in bands that writeBand copies out once full. finish
 * flushes unfinished rows, then bands.
 */
#include "picturecanvas.h"

#include <algorithm>
#include <cstring>

namespace {

// The first of the `from` places that maps onto place `to` of `into`:
// place p maps onto floor(p * into / from).
int firstPlaceOf(int to, int from, int into) {
    // Gives ceil(to * from / into). With decoded width 5 and used width 2, places 0, 1 and 2 give
    // 0, 3 and 5, so decoded columns 0 to 2 form block 0 and 3 to 4 form block 1.
    return static_cast<int>((static_cast<int64_t>(to) * from + into - 1) / into);
}

// (sum + count / 2) / count, without the slow integer division: the mean is
// at most 255, so its product with the reciprocal is off by at most one,
// which the exact check mends.
uint8_t roundedMean(uint64_t sum, uint64_t count, double reciprocal) {
    const uint64_t rounded = sum + count / 2;
    // Example: sum 10 over count 3 gives rounded 11; 11 times one third is 3.67, which truncates
    // to 3, and neither check moves it.
    uint64_t mean = static_cast<uint64_t>(static_cast<double>(rounded) * reciprocal);
    if (mean * count > rounded) {
        --mean;
    } else if ((mean + 1) * count <= rounded) {
        ++mean;
    }
    return static_cast<uint8_t>(mean);
}

// The widest texture any picture gets, whatever GL allows.
const int widestTexture = 8192;

}  // namespace

int largestTextureSide(int windowWidth, int windowHeight, int glMaxTextureSize) {
    // A 1920 by 1080 window with a GL maximum of 16384 gets 2048; with a maximum of 1000 the
    // doubling stops at 512.
    const int limit = std::clamp(glMaxTextureSize, 1, widestTexture);
    const int wanted = std::max({windowWidth, windowHeight, 1});
    int side = 1;
    while (side < wanted && side * 2 <= limit) {
        side *= 2;
    }
    return side;
}

PictureSize fittedSize(PictureSize picture, int largestSide) {
    largestSide = std::max(largestSide, 1);
    if (picture.width <= largestSide && picture.height <= largestSide) {
        return picture;
    }
    // The longer side becomes largestSide; the other keeps the proportion.
    const auto scaled = [&](int side, int longer) {
        // Half-up rounding of side * largestSide / longer: 4000 by 3000 with largestSide 2048
        // gives 2048 by 1536, and a very thin picture still keeps one pixel.
        const int64_t rounded =
            (static_cast<int64_t>(side) * largestSide * 2 + longer) / (2 * longer);
        return static_cast<int>(std::max<int64_t>(rounded, 1));
    };
    if (picture.width >= picture.height) {
        return {largestSide, scaled(picture.height, picture.width)};
    }
    return {scaled(picture.width, picture.height), largestSide};
}

// placement reads image.width, so it relies on image being declared, and so initialised, before
// it.
TextureImageBuilder::TextureImageBuilder(PictureSize file, PictureSize decoded, PictureSize used,
                                         int orientation)
    : decoded(decoded),
      used(used),
      image(blackUprightImage(file, used, orientation)),
      placement(uprightPlacement(used, orientation, image.width)) {
    // Used rows that turn onto the image's columns are written a band at a
    // time.
    if (placement.perColumn != 3 && placement.perColumn != -3) {
        // The last band may be shorter: 100 used rows give bands of 64 and 36 rows, each waiting
        // for its rows times used.width pixels.
        const int bandCount = (used.height + bandRows - 1) / bandRows;
        bands.resize(static_cast<size_t>(bandCount));
        for (int band = 0; band < bandCount; ++band) {
            const int rows = std::min(bandRows, used.height - band * bandRows);
            bandPixelsToCome.push_back(int64_t{rows} * used.width);
        }
    }
    // At equal sizes no sums or column tables are made; add then sees usedColumnOf empty and
    // copies pixels through place.
    if (decoded.width == used.width && decoded.height == used.height) {
        return;
    }
    usedColumnOf.resize(static_cast<size_t>(decoded.width));
    for (int x = 0; x < decoded.width; ++x) {
        usedColumnOf[static_cast<size_t>(x)] =
            static_cast<int>(static_cast<int64_t>(x) * used.width / decoded.width);
    }
    columnStart.resize(static_cast<size_t>(used.width) + 1);
    for (int column = 0; column <= used.width; ++column) {
        columnStart[static_cast<size_t>(column)] = firstPlaceOf(column, decoded.width, used.width);
    }
    sums.resize(static_cast<size_t>(used.height));
    pixelsToCome.resize(static_cast<size_t>(used.height));
    for (int row = 0; row < used.height; ++row) {
        // Each used row waits for its block of decoded rows times the decoded width: decoded
        // height 5 onto used height 2 gives blocks of 3 and 2 rows.
        const int rows = firstPlaceOf(row + 1, decoded.height, used.height) -
                         firstPlaceOf(row, decoded.height, used.height);
        pixelsToCome[static_cast<size_t>(row)] = static_cast<int64_t>(rows) * decoded.width;
    }
}

void TextureImageBuilder::addRow(int y, const uint8_t* rgb) {
    add(y, rgb, {0, decoded.width, 1}, true);
}

void TextureImageBuilder::addPixels(int y, const uint8_t* rgb, int firstColumn, int columnStep) {
    add(y, rgb, {firstColumn, decoded.width, columnStep}, false);
}

void TextureImageBuilder::addRowPart(int y, const uint8_t* rgb, int firstColumn, int endColumn) {
    add(y, rgb, {firstColumn, endColumn, 1}, true);
}

void TextureImageBuilder::add(int y, const uint8_t* rgb, Columns columns, bool wholeRow) {
    const int end = std::min(columns.end, decoded.width);
    // end is clamped first. A row outside the picture, a negative first column or a step below one
    // is ignored.
    if (y < 0 || y >= decoded.height || columns.first < 0 || columns.step < 1) {
        return;
    }
    if (usedColumnOf.empty()) {
        place(y, rgb, {columns.first, end, columns.step}, wholeRow);
        return;
    }
    const int usedRow = usedRowOf(y);
    if (columns.step == 1) {
        addRun(usedRow, rgb, columns.first, end);
        // A whole row counts every decoded pixel, since its absent ones are black and add nothing.
        // count runs after addRun so a row written out already holds this run.
        count(usedRow, wholeRow ? decoded.width : end - columns.first);
        return;
    }
    uint64_t* rowSums = sumsOf(usedRow);
    int64_t added = 0;
    for (int x = columns.first; x < end; x += columns.step, ++added) {
        uint64_t* sum = rowSums + static_cast<size_t>(usedColumnOf[static_cast<size_t>(x)]) * 3;
        const uint8_t* pixel = rgb + static_cast<size_t>(x) * 3;
        sum[0] += pixel[0];
        sum[1] += pixel[1];
        sum[2] += pixel[2];
    }
    count(usedRow, wholeRow ? decoded.width : added);
}

void TextureImageBuilder::place(int y, const uint8_t* rgb, Columns columns, bool wholeRow) {
    uint8_t* out = usedRowOut(y);
    const ptrdiff_t step = columnStep();
    // One memcpy when the source pixels and their places are both adjacent; otherwise pixel by
    // pixel, step bytes apart.
    if (columns.step == 1 && step == 3 && columns.first < columns.end) {
        std::memcpy(out + static_cast<size_t>(columns.first) * 3,
                    rgb + static_cast<size_t>(columns.first) * 3,
                    static_cast<size_t>(columns.end - columns.first) * 3);
    } else {
        for (int x = columns.first; x < columns.end; x += columns.step) {
            std::memcpy(out + x * step, rgb + static_cast<size_t>(x) * 3, 3);
        }
    }
    if (!bands.empty()) {
        // given is ceil((end - first) / step), the pixels just copied; a whole row counts as
        // used.width, and first past end counts as none.
        const int64_t given = (columns.end - columns.first + columns.step - 1) / columns.step;
        countBand(y, wholeRow ? used.width : std::max<int64_t>(given, 0));
    }
}

void TextureImageBuilder::addRun(int usedRow, const uint8_t* rgb, int first, int end) {
    if (first >= end) {
        return;
    }
    // Column sums hold one used row at a time, so a run of another row flushes them first. So does
    // a run after 257 others, because 257 runs of at most 255 make 65535, the most a 16-bit sum
    // holds.
    if (openRow != usedRow || openRowRuns == mostRunsSummed) {
        closeOpenRow();
        openRow = usedRow;
        sumsOf(usedRow);
    }
    if (columnSums.empty()) {
        columnSums.assign(static_cast<size_t>(decoded.width) * 3, 0);
    }
    // Byte by byte onto the column sums, in chunks of a fixed size copied
    // apart first, so that the compiler adds each chunk with a few vector
    // instructions (the bytes might otherwise overlap the sums); the row's
    // blocks are summed once per used row.
    uint16_t* to = columnSums.data() + static_cast<size_t>(first) * 3;
    const uint8_t* from = rgb + static_cast<size_t>(first) * 3;
    const size_t bytes = static_cast<size_t>(end - first) * 3;
    constexpr size_t chunkBytes = 32;
    size_t at = 0;
    for (; at + chunkBytes <= bytes; at += chunkBytes) {
        uint8_t chunk[chunkBytes];
        std::memcpy(chunk, from + at, chunkBytes);
        for (size_t i = 0; i < chunkBytes; ++i) {
            to[at + i] += chunk[i];
        }
    }
    for (; at < bytes; ++at) {
        to[at] += from[at];
    }
    ++openRowRuns;
}

void TextureImageBuilder::closeOpenRow() {
    if (openRow < 0) {
        return;
    }
    uint64_t* rowSums = sums[static_cast<size_t>(openRow)].data();
    // Used column by used column, each block's column sums added in a tight
    // loop.
    const uint16_t* columnSum = columnSums.data();
    // columnSum walks on from block to block without resetting, which works because columnStart[0]
    // is 0 and the blocks adjoin.
    for (int column = 0; column < used.width; ++column) {
        const uint16_t* blockEnd =
            columnSums.data() +
            static_cast<size_t>(columnStart[static_cast<size_t>(column) + 1]) * 3;
        uint64_t red = 0, green = 0, blue = 0;
        for (; columnSum < blockEnd; columnSum += 3) {
            red += columnSum[0];
            green += columnSum[1];
            blue += columnSum[2];
        }
        uint64_t* sum = rowSums + static_cast<size_t>(column) * 3;
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
    }
    std::fill(columnSums.begin(), columnSums.end(), 0);
    openRow = -1;
    openRowRuns = 0;
}

void TextureImageBuilder::addBlackRows(int first, int end) {
    if (usedColumnOf.empty()) {
        // The image starts black.
        return;
    }
    // Making the sums, though nothing is added, keeps writeUsedRow from skipping the row, so it is
    // still written and counted towards its band once its block is complete.
    for (int y = std::max(first, 0); y < std::min(end, decoded.height); ++y) {
        const int usedRow = usedRowOf(y);
        sumsOf(usedRow);
        count(usedRow, decoded.width);
    }
}

int TextureImageBuilder::usedRowOf(int y) const {
    return static_cast<int>(static_cast<int64_t>(y) * used.height / decoded.height);
}

uint64_t* TextureImageBuilder::sumsOf(int usedRow) {
    std::vector<uint64_t>& rowSums = sums[static_cast<size_t>(usedRow)];
    if (rowSums.empty()) {
        rowSums.assign(static_cast<size_t>(used.width) * 3, 0);
    }
    return rowSums.data();
}

void TextureImageBuilder::count(int usedRow, int64_t pixels) {
    int64_t& toCome = pixelsToCome[static_cast<size_t>(usedRow)];
    toCome -= pixels;
    if (toCome <= 0) {
        writeUsedRow(usedRow);
    }
}

void TextureImageBuilder::writeUsedRow(int usedRow) {
    if (openRow == usedRow) {
        // The open row's column sums must reach its sums before the means are taken.
        closeOpenRow();
    }
    std::vector<uint64_t>& rowSums = sums[static_cast<size_t>(usedRow)];
    if (rowSums.empty()) {
        // A row none of whose pixels came has no sums and stays black where it lies.
        return;
    }
    const uint64_t rows =
        static_cast<uint64_t>(firstPlaceOf(usedRow + 1, decoded.height, used.height) -
                              firstPlaceOf(usedRow, decoded.height, used.height));
    uint8_t* out = usedRowOut(usedRow);
    const ptrdiff_t step = columnStep();
    for (int column = 0; column < used.width; ++column, out += step) {
        const uint64_t columns =
            static_cast<uint64_t>(columnStart[static_cast<size_t>(column) + 1] -
                                  columnStart[static_cast<size_t>(column)]);
        const uint64_t count = rows * columns;
        // Absent pixels count as black because the mean divides by the whole block: 3 rows by 2
        // columns always divide by 6.
        const double reciprocal = 1.0 / static_cast<double>(count);
        for (int channel = 0; channel < 3; ++channel) {
            const size_t at = static_cast<size_t>(column) * 3 + static_cast<size_t>(channel);
            out[channel] = roundedMean(rowSums[at], count, reciprocal);
        }
    }
    // Swapping with an empty vector releases the memory, which clear would keep.
    std::vector<uint64_t>().swap(rowSums);
    if (!bands.empty()) {
        countBand(usedRow, used.width);
    }
}

ptrdiff_t TextureImageBuilder::columnStep() const {
    // In a band each used column holds bandRows pixels, so neighbours in a used row are bandRows *
    // 3 bytes apart.
    return bands.empty() ? placement.perColumn : ptrdiff_t{bandRows} * 3;
}

void TextureImageBuilder::countBand(int usedRow, int64_t pixels) {
    const int band = usedRow / bandRows;
    int64_t& toCome = bandPixelsToCome[static_cast<size_t>(band)];
    toCome -= pixels;
    if (toCome <= 0) {
        writeBand(band);
    }
}

uint8_t* TextureImageBuilder::usedRowOut(int usedRow) {
    if (bands.empty()) {
        return image.rgb.data() + placement.at(0, usedRow);
    }
    const int band = usedRow / bandRows;
    std::vector<uint8_t>& pixels = bands[static_cast<size_t>(band)];
    if (pixels.empty()) {
        // Black for rows that never come.
        pixels.assign(static_cast<size_t>(bandRows) * used.width * 3, 0);
    }
    // A band holds its pixels column by column, each column's in the order
    // they lie in the image.
    const int rows = std::min(bandRows, used.height - band * bandRows);
    const int inBand = usedRow - band * bandRows;
    // With reversed rows the slot counts back within the band's own row count, so a shorter last
    // band still starts at slot 0.
    const int slot = placement.perRow < 0 ? rows - 1 - inBand : inBand;
    return pixels.data() + static_cast<size_t>(slot) * 3;
}

void TextureImageBuilder::writeBand(int band) {
    std::vector<uint8_t>& pixels = bands[static_cast<size_t>(band)];
    if (pixels.empty()) {
        return;
    }
    const int firstRow = band * bandRows;
    const int rows = std::min(bandRows, used.height - firstRow);
    // Where the column's pixel that lies first in the image goes.
    const int firstInImage = placement.perRow < 0 ? firstRow + rows - 1 : firstRow;
    for (int column = 0; column < used.width; ++column) {
        // One memcpy of rows * 3 bytes writes a column's rows at once, starting from the one that
        // lies first in the image.
        std::memcpy(image.rgb.data() + placement.at(column, firstInImage),
                    pixels.data() + static_cast<size_t>(column) * bandRows * 3,
                    static_cast<size_t>(rows) * 3);
    }
    std::vector<uint8_t>().swap(pixels);
}

TextureImage TextureImageBuilder::finish() {
    // Rows are flushed before bands because writing a row fills its band; rows already written or
    // never begun return at once. The image is moved out, so this is the last call.
    for (int row = 0; row < static_cast<int>(sums.size()); ++row) {
        writeUsedRow(row);
    }
    for (int band = 0; band < static_cast<int>(bands.size()); ++band) {
        writeBand(band);
    }
    return std::move(image);
}
