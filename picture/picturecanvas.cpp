#include "picturecanvas.h"

#include <algorithm>
#include <cstring>

namespace {

int powerOfTwoAtLeast(int n) {
    int power = 1;
    while (power < n && power < (1 << 30)) {
        power *= 2;
    }
    return power;
}

// The first of the `from` places that maps onto place `to` of `into`:
// place p maps onto floor(p * into / from).
int firstPlaceOf(int to, int from, int into) {
    return static_cast<int>((static_cast<int64_t>(to) * from + into - 1) / into);
}

// (sum + count / 2) / count, without the slow integer division: the mean is
// at most 255, so its product with the reciprocal is off by at most one,
// which the exact check mends.
uint8_t roundedMean(uint64_t sum, uint64_t count, double reciprocal) {
    const uint64_t rounded = sum + count / 2;
    uint64_t mean = static_cast<uint64_t>(static_cast<double>(rounded) * reciprocal);
    if (mean * count > rounded) {
        --mean;
    } else if ((mean + 1) * count <= rounded) {
        ++mean;
    }
    return static_cast<uint8_t>(mean);
}

}  // namespace

PictureSize fittedSize(PictureSize picture, int largestSide) {
    largestSide = std::max(largestSide, 1);
    if (picture.width <= largestSide && picture.height <= largestSide) {
        return picture;
    }
    // The longer side becomes largestSide; the other keeps the proportion.
    const auto scaled = [&](int side, int longer) {
        const int64_t rounded =
            (static_cast<int64_t>(side) * largestSide * 2 + longer) / (2 * longer);
        return static_cast<int>(std::max<int64_t>(rounded, 1));
    };
    if (picture.width >= picture.height) {
        return {largestSide, scaled(picture.height, picture.width)};
    }
    return {scaled(picture.width, picture.height), largestSide};
}

TextureImage blackTextureImage(PictureSize file, PictureSize used) {
    TextureImage image;
    image.width = powerOfTwoAtLeast(used.width);
    image.height = powerOfTwoAtLeast(used.height);
    image.usedWidth = used.width;
    image.usedHeight = used.height;
    image.fileWidth = file.width;
    image.fileHeight = file.height;
    image.rgb.assign(static_cast<size_t>(image.width) * image.height * 3, 0);
    return image;
}

TextureImageBuilder::TextureImageBuilder(PictureSize file, PictureSize decoded, PictureSize used)
    : decoded(decoded), used(used), image(blackTextureImage(file, used)) {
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
    if (y < 0 || y >= decoded.height || columns.first < 0 || columns.step < 1) {
        return;
    }
    if (usedColumnOf.empty()) {
        uint8_t* out = image.rgb.data() + static_cast<size_t>(y) * image.width * 3;
        if (columns.step == 1 && columns.first < end) {
            std::memcpy(out + static_cast<size_t>(columns.first) * 3,
                        rgb + static_cast<size_t>(columns.first) * 3,
                        static_cast<size_t>(end - columns.first) * 3);
            return;
        }
        for (int x = columns.first; x < end; x += columns.step) {
            std::memcpy(out + static_cast<size_t>(x) * 3, rgb + static_cast<size_t>(x) * 3, 3);
        }
        return;
    }
    const int usedRow = usedRowOf(y);
    uint64_t* rowSums = sumsOf(usedRow);
    if (columns.step == 1) {
        sumRun(rowSums, rgb, columns.first, end);
        count(usedRow, wholeRow ? decoded.width : end - columns.first);
        return;
    }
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

void TextureImageBuilder::sumRun(uint64_t* rowSums, const uint8_t* rgb, int first, int end) {
    if (first >= end) {
        return;
    }
    // Used column by used column, each block's pixels summed in a tight loop.
    for (int column = usedColumnOf[static_cast<size_t>(first)]; column < used.width; ++column) {
        const int blockFirst = std::max(first, columnStart[static_cast<size_t>(column)]);
        if (blockFirst >= end) {
            break;
        }
        const int blockEnd = std::min(end, columnStart[static_cast<size_t>(column) + 1]);
        uint64_t red = 0, green = 0, blue = 0;
        for (const uint8_t* pixel = rgb + static_cast<size_t>(blockFirst) * 3;
             pixel < rgb + static_cast<size_t>(blockEnd) * 3; pixel += 3) {
            red += pixel[0];
            green += pixel[1];
            blue += pixel[2];
        }
        uint64_t* sum = rowSums + static_cast<size_t>(column) * 3;
        sum[0] += red;
        sum[1] += green;
        sum[2] += blue;
    }
}

void TextureImageBuilder::addBlackRows(int first, int end) {
    if (usedColumnOf.empty()) {
        // The image starts black.
        return;
    }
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
    std::vector<uint64_t>& rowSums = sums[static_cast<size_t>(usedRow)];
    if (rowSums.empty()) {
        return;
    }
    const uint64_t rows =
        static_cast<uint64_t>(firstPlaceOf(usedRow + 1, decoded.height, used.height) -
                              firstPlaceOf(usedRow, decoded.height, used.height));
    uint8_t* out = image.rgb.data() + static_cast<size_t>(usedRow) * image.width * 3;
    for (int column = 0; column < used.width; ++column) {
        const uint64_t columns =
            static_cast<uint64_t>(columnStart[static_cast<size_t>(column) + 1] -
                                  columnStart[static_cast<size_t>(column)]);
        const uint64_t count = rows * columns;
        const double reciprocal = 1.0 / static_cast<double>(count);
        for (int channel = 0; channel < 3; ++channel) {
            const size_t at = static_cast<size_t>(column) * 3 + static_cast<size_t>(channel);
            out[at] = roundedMean(rowSums[at], count, reciprocal);
        }
    }
    std::vector<uint64_t>().swap(rowSums);
}

TextureImage TextureImageBuilder::finish() {
    for (int row = 0; row < static_cast<int>(sums.size()); ++row) {
        writeUsedRow(row);
    }
    return std::move(image);
}
