// pictureprobe: the kind of a picture file and, for the kinds decoded
// whole by SDL_image, its size, from the first bytes alone, before any
// decoder runs.
//
// The kind comes from the file's signature, whatever the file is called;
// TGA, which has none, from a header whose every field holds a value the
// format allows, when no signature matched. The size is that of the header,
// which may lie: it only decides whether a picture is decoded at all. For an
// icon file (ICO, CUR) it is the largest of its pictures' own headers.
#pragma once

#include <cstdint>
#include <string_view>

enum class PictureKind {
    unknown,
    png,
    jpeg,
    gif,
    webp,
    bmp,
    tiff,
    pnm,
    pcx,
    tga,
    xpm,
    lbm,
    xcf,
    ico,
    cur
};

struct PictureHeader {
    PictureKind kind = PictureKind::unknown;
    // Whether the header gave a size; both sides are then at least 0.
    bool sized = false;
    int64_t width = 0;
    int64_t height = 0;
};

PictureHeader probePicture(std::string_view bytes);

// "PNG", "JPEG", ... as the reasons name a kind.
const char* kindName(PictureKind kind);
