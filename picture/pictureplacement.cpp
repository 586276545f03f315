#include "pictureplacement.h"

#include <utility>

namespace {

int powerOfTwoAtLeast(int n) {
    int power = 1;
    while (power < n && power < (1 << 30)) {
        power *= 2;
    }
    return power;
}

// How a stored picture is read to see it upright: stored rows as upright
// columns (transposed), and each stored direction backwards or not.
struct Turn {
    bool transposed;
    bool columnsBackwards;
    bool rowsBackwards;
};

// By orientation value; entry 0 stands for every value outside 1 to 8.
const Turn turns[9] = {
    {false, false, false}, {false, false, false}, {false, true, false},
    {false, true, true},   {false, false, true},  {true, false, false},
    {true, false, true},   {true, true, true},    {true, true, false},
};

Turn turnOf(int orientation) {
    return turns[orientation >= 1 && orientation <= 8 ? orientation : 0];
}

}  // namespace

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

TextureImage blackUprightImage(PictureSize file, PictureSize used, int orientation) {
    if (turnOf(orientation).transposed) {
        std::swap(file.width, file.height);
        std::swap(used.width, used.height);
    }
    return blackTextureImage(file, used);
}

PixelPlacement uprightPlacement(PictureSize used, int orientation, int imageWidth) {
    const Turn turn = turnOf(orientation);
    const ptrdiff_t pixel = 3;
    const ptrdiff_t line = ptrdiff_t{imageWidth} * 3;
    // A stored column runs down an upright column, or, transposed, along
    // an upright row; backwards, it starts at the far end.
    const ptrdiff_t columnStride = turn.transposed ? line : pixel;
    const ptrdiff_t rowStride = turn.transposed ? pixel : line;
    PixelPlacement placement;
    placement.perColumn = turn.columnsBackwards ? -columnStride : columnStride;
    placement.perRow = turn.rowsBackwards ? -rowStride : rowStride;
    placement.origin = (turn.columnsBackwards ? (used.width - 1) * columnStride : 0) +
                       (turn.rowsBackwards ? (used.height - 1) * rowStride : 0);
    return placement;
}
