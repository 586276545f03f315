// picturepng: PNG pictures through libspng, decoded row by row and
// box-filtered as the rows come, so a huge picture never exists at full size
// in memory (an interlaced one holds the sums of the size shown instead).
//
// The pixels are those SDL_image's PNG reader gives once colour-keyed with
// raw value 0 and copied: 16-bit samples keep their high byte, grey levels
// below 8 bits are scaled to 0..255, alpha is dropped, no gamma is applied.
// In a paletted picture index 0 is black, whatever its colour, unless its
// transparency chunk makes SDL_image expand the palette (more than one
// transparent entry, or a translucent one): then every index shows its own
// colour. A grey picture with a transparent level comes out as SDL_image
// gives it too: its grey as red, green full but for the transparent level,
// blue none. An EXIF chunk (eXIf) before the pixels turns the picture
// upright by its orientation.
//
// Edge cases: a damaged or truncated file, or a bad checksum, is refused; a
// header of more than 65536 pixels a side or 2^30 pixels is refused before
// decoding. Throws PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

TextureImage decodePng(std::string_view bytes, const PictureLimits& limits);
