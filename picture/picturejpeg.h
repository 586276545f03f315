// picturejpeg: JPEG pictures through TurboJPEG, decoded at the smallest of
// its scales (1/8, 1/4, 1/2) that still covers the size shown, then
// box-filtered to it, and turned upright by the orientation of its EXIF
// data (APP1). At full scale the pixels of an upright picture are those
// SDL_image's JPEG reader gives (the same library with the same settings):
// grey pictures as grey red, green and blue. CMYK and YCCK ones come out in
// their true colours, converted as libjpeg's own tools convert them.
//
// A header that makes libjpeg warn (bytes between its segments) is read as
// libjpeg reads it; only errors refuse the picture. Memory: the scaled
// decode is at most the pixel budget, and a progressive JPEG (whose decoder
// holds the whole picture's coefficients) at most the budget at full size;
// larger ones are refused. A picture cut short shows grey where its data
// ends, as SDL_image shows it. Throws PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

TextureImage decodeJpeg(std::string_view bytes, const PictureLimits& limits);
