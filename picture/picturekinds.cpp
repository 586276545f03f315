/*
 * Lists every picture kind in the order the kinds are probed, with each row's signature test and
 * how the kind is decoded. A kind may have a decoder of its own, an SDL_image reader with a
 * header-size reader, or no reading at all, with the reason given. probePicture walks the rows and
 * returns the first whose test matches; pictureKinds hands the same constant array to its other
 * users.
 */
#include "picturekinds.h"

#include <SDL_image.h>

#include "picturegif.h"
#include "pictureheif.h"
#include "pictureicon.h"
#include "picturejpeg.h"
#include "picturejxl.h"
#include "picturepng.h"
#include "picturepnm.h"
#include "picturetga.h"
#include "picturetiff.h"
#include "picturewebp.h"

namespace {

using namespace std::string_view_literals;

// Order matters: the first row whose test matches takes the file, so TGA, which has no signature,
// comes last. Signatures that hold a NUL byte are string_views, because a bare literal would end
// at the NUL.
const PictureKind kinds[] = {
    {.name = "PNG",
     .matches = [](std::string_view bytes) { return startsWith(bytes, "\x89PNG\r\n\x1a\n"sv); },
     .decode = decodePng},
    {.name = "JPEG",
     .matches = [](std::string_view bytes) { return startsWith(bytes, "\xFF\xD8\xFF"sv); },
     .decode = decodeJpeg},
    {.name = "GIF",
     .matches =
         [](std::string_view bytes) {
             return startsWith(bytes, "GIF87a") || startsWith(bytes, "GIF89a");
         },
     .decode = decodeGif},
    {.name = "WebP",
     .matches =
         [](std::string_view bytes) { return startsWith(bytes, "RIFF") && has(bytes, 8, "WEBP"); },
     .decode = decodeWebp},
    {.name = "HEIF", .matches = isHeif, .decode = decodeHeif},
    {.name = "AVIF", .matches = isAvif, .decode = decodeAvif},
    {.name = "JPEG XL", .matches = isJxl, .decode = decodeJxl},
    {.name = "BMP",
     .matches = [](std::string_view bytes) { return startsWith(bytes, "BM"); },
     .sdlReader = IMG_LoadBMP_RW,
     .header = bmpHeader},
    {.name = "TIFF",
     .matches =
         [](std::string_view bytes) {
             // TIFF and BigTIFF, in either byte order.
             return startsWith(bytes, "II*\0"sv) || startsWith(bytes, "MM\0*"sv) ||
                    startsWith(bytes, "II+\0"sv) || startsWith(bytes, "MM\0+"sv);
         },
     .decode = decodeTiff},
    {.name = "PNM", .matches = isPnm, .decode = decodePnm},
    {.name = "PCX",
     .matches = isPcx,
     .sdlReader = IMG_LoadPCX_RW,
     .refusal = "reads past its buffers on damaged files"},
    {.name = "XPM",
     .matches = [](std::string_view bytes) { return startsWith(bytes, "/* XPM */"); },
     .sdlReader = IMG_LoadXPM_RW,
     .refusal = "crashes on damaged files"},
    {.name = "LBM",
     .matches =
         [](std::string_view bytes) {
             // Either of two form types is accepted after FORM.
             return startsWith(bytes, "FORM") && (has(bytes, 8, "ILBM") || has(bytes, 8, "PBM "));
         },
     .sdlReader = IMG_LoadLBM_RW,
     .refusal = "can loop for ever on damaged files"},
    {.name = "XCF",
     .matches = [](std::string_view bytes) { return startsWith(bytes, "gimp xcf "); },
     .sdlReader = IMG_LoadXCF_RW,
     .refusal = "can loop for ever on damaged files"},
    {.name = "ICO", .matches = isIcoFile, .decode = decodeIco},
    {.name = "CUR", .matches = isCurFile, .decode = decodeCur},
    {.name = "TGA",
     .matches = isTga,
     .sdlReader = IMG_LoadTGA_RW,
     .header = tgaHeader,
     .refuseCutShort = refuseTgaCutShort},
};

}  // namespace

std::span<const PictureKind> pictureKinds() {
    // The span points into the static table, so it stays valid for the whole run.
    return kinds;
}

const PictureKind* probePicture(std::string_view bytes) {
    for (const PictureKind& kind : kinds) {
        if (kind.matches(bytes)) {
            return &kind;
        }
    }
    // No row matched, so the caller gets null rather than a guess.
    return nullptr;
}
