// picture: a picture file turned into what one GL texture is made from,
// without GL, SDL video, the log, random numbers or fatal errors, so that any
// thread may call it and tests need no window.
//
// The image has power-of-two sides with the picture in its top-left corner
// (top row first) and black elsewhere. Pixels whose raw value is 0 come out
// black: in a paletted picture that is every pixel of palette index 0,
// whatever its colour. Transparency is dropped. A JPEG, PNG or WebP picture
// whose EXIF data gives an orientation is turned or mirrored upright, as
// photo viewers show it; its file and used sizes are then the upright ones.
//
// A picture whose power-of-two sides would exceed the largest texture side
// is reduced (a box filter, aspect kept) to the largest size whose texture
// fits; usedWidth and usedHeight then differ from fileWidth and fileHeight.
// PNG, GIF, baseline JPEG, lossy WebP, PNM, ICO, CUR and TIFF pictures are
// reduced while they are decoded, so a huge one never exists at full size
// in memory (a TIFF when each of its strips is within the pixel budget); the
// others (progressive JPEG, lossless or animated WebP, and the kinds
// SDL_image reads: BMP, TGA) are decoded whole, and only when their size in
// pixels is within the pixel budget. A TIFF is turned upright by its
// orientation tag. XPM, PCX, LBM
// and XCF are refused: SDL_image's readers of them are unsafe on damaged
// files.
//
// Edge cases:
// - A path that is not a regular file (a directory, a FIFO, a socket, a
//   broken link) is refused without being opened; links are followed.
// - Bytes of no known kind, a kind whose reader is unsafe on damaged files,
//   a damaged or truncated picture, a header that claims more than the file
//   holds, a picture without pixels: each is refused with the reason.
// - A picture within the largest side comes out at its own size (upright),
//   pixel for pixel as SDL_image decodes it (for the kinds it reads).
//
// The kinds, and how to add one, are in the table of picturekinds.h.
#pragma once

#include <string>
#include <string_view>
#include <variant>

#include "picturevalues.h"

// The smallest power of two at least the window's larger side, at most the
// largest power of two within glMaxTextureSize (read on the main thread;
// 0 or less counts as 1) and 8192.
int largestTextureSide(int windowWidth, int windowHeight, int glMaxTextureSize);

// Either an image or the reason the file is refused (the text after
// "skipped: ").
using PictureResult = std::variant<TextureImage, std::string>;

// Reads the file at path and decodes it. Thread-safe; never logs, throws,
// draws random numbers or calls GL.
PictureResult loadPicture(const std::string& path, const PictureLimits& limits);

// loadPicture on bytes already read.
PictureResult pictureFromBytes(std::string_view bytes, const PictureLimits& limits);
