// picturejpeg: JPEG pictures through TurboJPEG, decoded at the smallest of
// its scales (1/8, 1/4, 1/2) that still covers the size shown, then
// box-filtered to it. At full scale the pixels are those SDL_image's JPEG
// reader gives (the same library with the same settings): grey pictures as
// grey red, green and blue; CMYK ones with their yellow, magenta and cyan
// bytes as red, green and blue, as SDL_image shows them.
//
// Memory: the scaled decode is at most the pixel budget, and a progressive
// JPEG (whose decoder holds the whole picture's coefficients) at most the
// budget at full size; larger ones are refused. A picture cut short shows
// grey where its data ends, as SDL_image shows it. Throws PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

TextureImage decodeJpeg(std::string_view bytes, const PictureLimits& limits);
