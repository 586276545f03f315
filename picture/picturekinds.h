// picturekinds: every kind of picture the library knows, one row a kind:
// its name, how its bytes are recognised, and how it is decoded or why it
// never is. The probe, the dispatcher (loadPicture), the fuzzer of
// SDL_image's readers and the table of kinds in docs/reference.md follow it.
//
// How to add a kind:
// 1. Write its decoder as a module of its own, picture<kind>.h/.cpp beside
//    the others: a function TextureImage decode<Kind>(std::string_view bytes,
//    const PictureLimits& limits) that includes picturevalues.h (never
//    picture.h), reduces the picture to limits.largestSide (picturecanvas
//    does the reducing and placing), keeps what it holds whole within
//    limits.pixelBudget, and throws PictureRefused with the reason for a file
//    it cannot show.
// 2. Add its row to the table in picturekinds.cpp: the name the reasons and
//    the log give it, its signature test, its decoder. Rows are tried in
//    order and the first whose test matches takes the file, so a kind whose
//    test is loose (TGA has no signature at all) goes after every kind its
//    bytes could also fit.
// 3. Add its line to the table of kinds in docs/reference.md (a test
//    checks that every row has one), and a case of it to the picture tests.
// A kind read whole by SDL_image has no decoder but its SDL_image reader
// and its header's size reader (pictureprobe); a kind never read names the
// reason instead, and keeps its reader for the fuzzer to show why.
//
// The table is constant: any thread may read it.
#pragma once

#include <span>
#include <string_view>

#include "pictureprobe.h"
#include "picturevalues.h"

struct SDL_Surface;
struct SDL_RWops;

// One of SDL_image's readers of a single kind, IMG_LoadBMP_RW say.
using SdlImageReader = SDL_Surface* (*)(SDL_RWops*);

struct PictureKind {
    // "PNG", "JPEG", ...: as the reasons and the log name the kind.
    const char* name;
    // Whether a file's first bytes are of this kind.
    bool (*matches)(std::string_view bytes);
    // The kind's own decoder; null for the kinds read whole by SDL_image and
    // for those never read.
    TextureImage (*decode)(std::string_view bytes, const PictureLimits& limits) = nullptr;
    // For a kind read whole by SDL_image (or refused): its reader, and the
    // size its header claims, which decides whether it is read at all.
    SdlImageReader sdlReader = nullptr;
    PictureHeader (*header)(std::string_view bytes) = nullptr;
    // For a kind read whole by SDL_image whose reader would show pixels
    // missing from the file as black: refuses a file that holds fewer than
    // its header claims (throws PictureRefused). Null for the others.
    void (*refuseCutShort)(std::string_view bytes) = nullptr;
    // For a kind never read: what its reader does wrong, after "its reader ".
    const char* refusal = nullptr;
};

// Every row, in the order the probe tries them.
std::span<const PictureKind> pictureKinds();

// The first kind whose signature the bytes match; null when none does.
const PictureKind* probePicture(std::string_view bytes);
