// picturejxl: JPEG XL pictures through libjxl, lossy or lossless, bare
// codestreams or in their container; an animated one shows its first frame.
//
// libjxl decodes the whole frame (it has no smaller output), so a picture is
// decoded only when its size is within the pixel budget, then box-filtered
// to the size shown. The decoder turns the picture upright as its
// orientation says, so the size is the upright one; grey pictures come out
// as grey red, green and blue; alpha is dropped. libjxl runs on the calling
// thread alone. It is loaded by name when the first JPEG XL picture is
// decoded, as each of its releases has a library name of its own; where
// none is installed, every JPEG XL picture is refused and says so.
//
// Signatures: the codestream's FF 0A, or the container's first box.
//
// Edge cases: a damaged or truncated file, or one without a frame, is
// refused. Any thread may call these; throws PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

bool isJxl(std::string_view bytes);

TextureImage decodeJxl(std::string_view bytes, const PictureLimits& limits);
