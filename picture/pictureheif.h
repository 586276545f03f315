// pictureheif: HEIF pictures (HEIC photos, AVIF) through libheif, which
// decodes HEVC through libde265 and AV1 through dav1d or aom.
//
// The file's primary image is decoded whole (HEVC and AV1 decoders give no
// smaller picture), so only when its size is within the pixel budget, then
// box-filtered to the size shown. libheif applies the image's rotation,
// mirroring and cropping, so the size is the upright one; alpha is
// dropped and high bit depths are brought to 8 bits. libheif decodes the
// tiles of a tiled photo on the calling thread; the codecs add threads of
// their own while they decode (libde265 one, dav1d up to one a core: libheif
// 1.15 has no setting for them).
//
// Signatures: an ISO media file whose ftyp box names a brand of AVIF (avif,
// avis) is AVIF, one naming a HEIF brand (heic, heix, mif1, ...) is HEIF.
//
// Edge cases: a damaged or truncated file, one without a primary image, or
// one whose codec is missing, is refused with libheif's reason; a coded
// picture whose data is damaged shows what the codec makes of it, as a JPEG
// cut short does. Any thread
// may call these; throws PictureRefused.
#pragma once

#include <string_view>

#include "picturevalues.h"

bool isHeif(std::string_view bytes);
bool isAvif(std::string_view bytes);

TextureImage decodeHeif(std::string_view bytes, const PictureLimits& limits);
TextureImage decodeAvif(std::string_view bytes, const PictureLimits& limits);
