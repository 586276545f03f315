// picturegif: the first frame of a GIF picture through giflib, read line by
// line and box-filtered as the lines come.
//
// The picture is the logical screen (grown to hold the frame if the frame
// reaches past it), with the frame at its place and black around it.
// Palette index 0 is black, whatever its colour; an index past the palette
// is black too; transparency is dropped. An interlaced frame's lines are put
// back in their order.
//
// Edge cases: a damaged or truncated file, one without a frame or without a
// palette, and one claiming more than 2^30 pixels are refused. Throws
// PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

TextureImage decodeGif(std::string_view bytes, const PictureLimits& limits);
