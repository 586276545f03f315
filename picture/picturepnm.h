// picturepnm: PBM, PGM and PPM pictures, plain (text) and raw (binary), read
// by a reader of our own row by row and reduced as the rows come.
//
// Samples are scaled from 0..maxval to 0..255 as SDL_image scaled them
// (rounded down), so a picture of 8-bit samples shows as it always did. A
// maxval above 255 means 16-bit samples (most significant byte first in a
// raw file): each is scaled to 0..65535 (rounded down) and its high byte
// taken, so with maxval 65535 that is the stored high byte and a 10-bit
// picture's white (maxval 1023) is white too. A sample above maxval counts
// as maxval. A PBM is paletted, its white palette index 0 and so black like
// its black: every PBM shows all black.
//
// Edge cases: a header without a size, a side of 0, a maxval of 0 or above
// 65535, a plain sample that is not a number, and pixels cut short are each
// refused with the reason; so is a picture of more than 2^30 pixels, a bound
// on the time a lying header can cost.
//
// Any thread may call it. Throws PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

TextureImage decodePnm(std::string_view bytes, const PictureLimits& limits);
