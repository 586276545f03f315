// picturewebp: WebP pictures through libwebp, lossy, lossless, with
// transparency or animated (its first frame).
//
// A lossy still picture is decoded straight at the size shown (libwebp
// scales while it decodes). A lossless picture, or the frame of an animated
// one, is decoded whole (libwebp's lossless decoder holds the whole frame
// anyway), so only within the pixel budget, then box-filtered; an animated
// picture's frame sits at its place on the canvas, black around it.
// Transparency is dropped: each pixel shows its stored colour. An EXIF
// chunk turns the picture upright by its orientation.
//
// Edge cases: a damaged or truncated file, or one without a frame, is
// refused. Throws PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

TextureImage decodeWebp(std::string_view bytes, const PictureLimits& limits);
