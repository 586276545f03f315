// pictureicon: ICO and CUR files (the two differ only in their type word),
// read by a reader of our own: the largest picture of the directory, by
// pixels and then by depth, each picture's size taken from its own header.
//
// A picture stored as a PNG goes through the PNG decoder. One stored as a
// BMP (its header's height counts the AND mask too, so it is doubled; rows
// bottom-up unless the height is negative) may have 1, 4 or 8 bits a pixel,
// from its palette, or 24 or 32; it is read row by row and reduced as it
// comes. The AND mask is ignored and the alpha of 32-bit pictures dropped,
// as transparency is; palette index 0 is black, whatever its colour.
//
// Edge cases: a directory whose entries do not lie within the file, after
// the directory, is not an icon file (the bytes may make a TGA instead).
// A picture whose header or pixels reach past its entry, of another depth
// or compression, or whose header is damaged, is refused with the reason;
// so is an icon without a picture of a header that can be read.
//
// Any thread may call these. The decoders throw PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

// Whether the bytes start with an icon (ICO) or cursor (CUR) directory whose
// entries are consistent: a reserved word and byte of 0, at least one entry,
// every entry's data within the file after the directory, and (for an icon)
// colour planes and bit counts an icon may have.
bool isIcoFile(std::string_view bytes);
bool isCurFile(std::string_view bytes);

// The largest picture of the icon or cursor file, reduced to the largest
// side.
TextureImage decodeIco(std::string_view bytes, const PictureLimits& limits);
TextureImage decodeCur(std::string_view bytes, const PictureLimits& limits);
