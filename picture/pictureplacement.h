// pictureplacement: where the pixels of a picture land in its power-of-two
// image, black where none land, and upright by the picture's EXIF
// orientation (values 1 to 8) when it is stored turned or mirrored.
//
// The values, as cameras write them: 1 upright; 2 mirrored left to right;
// 3 turned half round; 4 mirrored top to bottom; 5 mirrored along the
// diagonal from the top-left corner (stored rows are seen as columns);
// 6 to be turned a quarter clockwise; 7 mirrored along the other diagonal;
// 8 to be turned a quarter anticlockwise. 5 to 8 swap the sides; any other
// value counts as 1.
// Any thread may call these.
#pragma once

#include <cstddef>

#include "picturevalues.h"

struct PictureSize {
    int width = 0;
    int height = 0;
};

// The power-of-two image of a picture of size `file` shown at `used`, all
// black: for a decoder that writes the used part's rows in place.
TextureImage blackTextureImage(PictureSize file, PictureSize used);

// The power-of-two image, all black, of a picture of size `file` shown at
// `used` (both as stored), with the sides and sizes seen upright.
TextureImage blackUprightImage(PictureSize file, PictureSize used, int orientation);

// Where the pixels of a picture as stored land in its image: the byte
// offset of stored pixel (0, 0), and how far one stored column and one
// stored row go on from it.
struct PixelPlacement {
    ptrdiff_t origin = 0;
    ptrdiff_t perColumn = 3;
    ptrdiff_t perRow = 0;

    ptrdiff_t at(int column, int row) const { return origin + column * perColumn + row * perRow; }
};

// Where the pixels of a picture shown at `used` (as stored) land in its
// upright image, whose width is imageWidth.
PixelPlacement uprightPlacement(PictureSize used, int orientation, int imageWidth);
