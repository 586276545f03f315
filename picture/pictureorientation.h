// pictureorientation: how a picture is stored against how it is seen: the
// orientation tag (values 1 to 8, see pictureplacement) of its EXIF data,
// and the turn or mirror that sets a decoded image upright.
//
// Since fittedSize treats both sides alike, a decoder may reduce a picture
// as stored and place the reduced pixels upright: the upright size is then
// the fitted one.
// Any thread may call these.
#pragma once

#include <string_view>

#include "pictureplacement.h"
#include "picturevalues.h"

// The orientation tag of the first image directory of a TIFF-structured
// EXIF block (from "II*\0" or "MM\0*", read in either byte order; an
// "Exif\0\0" in front, as JPEG and some WebP writers put it, is passed
// over). 1 when the block is damaged, holds no such tag, or its value is
// not a single short from 1 to 8. Reads only within the block.
int exifOrientation(std::string_view exif);

// The image with its used part turned or mirrored upright, in a
// power-of-two image of the upright sides; for 5 to 8 the used and file
// sizes are swapped. 1, or a value outside 1 to 8, leaves it as it is.
TextureImage turnUpright(TextureImage image, int orientation);
