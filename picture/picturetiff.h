// picturetiff: TIFF and BigTIFF pictures through libtiff, read from memory a
// band of strips or tiles at a time and box-filtered as the bands come, so
// a picture stored in strips or tiles of at most the pixel budget loads at
// any size up to 2^30 pixels; one whose single band is larger (a compressed
// picture in one strip) loads only within the budget.
//
// The first directory's picture is read, as libtiff's RGBA reader converts
// it (grey, paletted, RGB, CMYK, YCbCr, 1 to 16 bits a sample), with these
// choices of its own:
// - The orientation tag (1 to 8) turns or mirrors the picture upright; the
//   reduction uses the upright size. Other values count as 1.
// - Transparency is dropped and the colour kept: with unassociated alpha
//   each pixel shows its stored colour, a fully transparent one too; with
//   associated (premultiplied) alpha the colour is divided by the alpha,
//   and a fully transparent pixel, whose colour is lost, is black; alpha of
//   no stated kind is ignored.
// - A paletted picture's index 0 is black, whatever its colour, as in the
//   other paletted kinds.
// - CIELab is converted to sRGB from its white point (the file's
//   WhitePoint, else D65), so its white is white.
//
// Edge cases: a damaged or truncated file, a missing or empty picture, or a
// layout libtiff cannot convert is refused with libtiff's reason ("TIFF: "
// and its text); libtiff's messages never reach the terminal. Throws
// PictureRefused. Any thread may call it, several at once.
#pragma once

#include <string_view>

#include "picturevalues.h"

TextureImage decodeTiff(std::string_view bytes, const PictureLimits& limits);
