// picturesdl: pictures decoded whole by SDL_image, then colour-keyed and
// copied as SDL copies them, and reduced to the largest side.
//
// Pixels whose raw value is 0 come out black (SDL's colour key 0 skips them
// in the copy onto black); every other pixel gets the colour SDL's copy
// into a 32-bit RGBA surface gives it, alpha dropped.
//
// Edge cases: data that ends early is an error of the loader, never more
// reading; a picture without pixels, one in a pixel format SDL cannot copy
// from, or one wider or taller than 16383 pixels (SDL 1.2 makes no RGBA
// surface that wide) is refused. Throws PictureRefused with the reason.
//
// Thread-safe: pictures go through SDL one at a time.
#pragma once

#include <string>
#include <string_view>

#include "picturekinds.h"
#include "picturevalues.h"

// Decodes a kind read whole by SDL_image: refused without reading when its
// header gives no size, or one above the pixel budget or 16383 pixels a
// side; else read with the kind's reader alone, so a file is never handed
// to the reader of a kind it was not taken for.
TextureImage decodeWithSdlImage(std::string_view bytes, const PictureKind& kind,
                                const PictureLimits& limits);

// The bytes read by `read`, whatever their header claims, then copied and
// reduced as above; kindName names the kind in the reasons. The fuzzer of
// SDL_image's readers goes through here, as the program does.
TextureImage decodeWithSdlReader(std::string_view bytes, SdlImageReader read,
                                 const std::string& kindName, int largestSide);
